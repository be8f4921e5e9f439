/*
 * Drives a Controller on fake screens, windows and time through restore requests, then checks the
 * notice it raises, the frames it leaves and the message it ends with. A RestoreRig places two
 * windows on a left and a right monitor; a test starts the controller on saved profiles through
 * begin, scripts the StubPresenter's answer and sends a request. The presenter is called from
 * inside the request, so its records can be read as soon as the request returns. Window moves wait
 * in the manual worker queue until settle drains it, so frames and final messages are checked
 * after that.
 */
#include "ControllerRig.h"

#include "notice/RestoreNotice.h"

#include <string>

namespace quillamore {

// Restores the user asks for: when a notice is shown, what it says, and what its answer does.

using namespace rig;

namespace {

// The start frames differ from the saved ones below, so a move shows. Monitors are 1920 wide: x 0
// and 300 lie on the left one, 1950 and 2300 on the right one, and 3900 on the third, which begins
// at 3840.
const Rect draftStart{0, 0, 400, 300};
const Rect shellStart{1950, 50, 400, 300};
const Rect draftHome{300, 200, 800, 600};
const Rect shellHome{2300, 250, 800, 600};
const Rect shellOnThird{3900, 100, 800, 600};

// Fixed ids let a request lambda without captures name a pin that desk() or office() builds later.
const QUuid workPin{QStringLiteral("{11111111-1111-4111-8111-111111111111}")};
const QUuid eveningPin{QStringLiteral("{22222222-2222-4222-8222-222222222222}")};
const QUuid emptyPin{QStringLiteral("{33333333-3333-4333-8333-333333333333}")};

// Expected when the displays found after the answer no longer match those the notice was made for.
const QString changedAgain =
    QStringLiteral("The displays changed again. Choose Restore to review the current setup.");
// Expected both when the screens fail before a notice can be made and when they fail while it is
// open.
const QString unreadable = QStringLiteral("The displays could not be read just now. Try again in a moment.");
// Expected when a Remap answer omits a saved display or sends one to a display that is not
// connected.
const QString checkAssignments = QStringLiteral("Check the display assignments and try again.");
// Closes the detail text when the saved and connected displays differ; with no display connected,
// another sentence takes its place.
const QString chooseDestination = QStringLiteral(
    "Choose a destination for each saved display. Multiple saved displays can share a destination.");
// Begins with its own blank line, so a case appends it straight to the reason.
const QString fitting =
    QStringLiteral("\n\nQuillamore can fit the saved window positions to the current arrangement.");

// Records each notice and answers as the test scripted; can act while the notice is open.
class StubPresenter final : public NoticePresenter {
public:
    // The notice is recorded before the hook runs, so requests sent by the hook cannot disturb the
    // order of the records. The answer is worked out last, from the notice as it was first shown.
    RestoreChoice present(const RestoreNotice& notice, bool canRestore) override {
        notices.append(notice);
        canRestoreSeen.append(canRestore);
        // Asked while the call is still in progress, so true means the controller marks the notice
        // as showing before it calls the presenter.
        showingSeen.append(controller && controller->showingRestoreNotice());
        // The hook is taken out before it is called, so it runs for one notice only; a nested
        // notice would find it empty instead of running it again.
        if (const std::function<void()> hook = std::exchange(whileOpen, {}))
            hook();
        // Without a scripted answer the notice counts as cancelled, which the "cancelled" case
        // relies on.
        return answer ? answer(notice) : RestoreChoice{RestoreChoice::Cancel{}};
    }

    // Not owned; begin sets it once the controller has started.
    Controller* controller = nullptr;
    std::function<RestoreChoice(const RestoreNotice&)> answer;
    std::function<void()> whileOpen;
    // This list and the two below gain one entry per call, so equal indexes belong to the same
    // notice.
    QList<RestoreNotice> notices;
    QList<bool> canRestoreSeen;
    QList<bool> showingSeen;
};

// The answer the dialog gives when the user keeps every preselected destination.
RestoreChoice keepPreselection(const RestoreNotice& notice) {
    // The ids pass through the dialog's own functions instead of a Remap built by hand, so a case
    // using this also covers how preselected ids become an answer.
    QList<QVariant> items;
    for (const QString& id : noticeDialog::preselection(notice))
        items.append(id);
    return noticeDialog::answer(notice, true, true, items);
}

RestoreChoice adapt(const RestoreNotice&) {
    return RestoreChoice{RestoreChoice::Restore{}};
}

// The lambda keeps its own copy of the assignments because it is called after this function has
// returned.
std::function<RestoreChoice(const RestoreNotice&)> remapWith(QHash<QString, QString> assignments) {
    return [assignments](const RestoreNotice&) { return RestoreChoice{RestoreChoice::Remap{assignments}}; };
}

struct RestoreRig : Rig {
    StubPresenter presenter;
    Element draft;
    Element shell;
    // Snapshots of three setups, so profiles can be built for displays that are not plugged in at
    // the time.
    QList<Display> both;
    QList<Display> leftAndThird;
    QList<Display> leftOnly;

    // Each setup is plugged in just long enough to read its displays. The pair comes last because
    // the windows and, later, the controller start on it.
    RestoreRig() {
        plugLeftAndThird();
        leftAndThird = displays();
        plugLeftOnly();
        leftOnly = displays();
        plugBoth();
        both = displays();
        draft = addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), draftStart);
        shell = addWindow(termPid, QStringLiteral("term"), QStringLiteral("Shell"), shellStart);
    }

    // The third monitor keeps its place at x 3840, leaving a gap where the right one would be. No
    // signal is emitted here, so a running controller is not told of the change.
    void plugLeftAndThird() {
        plugLeftOnly();
        screens.addScreen(3, thirdId, QStringLiteral("Third"), Rect{3840, 0, 1920, 1080},
                          Rect{3840, 0, 1920, 1080});
    }

    // Starts the controller on these saved profiles, with the stub showing its notices.
    Controller& begin(const Profiles& profiles) {
        // The profiles must be on disk before started() creates the controller on that path. An
        // empty set writes no file at all, which gives the cases without a profile.
        if (!profiles.isEmpty())
            writeProfiles(profiles);
        Controller& running = started();
        // Set after startup has settled, so the stub records only notices that come from the
        // test's own requests.
        running.setNoticePresenter(&presenter);
        presenter.controller = &running;
        return running;
    }

    // --- saved setups
    Layout deskLayout() {
        // savedWindow creates a new id on each call, so two layouts made here agree in titles and
        // frames but not in window ids.
        return Layout{clock.now(),
                      both,
                      {savedWindow("editor", "Draft", leftId, draftHome),
                       savedWindow("term", "Shell", rightId, shellHome)}};
    }
    // Both monitors, named "Desk", with the pin "Work" of the same windows and an empty pin.
    Profile desk() {
        // The pin "Work" holds the same frames as the profile, so DirectRestore can expect one
        // result from restoring either.
        return Profile{QStringLiteral("Desk"),
                       deskLayout(),
                       {PinnedLayout{workPin, QStringLiteral("Work"), deskLayout()},
                        PinnedLayout{emptyPin, QStringLiteral("Empty"), Layout{clock.now(), both, {}}}}};
    }
    Layout officeLayout() {
        // Draft has the same home as in deskLayout. Shell sits on the third monitor, so on the
        // connected pair its display needs another destination.
        return Layout{clock.now(),
                      leftAndThird,
                      {savedWindow("editor", "Draft", leftId, draftHome),
                       savedWindow("term", "Shell", thirdId, shellOnThird)}};
    }
    // The left and the third monitor, named "Office", with the pin "Evening".
    Profile office() {
        return Profile{QStringLiteral("Office"),
                       officeLayout(),
                       {PinnedLayout{eveningPin, QStringLiteral("Evening"), officeLayout()}}};
    }
    Profiles deskAndOffice() {
        // With the pair connected, "Desk" is the profile of the current setup and "Office" that of
        // a different one.
        return {{Display::key(both), desk()}, {Display::key(leftAndThird), office()}};
    }

    // The setup is named by its key because the pin belongs to one that is not connected; with
    // std::nullopt it would not be found, as "pinOfAnotherSetupLooksInTheConnectedOne" shows.
    void restoreEvening() { c().restorePin(eveningPin, Display::key(leftAndThird)); }

    // The empty list of sets covers writes to either window, including one that would put a window
    // back where it already was.
    bool movedNothing() { return accessibility.sets().isEmpty() && frameOf(draft) == draftStart; }
};

// --- no notice

struct DirectCase {
    // Becomes part of the gtest name, so it must be unique within its suite and use only letters,
    // digits and underscores.
    const char* name;
    std::function<void(RestoreRig&)> request;
    // Seconds the run is expected to pause; HookClock counts sleep here but not advance.
    double slept;
    const char* message;
};

// Lets gtest name the case in its output instead of dumping its bytes. It is found by
// argument-dependent lookup, so it has to stay in the namespace of the type.
void PrintTo(const DirectCase& c, std::ostream* out) {
    *out << c.name;
}

class DirectRestore : public testing::TestWithParam<DirectCase> {};

// Shell resists once and gives in after the first pause.
TEST_P(DirectRestore, TheSameDisplaysApplyWithoutANotice) {
    const DirectCase& c = GetParam();
    RestoreRig r;
    Controller& controller = r.begin({{r.key(), r.desk()}});
    r.accessibility.setMoves(r.shell, FakeAccessibility::Moves::refuse);
    // Fires only inside HookClock::sleep. A run that never pauses leaves Shell refusing and ends
    // with 1 of 2 windows in place; one that pauses for retryDelay finds Shell willing on the
    // second try and ends with 2.
    r.clock.onNextSleep([&] { r.accessibility.setMoves(r.shell, FakeAccessibility::Moves::apply); });
    c.request(r);
    // The job is still in the manual queue, so the controller has to count as acting before any
    // window has moved.
    EXPECT_TRUE(controller.acting());
    r.settle();
    EXPECT_TRUE(r.presenter.notices.isEmpty());
    EXPECT_EQ(r.frameOf(r.draft), draftHome);
    EXPECT_DOUBLE_EQ(r.clock.slept(), c.slept);
    EXPECT_EQ(controller.message(), QString::fromUtf8(c.message));
}

// The manual restore and the pin make a single attempt with no pause; only restore(false) waits
// and tries again.
INSTANTIATE_TEST_SUITE_P(
    ControllerRestore, DirectRestore,
    testing::Values(DirectCase{"manual", [](RestoreRig& r) { r.c().restore(true); }, 0,
                               "1 of 2 in place. Other windows were unavailable or resisted moving."},
                    DirectCase{"pinOfTheConnectedSetup",
                               [](RestoreRig& r) { r.c().restorePin(workPin, std::nullopt); }, 0,
                               "1 of 2 in place. Other windows were unavailable or resisted moving."},
                    DirectCase{"automaticRetriesOnce", [](RestoreRig& r) { r.c().restore(false); },
                               Controller::retryDelay, "2 windows in place."}),
    [](const auto& param) { return std::string(param.param.name); });

// --- requests that move nothing

struct StillCase {
    const char* name;
    // the saved profiles; the request then goes to the controller
    std::function<Profiles(RestoreRig&)> saved;
    std::function<void(RestoreRig&)> request;
    // 0 means the stub was not asked; 1 means the request ended after its answer, either cancelled
    // or stopped by a later check.
    int notices;
    QString message;
};

void PrintTo(const StillCase& c, std::ostream* out) {
    *out << c.name;
}

class RequestMovesNothing : public testing::TestWithParam<StillCase> {};

TEST_P(RequestMovesNothing, AndSaysOnlyWhatItMust) {
    const StillCase& c = GetParam();
    RestoreRig r;
    // saved runs before begin, so it may use the rig's layouts and display lists but not c(),
    // which has no controller yet.
    Controller& controller = r.begin(c.saved(r));
    c.request(r);
    // Runs whatever the request may have queued; without this a wrongly queued move would escape
    // the checks below.
    r.settle();
    EXPECT_EQ(r.presenter.notices.size(), c.notices);
    EXPECT_EQ(controller.message(), c.message);
    EXPECT_TRUE(r.movedNothing());
    EXPECT_FALSE(controller.acting());
    EXPECT_FALSE(controller.showingRestoreNotice());
}

// begin writes no file for an empty set, so the controller starts with nothing stored.
Profiles none(RestoreRig&) {
    return {};
}
// Gives the rig's member function the signature that the saved fields of the case tables take.
Profiles deskAndOffice(RestoreRig& r) {
    return r.deskAndOffice();
}
// The scripted answer does move windows when the displays stay as they are, as
// RemapOntoOtherDisplays shows, so here it is the hook's change that must stop the run.
void eveningWhileOpen(RestoreRig& r, std::function<void()> hook) {
    r.presenter.answer = keepPreselection;
    r.presenter.whileOpen = std::move(hook);
    r.restoreEvening();
}

INSTANTIATE_TEST_SUITE_P(
    ControllerRestore, RequestMovesNothing,
    testing::Values(
        StillCase{"manualWithoutAProfile", none, [](RestoreRig& r) { r.c().restore(true); }, 0, {}},
        StillCase{"automaticWithoutAProfile", none, [](RestoreRig& r) { r.c().restore(false); }, 0, {}},
        StillCase{"unknownPin",
                  deskAndOffice,
                  [](RestoreRig& r) { r.c().restorePin(QUuid::createUuid(), std::nullopt); },
                  0,
                  {}},
        StillCase{"unknownSetup",
                  deskAndOffice,
                  [](RestoreRig& r) { r.c().restorePin(workPin, Display::key(r.leftOnly)); },
                  0,
                  {}},
        StillCase{"pinOfAnotherSetupLooksInTheConnectedOne",
                  deskAndOffice,
                  [](RestoreRig& r) { r.c().restorePin(eveningPin, std::nullopt); },
                  0,
                  {}},
        StillCase{"pinWithoutWindows", deskAndOffice,
                  [](RestoreRig& r) { r.c().restorePin(emptyPin, std::nullopt); }, 0,
                  QStringLiteral("This layout has no saved windows.")},
        StillCase{"suspended",
                  deskAndOffice,
                  [](RestoreRig& r) {
                      // The lock comes first, followed by one request that would otherwise apply
                      // directly and one that would raise a notice, so both paths are held back.
                      emit r.notifications.screenIsLocked();
                      r.c().restore(true);
                      r.restoreEvening();
                  },
                  0,
                  {}},
        StillCase{"cancelled", deskAndOffice, [](RestoreRig& r) { r.restoreEvening(); }, 1, {}},
        StillCase{"noPresenterCancels",
                  deskAndOffice,
                  [](RestoreRig& r) {
                      // Takes away the stub that begin installed. A request that needs a notice
                      // then ends like a cancelled one, with no message and no move.
                      r.c().setNoticePresenter(nullptr);
                      r.restoreEvening();
                  },
                  0,
                  {}},
        // adapting is no answer to other hardware: the layout is not of the connected setup
        StillCase{"adaptOnOtherHardware",
                  deskAndOffice,
                  [](RestoreRig& r) {
                      // "Evening" was saved with the third monitor, which is not connected, so the
                      // Restore answer has no matching display for Shell.
                      r.presenter.answer = adapt;
                      r.restoreEvening();
                  },
                  1,
                  {}},
        // the screens read as the layout's own, but the controller has not taken the change yet
        StillCase{"publishedDisplaysBehind",
                  deskAndOffice,
                  [](RestoreRig& r) {
                      r.plugLeftAndThird();
                      r.restoreEvening();
                  },
                  0,
                  {}},
        StillCase{"displaysUnreadableBeforeTheNotice", deskAndOffice,
                  [](RestoreRig& r) {
                      // The "Desk" profile fits the connected displays, so without the failure
                      // this request would apply with no notice.
                      r.screens.setFailing(true);
                      r.c().restore(true);
                  },
                  0, unreadable},
        StillCase{"unpluggedWhileOpen", deskAndOffice,
                  [](RestoreRig& r) {
                      // The signal arrives while present is still running, so the controller hears
                      // of the change before it gets the answer. The next case sends no signal and
                      // expects the same message, so noticing the change must not depend on it.
                      eveningWhileOpen(r, [&r] {
                          r.plugLeftOnly();
                          emit r.notifications.screenParametersChanged();
                      });
                  },
                  1, changedAgain},
        StillCase{"unpluggedWhileOpenNotYetNoticed", deskAndOffice,
                  [](RestoreRig& r) { eveningWhileOpen(r, [&r] { r.plugLeftOnly(); }); }, 1, changedAgain},
        StillCase{"pluggedWhileOpen", deskAndOffice,
                  [](RestoreRig& r) { eveningWhileOpen(r, [&r] { r.plugThird(); }); }, 1, changedAgain},
        StillCase{"resizedWhileOpen", deskAndOffice,
                  [](RestoreRig& r) {
                      eveningWhileOpen(r, [&r] {
                          // The same two ids come back, but the left display grows from 1920 by
                          // 1080 to 2560 by 1440 and the right one shifts to x 2560. Comparing ids
                          // alone would miss this.
                          r.screens.clear();
                          r.screens.addScreen(1, leftId, QStringLiteral("Left"), Rect{0, 0, 2560, 1440},
                                              Rect{0, 0, 2560, 1440});
                          r.screens.addScreen(2, rightId, QStringLiteral("Right"),
                                              Rect{2560, 360, 1920, 1080}, Rect{2560, 360, 1920, 1080});
                      });
                  },
                  1, changedAgain},
        StillCase{"primaryChangedWhileOpen", deskAndOffice,
                  [](RestoreRig& r) {
                      eveningWhileOpen(r, [&r] {
                          // Ids and frames stay the same; only the order changes, with the right
                          // screen added first. That too has to count as a changed setup.
                          r.screens.clear();
                          r.screens.addScreen(2, rightId, QStringLiteral("Right"), Rect{1920, 0, 1920, 1080},
                                              Rect{1920, 0, 1920, 1080});
                          r.screens.addScreen(1, leftId, QStringLiteral("Left"), Rect{0, 0, 1920, 1080},
                                              Rect{0, 0, 1920, 1080});
                      });
                  },
                  1, changedAgain},
        StillCase{"adaptAfterUnplugWhileOpen",
                  [](RestoreRig& r) {
                      // Only the saved size of the left display differs from the connected one.
                      // The ids still match, so the profile is found under the pair's key and
                      // restore(true) raises a notice to which adapting is a valid answer.
                      Layout resized = r.deskLayout();
                      resized.displays[0].frame = resized.displays[0].visible = Rect{0, 0, 1440, 900};
                      return Profiles{{Display::key(r.both), Profile{QStringLiteral("Desk"), resized, {}}}};
                  },
                  [](RestoreRig& r) {
                      r.presenter.answer = adapt;
                      // Without this unplug the answer would be carried out, as in
                      // AdaptingMovesTheWindowsOntoTheChangedDisplays.
                      r.presenter.whileOpen = [&r] { r.plugLeftOnly(); };
                      r.c().restore(true);
                  },
                  1, changedAgain},
        StillCase{"displaysUnreadableAfterTheNotice", deskAndOffice,
                  [](RestoreRig& r) { eveningWhileOpen(r, [&r] { r.screens.setFailing(true); }); }, 1,
                  unreadable},
        StillCase{"destinationLeftOut", deskAndOffice,
                  [](RestoreRig& r) {
                      // "Evening" was saved on the left and third displays, and this answer
                      // assigns only the left one.
                      r.presenter.answer = remapWith({{leftId, leftId}});
                      r.restoreEvening();
                  },
                  1, checkAssignments},
        StillCase{"destinationNotConnected", deskAndOffice,
                  [](RestoreRig& r) {
                      // Both saved displays have an entry, but the third is sent to itself while
                      // only left and right are connected.
                      r.presenter.answer = remapWith({{leftId, leftId}, {thirdId, thirdId}});
                      r.restoreEvening();
                  },
                  1, checkAssignments}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ControllerRestore, ARequestDuringARunIsIgnored) {
    RestoreRig r;
    Controller& controller = r.begin(r.deskAndOffice());
    controller.restore(true);
    ASSERT_TRUE(controller.acting());
    // This request would need a notice and the next one would not; both must be dropped while the
    // first run's job is queued. The count of pending jobs therefore stays at 1 and no notice
    // appears.
    r.restoreEvening();
    controller.restore(true);
    EXPECT_TRUE(r.presenter.notices.isEmpty());
    EXPECT_EQ(r.worker.pending(), 1);
    r.settle();
    EXPECT_EQ(controller.message(), QStringLiteral("2 windows in place."));
}

// --- the notice's texts as the controller fills them

struct TextCase {
    const char* name;
    std::function<Profiles(RestoreRig&)> saved;
    QMap<QString, QString> displayNames; // id → the user's name
    std::function<void(RestoreRig&)> request;
    QString title;
    QString detail;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class NoticeTexts : public testing::TestWithParam<TextCase> {};

TEST_P(NoticeTexts, NameTheLayoutAndBothSetups) {
    const TextCase& c = GetParam();
    RestoreRig r;
    Controller& controller = r.begin(c.saved(r));
    // Renaming goes through the controller, so it needs begin first, and it comes before the
    // request because the notice takes its names when it is made.
    for (auto it = c.displayNames.cbegin(); it != c.displayNames.cend(); ++it)
        controller.renameDisplay(it.key(), it.value());
    c.request(r);
    // An ASSERT, because notices[0] below needs an entry to exist.
    ASSERT_EQ(r.presenter.notices.size(), 1);
    const RestoreNotice& notice = r.presenter.notices[0];
    EXPECT_EQ(notice.title.toStdString(), c.title.toStdString());
    EXPECT_EQ(notice.detail.toStdString(), c.detail.toStdString());
    // the lists the dialog shows carry the same names
    for (const QList<Display>* list : {&notice.saved, &notice.connected})
        for (const Display& display : *list)
            EXPECT_EQ(display.name, c.displayNames.value(display.id, display.name));
}

// Keeps a single window, on a left display saved as 1440 by 900 where 1920 by 1080 is connected.
// Shell is left out, so a run on this layout must not touch it.
Layout resizedLeft(RestoreRig& r) {
    Layout layout = r.deskLayout();
    // The left display comes first in both, so index 0 is the one that Draft was saved on.
    layout.displays[0].frame = layout.displays[0].visible = Rect{0, 0, 1440, 900};
    layout.windows = {savedWindow("editor", "Draft", leftId, Rect{100, 100, 600, 400})};
    return layout;
}

INSTANTIATE_TEST_SUITE_P(
    ControllerRestore, NoticeTexts,
    testing::Values(
        TextCase{"resizedDisplay",
                 [](RestoreRig& r) {
                     return Profiles{
                         {Display::key(r.both), Profile{QStringLiteral("Desk"), resizedLeft(r), {}}}};
                 },
                 {{leftId, QStringLiteral("Studio")}},
                 [](RestoreRig& r) { r.c().restore(true); },
                 QStringLiteral("Adapt \u201CDesk\u201D to your displays?"),
                 QStringLiteral("Display dimensions have changed since this layout was saved.\n"
                                "1 \u00B7 Studio: 1440 \u00D7 900 \u2192 1920 \u00D7 1080") +
                     fitting},
        TextCase{"primaryChanged",
                 [](RestoreRig& r) {
                     Layout layout = r.deskLayout();
                     // Only the primary flag changes sides. The saved frames equal the connected
                     // ones, so the expected detail lists no sizes.
                     layout.displays[0].primary = false;
                     layout.displays[1].primary = true;
                     // The profile is stored without a name, so the title falls back to the number
                     // of displays, "2-display setup".
                     return Profiles{{Display::key(r.both), Profile{QString(), layout, {}}}};
                 },
                 {},
                 [](RestoreRig& r) { r.c().restore(true); },
                 QStringLiteral("Adapt \u201C2-display setup\u201D to your displays?"),
                 QStringLiteral(
                     "The display arrangement or primary display has changed since this layout was saved.") +
                     fitting},
        TextCase{"missingDisplay",
                 deskAndOffice,
                 {},
                 [](RestoreRig& r) { r.restoreEvening(); },
                 QStringLiteral("\u201CEvening\u201D uses a different display setup"),
                 QStringLiteral("Saved setup: Office. Current setup: Desk.\n\nMissing: 2 \u00B7 "
                                "Third\n\nAdditional: 2 \u00B7 Right\n\n") +
                     chooseDestination},
        TextCase{
            "namedDisplaysWithoutAProfileForTheConnectedSetup",
            [](RestoreRig& r) { return Profiles{{Display::key(r.leftAndThird), r.office()}}; },
            {{leftId, QStringLiteral("Studio")},
             {rightId, QStringLiteral("Wide")},
             {thirdId, QStringLiteral("Projector")}},
            [](RestoreRig& r) { r.restoreEvening(); },
            QStringLiteral("\u201CEvening\u201D uses a different display setup"),
            QStringLiteral("Saved setup: Office. Current setup: 1 \u00B7 Studio, 2 \u00B7 Wide.\n\nMissing: "
                           "2 \u00B7 Projector\n\nAdditional: 2 \u00B7 Wide\n\n") +
                chooseDestination},
        TextCase{"additionalDisplayOfALayoutWithoutASetup",
                 none,
                 {{rightId, QStringLiteral("Wide")}},
                 [](RestoreRig& r) {
                     // The layout is handed over directly with no profile behind it, so its title
                     // "Inbox" also serves as the name of the saved setup. It was saved on the
                     // left display alone while two are connected: none is missing and the right
                     // one is additional.
                     r.c().requestRestore(
                         Layout{r.clock.now(), r.leftOnly, {savedWindow("mail", "Inbox", leftId, draftHome)}},
                         QStringLiteral("Inbox"));
                 },
                 QStringLiteral("\u201CInbox\u201D uses a different display setup"),
                 QStringLiteral("Saved setup: Inbox. Current setup: 1 \u00B7 Left, 2 \u00B7 "
                                "Wide.\n\nAdditional: 2 \u00B7 Wide\n\n") +
                     chooseDestination},
        TextCase{
            "noDisplayConnected",
            deskAndOffice,
            {},
            [](RestoreRig& r) {
                // No signal follows, and the pin is still found in the "Desk" setup. The notice
                // itself reports no displays, so it asks for one to be connected instead of
                // offering destinations.
                r.screens.clear();
                r.c().restorePin(workPin, std::nullopt);
            },
            QStringLiteral("\u201CWork\u201D uses a different display setup"),
            QStringLiteral(
                "Saved setup: Desk. Current setup: No displays.\n\nMissing: 1 \u00B7 Left, 2 \u00B7 Right\n\n"
                "Connect a display to restore this layout.")}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ControllerRestore, TheNoticeIsToldWhetherWindowsMayMove) {
    // The notice appears with or without permission to move windows; only the flag handed to the
    // presenter differs. Each pass has its own rig, and the trace tells which one failed.
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted);
        RestoreRig r;
        r.accessibility.setTrusted(trusted);
        r.begin(r.deskAndOffice());
        r.restoreEvening();
        EXPECT_EQ(r.presenter.canRestoreSeen, QList<bool>{trusted});
    }
}

// --- answers that move windows

TEST(ControllerRestore, AdaptingMovesTheWindowsOntoTheChangedDisplays) {
    RestoreRig r;
    // Kept so that the expected frame comes from the very layout that is written to disk.
    const Layout saved = resizedLeft(r);
    Controller& controller = r.begin({{Display::key(r.both), Profile{QStringLiteral("Desk"), saved, {}}}});
    r.presenter.answer = adapt;
    controller.restore(true);
    ASSERT_EQ(r.presenter.notices.size(), 1);
    EXPECT_EQ(r.presenter.notices[0].change, DisplayConfigurationChange::geometry);
    r.settle();
    // Uses the layout's own fitting against the connected displays, so the test checks that the
    // controller applies that result, not the arithmetic behind it.
    const std::optional<Rect> expected = saved.destination(saved.windows[0], r.both);
    ASSERT_TRUE(expected);
    EXPECT_NE(*expected, saved.windows[0].frame); // the run adapted it rather than copying it
    EXPECT_EQ(r.frameOf(r.draft), *expected);
    // Shell is not in the saved layout, so it stays put and the message counts one window.
    EXPECT_EQ(r.frameOf(r.shell), shellStart);
    EXPECT_EQ(controller.message(), QStringLiteral("1 window in place."));
}

struct RemapCase {
    const char* name;
    std::function<RestoreChoice(const RestoreNotice&)> answer;
    // The expected frames come from this table and not from the answer, so the preselection case
    // also checks that the dialog pairs left with left and third with right.
    QHash<QString, QString> assignments; // what the answer amounts to
};

void PrintTo(const RemapCase& c, std::ostream* out) {
    *out << c.name;
}

class RemapOntoOtherDisplays : public testing::TestWithParam<RemapCase> {};

TEST_P(RemapOntoOtherDisplays, MovesEachWindowToItsDestination) {
    const RemapCase& c = GetParam();
    RestoreRig r;
    Controller& controller = r.begin(r.deskAndOffice());
    r.presenter.answer = c.answer;
    r.restoreEvening();
    ASSERT_EQ(r.presenter.notices.size(), 1);
    EXPECT_EQ(r.presenter.showingSeen, QList<bool>{true});
    // False before settle has run: the flag ends when the presenter returns, not when the windows
    // have moved.
    EXPECT_FALSE(controller.showingRestoreNotice());
    r.settle();

    // officeLayout() builds its windows anew with other ids, which is why they are looked up by
    // title below.
    const std::optional<Layout> remapped = r.officeLayout().remapped(r.both, c.assignments);
    ASSERT_TRUE(remapped);
    const auto destination = [&](const QString& title) {
        for (const SavedWindow& window : remapped->windows)
            if (window.title == title)
                return remapped->destination(window, r.both).value_or(Rect{});
        return Rect{};
    };
    EXPECT_EQ(r.frameOf(r.draft), destination(QStringLiteral("Draft")));
    EXPECT_EQ(r.frameOf(r.shell), destination(QStringLiteral("Shell")));
    EXPECT_GE(r.frameOf(r.shell).x, 1920); // on the right display, where the third one's window goes
    EXPECT_EQ(controller.message(), QStringLiteral("2 windows in place."));
}

// The second case sends both saved displays to the right one, so Draft has to leave the left
// monitor and two windows share a destination.
INSTANTIATE_TEST_SUITE_P(ControllerRestore, RemapOntoOtherDisplays,
                         testing::Values(RemapCase{"preselectedDestinations",
                                                   keepPreselection,
                                                   {{leftId, leftId}, {thirdId, rightId}}},
                                         RemapCase{"sharedDestination",
                                                   remapWith({{leftId, rightId}, {thirdId, rightId}}),
                                                   {{leftId, rightId}, {thirdId, rightId}}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ControllerRestore, ASecondRequestWhileANoticeShowsIsIgnored) {
    RestoreRig r;
    Controller& controller = r.begin(r.deskAndOffice());
    r.presenter.answer = keepPreselection;
    r.presenter.whileOpen = [&] {
        // Tries the ways in while the outer request waits: a pin that would raise a second notice,
        // two requests that would apply directly, and a layout handed over by the caller.
        r.restoreEvening();
        controller.restore(true);
        controller.restorePin(workPin, std::nullopt);
        controller.requestRestore(r.officeLayout(), QStringLiteral("Other"));
        // The outer request has no answer yet and the inner ones were dropped, so no job may be
        // queued.
        EXPECT_EQ(r.worker.pending(), 0);
        EXPECT_TRUE(controller.showingRestoreNotice());
    };
    r.restoreEvening();
    EXPECT_EQ(r.presenter.notices.size(), 1);
    EXPECT_FALSE(controller.showingRestoreNotice());
    r.settle();
    // Ignoring the inner requests must not cancel the outer one, which still places both of its
    // windows.
    EXPECT_EQ(controller.message(), QStringLiteral("2 windows in place."));
}

} // namespace

} // namespace quillamore
