/*
 * Exercises the pane that lists a setup's pinned layouts, with its editor sheet and confirmation
 * dialogs, by clicking and typing into the widgets and then comparing what they show with what the
 * controller has stored. A test writes its profiles, starts the rig and then opens the manager, in
 * that order. An action goes from a widget to the controller and comes back as updated or rebuilt
 * widgets, partly through posted events, so checks come after process(), settle() or a timed wait,
 * and rows are looked up again after a change. A second suite runs the same fixture at two font
 * scales and measures the texts against the room they get.
 */
#include "settings/LayoutManager.h"

#include "controller/ControllerRig.h"
#include "kit/ActionButton.h"
#include "kit/DisplayMap.h"
#include "kit/ElidedLabel.h"
#include "settings/LayoutEditor.h"
#include "support/WidgetsEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>

#include <memory>

namespace quillamore {
namespace {

using namespace rig;
using layouts::PositionSource;

// The events go straight to the widget, whether or not it has the focus. Both halves are sent
// because some controls act on the release, as a button does with Space. The events carry no text,
// so this suits control keys and not typing.
void press(QWidget* widget, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

// Posted events, closed dialogs' deletion included.
void process() {
    // processEvents() does not by itself run deletions requested with deleteLater() here, so they
    // are sent explicitly. Handling one event may post another, hence several rounds.
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A pin as a test describes it; setupOf() gives it an id. The default date is the one setupOf()
// also puts on the automatic layout, so only a test that looks at dates has to set it.
struct PinSpec {
    QString name;
    QList<SavedWindow> windows;
    Date date{725760000.0};
};

// The layout manager over a controller on fake services: two displays side by side (Left, Right), setups
// written before the controller starts.
class LayoutManagerTest : public ::testing::Test {
protected:
    // Runs the pane's pending deletions while the rig is still alive. Plain member destruction
    // would also drop the pane first, but would not process events in between.
    ~LayoutManagerTest() override {
        manager.reset();
        process();
    }

    // Windows of the saved layouts, on the connected displays.
    static SavedWindow draft() {
        return savedWindow(QStringLiteral("editor"), QStringLiteral("Draft"), leftId, Rect{0, 0, 900, 700});
    }
    static SavedWindow shell() {
        return savedWindow(QStringLiteral("term"), QStringLiteral("Shell"), rightId,
                           Rect{2100, 50, 700, 500});
    }

    // A setup of `displays` whose automatic layout holds `windows`, with the pins given.
    static Profile setupOf(const QList<Display>& displays, const QList<SavedWindow>& windows,
                           const QList<PinSpec>& pins) {
        // Pins share the setup's displays and get random ids, so a test must take an id from the
        // returned profile or from stored() and cannot write it down beforehand.
        Profile profile{QStringLiteral("Desk"), Layout{Date{725760000.0}, displays, windows}, {}};
        for (const PinSpec& pin : pins)
            profile.pins.append(
                PinnedLayout{QUuid::createUuid(), pin.name, Layout{pin.date, displays, pin.windows}});
        return profile;
    }
    // Each profile is filed under its own id, the same key that open(), stored() and pinNames()
    // take to pick a setup.
    void write(const QList<Profile>& profiles) {
        Profiles stored;
        for (const Profile& profile : profiles)
            stored.insert(profile.id(), profile);
        r.writeProfiles(stored);
    }
    // The connected setup with a layout of two windows and these pins.
    void writeConnected(const QList<PinSpec>& pins) {
        write({setupOf(r.displays(), {draft(), shell()}, pins)});
    }
    // Leaving out the right display gives a setup other than the connected one, which is how tests
    // get one that is not connected.
    QList<Display> leftOnly() {
        QList<Display> displays = r.displays();
        displays.removeIf([](const Display& d) { return d.id != leftId; });
        return displays;
    }

    // A running editor window that a restore can move.
    Element openEditorWindow() {
        // Starts away from the place draft() has saved, {0, 0, 900, 700}, and in another size, so
        // a restore has a visible effect.
        return r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"),
                           Rect{100, 100, 800, 600});
    }

    // Opens the connected setup unless another id is given, and replaces a manager opened earlier.
    // The window is activated because the focus checks depend on it. The exposure check is an
    // EXPECT since the ASSERT macros need a function returning void.
    LayoutManager& open(const std::optional<QString>& setup = std::nullopt, int width = 440) {
        manager = std::make_unique<LayoutManager>(r.c(), setup.value_or(r.key()));
        manager->resize(width, 900);
        manager->show();
        manager->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(manager.get()));
        process();
        return *manager;
    }
    // Lets the controller finish its run first and the widgets react second; the other way round
    // the pane could still show the state before the end of the run.
    void settle() {
        r.settle();
        process();
    }

    // Looks only at widgets not hidden within the pane, as hidden ones may share the name. If
    // several match, the last one found wins. A miss is recorded as a failure but still returns
    // null, so a caller that goes on to use the pointer relies on the widget being there.
    template <class T = QAbstractButton> T* find(const QString& name) const {
        T* found = nullptr;
        for (T* candidate : manager->findChildren<T*>(name))
            if (candidate->isVisibleTo(manager.get()))
                found = candidate;
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    // Unlike find(), a miss is no failure, which makes this the one to use for checking absence.
    bool shown(const QString& name) const {
        for (const QWidget* widget : manager->findChildren<QWidget*>(name))
            if (widget->isVisibleTo(manager.get()))
                return true;
        return false;
    }
    QString text(const QString& name) const {
        const QLabel* label = find<QLabel>(name);
        return label ? label->text() : QString();
    }
    // The pointers are good only until the list is rebuilt, which a renamed or removed pin can
    // cause, so fetch the rows again after each such step.
    QList<LayoutPinRow*> rows() const {
        QList<LayoutPinRow*> found;
        for (LayoutPinRow* row : manager->findChildren<LayoutPinRow*>(QStringLiteral("pinRow")))
            if (row->isVisibleTo(manager.get()))
                found.append(row);
        return found;
    }
    // The texts come in child order; the test of grouping by display relies on that order.
    QStringList shownTexts(const QString& name) const {
        QStringList texts;
        for (const QLabel* label : manager->findChildren<QLabel*>(name))
            if (label->isVisibleTo(manager.get()))
                texts.append(label->text());
        return texts;
    }
    const DisplayMap* map() const { return find<DisplayMap>(QStringLiteral("map")); }
    // Reads the controller's profiles, not the file, so it shows what the running program believes
    // after a save that failed as well.
    Profile stored(const std::optional<QString>& setup = std::nullopt) {
        return r.c().profiles().value(setup.value_or(r.key()));
    }
    QStringList pinNames(const std::optional<QString>& setup = std::nullopt) {
        QStringList names;
        for (const PinnedLayout& pin : stored(setup).pins)
            names.append(pin.name);
        return names;
    }

    // --- the editor
    LayoutEditor* editor() const { return manager->editor(); }
    // Visibility is not looked at here, so a hidden label is found too; editorLine() needs that to
    // tell a hidden label from a missing one. With no sheet open the result is null and a failure
    // is recorded.
    template <class T = QWidget> T* inEditor(const QString& name) const {
        T* found = editor() ? editor()->findChild<T*>(name) : nullptr;
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    QLineEdit* nameField() const { return inEditor<QLineEdit>(QStringLiteral("layoutName")); }
    ActionButton* submit() const { return inEditor<ActionButton>(QStringLiteral("submit")); }
    QComboBox* positions() const { return inEditor<QComboBox>(QStringLiteral("positions")); }
    // What the editor's label shows, or nothing while it is hidden.
    std::optional<QString> editorLine(const QString& name) const {
        // A label that is shown but empty gives an empty string, which is not the same as nothing.
        const QLabel* label = inEditor<QLabel>(name);
        if (!label || !label->isVisibleTo(editor()))
            return std::nullopt;
        return label->text();
    }
    // The entries carry the source as an integer. The combo box has no getter for whether one
    // entry is enabled, so the state is read from the standard item model behind it.
    bool optionEnabled(PositionSource source) const {
        QComboBox* combo = positions();
        const int index = combo->findData(int(source));
        EXPECT_GE(index, 0);
        return qobject_cast<QStandardItemModel*>(combo->model())->item(index)->isEnabled();
    }
    void type(const QString& name) {
        widgets::retype(nameField(), name);
        process();
    }

    // --- the confirmation
    QMessageBox* confirmation() const { return manager->confirmation(); }
    // Buttons are found by their visible label. Call it only while a dialog is open, since
    // confirmation() is used without a check.
    QAbstractButton* confirmButton(const QString& label) const {
        for (QAbstractButton* button : confirmation()->buttons())
            if (button->text() == label)
                return button;
        ADD_FAILURE() << "no button " << label.toStdString();
        return nullptr;
    }

    // Declared before `manager`, and so destroyed after it: the pane is built on this rig's
    // controller.
    Rig r;
    std::unique_ptr<LayoutManager> manager;
};

TEST_F(LayoutManagerTest, ASetupWithoutPinsShowsNoMap) {
    writeConnected({});
    r.started();
    open();

    EXPECT_TRUE(shown(QStringLiteral("noPins")));
    EXPECT_EQ(text(QStringLiteral("noPins")), QStringLiteral("No pinned layouts for this setup."));
    EXPECT_TRUE(rows().isEmpty());
    for (const char* hidden : {"map", "positionsSaved", "restore", "edit", "delete", "savedWindows"})
        EXPECT_FALSE(shown(QLatin1String(hidden))) << hidden;
    // connected, with access: nothing more to explain
    for (const char* hidden : {"notConnected", "allowAccess", "message"})
        EXPECT_FALSE(shown(QLatin1String(hidden))) << hidden;
    // Capturing needs no earlier pin, only the connected setup and access, so this control stays
    // usable in an empty pane.
    EXPECT_TRUE(find(QStringLiteral("newLayout"))->isEnabled());
}

TEST_F(LayoutManagerTest, TheFirstPinIsActiveUntilAnotherRowIsClicked) {
    // Two different dates, so that the saved-on line has to change when the other row is picked.
    const Date earlier = Date::fromDateTime(QDateTime(QDate(2024, 1, 5), QTime(9, 30), QTimeZone::utc()));
    const Date later = Date::fromDateTime(QDateTime(QDate(2024, 6, 20), QTime(18, 45), QTimeZone::utc()));
    writeConnected(
        {{QStringLiteral("Work"), {draft(), shell()}, earlier}, {QStringLiteral("Talk"), {shell()}, later}});
    r.started();
    open();
    // Read back after the start because the pin ids are random.
    const Profile desk = stored();

    QList<LayoutPinRow*> list = rows();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->name(), QStringLiteral("Work"));
    EXPECT_EQ(list[0]->count(), QStringLiteral("2 windows"));
    EXPECT_EQ(list[1]->count(), QStringLiteral("1 window"));
    EXPECT_TRUE(list[0]->active());
    EXPECT_FALSE(list[1]->active());
    EXPECT_EQ(manager->activePin(), desk.pins[0].id);
    // The map has to show the pin's own windows and displays, not those of the automatic layout.
    EXPECT_EQ(map()->windows(), desk.pins[0].layout.windows);
    EXPECT_EQ(map()->displays(), desk.pins[0].layout.displays);
    // The expected line is built with the pane's own locale, so the check does not depend on the
    // language of the machine.
    EXPECT_EQ(text(QStringLiteral("positionsSaved")),
              layouts::positionsSavedLine(earlier, manager->locale()));

    // the saved windows start folded; open them on this pin
    EXPECT_FALSE(shown(QStringLiteral("windowLabel")));
    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("savedWindows"))));
    // The group may take a moment to unfold, so the count is awaited before it is checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownTexts(QStringLiteral("windowLabel")).size() == 2; }));
    EXPECT_EQ(shownTexts(QStringLiteral("windowLabel")).size(), 2);

    ASSERT_TRUE(widgets::clickOn(list[1]));
    process();
    // Looked up again in case the click replaced the rows.
    list = rows();
    EXPECT_FALSE(list[0]->active());
    EXPECT_TRUE(list[1]->active());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list[1]);
    ASSERT_TRUE(accessible);
    EXPECT_TRUE(accessible->state().checked) << "the active row is marked for assistive technology";
    EXPECT_EQ(map()->windows(), desk.pins[1].layout.windows);
    EXPECT_EQ(text(QStringLiteral("positionsSaved")), layouts::positionsSavedLine(later, manager->locale()));
    EXPECT_FALSE(manager->savedWindowsShown()) << "another pin: folded again";
    EXPECT_FALSE(shown(QStringLiteral("windowLabel")));
    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("savedWindows"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("windowLabel")); }));
    // The second pin holds one window, so the two labels of the first pin must be gone. A label
    // joins application and title.
    EXPECT_EQ(shownTexts(QStringLiteral("windowLabel")), QStringList{QStringLiteral("term · Shell")});
}

TEST_F(LayoutManagerTest, RestorePlacesTheActivePinAndNeedsWindows) {
    const Element window = openEditorWindow();
    // The second pin has no windows, to set an empty pin apart from one that can be restored.
    writeConnected({{QStringLiteral("One"), {draft()}}, {QStringLiteral("Empty"), {}}});
    r.started();
    open();

    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows()[1]->count(), QStringLiteral("0 windows"));
    auto* restore = find(QStringLiteral("restore"));
    ASSERT_TRUE(restore->isEnabled());
    ASSERT_TRUE(widgets::clickOn(restore));
    process();
    // process() delivers the click but does not wait for the run, so the disabled controls can be
    // seen before settle() ends it.
    EXPECT_TRUE(r.c().acting());
    for (const char* name : {"restore", "edit", "delete", "newLayout"})
        EXPECT_FALSE(find(QLatin1String(name))->isEnabled()) << name << " while a run is in progress";
    settle();
    // Moved from {100, 100, 800, 600} to the frame saved in draft().
    EXPECT_EQ(r.frameOf(window), (Rect{0, 0, 900, 700}));
    EXPECT_TRUE(find(QStringLiteral("restore"))->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("message")));
    EXPECT_EQ(text(QStringLiteral("message")), r.c().message());

    ASSERT_TRUE(widgets::clickOn(rows()[1]));
    process();
    EXPECT_FALSE(find(QStringLiteral("restore"))->isEnabled()) << "nothing to restore";
    // Editing stays possible on an empty pin, as that is the way to capture windows into it again.
    EXPECT_TRUE(find(QStringLiteral("edit"))->isEnabled());
    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("savedWindows"))));
    process();
    EXPECT_EQ(text(QStringLiteral("noSavedWindows")),
              QStringLiteral("No saved windows. Use Edit to capture positions again."));

    // without access a pin of the connected setup cannot be placed
    r.accessibility.setTrusted(false);
    // The fake only changes its answer; the tick makes the controller ask again and the pane
    // follow.
    r.c().tick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("allowAccess")); }));
    // Back to the pin that has windows, so that missing access is the only reason left for a
    // disabled restore.
    ASSERT_TRUE(widgets::clickOn(rows()[0]));
    process();
    EXPECT_FALSE(find(QStringLiteral("restore"))->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("allowAccess")));
    EXPECT_EQ(find(QStringLiteral("allowAccess"))->toolTip(),
              QStringLiteral("Required to capture current windows or restore positions"));
    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("allowAccess"))));
    // The click must reach the accessibility service, and exactly once.
    EXPECT_EQ(r.accessibility.trustRequests(), 1);
}

TEST_F(LayoutManagerTest, ASetupThatIsNotConnected) {
    const QList<Display> away = leftOnly();
    const SavedWindow onLeft =
        savedWindow(QStringLiteral("editor"), QStringLiteral("Draft"), leftId, Rect{0, 0, 900, 700});
    // The automatic layout and the pin hold the same window; the automatic one is the snapshot
    // that a new layout can be made from.
    const Profile laptop = setupOf(away, {onLeft}, {{QStringLiteral("Solo"), {onLeft}}});
    write({laptop});
    r.started();
    open(laptop.id());

    EXPECT_TRUE(shown(QStringLiteral("notConnected")));
    EXPECT_EQ(
        text(QStringLiteral("notConnected")),
        QStringLiteral(
            "Restore to choose display destinations, or connect this setup to capture current windows."));
    EXPECT_TRUE(find(QStringLiteral("restore"))->isEnabled()) << "the restore notice picks destinations";
    ASSERT_TRUE(find(QStringLiteral("newLayout"))->isEnabled()) << "the snapshot has windows";

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("newLayout"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor() && editor()->isVisible(); }));
    ASSERT_TRUE(editor());
    EXPECT_TRUE(editor()->isVisible());
    // Current windows cannot be captured for displays that are not connected, so the sheet starts
    // on the snapshot and its live entry is disabled.
    EXPECT_EQ(editor()->source(), PositionSource::snapshot);
    EXPECT_EQ(positions()->currentText(), QStringLiteral("Last setup snapshot"));
    EXPECT_EQ(positions()->count(), 2) << "no saved positions to keep for a new layout";
    EXPECT_FALSE(optionEnabled(PositionSource::live));
    EXPECT_TRUE(optionEnabled(PositionSource::snapshot));
    EXPECT_EQ(editorLine(QStringLiteral("explanation")),
              QStringLiteral("Use the positions saved ") +
                  layouts::shownDate(laptop.layout.date, editor()->locale()) + QStringLiteral("."));

    // saved from the snapshot into that setup, and picked in the list
    type(QStringLiteral("Away"));
    ASSERT_TRUE(submit()->isEnabled());
    ASSERT_TRUE(widgets::clickOn(submit()));
    // closed, and the list shows the new pin
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor() && rows().size() == 2; }));
    EXPECT_FALSE(editor()) << "closed once stored";
    EXPECT_EQ(pinNames(laptop.id()), (QStringList{QStringLiteral("Solo"), QStringLiteral("Away")}));
    // The snapshot is taken over whole: the new pin's layout equals the automatic one.
    EXPECT_EQ(stored(laptop.id()).pins[1].layout, laptop.layout);
    EXPECT_EQ(manager->activePin(), stored(laptop.id()).pins[1].id);
    ASSERT_EQ(rows().size(), 2);
    EXPECT_TRUE(rows()[1]->active());
}

TEST_F(LayoutManagerTest, EditingChecksTheNameAsItIsTyped) {
    writeConnected({{QStringLiteral("Work"), {draft()}}, {QStringLiteral("Talk"), {shell()}}});
    r.started();
    open();

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("edit"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor() && editor()->isVisible(); }));
    ASSERT_TRUE(editor());
    EXPECT_EQ(inEditor<QLabel>(QStringLiteral("title"))->text(), QStringLiteral("Edit layout"));
    EXPECT_EQ(submit()->title(), QStringLiteral("Save changes"));
    EXPECT_EQ(editor()->focusWidget(), nameField()) << "the name field takes the keyboard";
    EXPECT_EQ(nameField()->placeholderText(), QStringLiteral("Layout name"));
    EXPECT_EQ(nameField()->text(), QStringLiteral("Work"));
    EXPECT_EQ(editor()->source(), PositionSource::keep);
    EXPECT_EQ(editor()->width(), LayoutEditor::sheetWidth);
    // Editing a pin of the connected setup with access given is the case in which all three
    // sources can be used; a new layout has no saved positions to keep.
    for (PositionSource source : {PositionSource::keep, PositionSource::live, PositionSource::snapshot})
        EXPECT_TRUE(optionEnabled(source)) << int(source);

    struct Case {
        QString typed;
        bool canSave;
        std::optional<QString> error;
    };
    const QString clash = QStringLiteral("This setup already has a layout with that name.");
    // With the positions kept, only a changed name can be saved. Outer spaces do not count, so "
    // Work " is still the old name. A change of letter case does count, so "WORK" can be saved,
    // yet "tALK" clashes with the other pin "Talk" because clashes ignore case. An empty field
    // blocks saving without an error, while blanks alone bring one up.
    const Case cases[] = {
        {QStringLiteral("Work"), false, std::nullopt},
        {QStringLiteral("  Work "), false, std::nullopt},
        {QStringLiteral("WORK"), true, std::nullopt},
        {QStringLiteral("tALK"), false, clash},
        {QString(), false, std::nullopt},
        {QStringLiteral("   "), false, QStringLiteral("Enter a layout name.")},
        {QStringLiteral("Home"), true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        type(c.typed);
        EXPECT_EQ(submit()->isEnabled(), c.canSave);
        EXPECT_EQ(editorLine(QStringLiteral("nameError")), c.error);
        EXPECT_EQ(editorLine(QStringLiteral("feedback")), std::nullopt) << "nothing tried yet";
    }

    // taking the current windows keeps the name and says what it replaces
    positions()->setCurrentIndex(positions()->findData(int(PositionSource::live)));
    process();
    EXPECT_EQ(editor()->source(), PositionSource::live);
    // The unchanged name, refused in the table above, is accepted now because the positions would
    // change.
    type(QStringLiteral("Work"));
    EXPECT_TRUE(submit()->isEnabled());
    EXPECT_EQ(editorLine(QStringLiteral("explanation")),
              QStringLiteral("The current arrangement will replace this layout\u2019s saved positions."));

    // Return saves the new letter case only; the sheet closes, the pin keeps its place and windows
    const QList<SavedWindow> windows = stored().pins[0].layout.windows;
    // Back to the saved positions, so that the letter case of the name is the only change.
    editor()->setSource(PositionSource::keep);
    type(QStringLiteral("WORK"));
    widgets::key(nameField(), Qt::Key_Return);
    // closed, and the list shows the new name
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !editor() && !rows().isEmpty() && rows()[0]->name() == QStringLiteral("WORK"); }));
    EXPECT_FALSE(editor());
    EXPECT_EQ(pinNames(), (QStringList{QStringLiteral("WORK"), QStringLiteral("Talk")}));
    EXPECT_EQ(stored().pins[0].layout.windows, windows);
    ASSERT_FALSE(rows().isEmpty());
    EXPECT_EQ(rows()[0]->name(), QStringLiteral("WORK"));
    EXPECT_EQ(text(QStringLiteral("message")), QStringLiteral("Saved \u201CWORK\u201D."));
}

TEST_F(LayoutManagerTest, ARefusedSaveKeepsTheSheetOpenWithFeedback) {
    writeConnected({{QStringLiteral("Work"), {draft()}}});
    r.started();
    open();

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("edit"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor() && editor()->isVisible(); }));
    ASSERT_TRUE(editor());
    type(QStringLiteral("Home"));
    // the file cannot be written any more: its folder is now a file
    const QString folder = QFileInfo(r.storePath).path();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(widgets::clickOn(submit()));
    process();

    ASSERT_TRUE(editor()) << "still open";
    EXPECT_TRUE(editor()->attempted());
    // Asserted first because both sides of the next comparison are optional: with no error and a
    // hidden label they would be equal and prove nothing.
    ASSERT_TRUE(r.c().storeError());
    EXPECT_EQ(editorLine(QStringLiteral("feedback")), r.c().storeError());
    // The failed save must not leave the new name in the controller's profiles either.
    EXPECT_EQ(pinNames(), QStringList{QStringLiteral("Work")});
}

TEST_F(LayoutManagerTest, ALiveCaptureKeepsTheEditorOpenUntilThePinIsStored) {
    // The one running window, and so the one window the captured pin holds at the end.
    openEditorWindow();
    writeConnected({{QStringLiteral("Work"), {draft()}}});
    r.started();
    open();

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("newLayout"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor() && editor()->isVisible(); }));
    ASSERT_TRUE(editor());
    EXPECT_EQ(inEditor<QLabel>(QStringLiteral("title"))->text(), QStringLiteral("New layout"));
    EXPECT_EQ(submit()->title(), QStringLiteral("Create"));
    EXPECT_EQ(editor()->source(), PositionSource::live);
    EXPECT_EQ(positions()->currentText(), QStringLiteral("Current windows"));
    EXPECT_EQ(editorLine(QStringLiteral("explanation")), std::nullopt);
    EXPECT_FALSE(submit()->isEnabled()) << "no name yet";
    EXPECT_EQ(editorLine(QStringLiteral("nameError")), std::nullopt) << "an empty field shows no error";

    // The spaces around the name are dropped on saving; the pin is later found as "Fresh".
    type(QStringLiteral(" Fresh "));
    ASSERT_TRUE(submit()->isEnabled());
    ASSERT_TRUE(widgets::clickOn(submit()));
    // Not settle(): the capture has to be still under way for the checks that follow.
    process();
    ASSERT_TRUE(r.c().acting()) << "the windows are being read";
    // Kept to send the closing attempts to this sheet; afterwards editor() is asked again whether
    // it is still there.
    LayoutEditor* sheet = editor();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    const auto* cancel = inEditor<QAbstractButton>(QStringLiteral("cancel"));
    ASSERT_TRUE(cancel);
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(submit()->isEnabled());
    // neither Escape nor the window's close button ends it now
    press(sheet, Qt::Key_Escape);
    sheet->close();
    sheet->reject();
    process();
    ASSERT_TRUE(editor());
    EXPECT_TRUE(editor()->isVisible());

    settle();
    EXPECT_FALSE(editor()) << "closed once the capture stored the pin";
    ASSERT_EQ(pinNames(), (QStringList{QStringLiteral("Work"), QStringLiteral("Fresh")}));
    EXPECT_EQ(stored().pins[1].layout.windows.size(), 1);
    EXPECT_EQ(manager->activePin(), stored().pins[1].id) << "the new pin is picked";
    EXPECT_TRUE(rows()[1]->active());
}

TEST_F(LayoutManagerTest, CancelClosesTheEditorWithoutSaving) {
    writeConnected({{QStringLiteral("Work"), {draft()}}});
    r.started();
    open();

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("newLayout"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor() && editor()->isVisible(); }));
    ASSERT_TRUE(editor());
    type(QStringLiteral("Fresh"));
    // The same key that is ignored during a capture closes the sheet here, as no run is in
    // progress.
    press(editor(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor(); }));
    EXPECT_FALSE(editor());
    EXPECT_EQ(pinNames(), QStringList{QStringLiteral("Work")});
    EXPECT_FALSE(r.c().acting());
}

TEST_F(LayoutManagerTest, SavedWindowsAreListedByDisplayWithTheirApplicationNames) {
    // Only this application has an entry with a name. The windows of "xterm" have none and so show
    // the raw identifier.
    r.workspace.setApplicationEntry(QStringLiteral("org.example.Editor"),
                                    QStringLiteral("/usr/share/applications/org.example.Editor.desktop"),
                                    QStringLiteral("Text Editor"));
    const SavedWindow named = savedWindow(QStringLiteral("org.example.Editor"), QStringLiteral("Notes"),
                                          rightId, Rect{2000, 0, 800, 600});
    const SavedWindow untitled =
        savedWindow(QStringLiteral("xterm"), QString(), leftId, Rect{0, 0, 800, 600});
    const SavedWindow unknown =
        savedWindow(QStringLiteral("xterm"), QStringLiteral("Shell"), leftId, Rect{0, 0, 800, 600});
    // Saved with the right display's window first, so that the order shown below cannot simply be
    // the order of saving.
    writeConnected({{QStringLiteral("Work"), {named, untitled, unknown}}});
    r.started();
    r.c().renameDisplay(rightId, QStringLiteral("Big screen"));
    open();

    auto* toggle = find(QStringLiteral("savedWindows"));
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Saved windows"));
    EXPECT_FALSE(toggle->isChecked());
    ASSERT_TRUE(widgets::clickOn(toggle));
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggle->isChecked() && shown(QStringLiteral("windowLabel")); }));
    // desk order: the left display first, whatever order the windows were saved in
    EXPECT_EQ(shownTexts(QStringLiteral("displayHeading")),
              (QStringList{QStringLiteral("1 · Left"), QStringLiteral("2 · Big screen")}));
    // A window without a title shows its application alone, with no separator behind it.
    EXPECT_EQ(shownTexts(QStringLiteral("windowLabel")),
              (QStringList{QStringLiteral("xterm"), QStringLiteral("xterm · Shell"),
                           QStringLiteral("Text Editor · Notes")}));
    QStringList names;
    for (QAbstractButton* remove : manager->findChildren<QAbstractButton*>(QStringLiteral("removeWindow"))) {
        names.append(remove->accessibleName());
        EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove this window from the saved layout"));
    }
    // The names match the labels above one for one, so that a screen reader can tell the remove
    // buttons apart.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Remove xterm from layout"),
                                  QStringLiteral("Remove xterm · Shell from layout"),
                                  QStringLiteral("Remove Text Editor · Notes from layout")}));

    // a display renamed elsewhere shows at once, and the group stays open
    r.c().renameDisplay(leftId, QStringLiteral("Laptop"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shownTexts(QStringLiteral("displayHeading")).contains(QStringLiteral("1 · Laptop")); }));
    EXPECT_EQ(shownTexts(QStringLiteral("displayHeading")),
              (QStringList{QStringLiteral("1 · Laptop"), QStringLiteral("2 · Big screen")}));
}

TEST_F(LayoutManagerTest, DeletingTheActivePinPicksTheFirstRemaining) {
    writeConnected({{QStringLiteral("Work"), {draft()}},
                    {QStringLiteral("Talk"), {shell()}},
                    {QStringLiteral("Play"), {}}});
    r.started();
    open();
    // The second pin is picked, so that falling back to the first one after the deletion is a
    // visible change.
    ASSERT_TRUE(widgets::clickOn(rows()[1]));
    process();

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("delete"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return confirmation() && confirmation()->isVisible(); }));
    ASSERT_TRUE(confirmation());
    EXPECT_TRUE(confirmation()->isVisible());
    EXPECT_EQ(confirmation()->text(), QStringLiteral("Delete \u201CTalk\u201D?"));
    EXPECT_EQ(confirmation()->informativeText(),
              QStringLiteral("This permanently removes the pinned layout from this setup."));
    QAbstractButton* cancel = confirmation()->button(QMessageBox::Cancel);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(confirmation()->escapeButton(), cancel);
    EXPECT_EQ(confirmation()->defaultButton(), cancel) << "Return never deletes";
    EXPECT_EQ(confirmation()->buttonRole(confirmButton(QStringLiteral("Delete"))),
              QMessageBox::DestructiveRole);

    // First round: backing out must leave the three pins as they are. The second round below
    // confirms.
    ASSERT_TRUE(widgets::clickOn(cancel));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !confirmation(); }));
    EXPECT_FALSE(confirmation());
    EXPECT_EQ(pinNames().size(), 3);

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("delete"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return confirmation() && confirmation()->isVisible(); }));
    ASSERT_TRUE(confirmation());
    ASSERT_TRUE(widgets::clickOn(confirmButton(QStringLiteral("Delete"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !confirmation() && rows().size() == 2; }));
    EXPECT_FALSE(confirmation());
    EXPECT_EQ(pinNames(), (QStringList{QStringLiteral("Work"), QStringLiteral("Play")}));
    ASSERT_EQ(rows().size(), 2);
    // "Talk" was active and is gone, so the pick moves to "Work" and not to "Play", which has
    // taken its place in the list.
    EXPECT_TRUE(rows()[0]->active());
    EXPECT_EQ(manager->activePin(), stored().pins[0].id);
    EXPECT_EQ(text(QStringLiteral("message")), QStringLiteral("Layout deleted."));
}

TEST_F(LayoutManagerTest, RemovingTheLastWindowOfAPinKeepsThePin) {
    writeConnected({{QStringLiteral("Solo"), {shell()}}});
    r.started();
    open();
    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("savedWindows"))));
    process();

    auto* remove = find(QStringLiteral("removeWindow"));
    // The focus is put on a button that disappears with its window, to see at the end that the
    // keyboard does not end up outside the pane.
    remove->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(widgets::clickOn(remove));
    EXPECT_TRUE(QTest::qWaitFor([&] { return confirmation() && confirmation()->isVisible(); }));
    ASSERT_TRUE(confirmation());
    EXPECT_EQ(confirmation()->text(), QStringLiteral("Remove window from \u201CSolo\u201D?"));
    EXPECT_EQ(confirmation()->informativeText(),
              QStringLiteral("Future restores of this layout will omit term · Shell."));
    EXPECT_EQ(confirmation()->escapeButton(), confirmation()->button(QMessageBox::Cancel));
    ASSERT_TRUE(widgets::clickOn(confirmButton(QStringLiteral("Remove"))));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return pinNames() == QStringList{QStringLiteral("Solo")} && rows().size() == 1; }));

    EXPECT_EQ(pinNames(), QStringList{QStringLiteral("Solo")});
    // The pin stays in the list with no windows, which also turns off its restore control below.
    EXPECT_TRUE(stored().pins[0].layout.windows.isEmpty());
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0]->count(), QStringLiteral("0 windows"));
    EXPECT_TRUE(manager->savedWindowsShown()) << "the same pin: the group stays open";
    EXPECT_TRUE(shown(QStringLiteral("noSavedWindows")));
    EXPECT_FALSE(shown(QStringLiteral("removeWindow")));
    EXPECT_FALSE(find(QStringLiteral("restore"))->isEnabled());
    EXPECT_EQ(text(QStringLiteral("message")), QStringLiteral("Window removed from \u201CSolo\u201D."));
    EXPECT_TRUE(QApplication::focusWidget() == nullptr || manager->isAncestorOf(QApplication::focusWidget()))
        << "the keyboard stays in the pane";
}

TEST_F(LayoutManagerTest, PinsChangedElsewhereShowAtOnceAndThePickStays) {
    writeConnected({{QStringLiteral("Work"), {draft()}}, {QStringLiteral("Talk"), {shell()}}});
    r.started();
    open();
    ASSERT_TRUE(widgets::clickOn(rows()[1]));
    process();
    // The ids are noted before the changes, since positions in the list shift once a pin is
    // removed.
    const QUuid talk = stored().pins[1].id;
    const QUuid work = stored().pins[0].id;
    // Comparing this pointer later tells whether the row widget itself was kept or replaced by an
    // equal one.
    LayoutPinRow* picked = rows()[1];
    picked->setFocus(Qt::TabFocusReason);

    // an unrelated change rebuilds nothing
    r.c().setAutomatic(false);
    process();
    EXPECT_EQ(rows()[1], picked);

    // Goes straight to the controller, past the pane, as a change made in another place would.
    ASSERT_TRUE(r.c().savePinnedLayout(r.key(), work, QStringLiteral("Office"), std::nullopt));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !rows().isEmpty() && rows()[0]->name() == QStringLiteral("Office"); }));
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows()[0]->name(), QStringLiteral("Office"));
    EXPECT_EQ(manager->activePin(), talk);
    EXPECT_TRUE(rows()[1]->active());
    EXPECT_EQ(QApplication::focusWidget(), rows()[1]) << "the keyboard stays on the picked row";

    // This time the picked pin itself is removed elsewhere, so the pick falls back to the first
    // one left and the map follows.
    r.c().removePin(talk, r.key());
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows().size() == 1; }));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_TRUE(rows()[0]->active());
    EXPECT_EQ(map()->windows(), QList<SavedWindow>{stored().pins[0].layout.windows});
}

TEST_F(LayoutManagerTest, EveryControlIsNamedAndReachedWithTheKeyboard) {
    // Access is withheld so that the button asking for it is shown and takes part in the walk. It
    // also disables restore, which is why that name is absent from the expected order.
    r.accessibility.setTrusted(false);
    writeConnected({{QStringLiteral("Work"), {draft(), shell()}}, {QStringLiteral("Talk"), {shell()}}});
    r.started();
    open();
    // Unfolded so that the remove buttons are among the controls to be reached.
    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("savedWindows"))));
    process();

    QList<QWidget*> controls;
    for (QWidget* widget : manager->findChildren<QWidget*>())
        if (widget->isVisibleTo(manager.get()) && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus))
            controls.append(widget);
    ASSERT_FALSE(controls.isEmpty());
    for (QWidget* control : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(accessible);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
    }

    find(QStringLiteral("newLayout"))->setFocus(Qt::TabFocusReason);
    QStringList visited;
    QSet<QWidget*> reached;
    // Each Tab goes to the widget that has the focus now. The walk ends at the first widget seen
    // before, normally after a full circle; the limit of 40 ends it in any case.
    for (int i = 0; i < 40; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        if (reached.contains(focused))
            break;
        reached.insert(focused);
        visited.append(focused->objectName());
        press(focused, Qt::Key_Tab);
    }
    // Equal sets catch both faults: a control that Tab never reaches and a stop that is not among
    // the usable controls.
    EXPECT_EQ(reached, QSet<QWidget*>(controls.begin(), controls.end()))
        << visited.join(QLatin1Char(' ')).toStdString();
    const QStringList order = {QStringLiteral("newLayout"),    QStringLiteral("pinRow"),
                               QStringLiteral("edit"),         QStringLiteral("delete"),
                               QStringLiteral("savedWindows"), QStringLiteral("removeWindow"),
                               QStringLiteral("allowAccess")};
    // A name must be first visited later than the one before it. indexOf() gives -1 for a name
    // that was not visited, which is never greater than `at`, so a missing control fails too.
    qsizetype at = -1;
    for (const QString& name : order) {
        const qsizetype next = visited.indexOf(name);
        EXPECT_GT(next, at) << name.toStdString() << " in " << visited.join(QLatin1Char(' ')).toStdString();
        at = next;
    }

    // Space on a row picks it
    QList<LayoutPinRow*> list = rows();
    list[1]->setFocus(Qt::TabFocusReason);
    press(list[1], Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows().size() > 1 && rows()[1]->active(); }));
    EXPECT_TRUE(rows()[1]->active());
}

// Every text of the pane and the sheet fits, at the desktop's font and a quarter larger.
class LayoutManagerFontTest : public LayoutManagerTest, public ::testing::WithParamInterface<double> {
protected:
    // The font is set before the test body opens the pane, so its widgets are built with it. A 10
    // point font becomes 12.5 at a factor of 1.25.
    void SetUp() override {
        m_font = QApplication::font();
        QFont larger = m_font;
        larger.setPointSizeF(m_font.pointSizeF() * GetParam());
        QApplication::setFont(larger);
    }
    // The pane goes first, so it is not laid out again when the font changes back. The font
    // belongs to the whole application and would otherwise carry over into the next tests.
    void TearDown() override {
        manager.reset();
        QApplication::setFont(m_font);
    }

    // A label's text is never cut: single lines fit their width, wrapped ones fit each word.
    static void expectFits(QWidget* root, int limit) {
        SCOPED_TRACE(root->objectName().toStdString());
        // The layout itself must be able to shrink to the limit. A failure here leaves only this
        // function, so the caller carries on with its remaining checks.
        ASSERT_LE(root->minimumSizeHint().width(), limit);
        for (QLabel* label : root->findChildren<QLabel*>()) {
            // Elided labels shorten their text by design, so measuring the full text against their
            // width would fail without cause.
            if (!label->isVisibleTo(root) || label->text().isEmpty() || qobject_cast<ElidedLabel*>(label))
                continue;
            const QFontMetrics metrics = label->fontMetrics();
            const int room = label->contentsRect().width();
            if (label->wordWrap()) {
                // Lines break at spaces, so a wrapped label needs room for its widest word, and
                // below that enough height for the lines this width leads to.
                for (const QString& word : label->text().split(QLatin1Char(' ')))
                    EXPECT_LE(metrics.horizontalAdvance(word), room) << label->text().toStdString();
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << label->text().toStdString();
            } else {
                EXPECT_LE(metrics.horizontalAdvance(label->text()), room) << label->text().toStdString();
            }
        }
        for (QWidget* control : root->findChildren<QWidget*>()) {
            if (!control->isVisibleTo(root) ||
                !(qobject_cast<QPushButton*>(control) || qobject_cast<ActionButton*>(control) ||
                  qobject_cast<QComboBox*>(control)))
                continue;
            // The size hint is what a control asks for to show its content, so anything narrower
            // may cut its caption.
            EXPECT_GE(control->width(), control->sizeHint().width()) << control->objectName().toStdString();
        }
        for (LayoutPinRow* row : root->findChildren<LayoutPinRow*>()) {
            if (!row->isVisibleTo(root))
                continue;
            EXPECT_GE(row->width(), row->minimumSizeHint().width()) << "the count stays whole";
        }
    }

private:
    QFont m_font;
};

TEST_P(LayoutManagerFontTest, NothingIsCutInThePaneOrTheSheet) {
    // This, the setup that is not connected and the rename below together bring up the three
    // optional texts of the pane, so that they are measured too.
    r.accessibility.setTrusted(false);
    const QString longName = QStringLiteral("Presentation with the projector on the left");
    const SavedWindow longTitle = savedWindow(
        QStringLiteral("org.example.Presentations"),
        QStringLiteral("Quarterly results and outlook for the whole company"), leftId, Rect{0, 0, 800, 600});
    const Profile laptop = setupOf(leftOnly(), {longTitle}, {{longName, {longTitle}}});
    write({laptop});
    r.started();
    // Renaming through the controller leaves a message that quotes the long name, which makes it
    // one of the widest texts in the pane.
    ASSERT_TRUE(r.c().savePinnedLayout(laptop.id(), laptop.pins[0].id, longName + QStringLiteral(" again"),
                                       std::nullopt));
    // the pane of the settings window, less a scroll bar
    open(laptop.id(), 425);
    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("savedWindows"))));
    process();
    for (const char* name : {"notConnected", "allowAccess", "message", "positionsSaved", "windowLabel"})
        EXPECT_TRUE(shown(QLatin1String(name))) << name;
    expectFits(manager.get(), 425);

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("edit"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor() && editor()->isVisible(); }));
    ASSERT_TRUE(editor());
    // Choosing the snapshot shows the explanation line, which has to fit as well.
    editor()->setSource(PositionSource::snapshot);
    type(QStringLiteral("tALK"));
    // Seventy letters without a space offer no place to wrap. The name error they are expected to
    // raise is measured together with the explanation.
    type(QString(70, QLatin1Char('w')));
    process();
    EXPECT_TRUE(editorLine(QStringLiteral("nameError")).has_value());
    EXPECT_TRUE(editorLine(QStringLiteral("explanation")).has_value());
    EXPECT_EQ(editor()->width(), LayoutEditor::sheetWidth);
    expectFits(editor(), LayoutEditor::sheetWidth);
}

// The first value checks the desktop's own font, the second the one a quarter larger.
INSTANTIATE_TEST_SUITE_P(Fonts, LayoutManagerFontTest, ::testing::Values(1.0, 1.25));

} // namespace
} // namespace quillamore
