#include "FakeLogind.h"
#include "Interruptions.h"
#include "Story.h"

#include "model/ProfileStore.h"
#include "support/EdidBlock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <variant>

namespace quillamore::e2e {

// Two notes, one on each monitor where the user put them; the session goes through what a day brings
// (a monitor pulled and pushed back, a lock, a sleep, a restart of the program) and the windows come
// back to those places by themselves.

namespace {

const QString notes = QStringLiteral("Notes");
const QString left = QStringLiteral("Left note");
const QString right = QStringLiteral("Right note");

// Where the user keeps them: neither where they opened nor where the window manager would put them.
using Arrangement = QMap<QString, Rect>;
const Arrangement atHome{{left, Rect{260, 180, 420, 320}}, {right, Rect{1900, 260, 520, 360}}};
// With the left monitor alone, both side by side on it, apart from where they sit with two monitors.
const Arrangement alone{{left, Rect{140, 90, 420, 320}}, {right, Rect{760, 380, 520, 360}}};

const Rect leftMonitor{0, 0, 1440, 900};

// Past the settle delay, the next tick and a placement run on a loaded machine.
constexpr int restoreWaitMs = 20000;
// The program samples every four seconds; the rest is slack.
constexpr int sampleWaitMs = 6000;

std::string describe(const Arrangement& arrangement) {
    std::string text;
    for (auto it = arrangement.cbegin(); it != arrangement.cend(); ++it)
        text += (text.empty() ? "" : "; ") + it.key().toStdString() + " " + e2e::describe(it.value());
    return text;
}

bool inside(const Rect& frame, const Rect& area) {
    return frame.x >= area.x && frame.y >= area.y && frame.maxX() <= area.maxX() &&
           frame.maxY() <= area.maxY();
}

class SessionStory : public Story {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Story::SetUp());
        ASSERT_TRUE(home.markOpenedBefore());
        // the session's logind is there before the program asks for it
        ASSERT_TRUE(logind.isRegistered());
    }

    void arrange(const Arrangement& arrangement) {
        for (auto it = arrangement.cbegin(); it != arrangement.cend(); ++it)
            ASSERT_TRUE(hands->move(notes, it.key(), it.value()));
    }

    // Where the windows are now.
    Arrangement now() {
        Arrangement frames;
        for (const QString& title : {left, right})
            if (const auto frame = hands->frame(notes, title))
                frames.insert(title, *frame);
        return frames;
    }

    testing::AssertionResult at(const Arrangement& wanted) {
        const Arrangement frames = now();
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            if (!frames.contains(it.key()) || !within2(frames.value(it.key()), it.value()))
                return testing::AssertionFailure()
                       << "the windows are at " << describe(frames) << ", not at " << describe(wanted);
        return testing::AssertionSuccess() << "the windows are at " << describe(wanted);
    }

    // The windows of the setup's automatic layout as profiles.json holds them; read only, for the program
    // may be writing it.
    Arrangement saved(const QString& setup) const {
        Arrangement frames;
        for (const SavedWindow& window : savedWindows(setup))
            if (window.app == notes)
                frames.insert(window.title, window.frame);
        return frames;
    }

    bool holds(const QString& setup, const Arrangement& wanted) const {
        const Arrangement frames = saved(setup);
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            if (!frames.contains(it.key()) || !within2(frames.value(it.key()), it.value()))
                return false;
        return true;
    }

    // The line of `status` that names the setup the program sees.
    QString seenSetup() const { return program.status().section(QLatin1Char('\n'), 0, 0); }

    // The program starts with the windows where the user has them, past its launch wait, and its first
    // sample of them is on disk.
    void startWithWindowsAt(const Arrangement& arrangement) {
        ASSERT_NO_FATAL_FAILURE(arrange(arrangement));
        const QString setup = hands->setup();
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.monitors());
        ASSERT_TRUE(program.runsUntil([&] { return holds(setup, arrangement); }, 15000))
            << "profiles.json has " << describe(saved(setup)) << "; its stderr:\n"
            << program.stderrText();
    }

    // The right monitor goes. Openbox only pulls its window back to the edge of the left monitor; the
    // test finishes the move onto it, as window managers that gather windows do.
    void unplugRight() {
        const std::optional<Rect> before = hands->frame(notes, right);
        ASSERT_TRUE(before.has_value());
        ASSERT_TRUE(desk->unplug(QStringLiteral("DUMMY1")));
        std::optional<Rect> frame;
        ASSERT_TRUE(desk::Desk::waitUntil([&] {
            frame = hands->frame(notes, right);
            return frame && !within2(*frame, *before);
        })) << "the window manager left the right note at "
            << e2e::describe(frame);
        if (!inside(*frame, leftMonitor)) {
            ASSERT_TRUE(
                hands->move(notes, right,
                            Rect{leftMonitor.maxX() - frame->width, frame->y, frame->width, frame->height}));
        }
    }

    void plugRight() {
        ASSERT_TRUE(desk->plug(QStringLiteral("DUMMY1"), QStringLiteral("1920x1080"),
                               QStringLiteral("--right-of"), QStringLiteral("DUMMY0")));
    }

    // Back where they were, by the program alone.
    testing::AssertionResult comeBackTo(const Arrangement& wanted, int timeoutMs = restoreWaitMs) {
        return program.comesTo([&] { return at(wanted); }, timeoutMs);
    }

    FakeLogind logind;
};

// ---- interruptions the program sees through, one table

const Interruption interruptions[] = {unplugged, whileLocked, whileAsleep};

class Interrupted : public SessionStory, public testing::WithParamInterface<Interruption> {};

TEST_P(Interrupted, TheWindowsComeBackWhereTheUserHadThem) {
    const Interruption& interruption = GetParam();
    ASSERT_NO_FATAL_FAILURE(openNotes());
    ASSERT_NO_FATAL_FAILURE(startWithWindowsAt(atHome));

    if (interruption.begin) {
        interruption.begin(logind);
        ASSERT_TRUE(program.says(QLatin1String(interruption.meanwhile))) << "the program did not see it";
    }
    const QString withBoth = seenSetup();
    ASSERT_NO_FATAL_FAILURE(unplugRight());
    // away until the program shows it noticed, as a hand pulling a cable is
    ASSERT_TRUE(program.noticed(withBoth, QLatin1String(interruption.meanwhile)));
    ASSERT_NO_FATAL_FAILURE(plugRight());
    ASSERT_FALSE(at(atHome)) << "nothing for the program to put back";
    if (interruption.end)
        interruption.end(logind);

    EXPECT_TRUE(comeBackTo(atHome));
}

INSTANTIATE_TEST_SUITE_P(Session, Interrupted, testing::ValuesIn(interruptions), interruptionName);

// ---- the program itself away

TEST_F(SessionStory, AfterARestartTheWindowsComeBack) {
    ASSERT_NO_FATAL_FAILURE(openNotes());
    ASSERT_NO_FATAL_FAILURE(startWithWindowsAt(atHome));
    ASSERT_TRUE(program.endsWithTerm());

    ASSERT_NO_FATAL_FAILURE(unplugRight());
    ASSERT_NO_FATAL_FAILURE(plugRight());
    ASSERT_FALSE(at(atHome)) << "nothing for the program to put back";

    ASSERT_TRUE(program.start());
    EXPECT_TRUE(comeBackTo(atHome));
}

// ---- a monitor back on another connector, as a dock that renumbers its ports gives it

TEST_F(SessionStory, AMonitorWithoutASerialBackOnAnotherConnectorGetsItsWindowsBack) {
    const QByteArray dell = edidBlock("DEL", 0xa0c1, 0, {{0xfc, "DELL P2419H"}});
    ASSERT_TRUE(desk->setEdid(QStringLiteral("DUMMY1"), dell));
    ASSERT_NO_FATAL_FAILURE(openNotes());
    ASSERT_NO_FATAL_FAILURE(startWithWindowsAt(atHome));
    const QString withBoth = seenSetup();
    ASSERT_NO_FATAL_FAILURE(unplugRight());
    ASSERT_TRUE(program.noticed(withBoth, QLatin1String(unplugged.meanwhile)));

    ASSERT_TRUE(desk->setEdid(QStringLiteral("DUMMY2"), dell));
    ASSERT_TRUE(desk->plug(QStringLiteral("DUMMY2"), QStringLiteral("1920x1080"),
                           QStringLiteral("--right-of"), QStringLiteral("DUMMY0")));
    ASSERT_FALSE(at(atHome)) << "nothing for the program to put back";
    EXPECT_TRUE(comeBackTo(atHome));
    EXPECT_EQ(seenSetup(), withBoth);
}

// ---- a monitor that does not come back

TEST_F(SessionStory, WhenTheSecondMonitorStaysAwayTheOneMonitorLayoutReturns) {
    ASSERT_NO_FATAL_FAILURE(openNotes());
    ASSERT_NO_FATAL_FAILURE(unplugRight());
    const QString oneMonitor = hands->setup();
    ASSERT_NO_FATAL_FAILURE(startWithWindowsAt(alone));

    const QString seenAlone = seenSetup();
    ASSERT_NO_FATAL_FAILURE(plugRight());
    // the program has seen the second monitor and has no layout of its own to restore there
    ASSERT_TRUE(program.noticed(seenAlone, QStringLiteral("Status: Monitoring")));
    ASSERT_NO_FATAL_FAILURE(arrange(atHome));
    ASSERT_TRUE(program.runsFor(sampleWaitMs)) << program.stderrText();

    QElapsedTimer sinceUnplug;
    sinceUnplug.start();
    ASSERT_NO_FATAL_FAILURE(unplugRight());
    ASSERT_EQ(hands->setup(), oneMonitor);
    ASSERT_TRUE(holds(oneMonitor, alone)) << "profiles.json has " << describe(saved(oneMonitor));

    // the program waits for the monitor to come back before it gives up on it
    ASSERT_TRUE(program.runsFor(15000 - sinceUnplug.elapsed())) << program.stderrText();
    EXPECT_TRUE(within2(hands->frame(notes, left).value_or(Rect{}), atHome.value(left)))
        << "the left note moved early, to " << e2e::describe(hands->frame(notes, left));
    EXPECT_FALSE(at(alone));

    EXPECT_TRUE(comeBackTo(alone, int(40000 - sinceUnplug.elapsed())));
}

} // namespace

} // namespace quillamore::e2e
