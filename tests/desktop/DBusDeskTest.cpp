/*
 * Checks how logind and screen saver signals on D-Bus become notifications, and how the session
 * dictionary follows logind's state. The fixture puts a fake logind on the system bus first; a
 * test then builds a watcher or a session object, changes the fake's state and compares counts or
 * dictionaries. Signals arrive asynchronously, so tests spin until a count appears, or flush a
 * marker from the sending connection before they conclude that nothing more came. The last two
 * tests do without the fixture: one starts with no logind on the bus, the other has no bus at all.
 */
#include "FakeLogind.h"

#include "platform/dbus/DBusWatcher.h"
#include "platform/dbus/Logind.h"
#include "platform/dbus/LogindSession.h"
#include "platform/Notifications.h"
#include "platform/Session.h"

#include <gtest/gtest.h>

#include <QDBusMessage>

#include <functional>
#include <vector>

namespace quillamore {

namespace {

// Counts every notification the watcher gives.
struct Counts {
    // The connections capture this and have no context object, so they last as long as the sender:
    // this object must stay where it was built, and nothing may be emitted once it is gone.
    explicit Counts(Notifications& n) {
        // Makes one slot per name. The first ++m[name] inserts the key at 0, so the map holds only
        // notifications that came at least once.
        const auto count = [this](const char* name) { return [this, name] { ++m[name]; }; };
        QObject::connect(&n, &Notifications::willSleep, count("willSleep"));
        QObject::connect(&n, &Notifications::didWake, count("didWake"));
        QObject::connect(&n, &Notifications::sessionDidResignActive, count("resign"));
        QObject::connect(&n, &Notifications::sessionDidBecomeActive, count("become"));
        QObject::connect(&n, &Notifications::screenIsLocked, count("locked"));
        QObject::connect(&n, &Notifications::screenIsUnlocked, count("unlocked"));
    }
    int total() const {
        int sum = 0;
        // Iterating a QMap gives the values, not key and value pairs as std::map does.
        for (int v : m)
            sum += v;
        return sum;
    }
    QMap<QString, int> m;
};

class DBusDeskTest : public testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a bus
    // without the fake.
    void SetUp() override { ASSERT_TRUE(logind.isRegistered()); }

    FakeLogind logind;
    Notifications notifications;
    // Declared after notifications because it connects to them on construction; it is also
    // destroyed before them.
    Counts counts{notifications};
    BusMarker systemMarker{QDBusConnection::systemBus()};
};

struct SignalCase {
    // Also becomes the end of the gtest name, so it must be unique among the cases and made of
    // letters, digits and underscores.
    const char* name;
    std::function<void(FakeLogind&)> act;
    const char* notification; // the one that must come, exactly once
};

// Found by gtest through the namespace of SignalCase. Without it a failing case would be printed
// as raw bytes.
void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class LogindSignalTest : public DBusDeskTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(LogindSignalTest, ReachesTheNotificationOnce) {
    DBusWatcher watcher(notifications);
    ASSERT_EQ(watcher.sessionPath(), FakeLogind::sessionPath);

    GetParam().act(logind);

    const QString expected = QString::fromLatin1(GetParam().notification);
    // Waits for the first arrival only. A second one could still be on its way, which is why the
    // exact counts are checked after the marker.
    ASSERT_TRUE(spinUntil([&] { return counts.m.value(expected) >= 1; })) << GetParam().name;
    // whatever else was on its way has arrived by the marker
    ASSERT_TRUE(systemMarker.flush(logind.connection()));
    EXPECT_EQ(counts.m.value(expected), 1);
    // Catches what the check above cannot: a stray "resign" beside one "locked" leaves that count
    // at 1 but makes the total 2.
    EXPECT_EQ(counts.total(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Logind, LogindSignalTest,
    testing::Values(
        SignalCase{"sleep", [](FakeLogind& l) { l.prepareForSleep(true); }, "willSleep"},
        SignalCase{"sleepTwice",
                   [](FakeLogind& l) {
                       // Two announcements of sleep with no wake between them count as one change.
                       l.prepareForSleep(true);
                       l.prepareForSleep(true);
                   },
                   "willSleep"},
        SignalCase{"lock", [](FakeLogind& l) { l.lock(); }, "locked"},
        // both ways of saying it, for one lock
        SignalCase{"lockAndHint",
                   [](FakeLogind& l) {
                       l.lock();
                       l.setLockedHint(true);
                   },
                   "locked"},
        SignalCase{"hintOnly", [](FakeLogind& l) { l.setLockedHint(true); }, "locked"},
        SignalCase{"hintInvalidated", [](FakeLogind& l) { l.setLockedHint(true, false); }, "locked"},
        SignalCase{"inactive", [](FakeLogind& l) { l.setActive(false); }, "resign"},
        SignalCase{"inactiveInvalidated", [](FakeLogind& l) { l.setActive(false, false); }, "resign"}),
    [](const testing::TestParamInfo<SignalCase>& p) { return std::string(p.param.name); });

TEST_F(DBusDeskTest, ChangesBackAreReportedToo) {
    DBusWatcher watcher(notifications);
    struct Step {
        const char* name;
        std::function<void(FakeLogind&)> act;
        const char* notification; // the one it brings; nothing: no change, nothing to say
    };
    // The order matters, as each step starts from the state the one before left. Clearing the hint
    // is silent only because the unlock before it was already reported.
    const std::vector<Step> steps = {
        {"sleep", [](FakeLogind& l) { l.prepareForSleep(true); }, "willSleep"},
        {"wake", [](FakeLogind& l) { l.prepareForSleep(false); }, "didWake"},
        {"lock", [](FakeLogind& l) { l.lock(); }, "locked"},
        {"lock hint set", [](FakeLogind& l) { l.setLockedHint(true); }, nullptr},
        {"unlock", [](FakeLogind& l) { l.unlock(); }, "unlocked"},
        {"lock hint cleared", [](FakeLogind& l) { l.setLockedHint(false); }, nullptr},
        {"inactive", [](FakeLogind& l) { l.setActive(false); }, "resign"},
        {"inactive again", [](FakeLogind& l) { l.setActive(false); }, nullptr},
        {"active", [](FakeLogind& l) { l.setActive(true); }, "become"},
        {"active again", [](FakeLogind& l) { l.setActive(true); }, nullptr},
    };
    QMap<QString, int> expected;
    // one step at a time, each seen to its end, so a count that is off names the step that made it
    for (const Step& step : steps) {
        // Names the step in any failure below. Counts carry over from step to step, so the first
        // step that fails is the one to look at.
        SCOPED_TRACE(step.name);
        step.act(logind);
        if (step.notification)
            ++expected[QString::fromLatin1(step.notification)];
        // Flushes instead of spinning on a count, since the silent steps have no count to wait
        // for.
        ASSERT_TRUE(systemMarker.flush(logind.connection()));
        // Compares whole maps, so a notification under an unexpected name fails too. After "lock"
        // both hold willSleep, didWake and locked at 1, and "lock hint set" must leave them so.
        EXPECT_EQ(counts.m, expected);
    }
}

TEST_F(DBusDeskTest, StartsFromTheSessionsState) {
    // locked before the watcher came: the unlock is the news, the lock is not
    logind.setLockedHint(true);
    // Built after the hint was set, so no signal can tell it about the lock; it has to learn the
    // starting state itself.
    DBusWatcher watcher(notifications);
    logind.lock();
    ASSERT_TRUE(systemMarker.flush(logind.connection()));
    EXPECT_EQ(counts.total(), 0);
    logind.unlock();
    ASSERT_TRUE(spinUntil([&] { return counts.m.value("unlocked") == 1; }));
}

TEST_F(DBusDeskTest, IgnoresSignalsFromOtherSenders) {
    DBusWatcher watcher(notifications);
    // A connection of its own, with its own unique bus name. The signals below match logind's in
    // path, interface and member, and differ only in their sender.
    QDBusConnection rogue =
        QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("rogue"));
    ASSERT_TRUE(rogue.isConnected());
    QDBusMessage sleep = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                    QStringLiteral("org.freedesktop.login1.Manager"),
                                                    QStringLiteral("PrepareForSleep"));
    sleep << true;
    rogue.send(sleep);
    rogue.send(QDBusMessage::createSignal(
        FakeLogind::sessionPath, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock")));
    // The marker must go out through the rogue connection: D-Bus keeps the order of messages from
    // one sender, so a marker from logind would prove nothing about these signals.
    ASSERT_TRUE(systemMarker.flush(rogue));
    EXPECT_EQ(counts.total(), 0);
    // Qt keeps a named connection until it is disconnected by name; the local object going out of
    // scope does not close it.
    QDBusConnection::disconnectFromBus(rogue.name());
}

TEST_F(DBusDeskTest, ScreenSaverLocksOnceWithLogind) {
    FakeScreenSaver saver;
    ASSERT_TRUE(saver.isRegistered());
    // The screen saver talks on the session bus, and order on one bus says nothing about the
    // other, so each bus needs its own marker.
    BusMarker sessionMarker{QDBusConnection::sessionBus()};
    DBusWatcher watcher(notifications);

    saver.activeChanged(true);
    ASSERT_TRUE(spinUntil([&] { return counts.m.value("locked") == 1; }));
    logind.lock();
    ASSERT_TRUE(systemMarker.flush(logind.connection()));
    ASSERT_TRUE(sessionMarker.flush(saver.connection()));
    EXPECT_EQ(counts.m.value("locked"), 1);

    // The end of the screen saver alone brings the unlock, though logind sent a lock and no
    // unlock. One locked and one unlocked make the total of 2.
    saver.activeChanged(false);
    ASSERT_TRUE(spinUntil([&] { return counts.m.value("unlocked") == 1; }));
    EXPECT_EQ(counts.total(), 2);
}

TEST_F(DBusDeskTest, SessionFoundWithoutThePid) {
    logind.setKnowsPid(false);
    // Changes the environment of the whole process, so it is unset again before the next lookup,
    // which must succeed without it.
    qputenv("XDG_SESSION_ID", FakeLogind::sessionId.toUtf8());
    EXPECT_EQ(logind::findSessionPath(QDBusConnection::systemBus()), FakeLogind::sessionPath);
    qunsetenv("XDG_SESSION_ID");
    // the display session logind picks for the user
    EXPECT_EQ(logind::findSessionPath(QDBusConnection::systemBus()), FakeLogind::sessionPath);
    // With the pid, the variable and the display session all gone, the lookup gives no path
    // instead of a guess.
    logind.setAutoSession(false);
    EXPECT_EQ(logind::findSessionPath(QDBusConnection::systemBus()), std::nullopt);
}

TEST_F(DBusDeskTest, SessionDictionaryFromLogind) {
    LogindSession session;
    // A missing dictionary becomes an empty map here, which fails the comparisons below because
    // they expect both keys.
    const auto read = [&] { return session.sessionDictionary().value_or(QVariant()).toMap(); };
    EXPECT_EQ(read(), (QVariantMap{{kScreenIsLockedKey, false}, {kOnConsoleKey, true}}));
    logind.setLockedHint(true);
    logind.setActive(false);
    // the changes come by signal
    ASSERT_TRUE(systemMarker.flush(logind.connection()));
    EXPECT_EQ(read(), (QVariantMap{{kScreenIsLockedKey, true}, {kOnConsoleKey, false}}));

    // the session path is looked up once
    const QStringList calls = logind.calls();
    EXPECT_EQ(calls.count(QStringLiteral("org.freedesktop.login1.Manager.GetSessionByPID")), 1);
}

// What a case does to logind between the session's first answer and the last ones.
struct SessionSteps {
    FakeLogind& logind;
    LogindSession& session;
    BusMarker& marker;

    // The answer once everything logind sent so far has arrived.
    QVariantMap ask() {
        // EXPECT, because the ASSERT macros return without a value and so cannot be used in a
        // function that returns one.
        EXPECT_TRUE(marker.flush(logind.connection()));
        return session.sessionDictionary().value_or(QVariant()).toMap();
    }
};

struct SessionCase {
    const char* name;
    std::function<void(SessionSteps&)> act;
    QVariantMap answer; // every answer after the act
    // Counted beyond the one read of the first answer, and including answers asked for inside the
    // act.
    int reads;          // GetAll calls all those answers make together
};

void PrintTo(const SessionCase& c, std::ostream* os) {
    *os << c.name;
}

const QVariantMap unlockedActive{{kScreenIsLockedKey, false}, {kOnConsoleKey, true}};
const QVariantMap lockedActive{{kScreenIsLockedKey, true}, {kOnConsoleKey, true}};
const QVariantMap unlockedInactive{{kScreenIsLockedKey, false}, {kOnConsoleKey, false}};

class LogindSessionTest : public DBusDeskTest, public testing::WithParamInterface<SessionCase> {};

TEST_P(LogindSessionTest, ReadsOnlyWhenTheSignalsCannotTell) {
    LogindSession session;
    SessionSteps steps{logind, session, systemMarker};
    // The first answer costs the one full read that later counts start from, so both checks are
    // fatal.
    ASSERT_EQ(steps.ask(), unlockedActive);
    ASSERT_EQ(logind.sessionReads(), 1);

    GetParam().act(steps);
    // Asks repeatedly to show that the answer is kept: a case with 1 read must end at 2 in total,
    // not at 6.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(steps.ask(), GetParam().answer) << "answer " << i;
    EXPECT_EQ(logind.sessionReads(), 1 + GetParam().reads);
}

INSTANTIATE_TEST_SUITE_P(
    Logind, LogindSessionTest,
    testing::Values(
        SessionCase{"unchanged", [](SessionSteps&) {}, unlockedActive, 0},
        SessionCase{"lockedHint", [](SessionSteps& s) { s.logind.setLockedHint(true); }, lockedActive, 0},
        SessionCase{"inactive", [](SessionSteps& s) { s.logind.setActive(false); }, unlockedInactive, 0},
        SessionCase{"lockedHintInvalidated", [](SessionSteps& s) { s.logind.setLockedHint(true, false); },
                    lockedActive, 1},
        SessionCase{"activeInvalidated", [](SessionSteps& s) { s.logind.setActive(false, false); },
                    unlockedInactive, 1},
        SessionCase{"otherSender",
                    [](SessionSteps& s) {
                        QDBusConnection rogue = QDBusConnection::connectToBus(
                            QDBusConnection::SystemBus, QStringLiteral("rogue-session"));
                        ASSERT_TRUE(rogue.isConnected());
                        QDBusMessage signal = QDBusMessage::createSignal(
                            FakeLogind::sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                            QStringLiteral("PropertiesChanged"));
                        // The arguments of a real PropertiesChanged: interface, changed values,
                        // invalidated names. Taken at its word, it would turn the answer into
                        // lockedActive.
                        signal << QStringLiteral("org.freedesktop.login1.Session")
                               << QVariantMap{{QStringLiteral("LockedHint"), true}} << QStringList{};
                        rogue.send(signal);
                        EXPECT_TRUE(s.marker.flush(rogue));
                        QDBusConnection::disconnectFromBus(rogue.name());
                    },
                    unlockedActive, 0},
        // what changed while logind was away is read when it is back
        SessionCase{"logindGoneAndBack",
                    [](SessionSteps& s) {
                        // While logind is away the last known answer stands. The hint changes in
                        // that time, so only the one read after the return can bring lockedActive.
                        s.logind.leave();
                        EXPECT_EQ(s.ask(), unlockedActive);
                        s.logind.setLockedHint(true);
                        ASSERT_TRUE(s.logind.comeBack());
                    },
                    lockedActive, 1},
        // the state known last stands; the failed read is not repeated on every answer
        SessionCase{"readFails",
                    [](SessionSteps& s) {
                        // This change arrives with its value, before reads begin to fail, so it
                        // survives in the answer. The later change to inactive needs a read, which
                        // fails, so the session still counts as on the console.
                        s.logind.setLockedHint(true);
                        s.logind.setReads(FakeLogind::Reads::Fail);
                        s.logind.setActive(false, false);
                    },
                    lockedActive, 1},
        SessionCase{"readStalls",
                    [](SessionSteps& s) {
                        s.logind.setReads(FakeLogind::Reads::Stall);
                        s.logind.setActive(false, false);
                    },
                    unlockedActive, 1},
        SessionCase{"readFailsThenLogindRestarts",
                    [](SessionSteps& s) {
                        s.logind.setReads(FakeLogind::Reads::Fail);
                        s.logind.setActive(false, false);
                        // Asking here lets the failing read happen before reads work again. That
                        // is the first of the two reads; the second follows the restart and finds
                        // the session inactive.
                        EXPECT_EQ(s.ask(), unlockedActive);
                        s.logind.setReads(FakeLogind::Reads::Answer);
                        s.logind.leave();
                        ASSERT_TRUE(s.logind.comeBack());
                    },
                    unlockedInactive, 2}),
    [](const testing::TestParamInfo<SessionCase>& p) { return std::string(p.param.name); });

} // namespace

// Without logind: nothing to ask, an empty dictionary, no notification, nothing fails.
TEST(DBusDeskNoServiceTest, EmptyDictionaryAndSilence) {
    LogindSession session;
    const std::optional<QVariant> dictionary = session.sessionDictionary();
    // Fatal, because the optional is dereferenced below. Without logind the answer is present but
    // empty, not missing.
    ASSERT_TRUE(dictionary.has_value());
    EXPECT_EQ(dictionary->typeId(), QMetaType::QVariantMap);
    EXPECT_TRUE(dictionary->toMap().isEmpty());

    Notifications notifications;
    Counts counts(notifications);
    DBusWatcher watcher(notifications);
    EXPECT_TRUE(watcher.sessionPath().isEmpty());

    // logind arriving later is followed
    FakeLogind logind;
    ASSERT_TRUE(logind.isRegistered());
    // The lock waits until the watcher knows the session path, since the watcher was built before
    // there was any session to follow.
    ASSERT_TRUE(spinUntil([&] { return watcher.sessionPath() == FakeLogind::sessionPath; }));
    logind.lock();
    ASSERT_TRUE(spinUntil([&] { return counts.m.value("locked") == 1; }));
}

TEST(DBusDeskNoBusTest, EmptyDictionaryWithoutABus) {
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere"));
    ASSERT_FALSE(nowhere.isConnected());
    LogindSession session(nowhere);
    // Compares with a present, empty map, so a missing value would fail here as well.
    EXPECT_EQ(session.sessionDictionary(), std::optional<QVariant>(QVariantMap{}));
    Notifications notifications;
    // Both buses are passed in, so the watcher does not fall back on the real ones.
    DBusWatcher watcher(notifications, nowhere, nowhere);
    EXPECT_TRUE(watcher.sessionPath().isEmpty());
}

} // namespace quillamore
