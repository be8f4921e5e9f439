#pragma once

// What the stories on the Wayland desks (the headless GNOME Shell and KWin) share: the installed program
// with a fresh home, logind's stand-in, and a native Wayland window (gtk3-demo) and an XWayland one
// (xterm) that the test opens, reads and moves by the desk's own means, which each desk's fixture gives.

#include "FakeLogind.h"
#include "Interruptions.h"
#include "Program.h"
#include "ProgramHome.h"

#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quillamore::e2e {

inline const QString wayland = QStringLiteral("a Wayland window");
inline const QString xwayland = QStringLiteral("an XWayland window");

inline const QStringList waylandCommand = {QStringLiteral("GDK_BACKEND=wayland"),
                                           QStringLiteral("gtk3-demo")};
inline const QStringList xwaylandCommand = {QStringLiteral("xterm"), QStringLiteral("-geometry"),
                                            QStringLiteral("80x24+100+100")};

// Where the windows' top-left corners are, by name.
using Arrangement = QMap<QString, QPoint>;

// Past the settle delay, the next tick and a placement run on a loaded machine.
inline constexpr int restoreWaitMs = 20000;

inline bool within2(const QPoint& a, const QPoint& b) {
    return std::abs(a.x() - b.x()) <= 2 && std::abs(a.y() - b.y()) <= 2;
}

inline std::string describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class WaylandStory : public testing::Test {
protected:
    // Opens the window and waits until the desk lists it.
    virtual void open(const QString& name) = 0;
    virtual std::optional<QRect> frame(const QString& name) = 0;
    // Moves the window's top-left corner there, its size kept, and waits until the desk has it there.
    virtual testing::AssertionResult move(const QString& name, const QPoint& corner) = 0;
    // The second monitor goes, as when unplugged, and comes back where it was.
    virtual bool unplugSecond() = 0;
    virtual bool replugSecond() = 0;
    // What the user does with the windows on the monitor left while the second one is away.
    virtual void moveMeanwhile() = 0;

    void arrange(const Arrangement& arrangement) {
        for (auto it = arrangement.cbegin(); it != arrangement.cend(); ++it)
            ASSERT_TRUE(move(it.key(), it.value()));
    }

    testing::AssertionResult at(const Arrangement& wanted, int tolerance = 2) {
        std::string seen;
        bool all = true;
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            const std::optional<QRect> now = frame(it.key());
            all = all && now && std::abs(now->x() - it.value().x()) <= tolerance &&
                  std::abs(now->y() - it.value().y()) <= tolerance;
            seen += (seen.empty() ? "" : "; ") + it.key().toStdString() + " " +
                    (now ? describe(*now) : std::string("gone"));
        }
        if (all)
            return testing::AssertionSuccess() << seen;
        return testing::AssertionFailure() << "the windows are at " << seen;
    }

    // Back where they were, by the program alone.
    testing::AssertionResult comeBackTo(const Arrangement& wanted, int timeoutMs = restoreWaitMs) {
        return program.comesTo([&] { return at(wanted); }, timeoutMs);
    }

    // The program's first capture saw both windows: the saved setup lists them.
    testing::AssertionResult sawBoth() {
        if (program.runsUntil(
                [&] {
                    return program.command({QStringLiteral("list")})
                        .out.contains(QStringLiteral("2 windows"));
                },
                15000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << program.command({QStringLiteral("list")}) << "; its stderr:\n"
                                           << program.stderrText();
    }

    // The two windows where the user keeps them, and the program started with them there, watching.
    void startWithWindowsAt(const Arrangement& atHome) {
        ASSERT_NO_FATAL_FAILURE(open(wayland));
        ASSERT_NO_FATAL_FAILURE(open(xwayland));
        ASSERT_NO_FATAL_FAILURE(arrange(atHome));
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.monitors());
        ASSERT_TRUE(sawBoth());
    }

    // The second monitor away and back while the session is interrupted so, the user moving the windows
    // meanwhile: the desk puts back by itself only windows it moved off the monitor and that were left
    // alone, so the program puts these back where the user had them.
    void windowsComeBackAfter(const Interruption& interruption, const Arrangement& atHome) {
        ASSERT_NO_FATAL_FAILURE(startWithWindowsAt(atHome));
        if (interruption.begin) {
            interruption.begin(*logind);
            ASSERT_TRUE(program.says(QLatin1String(interruption.meanwhile))) << "the program did not see it";
        }
        const QString withBoth = program.status().section(u'\n', 0, 0);
        ASSERT_TRUE(unplugSecond());
        ASSERT_TRUE(program.noticed(withBoth, QLatin1String(interruption.meanwhile)));
        ASSERT_NO_FATAL_FAILURE(moveMeanwhile());
        ASSERT_TRUE(replugSecond());
        // the desk leaves the windows the user moved where they are
        ASSERT_FALSE(at(atHome)) << "nothing for the program to put back";
        if (interruption.end)
            interruption.end(*logind);
        EXPECT_TRUE(comeBackTo(atHome));
    }

    // A pinned layout comes back on the user's command once the windows are elsewhere.
    void pinnedLayoutComesBack(const Arrangement& atHome, const Arrangement& elsewhere) {
        ASSERT_NO_FATAL_FAILURE(startWithWindowsAt(atHome));
        const Result pinned = program.command({QStringLiteral("pin"), QStringLiteral("Desk")});
        ASSERT_EQ(pinned.code, 0) << pinned;
        ASSERT_NO_FATAL_FAILURE(arrange(elsewhere));
        const Result restored =
            program.command({QStringLiteral("restore"), QStringLiteral("--pin"), QStringLiteral("Desk")});
        EXPECT_EQ(restored.code, 0) << restored;
        EXPECT_TRUE(comeBackTo(atHome, 10000));
    }

    std::optional<FakeLogind> logind;
    desk::ProgramHome home;
    Program program{home};
};

// The story of windowsComeBackAfter() on a Wayland desk, for each interruption: the monitor goes while
// the user looks, or behind the lock screen.
template <class Story> class Interrupted : public Story, public testing::WithParamInterface<Interruption> {};

inline constexpr Interruption waylandInterruptions[] = {unplugged, whileLocked};

} // namespace quillamore::e2e
