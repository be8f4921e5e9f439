/*
 * Runs the X11 platform layer against a desktop with two dummy outputs, DUMMY0 at 1440x900 and
 * DUMMY1 at 1920x1080 on its right, and checks screen geometry, display ids, change notifications
 * and how little is asked of the server. A test alters the desktop through `desk`, then either
 * polls the platform until it shows the expected state or runs the event loop and reads counters
 * fed by `notifications`. Screens arrive in a y-up space, so most expected frames are compared
 * after global() has turned them over. Tests that count notifications first drain what the reset
 * left behind and zero the counter, because a late event would otherwise be taken for the one
 * under test.
 */
#include "PlatformTest.h"

#include "platform/x11/X11Platform.h"
#include "support/EdidBlock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace quillamore {

namespace {

// What the program makes of a screen: the global top-left space.
Rect global(const Rect& r, const Screen& primary) {
    // The primary's top edge is the zero line and y is mirrored about it. With a primary 900 high,
    // a rectangle at y 30 and 870 high gives 900 - (30 + 870) = 0. x is the same in both spaces.
    const double h = primary.frame.y + primary.frame.height;
    return Rect{r.x, h - (r.y + r.height), r.width, r.height};
}

class ScreensDesk : public desk::PlatformTest {
protected:
    // Counts screen-change notifications into `changes`.
    void countChanges() {
        // Connect once per test: a second call would add a second connection and count each
        // notification twice.
        QObject::connect(&notifications, &Notifications::screenParametersChanged, [this] { ++changes; });
    }
    // Runs the event loop for up to `ms`, or until `until` changes were counted.
    void pump(int ms, int until) {
        // `until` is compared with the running total, not with what arrives during this call, so
        // `changes` has to be zeroed first or the loop may end at once. Passing 1 returns at the
        // first notification; passing 100, far more than expected, uses up the whole time.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && changes < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    int changes = 0;

    // A screen without an id gives an empty string, so two failed lookups would compare equal;
    // check the length of one id before comparing.
    QString idOf(const Screen& s) {
        return platform->screens().displayUuid(s.screenNumber.toUInt()).value_or(QString());
    }

    // Waits until the screen list settles on `count` screens (the panel may still be moving).
    QList<Screen> screens(int count) {
        // The result of the wait is dropped: after a timeout the last list read is returned,
        // whatever its size. Callers therefore check the size before indexing. A failed read
        // counts as an empty list.
        QList<Screen> list;
        desk::Desk::waitUntil([&] {
            list = platform->screens().screens().value_or(QList<Screen>{});
            return list.size() == count;
        });
        return list;
    }
};

TEST_F(ScreensDesk, FramesAndPanelReducedVisibleFrames) {
    QList<Screen> list;
    // tint2 follows the monitor change of the reset; wait for its strut.
    ASSERT_TRUE(desk::Desk::waitUntil([&] {
        list = platform->screens().screens().value_or(QList<Screen>{});
        return list.size() == 2 && list[0].visibleFrame.height == 870;
    }));
    EXPECT_EQ(list[0].localizedName, "DUMMY0");
    EXPECT_EQ(list[1].localizedName, "DUMMY1");
    EXPECT_EQ(global(list[0].frame, list[0]), (Rect{0, 0, 1440, 900}));
    EXPECT_EQ(global(list[0].visibleFrame, list[0]), (Rect{0, 0, 1440, 870}));
    EXPECT_EQ(global(list[1].frame, list[0]), (Rect{1440, 0, 1920, 1080}));
    EXPECT_EQ(global(list[1].visibleFrame, list[0]), (Rect{1440, 0, 1920, 1080}));
    // In the y-up screen space the primary sits at the origin.
    EXPECT_EQ(list[0].frame, (Rect{0, 0, 1440, 900}));
    // The 30-pixel panel is at the bottom. Here that lifts the origin to y 30, while in the
    // top-left space above only the height shrinks, from 900 to 870.
    EXPECT_EQ(list[0].visibleFrame, (Rect{0, 30, 1440, 870}));
}

TEST_F(ScreensDesk, IdsSurviveUnplugReplugAndAFreshConnection) {
    const QList<Screen> before = screens(2);
    ASSERT_EQ(before.size(), 2);
    const QString primaryId = idOf(before[0]);
    const QString secondId = idOf(before[1]);
    // The length of a UUID written with hyphens and without braces; it also rules out the empty
    // string idOf() gives for a missing id.
    ASSERT_EQ(primaryId.size(), 36);
    EXPECT_EQ(primaryId, primaryId.toUpper());
    EXPECT_NE(primaryId, secondId);

    ASSERT_TRUE(desk->unplug("DUMMY1"));
    const QList<Screen> alone = screens(1);
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(idOf(alone[0]), primaryId);

    ASSERT_TRUE(desk->plug("DUMMY1", "1920x1080", "--right-of", "DUMMY0"));
    const QList<Screen> again = screens(2);
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(idOf(again[0]), primaryId);
    EXPECT_EQ(idOf(again[1]), secondId);

    // A second platform object has none of the state the first one gathered, so equal ids show
    // that they do not depend on it.
    Notifications otherNotifications;
    X11Platform fresh(otherNotifications);
    const QList<Screen> freshList = fresh.screens().screens().value_or(QList<Screen>{});
    ASSERT_EQ(freshList.size(), 2);
    // The optional itself is compared with the string, so a missing id fails here too.
    EXPECT_EQ(fresh.screens().displayUuid(freshList[0].screenNumber.toUInt()), primaryId);
    EXPECT_EQ(fresh.screens().displayUuid(freshList[1].screenNumber.toUInt()), secondId);
    EXPECT_EQ(fresh.screens().displayUuid(0xdeadbeef), std::nullopt);
}

TEST_F(ScreensDesk, PlacementRelativeToThePrimary) {
    struct Case {
        const char* relation;
        Rect second; // DUMMY1's frame in the global top-left space
    };
    // The offsets follow from the sizes: above puts the top at -1080, DUMMY1's own height; left
    // puts the edge at -1920, its own width; below starts at 900, the primary's height.
    const Case cases[] = {
        {"--above", {0, -1080, 1920, 1080}},
        {"--left-of", {-1920, 0, 1920, 1080}},
        {"--below", {0, 900, 1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relation);
        // Switched off first, so that no case starts from the position the previous one left.
        ASSERT_TRUE(desk->xrandr({"--output", "DUMMY1", "--off"}));
        ASSERT_TRUE(desk->xrandr({"--output", "DUMMY1", "--mode", "desk1920x1080", c.relation, "DUMMY0"}));
        QList<Screen> list;
        // The message is built only when the wait fails and shows the last y seen; the size check
        // in it keeps list[1] from being read when a screen is missing.
        ASSERT_TRUE(desk::Desk::waitUntil([&] {
            list = platform->screens().screens().value_or(QList<Screen>{});
            return list.size() == 2 && global(list[1].frame, list[0]) == c.second;
        })) << (list.size() == 2 ? global(list[1].frame, list[0]).y : 0.0);
        EXPECT_EQ(global(list[0].frame, list[0]), (Rect{0, 0, 1440, 900}));
        EXPECT_EQ(list[0].localizedName, "DUMMY0");
    }
}

TEST_F(ScreensDesk, MovingThePrimary) {
    ASSERT_TRUE(desk->setPrimary("DUMMY1"));
    QList<Screen> list;
    ASSERT_TRUE(desk::Desk::waitUntil([&] {
        list = platform->screens().screens().value_or(QList<Screen>{});
        return list.size() == 2 && list[0].localizedName == "DUMMY1";
    }));
    EXPECT_EQ(global(list[0].frame, list[0]), (Rect{0, 0, 1920, 1080}));
    // DUMMY0 is still on the left, so with the origin moved to DUMMY1 it starts at minus its own
    // width.
    EXPECT_EQ(global(list[1].frame, list[0]), (Rect{-1440, 0, 1440, 900}));
}

TEST_F(ScreensDesk, HotplugIsReportedOnce) {
    countChanges();
    pump(300, 100); // whatever the reset stirred up
    changes = 0;

    ASSERT_TRUE(desk->unplug("DUMMY1"));
    // Two stages: up to 3 s for the first notification, returning as soon as it comes, then 500 ms
    // in which a duplicate would show up.
    pump(3000, 1);
    pump(500, 100); // nothing more may follow
    EXPECT_EQ(changes, 1);

    changes = 0;
    ASSERT_TRUE(desk->plug("DUMMY1", "1920x1080", "--right-of", "DUMMY0"));
    pump(3000, 1);
    pump(500, 100);
    EXPECT_EQ(changes, 1);
}

// A KVM or a dock switching sources hands the output another monitor's EDID while it stays connected.
TEST_F(ScreensDesk, AnotherEdidOnAConnectedOutputIsReportedWithItsId) {
    // The two blocks differ only in the third argument and carry the same name, so the name alone
    // cannot tell the monitors apart and the id has to.
    const QByteArray first = edidBlock("DEL", 0xa0c1, 0x31424c4c, {{0xfc, "DELL U2720Q"}});
    const QByteArray second = edidBlock("DEL", 0xa0c1, 0x31424c4d, {{0xfc, "DELL U2720Q"}});
    ASSERT_TRUE(desk->setEdid("DUMMY1", first));
    QList<Screen> list;
    ASSERT_TRUE(desk::Desk::waitUntil([&] {
        list = screens(2);
        return list.size() == 2 && list[1].localizedName == "DELL U2720Q";
    }));
    const QString firstId = idOf(list[1]);
    // Counting starts after the first block is in place, so its own notification is not mistaken
    // for that of the swap.
    countChanges();
    pump(300, 100);
    changes = 0;

    ASSERT_TRUE(desk->setEdid("DUMMY1", second));
    pump(3000, 1);
    pump(500, 100);
    EXPECT_EQ(changes, 1);
    list = screens(2);
    ASSERT_EQ(list.size(), 2);
    EXPECT_NE(idOf(list[1]), firstId);
    EXPECT_EQ(list[1].localizedName, "DELL U2720Q");

    // Going back to the first block must bring back the first id: the id follows the monitor, not
    // the number of swaps.
    changes = 0;
    ASSERT_TRUE(desk->setEdid("DUMMY1", first));
    pump(3000, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(idOf(screens(2)[1]), firstId);
}

TEST_F(ScreensDesk, ADockReservingSpaceIsReportedWhenItComesAndGoes) {
    countChanges();
    pump(300, 100);
    changes = 0;

    // A 40-pixel bar along the top of DUMMY1 (root columns 1440 to 3359).
    auto dock = desk->startClient({"--type", "dock", "--geometry", "1920x40+1440+0", "--strut",
                                   "0,0,40,0,0,0,0,0,1440,3359,0,0", "--open", "1"});
    ASSERT_NE(dock, nullptr);
    pump(3000, 1);
    pump(500, 100);
    EXPECT_EQ(changes, 1);
    QList<Screen> list = screens(2);
    ASSERT_EQ(list.size(), 2);
    // The bar takes 40 of 1080 rows, leaving 1040 from y 40 down. Its columns lie on DUMMY1 only,
    // so DUMMY0 keeps the 870 its own panel leaves.
    EXPECT_EQ(global(list[1].visibleFrame, list[0]), (Rect{1440, 40, 1920, 1040}));
    EXPECT_EQ(global(list[0].visibleFrame, list[0]), (Rect{0, 0, 1440, 870}));

    changes = 0;
    dock->kill();
    pump(3000, 1);
    pump(500, 100);
    EXPECT_EQ(changes, 1);
    list = screens(2);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(global(list[1].visibleFrame, list[0]), (Rect{1440, 0, 1920, 1080}));
}

// The screens' power saving is told by the server's events, each turn once.
TEST_F(ScreensDesk, ScreensSleepingAndWakingAreReported) {
    // xcb caches this reply and keeps ownership of it, so it must not be freed.
    const xcb_query_extension_reply_t* dpms =
        xcb_get_extension_data(platform->pool().connection().raw(), &xcb_dpms_id);
    if (!dpms || !dpms->present)
        GTEST_SKIP() << "the X server has no DPMS (the dummy video driver has none)";
    int slept = 0;
    int woke = 0;
    QObject::connect(&notifications, &Notifications::screensDidSleep, [&] { ++slept; });
    QObject::connect(&notifications, &Notifications::screensDidWake, [&] { ++woke; });
    // pump() watches `changes` only, so this variant waits on any condition, for at most 3 s, and
    // tells whether it was met.
    const auto pumpUntil = [](const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000 && !done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };
    ASSERT_EQ(desk->run({"xset", "dpms", "force", "off"}), 0);
    EXPECT_TRUE(pumpUntil([&] { return slept == 1; }));
    ASSERT_EQ(desk->run({"xset", "dpms", "force", "on"}), 0);
    EXPECT_TRUE(pumpUntil([&] { return woke == 1; }));
    // Waking must not have reported the sleep a second time.
    EXPECT_EQ(slept, 1);
}

// Asking again with nothing changed sends the server nothing; each kind of change is read at once.
TEST_F(ScreensDesk, NoChangeNoRequest) {
    xcb_connection_t* connection = platform->pool().connection().raw();
    const auto askedNothing = [&](const std::function<void()>& ask) {
        // The connection's running total of bytes written has to be the same before and after the
        // call.
        const quint64 before = xcb_total_written(connection);
        ask();
        return xcb_total_written(connection) == before;
    };
    const auto listOf = [&](int count) {
        return desk::Desk::waitUntil([&] { return screens(count).size() == count; });
    };
    ASSERT_TRUE(listOf(2));
    Accessibility& access = platform->accessibility();
    // The list and the trust state have both been read once by now, so the requests of a first
    // read do not fall inside the measured calls below.
    ASSERT_EQ(access.isProcessTrusted(), Trust::trusted);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(askedNothing([&] { EXPECT_EQ(platform->screens().screens()->size(), 2); }));
        EXPECT_TRUE(askedNothing([&] { EXPECT_EQ(access.isProcessTrusted(), Trust::trusted); }));
    }
    // windows coming and going that are not panels change nothing either
    auto client = desk->startClient({"--open", "3"});
    ASSERT_NE(client, nullptr);
    pump(300, 100);
    EXPECT_TRUE(askedNothing([&] { platform->screens().screens(); }));

    ASSERT_TRUE(desk->unplug(QStringLiteral("DUMMY1")));
    EXPECT_TRUE(listOf(1));
    EXPECT_TRUE(askedNothing([&] { EXPECT_EQ(platform->screens().screens()->size(), 1); }));

    auto dock = desk->startClient({"--type", "dock", "--geometry", "1440x40+0+0", "--strut",
                                   "0,0,40,0,0,0,0,0,0,1439,0,0", "--open", "1"});
    ASSERT_NE(dock, nullptr);
    // The top dock takes 40 rows and the panel at the bottom 30, so 830 of 900 remain.
    EXPECT_TRUE(desk::Desk::waitUntil([&] {
        const auto list = platform->screens().screens();
        return list && list->size() == 1 && list->front().visibleFrame.height == 900 - 40 - 30;
    }));

    // Trust follows the window manager: it is lost when that stops and returns when it starts, and
    // the lost state is answered without a request as well.
    ASSERT_TRUE(desk->stopWindowManager());
    EXPECT_TRUE(desk::Desk::waitUntil([&] { return access.isProcessTrusted() == Trust::untrusted; }));
    EXPECT_TRUE(askedNothing([&] { EXPECT_EQ(access.isProcessTrusted(), Trust::untrusted); }));
    ASSERT_TRUE(desk->startWindowManager());
    EXPECT_TRUE(desk::Desk::waitUntil([&] { return access.isProcessTrusted() == Trust::trusted; }));
}

} // namespace

} // namespace quillamore
