/*
 * Checks what a controller reports and keeps: its status text, setup name, stored preferences,
 * profile file and change signal. Each test builds its own Rig, puts the file, defaults or windows
 * it needs in place and only then creates the controller, so that the controller finds them when
 * it first reads. From there the tests drive it by emitting notifications, moving the rig's time
 * on and calling the controller, and they compare what it says with what is on disk. The two
 * parameterized suites hold one condition table each, for the status text and for the stored
 * defaults.
 */
#include "ControllerRig.h"

#include <QDir>

namespace quillamore {

using namespace rig;

namespace {

const QString loadErrorPrefix =
    QStringLiteral("Your saved setups could not be read. The original file is preserved. ");
const QString writeErrorPrefix = QStringLiteral("Could not save this setup. ");

// One window near the left edge and one at x = 2000, which is on the right display, so a capture
// has two windows to count, as in "Saved 2 windows for 2-display setup."
void addDeskWindows(Rig& r) {
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), Rect{100, 100, 800, 600});
    r.addWindow(termPid, QStringLiteral("term"), QStringLiteral("Shell"), Rect{2000, 100, 800, 600});
}

// Must run before the controller starts, since the load error is expected right after started().
// The folder is made first because QFile::open creates a file but no missing folders.
void breakStore(Rig& r) {
    QDir().mkpath(QFileInfo(r.storePath).path());
    QFile file(r.storePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ this is not json");
}

// The rows fill this by position, so the order of the fields is part of the table. The defaults
// describe a state with nothing wrong: trusted, readable store, automatic on, unlocked.
struct StatusCase {
    const char* name;
    bool trusted = true;
    bool storeBroken = false;
    bool automatic = true;
    bool locked = false;
    int secondsAfterStart = 0; // the launch wait lasts 3 seconds
    const char* status;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

class StatusPrecedence : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusPrecedence, FirstMatchingConditionNamesTheState) {
    const StatusCase& c = GetParam();
    Rig r;
    r.accessibility.setTrusted(c.trusted);
    if (c.storeBroken)
        breakStore(r);
    if (!c.automatic)
        r.defaults.setValue(QStringLiteral("automatic"), false);
    r.started();
    // The lock is a signal, so it can only reach a controller that already exists. Trust, store
    // and defaults are state and are set before the start.
    if (c.locked)
        emit r.notifications.screenIsLocked();
    r.after(c.secondsAfterStart);
    EXPECT_EQ(r.c().status(), QString::fromUtf8(c.status));
}

// Rows combine conditions to show which one wins. The first has no access, a broken store,
// automatic off and a lock, and still reads "Access needed". The store error beats the launch
// wait, pausing beats the lock, and the lock beats the wait. The last two rows fix the end of the
// wait: at 2 seconds it still holds, at 3 it is over.
INSTANTIATE_TEST_SUITE_P(
    Controller, StatusPrecedence,
    testing::Values(StatusCase{"untrustedWinsOverEverything", false, true, false, true, 0, "Access needed"},
                    StatusCase{"storeErrorWhileWaiting", true, true, true, false, 0, "Storage issue"},
                    StatusCase{"pausedWhileLocked", true, false, false, true, 0, "Paused"},
                    StatusCase{"locked", true, false, true, true, 0, "Session inactive"},
                    StatusCase{"launchWait", true, false, true, false, 2, "Waiting for displays"},
                    StatusCase{"afterTheLaunchWait", true, false, true, false, 3, "Monitoring"}),
    [](const auto& param) { return std::string(param.param.name); });

struct DefaultsCase {
    const char* name;
    QVariantMap stored;
    bool automatic;
    QMap<QString, QString> displayNames;
};

void PrintTo(const DefaultsCase& c, std::ostream* out) {
    *out << c.name;
}

class DefaultsReading : public testing::TestWithParam<DefaultsCase> {};

TEST_P(DefaultsReading, AbsentOrWrongTypedValuesFallBack) {
    const DefaultsCase& c = GetParam();
    Rig r;
    // Only the keys a row names are written, so an empty map leaves the setting absent instead of
    // storing a default.
    for (auto it = c.stored.cbegin(); it != c.stored.cend(); ++it)
        r.defaults.setValue(it.key(), it.value());
    Controller& controller = r.make();
    EXPECT_EQ(controller.automatic(), c.automatic);
    EXPECT_EQ(controller.displayNames(), c.displayNames);
}

const QMap<QString, QString> deskNames{{leftId, QStringLiteral("Desk")}, {rightId, QStringLiteral("Wall")}};

// A value of the wrong type counts as absent and is not converted. QVariant would turn the number
// 0 into false, yet that row expects automatic to stay true. Names are taken whole or not at all:
// with "Desk" for the left display and 7 for the right one, the good name is dropped too.
INSTANTIATE_TEST_SUITE_P(
    Controller, DefaultsReading,
    testing::Values(DefaultsCase{"nothingStored", {}, true, {}},
                    DefaultsCase{"automaticOff", {{"automatic", false}}, false, {}},
                    DefaultsCase{"automaticAsText", {{"automatic", QStringLiteral("no")}}, true, {}},
                    DefaultsCase{"automaticAsNumber", {{"automatic", 0}}, true, {}},
                    DefaultsCase{"names",
                                 {{"displayNames", QVariantMap{{leftId, QStringLiteral("Desk")},
                                                               {rightId, QStringLiteral("Wall")}}}},
                                 true,
                                 deskNames},
                    DefaultsCase{
                        "oneNameNotText",
                        {{"displayNames", QVariantMap{{leftId, QStringLiteral("Desk")}, {rightId, 7}}}},
                        true,
                        {}},
                    DefaultsCase{"namesNotAMap", {{"displayNames", QStringLiteral("Desk")}}, true, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ControllerState, SetupNameFollowsProfileThenDisplays) {
    Rig r;
    Controller& controller = r.started();
    // Without a profile the name comes from the displays: a count when there are two, the
    // display's own name when there is one.
    EXPECT_EQ(controller.setupName(), QStringLiteral("2-display setup"));

    r.plugLeftOnly();
    // Changing the rig's displays is not enough by itself; the controller is told through this
    // signal, as it would be by the platform.
    emit r.notifications.screenParametersChanged();
    EXPECT_EQ(controller.setupName(), QStringLiteral("Left"));

    r.plugBoth();
    emit r.notifications.screenParametersChanged();
    Layout layout{
        r.clock.now(), r.displays(), {savedWindow("editor", "Draft", leftId, Rect{0, 0, 400, 300})}};
    // There has to be a profile under this key before the renames below have something to act on.
    ASSERT_TRUE(controller.savePinnedLayout(r.key(), std::nullopt, QStringLiteral("Work"), layout));
    controller.rename(r.key(), QStringLiteral("  Desk  "));
    EXPECT_EQ(controller.setupName(), QStringLiteral("Desk"));
    // Only spaces and a newline, so nothing is left after trimming, and the name falls back to the
    // display count.
    controller.rename(r.key(), QStringLiteral(" \n "));
    EXPECT_EQ(controller.setupName(), QStringLiteral("2-display setup"));
}

TEST(ControllerState, NoProfileFileMeansNoSetupsAndNoError) {
    Rig r;
    Controller& controller = r.started();
    // Three seconds bring the launch wait to its end; before that the status would be "Waiting for
    // displays" even with no error.
    r.after(3);
    EXPECT_TRUE(controller.profiles().isEmpty());
    EXPECT_FALSE(controller.storeError());
    EXPECT_EQ(controller.status(), QStringLiteral("Monitoring"));
}

TEST(ControllerState, UnreadableFileIsKeptAndNeverWritten) {
    Rig r;
    breakStore(r);
    // Taken before the controller exists, so a write during its start would show up in the
    // comparison at the end as well.
    const QByteArray before = r.fileBytes();
    addDeskWindows(r);
    Controller& controller = r.started();
    ASSERT_TRUE(controller.storeError());
    EXPECT_TRUE(controller.storeError()->startsWith(loadErrorPrefix))
        << controller.storeError()->toStdString();
    // A copy of the text, to show later that the refused saves neither clear the load error nor
    // replace it with a write error.
    const QString loadError = *controller.storeError();

    r.after(10); // samples would create the setup's profile
    controller.capture(CapturePurpose::checkpoint());
    r.settle();
    Layout layout{
        r.clock.now(), r.displays(), {savedWindow("editor", "Draft", leftId, Rect{0, 0, 400, 300})}};
    // The third way to a write, after the samples and the checkpoint. It has to report failure to
    // its caller.
    EXPECT_FALSE(controller.savePinnedLayout(r.key(), std::nullopt, QStringLiteral("Work"), layout));

    EXPECT_TRUE(controller.profiles().isEmpty());
    EXPECT_EQ(controller.storeError(), loadError);
    EXPECT_EQ(r.fileBytes(), before);
    EXPECT_FALSE(controller.message().startsWith(QStringLiteral("Saved")));
}

TEST(ControllerState, FailedWriteReportsAndTheNextGoodWriteClearsIt) {
    Rig r;
    // a file where the store's folder should be
    QFile blocker(QFileInfo(r.storePath).path());
    // Opening for writing creates the empty file. While it stands there, the store's folder cannot
    // be made and the write fails.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    addDeskWindows(r);
    Controller& controller = r.started();
    r.after(3);

    controller.capture(CapturePurpose::checkpoint());
    r.settle();
    ASSERT_TRUE(controller.storeError());
    EXPECT_TRUE(controller.storeError()->startsWith(writeErrorPrefix))
        << controller.storeError()->toStdString();
    // The text must go on after the prefix, so the reason for the failure is shown too.
    EXPECT_GT(controller.storeError()->size(), writeErrorPrefix.size());
    // A profile that could not be written is not kept in memory either, so the controller never
    // shows a setup the file lacks.
    EXPECT_TRUE(controller.profiles().isEmpty());
    EXPECT_FALSE(controller.message().startsWith(QStringLiteral("Saved")));
    EXPECT_EQ(controller.status(), QStringLiteral("Storage issue"));

    // With the blocker gone the same checkpoint can succeed, folder included. It must clear the
    // error and leave memory and file equal.
    ASSERT_TRUE(blocker.remove());
    controller.capture(CapturePurpose::checkpoint());
    r.settle();
    EXPECT_FALSE(controller.storeError());
    EXPECT_EQ(controller.message(), QStringLiteral("Saved 2 windows for 2-display setup."));
    EXPECT_EQ(r.storedProfiles(), controller.profiles());
    EXPECT_EQ(controller.profiles().value(r.key()).layout.windows.size(), 2);
}

TEST(ControllerState, ProfileIsFiledUnderItsOwnLayoutsKey) {
    Rig r;
    const QList<Display> both = r.displays();
    Layout layout{r.clock.now(), both, {savedWindow("editor", "Draft", leftId, Rect{100, 100, 800, 600})}};
    // stored under a key that is not its own
    r.writeProfiles({{QStringLiteral("wrong-key"), Profile{QStringLiteral("Desk"), layout, {}}}});
    Controller& controller = r.started();
    // The rename uses the key found in the file, while the result is looked up under the key made
    // from the layout's own displays.
    controller.rename(QStringLiteral("wrong-key"), QStringLiteral("Desk 2"));
    EXPECT_EQ(controller.profiles().value(Display::key(both)).name, QStringLiteral("Desk 2"));
}

// Older versions bound a monitor without a serial to its connector; what they saved under that id is
// found when the monitor is connected, at start or when it is plugged in.
TEST(ControllerState, ASetupSavedUnderAFormerIdIsFoundUnderTheIdOfNow) {
    const QString formerRight = QStringLiteral("F0000000-0000-5000-8000-00000000000F");
    // Both rounds start from a new Rig, so nothing the first one migrated can help the second.
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "at start" : "plugged in");
        Rig r;
        QList<Display> former = r.displays();
        for (Display& display : former)
            if (display.id == rightId)
                display.id = formerRight;
        const Layout layout{r.clock.now(),
                            former,
                            {savedWindow("editor", "Draft", leftId, Rect{100, 100, 800, 600}),
                             savedWindow("term", "Shell", formerRight, Rect{2000, 100, 800, 600})}};
        r.writeProfiles({{Display::key(former), Profile{QStringLiteral("Desk"), layout, {}}}});
        r.defaults.setValue(QStringLiteral("displayNames"),
                            QVariantMap{{formerRight, QStringLiteral("Right")}});
        // In the first round the link from former to present id is known before the start. In the
        // second the right display is away, and the link appears only once it is back.
        if (atStart)
            r.screens.setFormerIds({{formerRight, rightId}});
        else
            r.plugLeftOnly();
        Controller& controller = r.started();
        if (!atStart) {
            // With only the left display connected, the saved two-display setup must not be
            // offered.
            EXPECT_FALSE(controller.profiles().contains(r.key()));
            r.plugBoth();
            r.screens.setFormerIds({{formerRight, rightId}});
            emit r.notifications.screenParametersChanged();
        }

        EXPECT_EQ(controller.setupName(), QStringLiteral("Desk"));
        ASSERT_TRUE(controller.profiles().contains(r.key()));
        EXPECT_FALSE(controller.profiles().contains(Display::key(former)));
        // The second saved window is the one that was on the right display; its reference has to
        // move to the new id along with the key.
        EXPECT_EQ(controller.profiles().value(r.key()).layout.windows[1].display, rightId);
        // The move reaches the profile file, and below it the stored display names, so it is not
        // repeated from old data at the next start.
        EXPECT_EQ(r.storedProfiles(), controller.profiles());
        EXPECT_EQ(controller.displayNames(), (QMap<QString, QString>{{rightId, QStringLiteral("Right")}}));
        EXPECT_EQ(r.defaults.value(QStringLiteral("displayNames")).toMap().value(rightId),
                  QStringLiteral("Right"));
    }
}

TEST(ControllerState, ViewsReadTheNewValuesWhenNotified) {
    Rig r;
    Controller& controller = r.started();
    r.after(3);
    QStringList seen;
    int notifications = 0;
    // Connected only after the launch wait, so earlier changes are not counted. Reading the status
    // inside the slot shows that the new value is in place before the signal goes out.
    QObject::connect(&controller, &Controller::changed, [&] {
        ++notifications;
        seen.append(controller.status());
    });
    emit r.notifications.screenIsLocked();
    EXPECT_EQ(notifications, 1); // one batch, one notice
    EXPECT_EQ(seen, QStringList{QStringLiteral("Session inactive")});
    // The screen is still locked and no sleep came before, so the state stays the same and no
    // notice may follow.
    emit r.notifications.didWake(); // nothing to end
    EXPECT_EQ(notifications, 1);
}

} // namespace

} // namespace quillamore
