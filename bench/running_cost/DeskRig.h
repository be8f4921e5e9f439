#pragma once

// The desk rig of running_cost: a fresh X test desk with its windows open, the real program started on
// it, the replugs, the tray click, the settings window, and the readings of CPU and memory. What it
// measured comes back as figures, which main.cpp reports and tabulates.

#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>
#include <vector>

#ifndef QUILLAMORE_PROGRAM
#define QUILLAMORE_PROGRAM "quillamore"
#endif

namespace quillamore {

struct Options {
    // the X test desk, the headless GNOME Shell one or the headless KWin one
    enum class Desk { x11, gnome, kwin };
    Desk desk = Desk::x11;
    int seconds = 60;
    int replugs = 5;
    std::vector<int> windows{40, 250};
    // another build of the program, to compare two
    QString program = QStringLiteral(QUILLAMORE_PROGRAM);
};

// Resident memory of a process in MB (of 1024 * 1024 bytes): now, and the most it ever held.
struct Memory {
    double currentMb = NAN; // VmRSS
    double peakMb = NAN;    // VmHWM

    QString text() const { return QStringLiteral("%1/%2").arg(currentMb, 0, 'g', 6).arg(peakMb, 0, 'g', 6); }
    static Memory parse(const QString& text) {
        const QStringList parts = text.split(u'/');
        return parts.size() == 2 ? Memory{parts[0].toDouble(), parts[1].toDouble()} : Memory{};
    }
};

// What either rig measured of the program itself.
struct ProgramFigures {
    int windows = 0;
    double programCpuPercent = NAN; // of one core
    // how often a second its threads were put on a CPU over the idle period
    double wakeupsPerSecond = NAN;
    int samples = 0; // the samples that scanned
    double samplesPerMinute = NAN;
    double gapMin = NAN, gapMedian = NAN, gapMax = NAN; // seconds between consecutive samples
    std::vector<double> replugs; // seconds from the replug to every window back; -1: not back
    // seconds from the program's "displays settled" line to every window back; NaN: no such line, or
    // not back
    std::vector<double> settledToBack;
    // resident memory, current and peak, in MB: after the idle period and after the replugs (the menu
    // never opened)
    Memory idle, replugged;

    static QString numbers(const std::vector<double>& values) {
        QStringList text;
        for (double s : values)
            text << QString::number(s, 'f', 6);
        return text.isEmpty() ? QStringLiteral("-") : text.join(u',');
    }

    static std::vector<double> parseNumbers(const QString& text) {
        std::vector<double> values;
        if (text != QStringLiteral("-"))
            for (const QString& s : text.split(u','))
                values.push_back(s.toDouble());
        return values;
    }
};

// What one window count measured on the X desk; written by the child as one line, read back by the
// parent.
struct Figures : ProgramFigures {
    double serverMsPerMinute = NAN;     // X server CPU with the program running
    double serverIdleMsPerMinute = NAN; // X server CPU on the same desk before the program started
    // one window moved by the user: the program's CPU and the X server's, with the program running and
    // before it started, each less the idle pace, in ms
    double programMsPerMove = NAN;
    double serverMsPerMove = NAN;
    double serverMsPerMoveAlone = NAN;
    // resident memory 2 s after the menu and then the settings window were opened
    Memory settings;
    // each replug, from the replug to every window back: the CPU the X server, the window manager and the
    // program used, in ms
    std::vector<double> restoreServerMs;
    std::vector<double> restoreWindowManagerMs;
    std::vector<double> restoreProgramMs;
    // the same windows moved onto the left monitor by the bench just before, all asked at once: how long
    // until the desk had them there (s) and the X server's CPU for it (ms)
    std::vector<double> benchMovesSeconds;
    std::vector<double> benchMovesServerMs;

    QString line() const {
        return QStringLiteral("figures %1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15 %16 %17 %18 %19 "
                              "%20 %21 %22 %23")
            .arg(windows)
            .arg(programCpuPercent, 0, 'g', 6)
            .arg(wakeupsPerSecond, 0, 'g', 6)
            .arg(serverMsPerMinute, 0, 'g', 6)
            .arg(serverIdleMsPerMinute, 0, 'g', 6)
            .arg(samples)
            .arg(samplesPerMinute, 0, 'g', 6)
            .arg(gapMin, 0, 'g', 6)
            .arg(gapMedian, 0, 'g', 6)
            .arg(gapMax, 0, 'g', 6)
            .arg(numbers(replugs), numbers(settledToBack), idle.text(), replugged.text(), settings.text())
            .arg(programMsPerMove, 0, 'g', 6)
            .arg(serverMsPerMove, 0, 'g', 6)
            .arg(serverMsPerMoveAlone, 0, 'g', 6)
            .arg(numbers(restoreServerMs), numbers(restoreWindowManagerMs), numbers(restoreProgramMs),
                 numbers(benchMovesSeconds), numbers(benchMovesServerMs));
    }

    static std::optional<Figures> parse(const QString& text) {
        const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
        if (words.size() != 24 || words[0] != QStringLiteral("figures"))
            return std::nullopt;
        Figures f;
        f.windows = words[1].toInt();
        f.programCpuPercent = words[2].toDouble();
        f.wakeupsPerSecond = words[3].toDouble();
        f.serverMsPerMinute = words[4].toDouble();
        f.serverIdleMsPerMinute = words[5].toDouble();
        f.samples = words[6].toInt();
        f.samplesPerMinute = words[7].toDouble();
        f.gapMin = words[8].toDouble();
        f.gapMedian = words[9].toDouble();
        f.gapMax = words[10].toDouble();
        f.replugs = parseNumbers(words[11]);
        f.settledToBack = parseNumbers(words[12]);
        f.idle = Memory::parse(words[13]);
        f.replugged = Memory::parse(words[14]);
        f.settings = Memory::parse(words[15]);
        f.programMsPerMove = words[16].toDouble();
        f.serverMsPerMove = words[17].toDouble();
        f.serverMsPerMoveAlone = words[18].toDouble();
        f.restoreServerMs = parseNumbers(words[19]);
        f.restoreWindowManagerMs = parseNumbers(words[20]);
        f.restoreProgramMs = parseNumbers(words[21]);
        f.benchMovesSeconds = parseNumbers(words[22]);
        f.benchMovesServerMs = parseNumbers(words[23]);
        return f;
    }
};

// One window count on a desk of its own, in this process; nothing when the desk or the program failed
// (said on stderr).
std::optional<Figures> measureOnDesk(const Options& options, int windows);

} // namespace quillamore
