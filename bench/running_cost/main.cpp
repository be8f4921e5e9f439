// The running cost of the real program on the X test desk, for a desk of 40 and one of 250 windows:
// the CPU it takes while nothing happens, the work it makes the X server do meanwhile, how often it
// samples the windows, how long the windows take to come back after the right monitor returns, and the
// memory it holds. With --desk gnome, the same on a headless GNOME Shell under Wayland (8 windows by
// default), with gnome-shell's cost with and without the extension in place of the X server's.
//
//   running_cost [--desk x11|gnome] [--seconds 60] [--replugs 5] [--windows 40,250] [--program PATH]
//
// Each window count runs in a child process of its own on a fresh desk: libdbus reads the system bus
// address once per process, so a second desk in the same process would leave the fake logind on the
// first desk's bus.
#include "DeskRig.h"
#ifdef QUILLAMORE_GNOME_RIG
#include "GnomeRig.h"
#endif
#ifdef QUILLAMORE_KWIN_RIG
#include "KwinRig.h"
#endif

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace quillamore {

namespace {

// Walks the arguments as pairs of a name and its value, starting after the program's own name. The
// first pair that does not hold up prints the usage and gives nothing, which main turns into exit
// code 2. A repeated option overwrites the earlier one.
std::optional<Options> parseOptions(const QStringList& arguments) {
    Options options;
    bool countsGiven = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        const QString value = arguments.value(i + 1);
        bool ok = i + 1 < arguments.size();
        // Steps over the value, and the loop's own increment then lands on the next name: with a
        // name at 1, its value is at 2 and the next name at 3.
        ++i;
        if (name == QStringLiteral("--seconds")) {
            options.seconds = value.toInt(&ok);
            ok = ok && options.seconds > 0;
        } else if (name == QStringLiteral("--replugs")) {
            options.replugs = value.toInt(&ok);
            ok = ok && options.replugs >= 0;
        } else if (name == QStringLiteral("--program")) {
            options.program = QFileInfo(value).absoluteFilePath();
            ok = ok && QFileInfo(value).isExecutable();
        } else if (name == QStringLiteral("--desk")) {
            // An unknown name falls through to x11 here. The check that follows compares the value
            // itself and refuses it, so a misspelt desk does not quietly run on the X11 one.
            options.desk = value == QStringLiteral("gnome")  ? Options::Desk::gnome
                           : value == QStringLiteral("kwin") ? Options::Desk::kwin
                                                             : Options::Desk::x11;
            ok = ok && (value == QStringLiteral("gnome") || value == QStringLiteral("kwin") ||
                        value == QStringLiteral("x11"));
        } else if (name == QStringLiteral("--windows")) {
            // Remembered so that the smaller default for the Wayland desks, set after the loop,
            // does not replace counts that were asked for. The list is cleared first, or the given
            // counts would be added to those already in it and run as well.
            countsGiven = true;
            options.windows.clear();
            for (const QString& count : value.split(u',')) {
                options.windows.push_back(count.toInt(&ok));
                if (!ok || options.windows.back() < 2)
                    break;
            }
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "usage: running_cost [--desk x11|gnome|kwin] [--seconds 60] [--replugs 5] "
                                 "[--windows 40,250] [--program PATH]\n");
            return std::nullopt;
        }
    }
    // a few windows: each is drawn by the shell in software
    if (options.desk != Options::Desk::x11 && !countsGiven)
        options.windows = {8};
    return options;
}

// NaN stands for a figure that is missing. Since it carries through a subtraction, a difference
// with one side missing comes out as a dash too, and not as a wrong number.
QString fixed(double value, int decimals) {
    return std::isnan(value) ? QStringLiteral("-") : QString::number(value, 'f', decimals);
}

// Takes its own copy to sort, so the caller's rounds keep their order. With an even count it gives
// the upper of the two middle values, not their mean: 1, 2, 3, 4 gives the one at index 2, which
// is 3. No values give NaN, which fixed() shows as a dash.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? NAN : values[values.size() / 2];
}

// "seconds: median (min-max)" of the rounds that have a figure, and how many have none.
QString medianText(std::vector<double> values, int decimals) {
    return values.empty() ? QStringLiteral("-") : fixed(median(values), decimals);
}

// The rounds 1.2, -1, 0.8, 1.0 with the missing text "not back" leave three known times and read
// "1.00 (0.80-1.20), 1 of 4 not back". The count of missing rounds stands beside the range so that
// a median over fewer rounds is not taken for one over the full number.
QString rangeText(const std::vector<double>& values, const QString& missing) {
    std::vector<double> known;
    // This drops both marks of a missing figure: -1 for windows that did not come back, and NaN,
    // for which the comparison is false.
    for (double s : values)
        if (s >= 0)
            known.push_back(s);
    // No rounds at all and rounds without a single figure read differently: the first gives a
    // dash, the second the missing text alone. Returning here also keeps the minimum and maximum
    // below from being read out of an empty list.
    if (known.empty())
        return values.empty() ? QStringLiteral("-") : missing;
    QString text = QStringLiteral("%1 (%2-%3)")
                       .arg(fixed(median(known), 2), fixed(*std::min_element(known.begin(), known.end()), 2),
                            fixed(*std::max_element(known.begin(), known.end()), 2));
    if (known.size() < values.size())
        text +=
            QStringLiteral(", %1 of %2 %3").arg(values.size() - known.size()).arg(values.size()).arg(missing);
    return text;
}

// "current (peak)"
QString memoryText(const Memory& m) {
    return QStringLiteral("%1 (%2)").arg(fixed(m.currentMb, 1), fixed(m.peakMb, 1));
}

QString numbersText(const std::vector<double>& values, int decimals) {
    QStringList text;
    for (double v : values)
        text << fixed(v, decimals);
    return text.isEmpty() ? QStringLiteral("-") : text.join(QStringLiteral(", "));
}

// The lines of a report that read the same on either desk.
void reportSamples(const ProgramFigures& f, const Options& options) {
    std::printf("  samples: %d in %d s, %s/min; gaps min %s s, median %s s, max %s s\n", f.samples,
                options.seconds, qPrintable(fixed(f.samplesPerMinute, 1)), qPrintable(fixed(f.gapMin, 3)),
                qPrintable(fixed(f.gapMedian, 3)), qPrintable(fixed(f.gapMax, 3)));
}

void reportReplugs(const ProgramFigures& f) {
    QStringList each;
    // -1 is tested here and not left to fixed(), which would print it as a time of -1.00. The
    // settled list needs no such test, as a missing figure there is NaN and becomes a dash.
    for (double s : f.replugs)
        each << (s >= 0 ? fixed(s, 2) : QStringLiteral("not back"));
    std::printf("  replug to all back, s: %s\n", qPrintable(each.join(QStringLiteral(", "))));
    QStringList settled;
    for (double s : f.settledToBack)
        settled << fixed(s, 2);
    std::printf("  displays settled to all back, s: %s\n", qPrintable(settled.join(QStringLiteral(", "))));
}

void report(const Figures& f, const Options& options) {
    std::printf("%d windows\n", f.windows);
    std::printf("  program CPU: %s %% of one core, %s wake-ups a second\n",
                qPrintable(fixed(f.programCpuPercent, 4)), qPrintable(fixed(f.wakeupsPerSecond, 2)));
    // What the program causes is the server's rate with it less the rate before it started, so
    // 30.0 and 12.0 give 18.0. Noise between the two periods can make it negative.
    std::printf("  X server CPU: %s ms/min with the program, %s ms/min before it started: %s ms/min caused\n",
                qPrintable(fixed(f.serverMsPerMinute, 1)), qPrintable(fixed(f.serverIdleMsPerMinute, 1)),
                qPrintable(fixed(f.serverMsPerMinute - f.serverIdleMsPerMinute, 1)));
    std::printf(
        "  one window moved by the user: %s ms of the program's CPU; X server %s ms with the program, %s ms "
        "before it started\n",
        qPrintable(fixed(f.programMsPerMove, 2)), qPrintable(fixed(f.serverMsPerMove, 2)),
        qPrintable(fixed(f.serverMsPerMoveAlone, 2)));
    reportSamples(f, options);
    reportReplugs(f);
    std::printf("  replug to all back, CPU in ms: X server %s, window manager %s, program %s\n",
                qPrintable(numbersText(f.restoreServerMs, 0)),
                qPrintable(numbersText(f.restoreWindowManagerMs, 0)),
                qPrintable(numbersText(f.restoreProgramMs, 0)));
    std::printf(
        "  the same windows moved by the bench before each replug, all asked at once: back after %s s, "
        "X server CPU %s ms\n",
        qPrintable(numbersText(f.benchMovesSeconds, 2)), qPrintable(numbersText(f.benchMovesServerMs, 0)));
    std::printf("  memory, MB: after the idle period %s; after the replugs %s; after the menu and the "
                "settings window %s\n",
                qPrintable(memoryText(f.idle)), qPrintable(memoryText(f.replugged)),
                qPrintable(memoryText(f.settings)));
    // In a child run stdout is a pipe, which the C library buffers in blocks. Without the flush
    // the parent would get the report late.
    std::fflush(stdout);
}

// Builds the table sideways: each list is a row that begins with its label, and a pass of the loop
// adds one cell to each, which makes one column per window count. A cell left out for one count
// would shift the later ones to the left, so a pass must add exactly one to each row. Counts of 40
// and 250 give the header "figure | 40 windows | 250 windows".
void table(const std::vector<Figures>& all) {
    QStringList header{QStringLiteral("figure")}, rule{QStringLiteral("---")};
    QStringList cpu{QStringLiteral("idle CPU, % of one core")};
    QStringList wakeups{QStringLiteral("idle wake-ups a second")};
    QStringList server{QStringLiteral("X server CPU caused, ms/min (with / without the program)")};
    QStringList move{QStringLiteral("one user move: program CPU / X server CPU it caused, ms")};
    QStringList samples{QStringLiteral("samples that scanned, per min (gaps min/median/max, s)")};
    QStringList replug{QStringLiteral("replug to back, s: median (range)")};
    QStringList settled{QStringLiteral("displays settled to back, s: median (range)")};
    QStringList restoreCpu{
        QStringLiteral("replug to back, CPU in ms, median: X server / window manager / program")};
    QStringList benchMoves{QStringLiteral(
        "the same moves asked by the bench alone: back after, s / X server CPU, ms (medians)")};
    QStringList idle{QStringLiteral("memory after the idle period, MB: current (peak)")};
    QStringList replugged{QStringLiteral("memory after the replugs, MB: current (peak)")};
    QStringList settings{
        QStringLiteral("memory after the menu and the settings window opened, MB: current (peak)")};
    for (const Figures& f : all) {
        header << QStringLiteral("%1 windows").arg(f.windows);
        rule << QStringLiteral("---");
        cpu << fixed(f.programCpuPercent, 4);
        wakeups << fixed(f.wakeupsPerSecond, 2);
        // The caused rate leads and its two parts follow in brackets, so 30.0 with the program and
        // 12.0 without read "18.0 (30.0 / 12.0)".
        server << QStringLiteral("%1 (%2 / %3)")
                      .arg(fixed(f.serverMsPerMinute - f.serverIdleMsPerMinute, 1),
                           fixed(f.serverMsPerMinute, 1), fixed(f.serverIdleMsPerMinute, 1));
        move << QStringLiteral("%1 / %2").arg(fixed(f.programMsPerMove, 2),
                                              fixed(f.serverMsPerMove - f.serverMsPerMoveAlone, 2));
        samples << QStringLiteral("%1 (%2/%3/%4)")
                       .arg(fixed(f.samplesPerMinute, 1), fixed(f.gapMin, 2), fixed(f.gapMedian, 2),
                            fixed(f.gapMax, 2));
        replug << rangeText(f.replugs, QStringLiteral("not back"));
        settled << rangeText(f.settledToBack, QStringLiteral("without a figure"));
        restoreCpu << QStringLiteral("%1 / %2 / %3")
                          .arg(medianText(f.restoreServerMs, 0), medianText(f.restoreWindowManagerMs, 0),
                               medianText(f.restoreProgramMs, 0));
        benchMoves << QStringLiteral("%1 / %2").arg(medianText(f.benchMovesSeconds, 2),
                                                    medianText(f.benchMovesServerMs, 0));
        idle << memoryText(f.idle);
        replugged << memoryText(f.replugged);
        settings << memoryText(f.settings);
    }
    std::printf("\n");
    // The order here is the order printed. The header and the rule of dashes have to come first
    // for the output to be a Markdown table, and a row built above appears only if it is named
    // here.
    for (const QStringList& row : {header, rule, cpu, wakeups, server, move, samples, replug, settled,
                                   restoreCpu, benchMoves, idle, replugged, settings})
        std::printf("| %s |\n", qPrintable(row.join(QStringLiteral(" | "))));
    std::fflush(stdout);
}

#ifdef QUILLAMORE_GNOME_RIG
QString loadText(const ShellLoad& l) {
    return QStringLiteral("%1 ms/min, %2 wakeups/min")
        .arg(fixed(l.msPerMinute, 1), fixed(l.wakeupsPerMinute, 0));
}

// The median of the differences of paired readings, and their range: "median (min..max)".
QString pairedText(const std::vector<double>& with, const std::vector<double>& without) {
    // Subtracts reading by reading before taking the median, so a drift that touches both readings
    // of a pair cancels out. Readings of 30, 34, 31 with and 28, 29, 30 without give 2, 5, 1 and
    // the text "2.0 (1.0..5.0)". Two dots part the range because a difference can be negative,
    // where a hyphen would read as a minus sign.
    std::vector<double> differences;
    // A reading without a partner at the end of the longer list is left out.
    for (size_t i = 0; i < std::min(with.size(), without.size()); ++i)
        differences.push_back(with[i] - without[i]);
    if (differences.empty())
        return QStringLiteral("-");
    // These iterators point into differences. median() sorts a copy, so they still mark the lowest
    // and highest when the text is put together.
    const auto [low, high] = std::minmax_element(differences.begin(), differences.end());
    return QStringLiteral("%1 (%2..%3)").arg(fixed(median(differences), 1), fixed(*low, 1), fixed(*high, 1));
}

QString listText(const std::vector<double>& values, int decimals) {
    QStringList text;
    for (double v : values)
        text << fixed(v, decimals);
    return text.isEmpty() ? QStringLiteral("-") : text.join(u' ');
}

// One of the overloads of report that measureAll picks by the type of the figures, so a further
// desk needs its own report and its own table, both taking its figures type.
void report(const GnomeFigures& f, const Options& options) {
    std::printf("GNOME, %d windows\n", f.windows);
    std::printf("  program CPU: %s %% of one core, %s wake-ups a second\n",
                qPrintable(fixed(f.programCpuPercent, 4)), qPrintable(fixed(f.wakeupsPerSecond, 2)));
    std::printf("  gnome-shell: %s with the extension, %s without it, %s with the program running\n",
                qPrintable(loadText(f.extensionOn)), qPrintable(loadText(f.extensionOff)),
                qPrintable(loadText(f.withProgram)));
    std::printf("  the extension's signals: %d in %d s without the program, %d in %d s with it\n",
                f.signalsExtensionOn, options.seconds, f.signalsWithProgram, options.seconds);
    std::printf("  gnome-shell's main thread, ms/min, with the program running: %s; stopped: %s\n",
                qPrintable(listText(f.mainWith, 1)), qPrintable(listText(f.mainStopped, 1)));
    std::printf("  the whole gnome-shell, ms/min, with the program running: %s; stopped: %s\n",
                qPrintable(listText(f.allWith, 1)), qPrintable(listText(f.allStopped, 1)));
    std::printf("  running less stopped, pair by pair, ms/min: main thread %s, whole shell %s\n",
                qPrintable(pairedText(f.mainWith, f.mainStopped)),
                qPrintable(pairedText(f.allWith, f.allStopped)));
    std::printf("  calls of the extension's methods in each %d-s period with the program running: %s; the "
                "extension's callbacks in all of them: %d\n",
                options.seconds, qPrintable(listText(f.callsWith, 0)), f.extensionIdleRuns);
    std::printf("  one window moved by someone else: the extension's callbacks %s us\n",
                qPrintable(fixed(f.extensionMoveUs, 0)));
    reportSamples(f, options);
    // This is what the desk brings back by itself, a baseline for the replug times that follow.
    std::printf(
        "  replug without the program: %d of the %d windows of the returning monitor back after 6 s\n",
        f.backWithoutProgram, f.awayWindows);
    reportReplugs(f);
    std::printf("  memory, MB: after the idle period %s; after the replugs %s\n",
                qPrintable(memoryText(f.idle)), qPrintable(memoryText(f.replugged)));
    std::fflush(stdout);
}

// Filled like the X11 table, one cell to each row per run. The shell's load with and without the
// extension stands in two rows to be compared by eye, while the program running against stopped is
// already subtracted pair by pair.
void table(const std::vector<GnomeFigures>& all) {
    QStringList header{QStringLiteral("figure (GNOME)")}, rule{QStringLiteral("---")};
    QStringList cpu{QStringLiteral("idle CPU, % of one core")};
    QStringList on{QStringLiteral("gnome-shell with the extension, ms/min (wakeups/min)")};
    QStringList off{QStringLiteral("gnome-shell without the extension, ms/min (wakeups/min)")};
    QStringList signalRow{QStringLiteral("the extension's signals while idle (without / with the program)")};
    QStringList with{QStringLiteral("gnome-shell with the program running, ms/min (wakeups/min)")};
    QStringList mainPaired{
        QStringLiteral("gnome-shell's main thread, program running less stopped, ms/min: median (range)")};
    QStringList allPaired{
        QStringLiteral("gnome-shell, program running less stopped, ms/min: median (range)")};
    QStringList callRow{QStringLiteral("calls of the extension's methods per idle period with the program")};
    QStringList idleRuns{QStringLiteral("the extension's callbacks in those periods")};
    QStringList moveRow{QStringLiteral("one move by someone else: the extension's callbacks, us")};
    QStringList samples{QStringLiteral("samples/min (gaps min/median/max, s)")};
    QStringList alone{
        QStringLiteral("windows of the returning monitor back 6 s after a replug without the program")};
    QStringList replug{QStringLiteral("replug to back, s: median (range)")};
    QStringList settled{QStringLiteral("displays settled to back, s: median (range)")};
    QStringList idle{QStringLiteral("memory after the idle period, MB: current (peak)")};
    QStringList replugged{QStringLiteral("memory after the replugs, MB: current (peak)")};
    // A shorter form of loadText, as the units stand in the labels of the rows it fills.
    const auto shellText = [](const ShellLoad& l) {
        return QStringLiteral("%1 (%2)").arg(fixed(l.msPerMinute, 1), fixed(l.wakeupsPerMinute, 0));
    };
    for (const GnomeFigures& f : all) {
        header << QStringLiteral("%1 windows").arg(f.windows);
        rule << QStringLiteral("---");
        cpu << fixed(f.programCpuPercent, 3);
        on << shellText(f.extensionOn);
        off << shellText(f.extensionOff);
        signalRow << QStringLiteral("%1 / %2").arg(f.signalsExtensionOn).arg(f.signalsWithProgram);
        with << shellText(f.withProgram);
        mainPaired << pairedText(f.mainWith, f.mainStopped);
        allPaired << pairedText(f.allWith, f.allStopped);
        callRow << listText(f.callsWith, 0);
        idleRuns << QString::number(f.extensionIdleRuns);
        moveRow << fixed(f.extensionMoveUs, 0);
        samples << QStringLiteral("%1 (%2/%3/%4)")
                       .arg(fixed(f.samplesPerMinute, 1), fixed(f.gapMin, 2), fixed(f.gapMedian, 2),
                            fixed(f.gapMax, 2));
        alone << QStringLiteral("%1 of %2").arg(f.backWithoutProgram).arg(f.awayWindows);
        replug << rangeText(f.replugs, QStringLiteral("not back"));
        settled << rangeText(f.settledToBack, QStringLiteral("without a figure"));
        idle << memoryText(f.idle);
        replugged << memoryText(f.replugged);
    }
    std::printf("\n");
    for (const QStringList& row :
         {header, rule, cpu, on, off, signalRow, with, mainPaired, allPaired, callRow, idleRuns, moveRow,
          samples, alone, replug, settled, idle, replugged})
        std::printf("| %s |\n", qPrintable(row.join(QStringLiteral(" | "))));
    std::fflush(stdout);
}
#endif

#ifdef QUILLAMORE_KWIN_RIG
// The script runs inside KWin, so its cost shows up in kwin_wayland's rate with the program and
// not in the program's own CPU. The two kwin_wayland rates are printed as measured, with no
// difference worked out.
void report(const KwinFigures& f, const Options& options) {
    std::printf("KWin, %d windows\n", f.windows);
    std::printf("  program CPU: %s %% of one core, %s wake-ups a second\n",
                qPrintable(fixed(f.programCpuPercent, 4)), qPrintable(fixed(f.wakeupsPerSecond, 2)));
    std::printf("  kwin_wayland: %s ms/min before the program started, %s ms/min with the program and its "
                "script running\n",
                qPrintable(fixed(f.kwinAlone, 1)), qPrintable(fixed(f.kwinWithProgram, 1)));
    std::printf("  calls between the script and the program while idle: %s per minute\n",
                qPrintable(fixed(f.callsPerMinute, 1)));
    std::printf("  one window dragged by the user: %s ms of the program's CPU; kwin_wayland %s ms with the "
                "program, %s ms before it started\n",
                qPrintable(fixed(f.programMsPerMove, 2)), qPrintable(fixed(f.kwinMsPerMove, 2)),
                qPrintable(fixed(f.kwinMsPerMoveAlone, 2)));
    reportSamples(f, options);
    std::printf(
        "  replug without the program: %d of the %d windows of the returning output, dragged meanwhile, "
        "back after 6 s\n",
        f.backWithoutProgram, f.awayWindows);
    reportReplugs(f);
    std::printf("  memory, MB: after the idle period %s; after the replugs %s\n",
                qPrintable(memoryText(f.idle)), qPrintable(memoryText(f.replugged)));
    std::fflush(stdout);
}

// One row per figure and one column per window count, as in the X11 table. KWin's idle load is
// spread over two rows without a difference, while the drag row does subtract.
void table(const std::vector<KwinFigures>& all) {
    QStringList header{QStringLiteral("figure (KWin)")}, rule{QStringLiteral("---")};
    QStringList cpu{QStringLiteral("idle CPU, % of one core")};
    QStringList wakeups{QStringLiteral("idle wake-ups a second")};
    QStringList alone{QStringLiteral("kwin_wayland before the program started, ms/min")};
    QStringList with{QStringLiteral("kwin_wayland with the program and its script, ms/min")};
    QStringList calls{QStringLiteral("script calls while idle, per minute")};
    QStringList move{QStringLiteral("one user drag: program CPU / kwin_wayland CPU it caused, ms")};
    QStringList samples{QStringLiteral("samples that scanned, per min (gaps min/median/max, s)")};
    QStringList kwinBack{
        QStringLiteral("dragged windows of the returning output back 6 s after a replug without "
                       "the program")};
    QStringList replug{QStringLiteral("replug to back, s: median (range)")};
    QStringList settled{QStringLiteral("displays settled to back, s: median (range)")};
    QStringList idle{QStringLiteral("memory after the idle period, MB: current (peak)")};
    for (const KwinFigures& f : all) {
        header << QStringLiteral("%1 windows").arg(f.windows);
        rule << QStringLiteral("---");
        cpu << fixed(f.programCpuPercent, 4);
        wakeups << fixed(f.wakeupsPerSecond, 2);
        alone << fixed(f.kwinAlone, 1);
        with << fixed(f.kwinWithProgram, 1);
        calls << fixed(f.callsPerMinute, 1);
        // KWin works for a drag without the program too, so its share here is what the program
        // adds: 12.5 ms with it and 9.0 ms alone give 3.5.
        move << QStringLiteral("%1 / %2").arg(fixed(f.programMsPerMove, 2),
                                              fixed(f.kwinMsPerMove - f.kwinMsPerMoveAlone, 2));
        samples << QStringLiteral("%1 (%2/%3/%4)")
                       .arg(fixed(f.samplesPerMinute, 1), fixed(f.gapMin, 2), fixed(f.gapMedian, 2),
                            fixed(f.gapMax, 2));
        kwinBack << QStringLiteral("%1 of %2").arg(f.backWithoutProgram).arg(f.awayWindows);
        replug << rangeText(f.replugs, QStringLiteral("not back"));
        settled << rangeText(f.settledToBack, QStringLiteral("without a figure"));
        idle << memoryText(f.idle);
    }
    std::printf("\n");
    for (const QStringList& row :
         {header, rule, cpu, wakeups, alone, with, calls, move, samples, kwinBack, replug, settled, idle})
        std::printf("| %s |\n", qPrintable(row.join(QStringLiteral(" | "))));
    std::fflush(stdout);
}
#endif

// Runs one window count in a child process (the same program, told only that count), passing its
// report on and keeping its figures.
template <typename Measured> std::optional<Measured> runChild(const Options& options, int windows) {
    // The child's stdout carries both the readable report and, as its last line, the figures in
    // the form that Measured::parse reads back. This function splits the two, and gives nothing
    // when the child did not start, crashed, ended with a non-zero code or sent no figures.
    QProcess child;
    // Its stderr goes straight to ours, so progress and trouble show at once and do not mix with
    // the lines parsed below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs in the child between fork and exec, and has the kernel kill it when this process dies.
    // Otherwise an interrupted bench could leave a child measuring on its own.
    child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // The options are passed on in full, so the child does not fall back on defaults. It gets a
    // single window count, which makes measureAll measure in that process instead of starting
    // children again, and --child, which makes it print the figures line and no table.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--desk"),
                 options.desk == Options::Desk::gnome  ? QStringLiteral("gnome")
                 : options.desk == Options::Desk::kwin ? QStringLiteral("kwin")
                                                       : QStringLiteral("x11"),
                 QStringLiteral("--seconds"), QString::number(options.seconds), QStringLiteral("--replugs"),
                 QString::number(options.replugs), QStringLiteral("--windows"), QString::number(windows),
                 QStringLiteral("--program"), options.program, QStringLiteral("--child")});
    std::optional<Measured> figures;
    auto take = [&] {
        // Takes complete lines and leaves an unfinished one in the buffer for the next call, as
        // half a figures line would not parse and would be printed as report text.
        while (child.canReadLine()) {
            QString line = QString::fromLocal8Bit(child.readLine());
            line.chop(1);
            if (const auto parsed = Measured::parse(line))
                figures = parsed;
            else
                std::printf("%s\n", qPrintable(line));
        }
        std::fflush(stdout);
    };
    if (!child.waitForStarted(5000))
        return std::nullopt;
    // Wakes every 200 ms to pass on what has come, so a long run shows its report as it is
    // written.
    while (!child.waitForFinished(200))
        take();
    // Once more after the end: the figures line comes last and may have arrived with the exit,
    // after the loop's last pass.
    take();
    // A bad end counts for more than figures already parsed, so a child that failed after sending
    // them is still reported as failed.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    return figures;
}

// Each window count on a desk of its own: in this process when there is one, else each in a child.
template <typename Measured>
int measureAll(const Options& options, bool child,
               const std::function<std::optional<Measured>(const Options&, int)>& measureOnDesk) {
    // With several counts, a child's report has been passed on by the time its figures are back,
    // so 40,250 prints two reports and then one table of two columns. A single count prints its
    // report and a table of one column. The result becomes the exit code of main: 0, or 1 when a
    // desk gave no figures.
    std::vector<Measured> all;
    if (options.windows.size() == 1) {
        const auto figures = measureOnDesk(options, options.windows.front());
        if (!figures)
            return 1;
        report(*figures, options);
        // A child ends with its figures as one line for runChild and leaves the table to its
        // parent, which has the figures of the other counts.
        if (child) {
            std::printf("%s\n", qPrintable(figures->line()));
            return 0;
        }
        all.push_back(*figures);
    } else {
        for (int windows : options.windows) {
            const auto figures = runChild<Measured>(options, windows);
            // The first failure ends the whole bench without a table. The reports of the counts
            // before it have already been printed.
            if (!figures) {
                std::fprintf(stderr, "running_cost: the run with %d windows failed\n", windows);
                return 1;
            }
            all.push_back(*figures);
        }
    }
    table(all);
    return 0;
}

} // namespace

} // namespace quillamore

// Turns the arguments into options and hands over to measureAll with the figures type and the
// measuring function of the chosen desk. Exit code 2 means bad arguments or a desk this build does
// not have, 1 a measurement that failed.
int main(int argc, char** argv) {
    using namespace quillamore;
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    // Taken out before parsing, as parseOptions reads pairs and this flag has no value; left in,
    // it would be refused as an unknown name. runChild adds it, and the usage text does not list
    // it.
    const bool child = arguments.removeAll(QStringLiteral("--child")) > 0;
    const auto options = parseOptions(arguments);
    if (!options)
        return 2;
    // parseOptions accepts the desk names whatever was compiled in, so a desk left out of the
    // build ends here with a message of its own and not with the usage text.
    if (options->desk == Options::Desk::gnome) {
#ifdef QUILLAMORE_GNOME_RIG
        // The figures type is named because it cannot be deduced from a plain function passed as a
        // std::function.
        return measureAll<GnomeFigures>(*options, child, measureOnGnomeDesk);
#else
        std::fprintf(stderr, "running_cost: built without the GNOME desk\n");
        return 2;
#endif
    }
    if (options->desk == Options::Desk::kwin) {
#ifdef QUILLAMORE_KWIN_RIG
        return measureAll<KwinFigures>(*options, child, measureOnKwinDesk);
#else
        std::fprintf(stderr, "running_cost: built without the KWin desk\n");
        return 2;
#endif
    }
    return measureAll<Figures>(*options, child, measureOnDesk);
}
