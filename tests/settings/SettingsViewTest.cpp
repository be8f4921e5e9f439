/*
 * Drives the settings view as a user would, over a controller on fake services: clicks, keys and
 * typed names go in, and the tests check what the widgets show, what the controller holds and what
 * the store contains. Setups are saved before the controller starts and the view is opened over
 * the running controller. Changes made directly on the controller reach the widgets through the
 * event loop, so tests process events or wait for a condition before they look. Later parts hold
 * the view against the menu, larger fonts, changed palettes and the window that hosts it.
 */
#include "settings/SettingsView.h"

#include "controller/ControllerRig.h"
#include "controller/DisplayOverlays.h"
#include "kit/ActionButton.h"
#include "kit/DisplayMap.h"
#include "kit/Look.h"
#include "kit/MenuButton.h"
#include "kit/StatusPill.h"
#include "kit/Switch.h"
#include "kit/SymbolLabel.h"
#include "menu/MenuView.h"
#include "settings/DisplayNameRow.h"
#include "settings/LayoutManager.h"
#include "settings/SettingsRules.h"
#include "shell/SettingsWindowHost.h"
#include "support/LookSwitch.h"
#include "support/Palettes.h"
#include "support/WidgetsEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>

namespace quillamore {
namespace {

using namespace rig;

// Belongs to a display that appears in a saved setup but is never connected here.
const QString fourthId = QStringLiteral("D0000000-0000-5000-8000-00000000000D");

// Keeps the display list of each request and draws nothing, so the number of entries tells how
// often displays were identified. The names passed along are ignored.
class FakeOverlays final : public DisplayOverlays {
public:
    void show(const QList<Display>& displays, const QMap<QString, QString>&) override {
        shown.append(displays);
    }
    void dismiss() override {}
    QList<QList<Display>> shown;
};

// A login item the desktop wants the user to approve first.
class WaitingLoginItem final : public LoginItem {
public:
    Status status() override { return Status::requiresApproval; }
    // An empty optional reports no error. The status stays at waiting whatever is asked of the
    // item.
    std::optional<QString> registerItem() override { return std::nullopt; }
    std::optional<QString> unregisterItem() override { return std::nullopt; }
};

// Events go straight to the widget, past the window system, and are handled before sendEvent()
// returns, so they can live on the stack. The release is sent too because buttons act on it: a
// Space press alone would not click.
void press(QWidget* widget, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &up);
}

// What the user types: the field gets the keyboard, its text is replaced.
void type(QLineEdit* field, const QString& text) {
    widgets::retype(field, text);
}

// Both frame members get the same rectangle, which must match what a test later compares with the
// map's displays.
Display display(const QString& id, const QString& name, const Rect& frame) {
    return Display{id, name, frame, frame, false};
}

// Saved setups that are not the connected one (the rig connects Left and Right side by side).
const QList<Display> laptopDisplays = {display(leftId, QStringLiteral("Left"), {0, 0, 1920, 1080})};
// As many displays as the connected setup but with other ids, so its key differs from the
// connected one. The second starts at x 2560, where the first ends.
const QList<Display> studioDisplays = {
    display(thirdId, QStringLiteral("Studio left"), {0, 0, 2560, 1440}),
    display(fourthId, QStringLiteral("Studio right"), {2560, 0, 2560, 1440})};

// The settings window's content over a controller on fake services.
class SettingsViewTest : public ::testing::Test {
protected:
    // The view goes first because it works on the controller. The overlays are destroyed before
    // the rig, so the controller must let go of its pointer to them while both still exist. A test
    // may already have reset the controller itself, hence the check.
    ~SettingsViewTest() override {
        view.reset();
        if (r.controller)
            r.controller->setOverlays(nullptr);
    }

    // Windows are called "Draft 0", "Draft 1" and so on, each 10 further right: the third starts
    // at x 100 + 2 * 10 = 120. They all sit on the first display, so the list must not be empty
    // when windows are asked for. Each pin holds a copy of the whole layout.
    Profile setup(const QList<Display>& displays, const QString& name, int windows = 0,
                  const QStringList& pins = {}) {
        Layout layout{r.clock.now(), displays, {}};
        for (int i = 0; i < windows; ++i)
            layout.windows.append(savedWindow(QStringLiteral("editor"), QStringLiteral("Draft %1").arg(i),
                                              displays.first().id, Rect{100.0 + i * 10, 100, 800, 600}));
        Profile profile{name, layout, {}};
        for (const QString& pin : pins)
            profile.pins.append(PinnedLayout{QUuid::createUuid(), pin, layout});
        return profile;
    }
    // Call this before start(), so that the controller finds the setups when it starts. Each setup
    // is filed under its own id, the key the view later selects it by.
    void save(const QList<Profile>& setups) {
        Profiles profiles;
        for (const Profile& profile : setups)
            profiles.insert(profile.id(), profile);
        r.writeProfiles(profiles);
    }
    // The overlays are set second because r.c() needs the controller to exist.
    void start() {
        r.started();
        r.c().setOverlays(&overlays);
    }

    // Waits until the window is really on screen, since focus and geometry checks mean little
    // before that. The reference returned is valid until the view is reset. Anything meant to be
    // in place at opening, such as the pane, has to be set earlier.
    SettingsView& open() {
        view = std::make_unique<SettingsView>(r.c());
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        process();
        return *view;
    }
    // The rig finishes its pending work first; the widget events that this work caused are
    // processed after it. In the other order the view could still show the old state.
    void settle() {
        r.settle();
        process();
    }
    static void process() { widgets::process(); }
    // The helpers below use the result without checking it, so ask for names that exist in the
    // state under test.
    template <class T = QWidget> T* find(const QString& name) const {
        return widgets::find<T>(view.get(), name);
    }
    bool shown(const QString& name) const { return widgets::shown(view.get(), name); }
    QString text(const QString& name) const { return find<QLabel>(name)->text(); }
    QAbstractButton* button(const QString& name) const { return find<QAbstractButton>(name); }
    QComboBox* picker() const { return find<QComboBox>(QStringLiteral("setupPicker")); }
    QStringList pickerTexts() const {
        QStringList texts;
        for (int i = 0; i < picker()->count(); ++i)
            texts.append(picker()->itemText(i));
        return texts;
    }
    // Walks displayNameRow1, displayNameRow2 and so on until a number is missing, which gives the
    // rows in the order they are numbered on the pane. The list is built anew at each call, so it
    // follows rows that were replaced.
    QList<DisplayNameRow*> rows() const {
        QList<DisplayNameRow*> found;
        for (int n = 1;
             auto* row = view->findChild<DisplayNameRow*>(QStringLiteral("displayNameRow%1").arg(n)); ++n)
            found.append(row);
        return found;
    }
    QStringList captions() const {
        QStringList found;
        for (DisplayNameRow* row : rows())
            found.append(row->findChild<QLabel*>(QStringLiteral("displayCaption"))->text());
        return found;
    }
    QStringList placeholders() const {
        QStringList found;
        for (DisplayNameRow* row : rows())
            found.append(row->field()->placeholderText());
        return found;
    }
    const DisplayMap* map() const { return view->findChild<DisplayMap*>(); }
    // Passes over a manager hidden along with its pane, so the result is null while another pane
    // is in front.
    LayoutManager* manager() const {
        for (LayoutManager* manager : view->findChildren<LayoutManager*>())
            if (manager->isVisibleTo(view.get()))
                return manager;
        return nullptr;
    }
    QLineEdit* nameField() const { return find<QLineEdit>(QStringLiteral("setupName")); }

    // Declared first and therefore destroyed last, after the overlays and the view that work with
    // its controller.
    Rig r;
    FakeOverlays overlays;
    std::unique_ptr<SettingsView> view;
};

// ---- without any saved setup

struct FirstLayoutCase {
    const char* name;
    bool trusted;
    // Object name of the button the pane must offer; the next member names the one it must leave
    // out.
    const char* offered;
    const char* hidden;
};

// Makes GoogleTest show the case's name for the parameter instead of its bytes.
void PrintTo(const FirstLayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsFirstLayout : public SettingsViewTest, public ::testing::WithParamInterface<FirstLayoutCase> {};

// Nothing is saved, so the pane falls back to the connected displays without windows. With access
// the button captures a first layout, and the same open view must then turn into that of a saved
// setup. Without access the button merely asks for it.
TEST_P(SettingsFirstLayout, ShowsTheConnectedDisplaysAndOffersTheFirstLayout) {
    const FirstLayoutCase& c = GetParam();
    // The one window the capture will find, counted below in "1 saved window" and on the map.
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), Rect{100, 100, 800, 600});
    r.accessibility.setTrusted(c.trusted);
    start();
    open();

    EXPECT_EQ(text(QStringLiteral("paneTitle")), QStringLiteral("Display setups"));
    EXPECT_FALSE(shown(QStringLiteral("setupPicker")));
    EXPECT_EQ(map()->displays(), r.displays());
    EXPECT_TRUE(map()->windows().isEmpty());
    EXPECT_EQ(placeholders(), (QStringList{QStringLiteral("Left"), QStringLiteral("Right")}));
    for (const char* none : {"setupName", "rename", "savedLine", "manageLayouts", c.hidden})
        EXPECT_FALSE(shown(QLatin1String(none))) << none;
    ASSERT_TRUE(shown(QLatin1String(c.offered)));
    EXPECT_TRUE(button(QStringLiteral("identify"))->isEnabled());

    ASSERT_TRUE(widgets::clickOn(button(QLatin1String(c.offered))));
    // Asking for access starts no capture, so there is nothing further to check in this case.
    if (!c.trusted) {
        EXPECT_EQ(r.accessibility.trustRequests(), 1);
        return;
    }
    EXPECT_FALSE(button(QStringLiteral("saveFirstLayout"))->isEnabled()) << "while the capture runs";
    // The capture is still running after the click; this lets it finish and the view take up the
    // result.
    settle();
    ASSERT_TRUE(r.c().current());
    // the first layout makes the connected setup a saved one
    EXPECT_FALSE(shown(QStringLiteral("saveFirstLayout")));
    EXPECT_TRUE(shown(QStringLiteral("setupName")));
    EXPECT_TRUE(text(QStringLiteral("savedLine")).startsWith(QStringLiteral("1 saved window · ")))
        << text(QStringLiteral("savedLine")).toStdString();
    EXPECT_TRUE(shown(QStringLiteral("setupPicker")));
    // The first layout gives the setup no name, so the picker describes it by its number of
    // displays.
    EXPECT_EQ(pickerTexts(), QStringList{QStringLiteral("2-display setup · Connected")});
    EXPECT_EQ(map()->windows().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Access, SettingsFirstLayout,
                         ::testing::Values(FirstLayoutCase{"trusted", true, "saveFirstLayout", "allowAccess"},
                                           FirstLayoutCase{"untrusted", false, "allowAccess",
                                                           "saveFirstLayout"}));

// ---- choosing a setup

TEST_F(SettingsViewTest, WithOnlyOtherSetupsSavedTheConnectedOneComesFirstAndIsChosen) {
    // Neither saved setup is the connected one, so the picker holds three entries: the connected
    // setup at index 0, then Laptop and Studio by name.
    save({setup(laptopDisplays, QStringLiteral("Laptop")),
          setup(studioDisplays, QStringLiteral("Studio"), 2)});
    start();
    open();

    ASSERT_TRUE(shown(QStringLiteral("setupPicker")));
    EXPECT_EQ(pickerTexts(), (QStringList{QStringLiteral("2-display setup · Connected"),
                                          QStringLiteral("Laptop"), QStringLiteral("Studio")}));
    EXPECT_EQ(picker()->currentIndex(), 0);
    EXPECT_EQ(view->selectedID(), r.key());
    EXPECT_FALSE(shown(QStringLiteral("setupName"))) << "the connected setup is not saved";
    ASSERT_TRUE(widgets::clickOn(button(QStringLiteral("identify"))));
    // One request so far, and it carries the connected displays. The count is checked again after
    // the click on the disabled button.
    ASSERT_EQ(overlays.shown.size(), 1);
    EXPECT_EQ(overlays.shown.front(), r.displays());

    // a setup that is not connected, chosen with the keyboard: its saved displays and windows
    picker()->setFocus(Qt::TabFocusReason);
    // From index 0 the first Down goes to Laptop and the second to Studio.
    press(picker(), Qt::Key_Down);
    press(picker(), Qt::Key_Down);
    process();
    EXPECT_EQ(picker()->currentText(), QStringLiteral("Studio"));
    EXPECT_EQ(view->selectedID(), Display::key(studioDisplays));
    EXPECT_EQ(map()->displays(), studioDisplays);
    EXPECT_EQ(map()->windows().size(), 2);
    EXPECT_EQ(placeholders(), (QStringList{QStringLiteral("Studio left"), QStringLiteral("Studio right")}));
    EXPECT_EQ(nameField()->text(), QStringLiteral("Studio"));
    EXPECT_FALSE(button(QStringLiteral("identify"))->isEnabled()) << "its displays are not connected";
    // a click on the disabled button must show nothing
    QTest::mouseClick(button(QStringLiteral("identify")), Qt::LeftButton);
    EXPECT_EQ(overlays.shown.size(), 1);

    // its displays can still be named
    type(rows().at(1)->field(), QStringLiteral("Easel"));
    ASSERT_TRUE(widgets::clickOn(rows().at(1)->saveButton()));
    // Names are kept by display id, so one can be stored for a display that is not connected.
    EXPECT_EQ(r.c().displayNames().value(fourthId), QStringLiteral("Easel"));

    // the layout manager is for the chosen setup, and a new one for each setup chosen
    r.c().setSettingsPane(Pane::layouts);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return text(QStringLiteral("paneTitle")) == QStringLiteral("Layouts"); }));
    EXPECT_TRUE(shown(QStringLiteral("setupPicker")));
    // A QPointer turns null when its object is deleted, which lets the test tell a kept manager
    // from a replaced one.
    QPointer<LayoutManager> studio = manager();
    ASSERT_TRUE(studio);
    EXPECT_EQ(studio->setup(), Display::key(studioDisplays));
    // Any change of the controller would do here: it makes the view refresh while the chosen setup
    // stays the same.
    r.c().setAutomatic(false);
    process();
    EXPECT_EQ(manager(), studio.data()) << "kept while the same setup is shown";
    picker()->setFocus(Qt::TabFocusReason);
    // Up from Studio at index 2 leads to Laptop at index 1.
    press(picker(), Qt::Key_Up);
    // The wait covers both the new manager and the end of the old one, as the two need not happen
    // at the same moment.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return manager() && manager()->setup() == Display::key(laptopDisplays) && studio.isNull(); }));
    ASSERT_TRUE(manager());
    EXPECT_EQ(manager()->setup(), Display::key(laptopDisplays));
    EXPECT_TRUE(studio.isNull()) << "the old manager is gone";

    r.c().setSettingsPane(Pane::general);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("setupPicker")); }));
    EXPECT_EQ(manager(), nullptr);
}

TEST_F(SettingsViewTest, ASetupThatIsNotSavedShowsTheConnectedOneOnEveryPane) {
    // The pin is needed for the end of the test: without a pinned layout the button to manage
    // layouts is not shown.
    save({setup(r.displays(), QStringLiteral("Desk"), 1, {QStringLiteral("Work")}),
          setup(laptopDisplays, QStringLiteral("Laptop"))});
    start();
    open();
    // Moves away from the connected setup first. Otherwise the fallback below could pass simply
    // because nothing had ever been chosen.
    view->selectSetup(Display::key(laptopDisplays));
    EXPECT_EQ(map()->displays(), laptopDisplays);

    // gone from the saved setups (or never there): the connected setup, wherever one looks
    view->selectSetup(QStringLiteral("E0000000-0000-5000-8000-00000000000E"));
    // The fallback must hold on each pane, as the map, the picker and the layout manager all
    // depend on the selected setup.
    for (const Pane pane : settings::allPanes) {
        r.c().setSettingsPane(pane);
        process();
        SCOPED_TRACE(text(QStringLiteral("paneTitle")).toStdString());
        EXPECT_EQ(view->selectedID(), r.key());
        // The general pane has neither a picker nor a manager to look at.
        if (pane == Pane::general)
            continue;
        EXPECT_EQ(picker()->currentText(), QStringLiteral("Desk · Connected"));
        if (pane == Pane::layouts) {
            ASSERT_TRUE(manager());
            EXPECT_EQ(manager()->setup(), r.key());
        }
    }
    r.c().setSettingsPane(Pane::setups);
    process();
    EXPECT_EQ(map()->displays(), r.displays());
    EXPECT_EQ(nameField()->text(), QStringLiteral("Desk"));
    ASSERT_TRUE(shown(QStringLiteral("manageLayouts")));
    ASSERT_TRUE(widgets::clickOn(button(QStringLiteral("manageLayouts"))));
    // The button leads to the pane by way of the controller, so the controller is asked for the
    // result.
    EXPECT_EQ(r.c().settingsPane(), Pane::layouts);
}

// ---- names

TEST_F(SettingsViewTest, RenameStoresTheNameAsItIsKeptAndTheFieldShowsIt) {
    save({setup(r.displays(), QStringLiteral("Desk"), 1), setup(laptopDisplays, QStringLiteral("Laptop"))});
    start();
    open();

    // The pointer is used to the end of the test, across renames and changes of setup, so the pane
    // has to keep this button and not build a new one.
    auto* rename = button(QStringLiteral("rename"));
    EXPECT_EQ(nameField()->text(), QStringLiteral("Desk"));
    EXPECT_FALSE(rename->isEnabled());
    type(nameField(), QStringLiteral("Desk "));
    EXPECT_TRUE(rename->isEnabled()) << "not the stored text exactly";

    // typing survives other changes of the controller, and keeps the keyboard
    type(nameField(), QStringLiteral("  Home  "));
    // Makes the view refresh while there is unsaved text in the field. A refresh that simply
    // copied the stored name would wipe out "  Home  ".
    r.c().setAutomatic(false);
    process();
    EXPECT_EQ(nameField()->text(), QStringLiteral("  Home  "));
    EXPECT_EQ(QApplication::focusWidget(), nameField());

    // Return in the field does what the Rename button does. The spaces around the name are dropped
    // on storing, and the field then shows "Home", so field and stored name agree and the button
    // goes off.
    widgets::key(nameField(), Qt::Key_Return);
    EXPECT_EQ(r.c().current()->name, QStringLiteral("Home"));
    EXPECT_EQ(nameField()->text(), QStringLiteral("Home"));
    EXPECT_FALSE(rename->isEnabled());
    EXPECT_EQ(picker()->itemText(0), QStringLiteral("Home · Connected"));

    // Of 70 characters 60 are kept. The field must show the shortened name: with all 70 left in
    // it, the button would stay on.
    const QString tooLong(70, QLatin1Char('x'));
    type(nameField(), tooLong);
    ASSERT_TRUE(widgets::clickOn(rename));
    EXPECT_EQ(nameField()->text(), tooLong.left(60));
    EXPECT_FALSE(rename->isEnabled());

    // another setup chosen: its own name, whatever was typed
    type(nameField(), QStringLiteral("Unsaved"));
    view->selectSetup(Display::key(laptopDisplays));
    EXPECT_EQ(nameField()->text(), QStringLiteral("Laptop"));
    // Coming back shows the stored name, not "Unsaved": choosing another setup drops what was
    // typed.
    view->selectSetup(r.key());
    EXPECT_EQ(nameField()->text(), tooLong.left(60));

    // emptied: the setup goes by its displays again
    type(nameField(), QString());
    ASSERT_TRUE(widgets::clickOn(rename));
    EXPECT_EQ(r.c().current()->name, QString());
    // An empty name is a valid one; the label then comes from the number of displays, still with
    // the mark for connected.
    EXPECT_EQ(picker()->itemText(0), QStringLiteral("2-display setup · Connected"));
}

// No setup is saved in this test: display names are stored by display and need no layout.
TEST_F(SettingsViewTest, DisplayNamesAreSavedTrimmedAndFollowNamesStoredElsewhere) {
    start();
    open();
    ASSERT_EQ(rows().size(), 2);
    // Both rows are held by pointer through the renames below, which works because rows are
    // replaced when the displays change and not when a name does.
    DisplayNameRow* first = rows().at(0);
    DisplayNameRow* second = rows().at(1);
    EXPECT_EQ(first->field()->accessibleName(), QStringLiteral("Name for display 1"));
    EXPECT_FALSE(first->saveButton()->isEnabled());

    type(first->field(), QStringLiteral("  Main  "));
    EXPECT_TRUE(first->saveButton()->isEnabled());
    ASSERT_TRUE(widgets::clickOn(first->saveButton()));
    EXPECT_EQ(r.c().displayNames().value(leftId), QStringLiteral("Main"));
    EXPECT_EQ(first->field()->text(), QStringLiteral("Main"));
    EXPECT_FALSE(first->saveButton()->isEnabled());
    // The map takes the new name as well, in the text that assistive technology reads from the
    // badge.
    EXPECT_EQ(map()->findChild<QWidget*>(QStringLiteral("displayBadge1"))->accessibleName(),
              QStringLiteral("Display 1, Main"));

    // typed, the same name again: nothing changes in the controller, the field still shows what is kept
    type(first->field(), QStringLiteral("Main   "));
    press(first->field(), Qt::Key_Return);
    EXPECT_EQ(first->field()->text(), QStringLiteral("Main"));
    EXPECT_FALSE(first->saveButton()->isEnabled());

    // a draft in one row stays while the other row's name is stored from elsewhere
    type(second->field(), QStringLiteral("Typing"));
    // Goes around the view, as a rename made in another place would. The first row has to take the
    // new name without touching the second row's draft or the keyboard focus.
    r.c().renameDisplay(leftId, QStringLiteral("Desk left"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->field()->text() == QStringLiteral("Desk left"); }));
    EXPECT_EQ(rows().at(0), first) << "rows are kept while the displays are the same";
    EXPECT_EQ(first->field()->text(), QStringLiteral("Desk left"));
    EXPECT_EQ(second->field()->text(), QStringLiteral("Typing"));
    EXPECT_EQ(QApplication::focusWidget(), second->field());

    // emptied: the platform's name again
    type(first->field(), QString());
    ASSERT_TRUE(widgets::clickOn(first->saveButton()));
    // Saving an empty name removes the entry; it does not store an empty string. The platform's
    // name then shows as the placeholder.
    EXPECT_FALSE(r.c().displayNames().contains(leftId));
    EXPECT_EQ(first->field()->placeholderText(), QStringLiteral("Left"));

    // another display plugged in: new rows, in desk order
    r.plugThird();
    r.after(1);
    // The rows held in first and second must not be used from here on, since the new display
    // brings new rows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows().size() == 3; }));
    EXPECT_EQ(placeholders(),
              (QStringList{QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Third")}));
}

TEST_F(SettingsViewTest, TwoEqualDisplaysSideBySideAreNumberedFromTheLeft) {
    // the right one is the primary and listed first, and its id sorts first
    r.screens.clear();
    r.screens.addScreen(1, leftId, QStringLiteral("DELL U2720Q right"), Rect{0, 0, 2560, 1440},
                        Rect{0, 0, 2560, 1440});
    // Spans x -2560 to 0, ending where the primary begins. It is added second but lies further
    // left, so it has to become number 1.
    r.screens.addScreen(2, thirdId, QStringLiteral("DELL U2720Q left"), Rect{-2560, 0, 2560, 1440},
                        Rect{-2560, 0, 2560, 1440});
    start();
    open();

    ASSERT_EQ(rows().size(), 2);
    // Order by id or by the system's list would give leftId here; order by position gives thirdId.
    EXPECT_EQ(rows().at(0)->display().id, thirdId);
    EXPECT_EQ(rows().at(1)->display().id, leftId);
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("DELL U2720Q left · 2560 × 1440"),
                                       QStringLiteral("DELL U2720Q right · 2560 × 1440")}));
    EXPECT_EQ(rows().at(1)->field()->accessibleName(), QStringLiteral("Name for display 2"));
}

// ---- general

TEST_F(SettingsViewTest, SwitchesShowTheControllerAndAFailedLoginItemStaysOff) {
    start();
    // Set before opening, so the view comes up with this pane.
    r.c().setSettingsPane(Pane::general);
    open();
    auto* automatic = find<Switch>(QStringLiteral("automatic"));
    auto* login = find<Switch>(QStringLiteral("openAtLogin"));
    EXPECT_TRUE(automatic->isChecked());
    EXPECT_FALSE(login->isChecked());
    EXPECT_FALSE(shown(QStringLiteral("approveLoginItems")));
    EXPECT_FALSE(shown(QStringLiteral("message")));

    // From now on the fake login item answers a change with this error, which the view must show
    // behind "Login item: ".
    r.loginItem.failWith(QStringLiteral("the autostart folder cannot be written"));
    // A second try shows that the first one left nothing behind: a switch that believed itself on
    // would now ask to turn off.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(widgets::clickOn(login));
        EXPECT_FALSE(login->isChecked()) << "attempt " << attempt;
        EXPECT_TRUE(shown(QStringLiteral("message")));
        EXPECT_EQ(text(QStringLiteral("message")),
                  QStringLiteral("Login item: the autostart folder cannot be written"));
    }
    // Clears the failure, so the same switch can succeed this time, now from the keyboard.
    r.loginItem.failWith(std::nullopt);
    login->setFocus(Qt::TabFocusReason);
    press(login, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(login->isChecked());
    EXPECT_EQ(r.loginItem.status(), LoginItem::Status::enabled);

    ASSERT_TRUE(widgets::clickOn(automatic));
    EXPECT_FALSE(r.c().automatic());
    EXPECT_FALSE(automatic->isChecked());
    EXPECT_EQ(text(QStringLiteral("message")), QStringLiteral("Automatic capture and restore paused."));
    // Changed on the controller, not by a click, so the switch follows when the view next
    // refreshes and the test has to wait for it.
    r.c().setAutomatic(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return automatic->isChecked(); }));
}

TEST_F(SettingsViewTest, ALoginItemWaitingForApprovalIsOnAndOffersApproval) {
    WaitingLoginItem waiting;
    Services services = r.services();
    services.loginItem = &waiting;
    // Takes the place of start() because the login item is handed over with the services when the
    // controller is built. No overlays are set, as nothing in this test identifies displays.
    r.controller = std::make_unique<Controller>(services, ProfileStore(r.storePath));
    r.controller->start();
    r.settle();
    r.c().setSettingsPane(Pane::general);
    open();
    EXPECT_TRUE(find<Switch>(QStringLiteral("openAtLogin"))->isChecked());
    EXPECT_TRUE(shown(QStringLiteral("approveLoginItems")));
    // before the login item goes
    view.reset();
    // The view works on the controller, so it goes before it. The fixture's destructor then finds
    // no controller and skips the overlays.
    r.controller.reset();
}

TEST_F(SettingsViewTest, AccessibilityRowAndPrivacyNote) {
    r.accessibility.setTrusted(false);
    start();
    r.c().setSettingsPane(Pane::general);
    open();
    EXPECT_FALSE(shown(QStringLiteral("accessAllowed")));
    ASSERT_TRUE(shown(QStringLiteral("allow")));
    ASSERT_TRUE(widgets::clickOn(button(QStringLiteral("allow"))));
    EXPECT_EQ(r.accessibility.trustRequests(), 1);
    EXPECT_EQ(text(QStringLiteral("privacyNote")),
              QStringLiteral("Layouts and window titles are stored locally in your user account."));

    r.accessibility.setTrusted(true);
    // Setting the fake to trusted is not enough: the controller looks at the access again on its
    // tick, and the row changes after that.
    r.c().tick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("accessAllowed")); }));
    EXPECT_FALSE(shown(QStringLiteral("allow")));
}

// ---- every pane

TEST_F(SettingsViewTest, TheSidebarShowsAndSetsThePane) {
    start();
    open();
    const QStringList names = {QStringLiteral("Display setups"), QStringLiteral("Layouts"),
                               QStringLiteral("General")};
    // Button numbers start at 1 and pane values at 0, so button n must set pane n - 1. This ties
    // the order of the enum to the order of the sidebar.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        auto* paneButton = button(QStringLiteral("paneButton%1").arg(n));
        EXPECT_EQ(paneButton->accessibleName(), names[n - 1]);
        ASSERT_TRUE(widgets::clickOn(paneButton));
        EXPECT_EQ(int(r.c().settingsPane()), n - 1);
        EXPECT_EQ(text(QStringLiteral("paneTitle")), names[n - 1]);
        for (int other = 1; other <= 3; ++other)
            EXPECT_EQ(button(QStringLiteral("paneButton%1").arg(other))->isChecked(), other == n);
        // a second click leaves it chosen
        ASSERT_TRUE(widgets::clickOn(paneButton));
        // A plain checkable button would go off at the second click and leave no pane marked.
        EXPECT_TRUE(paneButton->isChecked());
    }
    // set from elsewhere, as the menu does
    r.c().setSettingsPane(Pane::setups);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return text(QStringLiteral("paneTitle")) == QStringLiteral("Display setups"); }));
    EXPECT_TRUE(button(QStringLiteral("paneButton1"))->isChecked());
    EXPECT_EQ(view->findChild<StatusPill*>()->text(), r.c().status());
}

TEST_F(SettingsViewTest, AStorageProblemShowsOnEveryPane) {
    // Opening a file for writing does not create its directory, so that is made first.
    QDir().mkpath(QFileInfo(r.storePath).path());
    QFile file(r.storePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Not valid JSON, so loading must fail when the controller starts. The file is closed before
    // that, which makes sure the text has been written.
    file.write("{ not json");
    file.close();
    start();
    // The loop below reads the error's text, so the test stops here if there is none.
    ASSERT_TRUE(r.c().storeError());
    open();
    for (const Pane pane : settings::allPanes) {
        r.c().setSettingsPane(pane);
        process();
        SCOPED_TRACE(text(QStringLiteral("paneTitle")).toStdString());
        EXPECT_TRUE(shown(QStringLiteral("storeError")));
        EXPECT_EQ(text(QStringLiteral("storeError")), *r.c().storeError());
    }
    EXPECT_FALSE(view->findChild<StatusPill*>()->good());
}

// The window is as tall as the taller of the setups and the general pane, so showing another pane never
// resizes it; each pane is laid out at its own height, not at another's.
TEST_F(SettingsViewTest, ShowingAnotherPaneKeepsTheWindowsSize) {
    // The window, the three saved ones and the two pins give the panes different amounts of
    // content, so a size taken from the wrong pane would show.
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), Rect{100, 100, 800, 600});
    save({setup(r.displays(), QStringLiteral("Desk"), 3, {QStringLiteral("Work"), QStringLiteral("Review")}),
          setup(laptopDisplays, QStringLiteral("Laptop"))});
    start();
    r.c().setAutomatic(false); // a message for the general pane
    open();
    const QSize opened = view->size();
    auto* panes = find<QWidget>(QStringLiteral("panes"));
    // General comes first and again last, so it is reached from the setups pane both at opening
    // and after the round through the others.
    for (const Pane pane : {Pane::general, Pane::layouts, Pane::setups, Pane::general}) {
        r.c().setSettingsPane(pane);
        process();
        SCOPED_TRACE(text(QStringLiteral("paneTitle")).toStdString());
        EXPECT_EQ(view->size(), opened);
        QWidget* shown = nullptr;
        // The direct children are the panes themselves. The visible one is picked out to compare
        // its layout with the container's height.
        for (QWidget* child : panes->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(panes))
                shown = child;
        ASSERT_TRUE(shown);
        const QLayout* layout = shown->layout();
        // A layout with wrapping text has a height that depends on its width, so it is asked for
        // the height at the container's real width. Otherwise the size hint is the measure.
        EXPECT_EQ(panes->height(), layout->hasHeightForWidth() ? layout->totalHeightForWidth(panes->width())
                                                               : layout->totalSizeHint().height());
    }
}

// ---- a pane behind the others

struct HiddenPaneCase {
    const char* name;
    Pane hidden;
    Pane shown;
    // Works on the rig and not on the view, so the news reaches the view through the controller.
    std::function<void(Rig&)> change;
    // whether the hidden pane shows what the change brought
    std::function<bool(const QWidget* view)> followed;
};

void PrintTo(const HiddenPaneCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsHiddenPane : public SettingsViewTest, public ::testing::WithParamInterface<HiddenPaneCase> {};

// Asks the same question three times: at opening, after the change with the pane still behind, and
// once it is in front. The answers must be no, no and yes.
TEST_P(SettingsHiddenPane, IsLeftAsItWasAndReadAgainWhenShown) {
    const HiddenPaneCase& c = GetParam();
    start();
    r.c().setSettingsPane(c.shown);
    open();
    // If this held from the start, the later checks would prove nothing about the change.
    ASSERT_FALSE(c.followed(view.get()));

    c.change(r);
    settle();
    // The settling just before matters: without it the answer could be no merely because the news
    // had not arrived yet.
    EXPECT_FALSE(c.followed(view.get())) << "read while behind the pane shown";

    r.c().setSettingsPane(c.hidden);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.followed(view.get()); }));
}

INSTANTIATE_TEST_SUITE_P(
    Panes, SettingsHiddenPane,
    ::testing::Values(
        HiddenPaneCase{"general", Pane::general, Pane::setups, [](Rig& r) { r.c().setAutomatic(false); },
                       [](const QWidget* view) {
                           // Turning automatic off has two effects on the general pane, the switch
                           // and the message, and both must be there.
                           return !widgets::find<Switch>(view, QStringLiteral("automatic"))->isChecked() &&
                                  !widgets::find<QLabel>(view, QStringLiteral("message"))->text().isEmpty();
                       }},
        HiddenPaneCase{"setups", Pane::setups, Pane::general,
                       [](Rig& r) {
                           // A third display asks for a third name row, which does not exist with
                           // the rig's two displays.
                           r.plugThird();
                           r.after(1);
                       },
                       [](const QWidget* view) {
                           return view->findChild<DisplayNameRow*>(QStringLiteral("displayNameRow3")) !=
                                  nullptr;
                       }}));

// The controls of the pane shown, each with a name for assistive technology, reached by Tab from the first
// pane button in the order given.
void expectNamedAndReached(QWidget* view, const QStringList& order) {
    // Collects what Tab should reach: widgets that are visible in the view, enabled and willing to
    // take focus by Tab. A disabled button is left out here and must be skipped by the keyboard as
    // well.
    QList<QWidget*> controls;
    for (QWidget* widget : view->findChildren<QWidget*>())
        if (widget->isVisibleTo(view) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            controls.append(widget);
    for (QWidget* control : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(accessible);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
    }

    auto* first = view->findChild<QWidget*>(QStringLiteral("paneButton1"));
    first->setFocus(Qt::TabFocusReason);
    QStringList visited;
    QSet<QWidget*> reached;
    // The walk normally ends when Tab comes back to a widget already seen. The limit of 80 stops
    // it if it never does.
    for (int i = 0; i < 80; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        if (reached.contains(focused))
            break;
        reached.insert(focused);
        visited.append(focused->objectName());
        // Sent to the widget that has the focus, which then moves it on; the next round reads
        // where it went.
        press(focused, Qt::Key_Tab);
    }
    // The sets show a control the keyboard cannot reach or one visited unexpectedly. The order is
    // a separate check, because the sets do not see it.
    EXPECT_EQ(reached, QSet<QWidget*>(controls.begin(), controls.end()))
        << visited.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(visited, order);
}

TEST_F(SettingsViewTest, EveryControlIsNamedAndReachedWithTheKeyboard) {
    save({setup(r.displays(), QStringLiteral("Desk"), 1, {QStringLiteral("Work")}),
          setup(laptopDisplays, QStringLiteral("Laptop"))});
    start();
    open();
    const QStringList sidebar = {QStringLiteral("paneButton1"), QStringLiteral("paneButton2"),
                                 QStringLiteral("paneButton3")};
    {
        SCOPED_TRACE("display setups");
        // a name typed, so every button of the rows is on
        type(rows().at(0)->field(), QStringLiteral("Main"));
        type(rows().at(1)->field(), QStringLiteral("Side"));
        type(nameField(), QStringLiteral("Home"));
        // displayName and saveDisplayName come twice, as each of the two rows has its own pair
        // under the same object names. The undo button is missing from the list because nothing
        // was restored, so it is disabled.
        expectNamedAndReached(
            view.get(),
            sidebar + QStringList{QStringLiteral("setupPicker"), QStringLiteral("setupName"),
                                  QStringLiteral("rename"), QStringLiteral("identify"),
                                  QStringLiteral("displayName"), QStringLiteral("saveDisplayName"),
                                  QStringLiteral("displayName"), QStringLiteral("saveDisplayName"),
                                  QStringLiteral("saveLayout"), QStringLiteral("restoreLayout"),
                                  QStringLiteral("restoreOneApp"), QStringLiteral("manageLayouts")});
    }
    {
        SCOPED_TRACE("general");
        r.c().setSettingsPane(Pane::general);
        process();
        expectNamedAndReached(view.get(),
                              sidebar + QStringList{QStringLiteral("automatic"),
                                                    QStringLiteral("openAtLogin"), QStringLiteral("quit")});
    }
    r.accessibility.setTrusted(false);
    // Makes the controller notice the lost access. The button to allow it then takes its place in
    // the Tab order between the login switch and Quit.
    r.c().tick();
    process();
    {
        SCOPED_TRACE("general without access");
        expectNamedAndReached(
            view.get(), sidebar + QStringList{QStringLiteral("automatic"), QStringLiteral("openAtLogin"),
                                              QStringLiteral("allow"), QStringLiteral("quit")});
    }
}

// ---- a larger font

// Whether the widget's whole text has room where it is.
void expectFits(QWidget* root) {
    const QWidget* manager = root->findChild<LayoutManager*>();
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // the layout manager answers for its own texts
        if (!widget->isVisibleTo(root) || widget->size().isEmpty() ||
            (manager && manager->isAncestorOf(widget)))
            continue;
        // Widgets without an object name are reported by their class, so a failure still points
        // somewhere.
        const std::string name = widget->objectName().isEmpty() ? widget->metaObject()->className()
                                                                : widget->objectName().toStdString();
        const QSize size = widget->size();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty())
                continue;
            SCOPED_TRACE(name + ": " + label->text().toStdString());
            // A wrapping label can trade width for lines, so the height it needs at its actual
            // width decides. A single-line label must fit in both directions.
            if (label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(size.width()), size.height());
            } else {
                EXPECT_LE(label->sizeHint().width(), size.width());
                EXPECT_LE(label->sizeHint().height(), size.height());
            }
        } else if (qobject_cast<MenuButton*>(widget) || qobject_cast<Switch*>(widget) ||
                   qobject_cast<StatusPill*>(widget)) {
            SCOPED_TRACE(name);
            if (widget->hasHeightForWidth()) {
                EXPECT_LE(widget->heightForWidth(size.width()), size.height());
            } else {
                EXPECT_LE(widget->sizeHint().width(), size.width());
                EXPECT_LE(widget->sizeHint().height(), size.height());
            }
        } else {
            // Other kinds of widget are skipped altogether, including the position check below.
            continue;
        }
        // and nothing reaches past the sidebar or the detail area
        const QWidget* area = root->findChild<QWidget*>(QStringLiteral("sidebar"));
        // Widgets outside the sidebar are measured against the scroll area's viewport. Just the
        // horizontal edges are checked, since a pane may be taller than what is visible.
        if (!area->isAncestorOf(widget))
            area = root->findChild<QScrollArea*>(QStringLiteral("detail"))->viewport();
        const QRect placed(widget->mapTo(area, QPoint(0, 0)), size);
        EXPECT_GE(placed.left(), 0) << name;
        // QRect::right() is left + width - 1, so a widget filling an area 100 wide ends at 99.
        // That is where the - 1 comes from.
        EXPECT_LE(placed.right(), area->width() - 1) << name;
    }
}

class LargerFont : public SettingsViewTest {
protected:
    // Runs before any view is made, so the view is laid out with the larger font from the
    // beginning. The old font is kept to be put back.
    LargerFont()
        : m_font(QApplication::font()) {
        QFont larger = m_font;
        // A font sized in pixels reports a point size of -1 and has to be enlarged in pixels
        // instead, which are whole numbers: 13 would become 16.25 and then 16.
        if (m_font.pointSizeF() > 0)
            larger.setPointSizeF(m_font.pointSizeF() * 1.25);
        else
            larger.setPixelSize(qRound(m_font.pixelSize() * 1.25));
        QApplication::setFont(larger);
    }
    // The view goes first, so it does not have to lay itself out again when the old font returns.
    ~LargerFont() override {
        view.reset();
        QApplication::setFont(m_font);
    }

private:
    QFont m_font;
};

TEST_F(LargerFont, NoTextIsCutOnAnyPane) {
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), Rect{100, 100, 800, 600});
    save({setup(r.displays(), QStringLiteral("Desk"), 3, {QStringLiteral("Work")}),
          setup(laptopDisplays, QStringLiteral("Laptop"))});
    start();
    r.c().setAutomatic(false); // a message for the general pane
    open();
    for (const Pane pane : settings::allPanes) {
        r.c().setSettingsPane(pane);
        process();
        SCOPED_TRACE(text(QStringLiteral("paneTitle")).toStdString());
        expectFits(view.get());
    }

    // without access, three displays and none of them saved: the longest button, the most rows
    r.accessibility.setTrusted(false);
    r.plugThird();
    r.after(1);
    r.c().setSettingsPane(Pane::setups);
    // Plugging in the third display changed the connected key, so it is read again here. No setup
    // is saved under it, which brings the first-layout part of the pane, and without access that
    // is the allow button.
    view->selectSetup(r.key());
    process();
    ASSERT_TRUE(shown(QStringLiteral("allowAccess")));
    EXPECT_EQ(rows().size(), 3);
    expectFits(view.get());
}

// ---- the desktop's look changed while the window is open

class SettingsLookSwitch : public SettingsViewTest, public ::testing::WithParamInterface<LookSwitchCase> {
protected:
    // Members of this class are destroyed before those of the base, so without the reset the view
    // would outlive the desktop member.
    ~SettingsLookSwitch() override { view.reset(); }

    ApplicationLook desktop;
};

// Opens the general pane under one look, switches the palette and the font of the running
// application, and checks that widgets already made take on the new look without being opened
// again.
TEST_P(SettingsLookSwitch, TheOpenWindowFollowsTheDesktopsColoursAndFont) {
    const LookSwitchCase& c = GetParam();
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), Rect{100, 100, 800, 600});
    save({setup(r.displays(), QStringLiteral("Desk"), 3, {QStringLiteral("Work")})});
    start();
    r.c().setSettingsPane(Pane::general);
    // Set before opening, so the widgets first read their colours from the old palette.
    QApplication::setPalette(desktop.palette(c.darkBefore));
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    auto* title = find<QLabel>(QStringLiteral("paneTitle"));
    auto* note = find<QLabel>(QStringLiteral("privacyNote"));
    auto* automatic = find<Switch>(QStringLiteral("automatic"));
    ASSERT_TRUE(title && note && automatic);
    ASSERT_TRUE(automatic->isChecked());
    ASSERT_TRUE(shown(QStringLiteral("accessAllowed")));
    auto* checkMark = find<QWidget>(QStringLiteral("accessAllowed"))->findChild<SymbolLabel*>();
    ASSERT_TRUE(checkMark);
    EXPECT_EQ(checkMark->symbol(), QStringLiteral("checkmark.circle.fill"));
    // Sizes are noted before the switch because the check afterwards is on the ratio of new to
    // old, not on fixed sizes.
    const double titlePoints = desktop.points(title);
    const double notePoints = desktop.points(note);
    const QColor noteBefore = note->palette().color(QPalette::WindowText);
    EXPECT_EQ(noteBefore, look::secondary(desktop.palette(c.darkBefore)));

    const QPalette after = desktop.palette(c.darkAfter);
    QApplication::setPalette(after);
    QApplication::setFont(desktop.font(c.fontFactor));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Colour and font can arrive separately, so the wait asks for both. With a factor of 1.0
        // the size does not grow, and waiting for it would run into the timeout.
        return note->palette().color(QPalette::WindowText) == look::secondary(after) &&
               (c.fontFactor == 1.0 || desktop.points(note) > notePoints);
    })) << "the privacy note keeps the look it had";

    // the texts in the new colours, the secondary ones as such
    EXPECT_EQ(title->palette().color(QPalette::WindowText), after.color(QPalette::WindowText));
    EXPECT_EQ(note->palette().color(QPalette::WindowText), look::secondary(after));
    // Between two looks that are both light or both dark the colour may stay as it was, so a
    // difference is expected just when the darkness changes.
    if (c.darkBefore != c.darkAfter) {
        EXPECT_NE(note->palette().color(QPalette::WindowText), noteBefore);
    }
    // the sizes in proportion to the new font
    // within what rounding to whole sizes takes
    EXPECT_NEAR(desktop.points(title) / titlePoints, c.fontFactor, 0.1);
    EXPECT_NEAR(desktop.points(note) / notePoints, c.fontFactor, 0.1);
    // The mark is drawn at a size taken from its font, so it has to grow with the text beside it.
    EXPECT_EQ(checkMark->width(), look::symbolSize(checkMark->font())) << "the check mark's size";

    // the switch that is on and the check mark in the accent the new palette reads
    const QImage knob = automatic->grab().toImage();
    // A quarter of the way across and halfway down lies on the track: the switch is on, so the
    // knob is at the other end.
    EXPECT_EQ(knob.pixelColor(automatic->sizeHint().width() / 4, automatic->height() / 2).rgb(),
              look::accent(after).rgb())
        << "the switch's track";
    EXPECT_EQ(checkMark->color().value_or(QColor()).rgb(), look::accent(after).rgb()) << "the check mark";

    // and nothing is cut on any pane
    for (const Pane pane : settings::allPanes) {
        r.c().setSettingsPane(pane);
        process();
        SCOPED_TRACE(text(QStringLiteral("paneTitle")).toStdString());
        expectFits(view.get());
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, SettingsLookSwitch, lookSwitches(), lookSwitchName);

// The window is as large as its content asks, never below the specified size, and neither the user nor
// the window manager can resize or maximize it.
TEST_F(SettingsViewTest, TheSettingsWindowTakesTheSizeItsContentAsks) {
    start();
    r.c().setSettingsPane(Pane::general);
    // The host brings its own SettingsView, so the fixture's open() is not used and its view stays
    // empty.
    SettingsWindowHost host(r.c());
    host.open();
    process();
    QWidget* window = host.window();
    ASSERT_TRUE(window);
    EXPECT_GE(window->width(), 655);
    EXPECT_GE(window->height(), 478);
    // Equal minimum and maximum sizes are what fixes the window. When the content grows, both have
    // to move together, which is checked again after the capture.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "it cannot be resized";
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    auto* content = window->findChild<SettingsView*>();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->geometry(), window->rect());
    EXPECT_EQ(content->findChild<QLabel*>(QStringLiteral("paneTitle"))->text(), QStringLiteral("General"));

    // the first layout saved brings the setup's name and its saved line: the window grows for them
    r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), Rect{100, 100, 800, 600});
    r.c().setSettingsPane(Pane::setups);
    process();
    const int before = window->height();
    // Saves the first layout straight through the controller, with the window already open.
    r.c().capture(CapturePurpose::checkpoint());
    r.settle();
    process();
    ASSERT_TRUE(r.c().current().has_value());
    ASSERT_TRUE(widgets::shown(window, QStringLiteral("savedLine")));
    auto* detail = window->findChild<QScrollArea*>(QStringLiteral("detail"));
    ASSERT_TRUE(detail);
    EXPECT_GE(window->height(), before);
    EXPECT_EQ(window->size(), window->minimumSize());
    // The pane's height at the viewport's width must not exceed the viewport's height; otherwise
    // the window grew too little and a scroll bar would be needed.
    EXPECT_LE(detail->widget()->heightForWidth(detail->viewport()->width()), detail->viewport()->height())
        << "the pane scrolls in a window " << window->height() << " high";
}

// ---- the menu's commands, for desktops where no tray holds the menu

const Rect savedEditor{100, 100, 800, 600};
// The four frames all differ, so the frame a window ends up with tells whether it was restored,
// left alone or moved back.
const Rect savedTerm{300, 400, 600, 400};
const Rect movedEditor{2000, 200, 800, 600};
const Rect movedTerm{2400, 500, 600, 400};

// The connected setup saved with an editor and a terminal on the left display; both have moved to the
// right one since.
class SettingsLayoutCommands : public SettingsViewTest {
protected:
    // `savedWindows`: how many of the two the connected setup's layout holds; -1: the connected setup is
    // not saved.
    void prepare(int savedWindows = 2) {
        // These display names are what the list of the "restore one app" button shows; the windows
        // themselves carry the plain ids.
        r.workspace.setApplicationEntry(QStringLiteral("editor"), QString(), QStringLiteral("Editor"));
        r.workspace.setApplicationEntry(QStringLiteral("term"), QString(), QStringLiteral("Terminal"));
        editor = r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), movedEditor);
        term = r.addWindow(termPid, QStringLiteral("term"), QStringLiteral("Shell"), movedTerm);
        Layout layout{r.clock.now(), r.displays(), {}};
        // With 2 both windows are added, with 1 the editor alone, and with 0 the layout stays
        // empty.
        if (savedWindows > 0)
            layout.windows.append(
                savedWindow(QStringLiteral("editor"), QStringLiteral("Draft"), leftId, savedEditor));
        if (savedWindows > 1)
            layout.windows.append(
                savedWindow(QStringLiteral("term"), QStringLiteral("Shell"), leftId, savedTerm));
        QList<Profile> setups = {setup(laptopDisplays, QStringLiteral("Laptop"))};
        // A count of 0 still saves the setup, with no windows in it; -1 leaves just the laptop
        // setup in the store.
        if (savedWindows >= 0)
            setups.append(Profile{QStringLiteral("Desk"), layout, {}});
        save(setups);
        // Starting is included, so a test that calls prepare() must not call start() as well, and
        // changes meant to be there at the start have to come earlier.
        start();
    }
    // Reads the store and not the controller, so it shows what was really written. An unsaved
    // connected setup gives an empty map.
    QMap<QString, Rect> storedFrames() {
        const Profiles stored = r.storedProfiles();
        const auto found = stored.constFind(r.key());
        return found == stored.cend() ? QMap<QString, Rect>{} : framesByTitle(found->layout);
    }

    // Handles to the live windows, used afterwards to ask the rig where each one is.
    Element editor;
    Element term;
};

struct CommandCase {
    const char* button; // its object name, which also names the case
    // what the command needs first, such as a restore to undo
    std::function<void(Rig&)> before;
    // the entry to pick in the list the button opens, when it opens one
    const char* entry;
    Rect editor; // where the windows are afterwards
    Rect term;
    Rect storedEditor; // where the stored layout has them afterwards
    Rect storedTerm;
};

void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.button;
}

class SettingsLayoutCommand : public SettingsLayoutCommands,
                              public ::testing::WithParamInterface<CommandCase> {};

// Presses one command and compares both results with the table: where the windows are and what the
// store holds. A command that moves windows must not rewrite the saved layout, and saving must not
// move windows.
TEST_P(SettingsLayoutCommand, RunsWhatTheMenuRuns) {
    const CommandCase& c = GetParam();
    prepare();
    // Has to be finished before the view opens. A restore still running would leave the buttons
    // disabled.
    if (c.before) {
        c.before(r);
        r.settle();
    }
    open();
    ASSERT_TRUE(shown(QStringLiteral("setupActions")));

    ASSERT_TRUE(widgets::clickOn(button(QLatin1String(c.button))));
    // The button opens a list of the saved applications, and its titles are checked in order.
    // Triggering the action does not close the list, so that is done by hand.
    if (c.entry) {
        auto* list = find<QMenu>(QStringLiteral("restoreOneAppMenu"));
        ASSERT_TRUE(list);
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
        QStringList titles;
        QAction* picked = nullptr;
        for (QAction* action : list->actions()) {
            titles.append(action->text());
            if (action->text() == QLatin1String(c.entry))
                picked = action;
        }
        EXPECT_EQ(titles, (QStringList{QStringLiteral("Editor"), QStringLiteral("Terminal")}));
        ASSERT_TRUE(picked);
        picked->trigger();
        list->close();
    }
    process();
    // Checked before settling, while the run is still in progress. Afterwards the controller would
    // be idle whether or not the click had done anything.
    EXPECT_TRUE(r.c().acting()) << "the command started a run";
    settle();
    EXPECT_FALSE(r.c().acting());
    EXPECT_EQ(r.frameOf(editor), c.editor);
    EXPECT_EQ(r.frameOf(term), c.term);
    EXPECT_EQ(storedFrames(), (QMap<QString, Rect>{{QStringLiteral("Draft"), c.storedEditor},
                                                   {QStringLiteral("Shell"), c.storedTerm}}));
}

// Saving leaves the windows at the moved frames and stores those. Restoring moves them to the
// saved frames, for one app the editor alone. Undo follows a full restore, so the windows return
// to the moved frames while the store keeps the saved ones.
INSTANTIATE_TEST_SUITE_P(
    Commands, SettingsLayoutCommand,
    ::testing::Values(
        CommandCase{"saveLayout", {}, nullptr, movedEditor, movedTerm, movedEditor, movedTerm},
        CommandCase{"restoreLayout", {}, nullptr, savedEditor, savedTerm, savedEditor, savedTerm},
        CommandCase{"restoreOneApp", {}, "Editor", savedEditor, movedTerm, savedEditor, savedTerm},
        CommandCase{"undoRestore", [](Rig& r) { r.c().restore(true); }, nullptr, movedEditor, movedTerm,
                    savedEditor, savedTerm}),
    [](const ::testing::TestParamInfo<CommandCase>& each) { return std::string(each.param.button); });

struct CommandStateCase {
    const char* name;
    int savedWindows; // as prepare() takes it
    // brings the state about once the window is open
    std::function<void(Rig&, SettingsView&)> change;
    // Whether the row of commands is there at all; when it is not, the flags below are not looked
    // at.
    bool shown;
    // "Save layout", "Restore layout", "Restore one app", "Undo Restore"
    std::array<bool, 4> enabled;
};

void PrintTo(const CommandStateCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsLayoutCommandState : public SettingsLayoutCommands,
                                   public ::testing::WithParamInterface<CommandStateCase> {};

// The commands are shown and enabled as the menu's are, over the same controller; only "Undo Restore"
// stays in its place, disabled, while the menu leaves it out.
TEST_P(SettingsLayoutCommandState, AreEnabledAsTheMenusAre) {
    const CommandStateCase& c = GetParam();
    prepare(c.savedWindows);
    open();
    // Cases that need no change leave the function empty, and calling an empty std::function would
    // throw.
    if (c.change)
        c.change(r, *view);
    process();

    ASSERT_EQ(shown(QStringLiteral("setupActions")), c.shown);
    // Of the three cases without commands, beforeTheFirstLayout alone has a negative count and so
    // expects the first-layout button. The other two have saved windows and expect none.
    if (!c.shown) {
        // without a saved layout the pane offers the first one, as long as there is access to save it
        EXPECT_EQ(shown(QStringLiteral("saveFirstLayout")),
                  c.savedWindows < 0 && r.c().trusted() && view->selectedID() == r.key());
        return;
    }
    const std::array<const char*, 4> names = {"saveLayout", "restoreLayout", "restoreOneApp", "undoRestore"};
    // Made after the change, so it shows the controller's present state from the start.
    MenuView menu(r.c());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString name = QLatin1String(names[i]);
        SCOPED_TRACE(names[i]);
        auto* ours = find<QWidget>(QStringLiteral("setupActions"))->findChild<QAbstractButton*>(name);
        ASSERT_TRUE(ours);
        EXPECT_TRUE(ours->isVisibleTo(view.get()));
        EXPECT_EQ(ours->isEnabled(), c.enabled[i]);
        auto* theMenus = menu.findChild<QAbstractButton*>(name);
        ASSERT_TRUE(theMenus);
        // The menu hides what the settings disable in the case of undo, so visible and enabled
        // together are held against the single flag.
        EXPECT_EQ(theMenus->isVisibleTo(&menu) && theMenus->isEnabled(), c.enabled[i]) << "in the menu";
    }
}

// The run in progress is started without settling, which keeps the controller busy while the
// buttons are checked. With no saved windows the layout can still be saved and restored, but there
// is no app to pick from a list.
INSTANTIATE_TEST_SUITE_P(
    States, SettingsLayoutCommandState,
    ::testing::Values(
        CommandStateCase{"ready", 2, {}, true, {true, true, true, false}},
        CommandStateCase{"afterARestore",
                         2,
                         [](Rig& r, SettingsView&) {
                             // The restore must be finished: during the run all four commands
                             // would be off, and undo exists because of it.
                             r.c().restore(true);
                             r.settle();
                         },
                         true,
                         {true, true, true, true}},
        CommandStateCase{"whileARunIsInProgress",
                         2,
                         [](Rig& r, SettingsView&) { r.c().capture(CapturePurpose::checkpoint()); },
                         true,
                         {false, false, false, false}},
        CommandStateCase{"whileTheScreenIsLocked",
                         2,
                         [](Rig& r, SettingsView&) { emit r.notifications.screenIsLocked(); },
                         true,
                         {false, false, false, false}},
        CommandStateCase{"withoutSavedWindows", 0, {}, true, {true, true, false, false}},
        CommandStateCase{"withoutWindowAccess",
                         2,
                         [](Rig& r, SettingsView&) {
                             // The tick lets the controller see that access is gone, which takes
                             // the whole row of commands away.
                             r.accessibility.setTrusted(false);
                             r.c().tick();
                         },
                         false,
                         {}},
        CommandStateCase{"forASetupThatIsNotConnected",
                         2,
                         [](Rig&, SettingsView& view) { view.selectSetup(Display::key(laptopDisplays)); },
                         false,
                         {}},
        CommandStateCase{"beforeTheFirstLayout", -1, {}, false, {}}),
    [](const ::testing::TestParamInfo<CommandStateCase>& each) { return std::string(each.param.name); });

// A restore of another setup's pinned layout onto displays not saved yet leaves an undo and nothing else
// to do with the layout.
TEST_F(SettingsLayoutCommands, AnUndoForASetupNotSavedYetIsOfferedAlone) {
    prepare(-1);
    // Plays the part of the other setup's pinned layout. It holds the editor alone, so the
    // terminal is not part of this restore.
    Layout layout{r.clock.now(),
                  r.displays(),
                  {savedWindow(QStringLiteral("editor"), QStringLiteral("Draft"), leftId, savedEditor)}};
    r.c().apply(layout, false, false);
    settle();
    // The rest of the test depends on there being something to undo.
    ASSERT_TRUE(r.c().undoLayout());
    open();

    ASSERT_TRUE(shown(QStringLiteral("setupActions")));
    for (const char* none : {"saveLayout", "restoreLayout", "restoreOneApp"})
        EXPECT_FALSE(shown(QLatin1String(none))) << none;
    EXPECT_TRUE(shown(QStringLiteral("saveFirstLayout")));
    ASSERT_TRUE(widgets::clickOn(button(QStringLiteral("undoRestore"))));
    settle();
    // The undo puts the editor back to where it was before the layout was applied, although no
    // setup is saved for these displays.
    EXPECT_EQ(r.frameOf(editor), movedEditor);
}

TEST_F(SettingsViewTest, QuitInTheGeneralPaneAsksTheProgramToQuit) {
    start();
    r.c().setSettingsPane(Pane::general);
    open();
    // The spy has to be connected before the click, or the signal would go by unseen.
    QSignalSpy quit(view.get(), &SettingsView::quitRequested);
    ASSERT_TRUE(shown(QStringLiteral("quit")));
    EXPECT_EQ(button(QStringLiteral("quit"))->accessibleName(), QStringLiteral("Quit Quillamore"));
    ASSERT_TRUE(widgets::clickOn(button(QStringLiteral("quit"))));
    // The view just emits the signal, once per click; ending the program is left to whoever
    // receives it.
    EXPECT_EQ(quit.count(), 1);
}

} // namespace
} // namespace quillamore
