/*
 * Runs the menu over a controller on fakes and checks what a user would see: which controls show,
 * what a click or key does to windows and saved setups, and whether the column still fits. Windows
 * and saved setups are prepared first, then r.started() starts the controller, then the view
 * opens. Clicks and keys go to the widgets; settle() lets the window work finish before results
 * are read. Derived fixtures repeat this under other fonts, widths and looks, and the last tests
 * try controls, the row layout and the icons without a controller.
 */
#include "menu/MenuView.h"

#include "controller/ControllerRig.h"
#include "controller/DisplayOverlays.h"
#include "kit/ActionButton.h"
#include "kit/DisplayMap.h"
#include "kit/ElidedLabel.h"
#include "kit/FlatButton.h"
#include "kit/FlowRow.h"
#include "kit/Icons.h"
#include "kit/Look.h"
#include "kit/StatusPill.h"
#include "menu/MenuPanel.h"
#include "support/LookSwitch.h"
#include "support/Palettes.h"
#include "support/WidgetsEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <memory>

namespace quillamore {
namespace {

using namespace rig;

class FakeOverlays final : public DisplayOverlays {
public:
    void show(const QList<Display>& displays, const QMap<QString, QString>&) override {
        shown.append(displays);
    }
    void dismiss() override {}
    QList<QList<Display>> shown;
};

// sendEvent delivers at once, so what the key causes has happened on return, except what the
// widget posts for later. The release goes to the same widget even when the press moved the focus,
// so that widget has to outlive the press.
void press(QWidget* widget, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &up);
}

// The menu over a controller on fake services: two displays side by side (Left, Right), windows that
// can be opened, a saved setup written before the controller starts.
class MenuViewTest : public ::testing::Test {
protected:
    ~MenuViewTest() override {
        // The view works on the controller and goes first, so it sees nothing of the teardown. The
        // rig may have no controller, hence the check.
        view.reset();
        if (r.controller)
            r.controller->setOverlays(nullptr);
    }

    // Three running windows; the editor has the focus.
    void openWindows() {
        // The editor and the mail window lie on the left display, the terminal on the right, which
        // starts at x = 1920. The editor's frame is what undo has to bring back later.
        editor = r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"),
                             Rect{100, 100, 800, 600});
        terminal =
            r.addWindow(termPid, QStringLiteral("term"), QStringLiteral("Shell"), Rect{2000, 100, 700, 500});
        mail =
            r.addWindow(mailPid, QStringLiteral("mail"), QStringLiteral("Inbox"), Rect{300, 200, 900, 700});
        r.accessibility.setFocusedWindow(editorPid, editor);
        r.workspace.setFrontmost(editorPid);
    }

    // The connected setup with a layout of two windows and the pins named; a pin named "(empty)" has no
    // windows.
    void writeSetup(const QStringList& pins) {
        const QList<Display> displays = r.displays();
        // The saved frames differ from those openWindows() uses, so a restore shows: the editor
        // goes from {100, 100, 800, 600} to {0, 0, 900, 700}. Pins with windows share this layout,
        // so restoring one moves the same windows.
        Layout layout{
            r.clock.now(),
            displays,
            {savedWindow(QStringLiteral("editor"), QStringLiteral("Draft"), leftId, Rect{0, 0, 900, 700}),
             savedWindow(QStringLiteral("term"), QStringLiteral("Shell"), rightId,
                         Rect{2100, 50, 700, 500})}};
        Profile profile{QStringLiteral("Desk"), layout, {}};
        for (const QString& name : pins)
            profile.pins.append(
                PinnedLayout{QUuid::createUuid(), name,
                             name == QStringLiteral("(empty)") ? Layout{layout.date, displays, {}} : layout});
        // The setup is filed under a key made from the connected displays, so it belongs to this
        // set; plugging in a third display leads to another setup.
        r.writeProfiles({{Display::key(displays), profile}});
    }

    // The signals are connected before show(), so a height reported during the first layout is
    // recorded as well. The lambdas write into the fixture, which outlives the view. The exposure
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    MenuView& open() {
        view = std::make_unique<MenuView>(r.c());
        QObject::connect(view.get(), &MenuView::contentHeightChanged,
                         [this](int height) { heights.append(height); });
        QObject::connect(view.get(), &MenuView::settingsRequested, [this](Pane pane) { panes.append(pane); });
        QObject::connect(view.get(), &MenuView::quitRequested, [this] { ++quits; });
        QObject::connect(view.get(), &MenuView::closeRequested, [this] { ++closes; });
        view->resize(334, 800);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        process();
        return *view;
    }
    // Window work and its results, then the posted layout and focus events.
    void settle() {
        r.settle();
        process();
    }
    static void process() { widgets::process(); }
    template <class T = QAbstractButton> T* find(const QString& name) const {
        return widgets::find<T>(view.get(), name);
    }
    bool shown(const QString& name) const { return widgets::shown(view.get(), name); }
    QList<FlatButton*> pinRows() const {
        QList<FlatButton*> rows;
        // isVisibleTo() asks whether a row would show whenever the view does. Hidden rows are left
        // out, while rows scrolled out of the list's window still count.
        for (FlatButton* row : view->findChildren<FlatButton*>(QStringLiteral("pinRow")))
            if (row->isVisibleTo(view.get()))
                rows.append(row);
        return rows;
    }
    QList<FlatButton*> displayButtons() const {
        QList<FlatButton*> buttons;
        // Counts up from displayButton1 and stops at the first number without a button, so the
        // result is in numbered order and a skipped number would cut it short.
        for (int n = 1; auto* button = view->findChild<FlatButton*>(QStringLiteral("displayButton%1").arg(n));
             ++n)
            buttons.append(button);
        return buttons;
    }
    QString caption() const { return find<QLabel>(QStringLiteral("caption"))->text(); }
    QLineEdit* nameField() const { return find<QLineEdit>(QStringLiteral("layoutName")); }
    Profile stored() { return r.c().current().value_or(Profile{}); }

    Rig r;
    std::unique_ptr<MenuView> view;
    Element editor, terminal, mail;
    QList<int> heights;
    QList<Pane> panes;
    int quits = 0;
    int closes = 0;
};

TEST_F(MenuViewTest, WithoutAccessOnlyTheWayToAllowItIsOffered) {
    writeSetup({QStringLiteral("Work")});
    r.accessibility.setTrusted(false);
    r.started();
    open();

    EXPECT_TRUE(shown(QStringLiteral("allowAccess")));
    for (const char* hidden :
         {"saveLayout", "restoreLayout", "pinnedLayouts", "saveAsLayout", "restoreOneApp", "undoRestore"})
        EXPECT_FALSE(shown(QLatin1String(hidden))) << hidden;
    const auto* pill = view->findChild<StatusPill*>();
    EXPECT_EQ(pill->text(), QStringLiteral("Access needed"));
    EXPECT_FALSE(pill->good());
    EXPECT_EQ(caption(), QStringLiteral("Connected displays"));

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("allowAccess"))));
    EXPECT_EQ(r.accessibility.trustRequests(), 1);

    // access granted while the menu is open: the menu follows
    r.accessibility.setTrusted(true);
    // The test drives the controller by hand here. The view catches up through the event loop,
    // which is why the next check waits instead of reading at once.
    r.c().tick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("allowAccess")); }));
    EXPECT_TRUE(shown(QStringLiteral("saveLayout")));
    EXPECT_TRUE(shown(QStringLiteral("pinnedLayouts")));
    EXPECT_EQ(pill->text(), r.c().status());
    EXPECT_NE(pill->text(), QStringLiteral("Access needed"));
    EXPECT_TRUE(pill->good());
    EXPECT_EQ(caption(), QStringLiteral("Focus a window, then open this menu"));
}

TEST_F(MenuViewTest, DisplayButtonsMoveTheFocusedWindowAndAreNumberedInDeskOrder) {
    openWindows();
    r.started();
    open();

    // opened while nothing was captured
    EXPECT_EQ(caption(), QStringLiteral("Focus a window, then open this menu"));
    ASSERT_EQ(displayButtons().size(), 2);
    for (FlatButton* button : displayButtons())
        EXPECT_FALSE(button->isEnabled()) << button->label().toStdString();
    EXPECT_FALSE(view->findChild<DisplayMap*>()->canSelect());

    // The editor has had the focus from the start, but the view learns of it through this capture,
    // and has to follow it while open.
    r.c().captureMenuFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return caption() == QStringLiteral("Move editor window to"); }));
    for (FlatButton* button : displayButtons())
        EXPECT_TRUE(button->isEnabled()) << button->label().toStdString();
    EXPECT_TRUE(view->findChild<DisplayMap*>()->canSelect());

    ASSERT_TRUE(widgets::clickOn(displayButtons().at(1)));
    settle();
    // The right display starts at x = 1920 and the editor began at 100, so this proves the change
    // of display without fixing where on it the window lands.
    EXPECT_GE(r.frameOf(editor).x, 1920) << "moved onto the right display";

    // a third display on the right: numbered after the two
    r.plugThird();
    r.after(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return displayButtons().size() == 3; }));
    QStringList titles;
    for (FlatButton* button : displayButtons())
        titles.append(button->label());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("1 · Left"), QStringLiteral("2 · Right"),
                                   QStringLiteral("3 · Third")}));
    EXPECT_EQ(displayButtons().at(2)->toolTip(), QStringLiteral("Third"));
}

TEST_F(MenuViewTest, IdentifyShowsTheDisplays) {
    r.started();
    FakeOverlays overlays;
    // The controller takes a pointer, so it must have been started before, and the overlays must
    // still exist when the button is clicked.
    r.c().setOverlays(&overlays);
    open();
    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("identify"))));
    ASSERT_EQ(overlays.shown.size(), 1);
    EXPECT_EQ(overlays.shown.front(), r.displays());
}

struct PinListCase {
    int pins;
    int height;
    bool scrolls;
};

class MenuPinList : public MenuViewTest, public ::testing::WithParamInterface<PinListCase> {};

TEST_P(MenuPinList, ShowsAtMostFourRowsBeforeScrolling) {
    const PinListCase& c = GetParam();
    QStringList names;
    for (int i = 1; i <= c.pins; ++i)
        names.append(QStringLiteral("Pin %1").arg(i));
    writeSetup(names);
    r.started();
    open();

    auto* list = find<QScrollArea>(QStringLiteral("pinnedLayouts"));
    EXPECT_EQ(list->height(), c.height);
    // Counts the rows out of sight too: with six pins the list shows four and the other two are
    // reached by scrolling.
    EXPECT_EQ(pinRows().size(), c.pins);
    EXPECT_EQ(pinRows().first()->height(), 27);
    EXPECT_EQ(list->verticalScrollBar()->maximum() > 0, c.scrolls);
}

// One row gives 29, four give 116 and fill the list exactly, so no scroll range is left. Six would
// need 174 and are held to 116, so the bar has a range.
INSTANTIATE_TEST_SUITE_P(Heights, MenuPinList,
                         ::testing::Values(PinListCase{1, 29, false}, PinListCase{4, 116, false},
                                           PinListCase{6, 116, true}));

TEST_F(MenuViewTest, PinsWithoutWindowsAreDisabledAndARunDisablesTheLayoutCommands) {
    openWindows();
    writeSetup({QStringLiteral("Work"), QStringLiteral("(empty)")});
    r.started();
    r.c().captureMenuFocus();
    open();

    const QList<FlatButton*> rows = pinRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0]->isEnabled());
    EXPECT_EQ(rows[0]->toolTip(), QStringLiteral("Restore \u201CWork\u201D"));
    EXPECT_FALSE(rows[1]->isEnabled());
    EXPECT_FALSE(shown(QStringLiteral("undoRestore")));

    ASSERT_TRUE(widgets::clickOn(rows[0]));
    // Waits for the run to start without letting it finish: settle() here would complete it, and
    // the checks for a run in progress would come too late.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !find(QStringLiteral("saveLayout"))->isEnabled(); }));
    ASSERT_TRUE(r.c().acting()) << "the pinned layout is being restored";
    for (const char* name : {"saveLayout", "restoreLayout", "pinRow", "saveAsLayout", "restoreOneApp"})
        EXPECT_FALSE(find(QLatin1String(name))->isEnabled()) << name << " while a run is in progress";
    for (FlatButton* button : displayButtons())
        EXPECT_FALSE(button->isEnabled()) << "display buttons while a run is in progress";

    settle();
    EXPECT_FALSE(r.c().acting());
    EXPECT_TRUE(find(QStringLiteral("saveAsLayout"))->isEnabled());
    EXPECT_EQ(r.frameOf(editor), (Rect{0, 0, 900, 700}));
    ASSERT_TRUE(shown(QStringLiteral("undoRestore")));
    EXPECT_TRUE(shown(QStringLiteral("statusLine")));

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("undoRestore"))));
    settle();
    // Undo goes back to the frame the editor had before the run, not to a saved one.
    EXPECT_EQ(r.frameOf(editor), (Rect{100, 100, 800, 600}));
}

TEST_F(MenuViewTest, NamingANewPinnedLayout) {
    openWindows();
    writeSetup({QStringLiteral("Work")});
    r.started();
    open();
    // The field, the button and the error label exist while hidden and are the same objects
    // through the whole test, so these pointers stay good while the field opens and closes several
    // times.
    QLineEdit* field = nameField();
    auto* pin = find(QStringLiteral("pin"));
    auto* error = find<QLabel>(QStringLiteral("nameError"));
    const int closedHeight = view->contentHeight();

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("saveAsLayout"))));
    // the field shown, and the panel told of the new height
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return shown(QStringLiteral("layoutName")) && !heights.isEmpty() &&
               heights.last() == view->contentHeight();
    }));
    EXPECT_FALSE(shown(QStringLiteral("saveAsLayout")));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_GT(view->contentHeight(), closedHeight);
    ASSERT_FALSE(heights.isEmpty());
    EXPECT_EQ(heights.last(), view->contentHeight()) << "the panel hears of the new height";

    struct Draft {
        QString text;
        bool canPin;
        QString error; // empty: none shown
    };
    // Pinning and showing an error are separate: an empty draft blocks the button silently, while
    // spaces block it with a message. The draft work clashes with the pin Work because case is
    // ignored. Spaces around a good name do no harm; they are taken off on saving.
    const Draft drafts[] = {
        {QString(), false, QString()},
        {QStringLiteral("   "), false, QStringLiteral("Enter a layout name.")},
        {QStringLiteral("work"), false, QStringLiteral("This setup already has a layout with that name.")},
        {QStringLiteral("  Evening  "), true, QString()},
    };
    for (const Draft& d : drafts) {
        SCOPED_TRACE(d.text.toStdString());
        widgets::retype(field, d.text);
        EXPECT_EQ(pin->isEnabled(), d.canPin);
        EXPECT_EQ(error->isVisibleTo(view.get()), !d.error.isEmpty());
        if (!d.error.isEmpty()) {
            EXPECT_EQ(error->text(), d.error);
        }
    }

    // Return saves under the trimmed name and closes the field at once
    widgets::key(field, Qt::Key_Return);
    EXPECT_FALSE(shown(QStringLiteral("layoutName")));
    EXPECT_TRUE(field->text().isEmpty());
    settle();
    ASSERT_EQ(stored().pins.size(), 2);
    EXPECT_EQ(stored().pins[1].name, QStringLiteral("Evening"));
    EXPECT_EQ(pinRows().size(), 2);

    // Escape in the field drops the draft and leaves the menu open
    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("saveAsLayout"))));
    widgets::retype(field, QStringLiteral("Later"));
    widgets::key(field, Qt::Key_Escape);
    EXPECT_FALSE(shown(QStringLiteral("layoutName")));
    EXPECT_TRUE(field->text().isEmpty());
    // The field uses up this Escape. With the focus on another control, Escape asks the panel to
    // close, as the keyboard test checks.
    EXPECT_EQ(closes, 0);

    // a display plugged in while naming: the name belonged to the old setup
    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("saveAsLayout"))));
    widgets::retype(field, QStringLiteral("Evening 2"));
    r.plugThird();
    r.after(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("layoutName")); }));
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(MenuViewTest, RestoreOneAppListsTheAppsByNameAndRestoresOnlyThatOne) {
    // Beta 10 and Beta 9 tell number order from letter order, and alpha starts in lower case to
    // show that case is ignored. Expected order: alpha, Beta 9, Beta 10, Zeta.
    const struct {
        qint32 pid;
        const char* app;
        const char* name;
    } apps[] = {{401, "org.example.zeta", "Zeta"},
                {402, "org.example.beta10", "Beta 10"},
                {403, "org.example.alpha", "alpha"},
                {404, "org.example.beta9", "Beta 9"}};
    QHash<QString, Element> windows;
    for (const auto& app : apps) {
        r.workspace.setApplicationEntry(QLatin1String(app.app), QString(), QLatin1String(app.name));
        windows.insert(
            QLatin1String(app.app),
            r.addWindow(app.pid, QLatin1String(app.app), QLatin1String(app.name), Rect{100, 100, 600, 400}));
    }
    r.started();
    open();
    EXPECT_FALSE(find(QStringLiteral("restoreOneApp"))->isEnabled()) << "nothing saved yet";
    EXPECT_FALSE(find(QStringLiteral("restoreLayout"))->isEnabled()) << "nothing saved yet";

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("saveLayout"))));
    settle();
    ASSERT_EQ(stored().layout.windows.size(), 4);
    // All four move away from their saved frames to the right display. A restore then shows as a
    // window going back, and a window left alone stays at {2000, 300}.
    for (const Element& window : windows)
        r.setFrame(window, Rect{2000, 300, 600, 400});
    // The menu has to take up the names although it was open before it got them. The lambda reads
    // the rig through the fixture, which outlives the view.
    view->setApplicationNames([this](const QString& id) { return r.workspace.applicationName(id); });
    process();

    auto* button = find(QStringLiteral("restoreOneApp"));
    ASSERT_TRUE(button->isEnabled());
    ASSERT_TRUE(widgets::clickOn(button));
    auto* menu = find<QMenu>(QStringLiteral("restoreOneAppMenu"));
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles.append(action->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta 9"),
                                   QStringLiteral("Beta 10"), QStringLiteral("Zeta")}));
    // Index 1 is Beta 9. trigger() runs the action without closing the menu, so the test closes it
    // before it lets the work finish.
    menu->actions().at(1)->trigger();
    menu->close();
    settle();
    EXPECT_EQ(r.frameOf(windows.value(QStringLiteral("org.example.beta9"))), (Rect{100, 100, 600, 400}));
    EXPECT_EQ(r.frameOf(windows.value(QStringLiteral("org.example.beta10"))), (Rect{2000, 300, 600, 400}));
    EXPECT_EQ(r.frameOf(windows.value(QStringLiteral("org.example.alpha"))), (Rect{2000, 300, 600, 400}));
}

TEST_F(MenuViewTest, EveryControlIsNamedAndReachedWithTheKeyboardInColumnOrder) {
    openWindows();
    writeSetup({QStringLiteral("Work"), QStringLiteral("(empty)"), QStringLiteral("Talk")});
    r.started();
    r.c().captureMenuFocus();
    open();

    QList<QWidget*> controls;
    for (QWidget* widget : view->findChildren<QWidget*>()) {
        // The rule for what Tab should reach: visible, enabled and open to Tab focus. The disabled
        // row of the pin without windows falls out here, so the walk below has to skip it.
        if (widget->isVisibleTo(view.get()) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            controls.append(widget);
    }
    for (QWidget* control : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(accessible);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
    }

    // Tab from the top visits every control once, down the column
    auto* first = find(QStringLiteral("identify"));
    first->setFocus(Qt::TabFocusReason);
    QStringList visited;
    QSet<QWidget*> reached;
    // The walk ends when it meets a control for the second time, normally back at the first. A
    // stuck focus ends it after one step, and the set comparison then fails. The limit of 60
    // bounds the walk whatever the focus does.
    for (int i = 0; i < 60; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        if (reached.contains(focused))
            break;
        reached.insert(focused);
        visited.append(focused->objectName());
        press(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(reached, QSet<QWidget*>(controls.begin(), controls.end()));
    const QStringList order = {
        QStringLiteral("identify"),     QStringLiteral("displayBadge1"), QStringLiteral("displayButton1"),
        QStringLiteral("saveLayout"),   QStringLiteral("restoreLayout"), QStringLiteral("pinRow"),
        QStringLiteral("saveAsLayout"), QStringLiteral("restoreOneApp"), QStringLiteral("settings"),
        QStringLiteral("layouts"),      QStringLiteral("pause"),         QStringLiteral("quit")};
    // Starts at -1, which is also what indexOf() gives for a name not visited. A missing name
    // therefore fails even in first place, since -1 is not greater than -1.
    qsizetype at = -1;
    for (const QString& name : order) {
        const qsizetype next = visited.indexOf(name);
        EXPECT_GT(next, at) << name.toStdString() << " in " << visited.join(QLatin1Char(' ')).toStdString();
        at = next;
    }

    // arrows move on too; Return presses; Escape asks the panel to close
    find(QStringLiteral("settings"))->setFocus(Qt::TabFocusReason);
    // Down goes from settings to layouts and Up goes back, so Return presses settings and asks for
    // Pane::setups.
    press(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("layouts"));
    press(QApplication::focusWidget(), Qt::Key_Up);
    press(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(panes, QList<Pane>{Pane::setups});
    press(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

TEST_F(MenuViewTest, FooterCommands) {
    r.started();
    open();

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("settings"))));
    EXPECT_EQ(panes, QList<Pane>{Pane::setups});
    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("layouts"))));
    EXPECT_EQ(r.c().settingsPane(), Pane::layouts);
    EXPECT_EQ(panes, (QList<Pane>{Pane::setups, Pane::layouts}));

    auto* pause = find<FlatButton>(QStringLiteral("pause"));
    EXPECT_EQ(pause->toolTip(), QStringLiteral("Pause automatic layouts"));
    ASSERT_TRUE(widgets::clickOn(pause));
    EXPECT_FALSE(r.c().automatic());
    EXPECT_EQ(pause->toolTip(), QStringLiteral("Resume automatic layouts"));
    EXPECT_EQ(pause->accessibleName(), QStringLiteral("Resume automatic layouts"));
    EXPECT_EQ(pause->symbol(), QStringLiteral("play.circle"));
    EXPECT_EQ(view->findChild<StatusPill*>()->text(), QStringLiteral("Paused"));
    EXPECT_FALSE(view->findChild<StatusPill*>()->good());
    EXPECT_EQ(find<QLabel>(QStringLiteral("statusLine"))->text(), r.c().message());
    ASSERT_TRUE(widgets::clickOn(pause));
    EXPECT_TRUE(r.c().automatic());

    ASSERT_TRUE(widgets::clickOn(find(QStringLiteral("quit"))));
    EXPECT_EQ(quits, 1);
}

// ---- at the desktop's font size

// The text a control of the menu draws on one line, cut with an ellipsis when the control is narrower
// than it asks for; nothing for other widgets.
std::optional<QString> elidingText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const ElidedLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const FlatButton*>(widget))
        return button->label();
    if (const auto* pill = qobject_cast<const StatusPill*>(widget))
        return pill->text();
    return std::nullopt;
}

// The tool tip a widget shows when the pointer rests on it, or nothing.
QString toolTipShown(QWidget* widget) {
    QToolTip::hideText();
    const QPoint middle = widget->rect().center();
    QHelpEvent event(QEvent::ToolTip, middle, widget->mapToGlobal(middle));
    QApplication::sendEvent(widget, &event);
    // QWidget ignores the event when it has no tip to show, and then a tip still on screen from an
    // earlier widget must not be counted. The text is read before the tip is hidden.
    const QString shown = event.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return shown;
}

// Everything in the menu that is cut off: a widget reaching past an edge of the one it lies in, a text
// that does not fit where it wraps or stands alone, a text cut without the whole of it in a tool tip.
QStringList cutOff(QWidget* menu) {
    QStringList found;
    for (QWidget* widget : menu->findChildren<QWidget*>()) {
        // A child that is a window of its own, such as a popup menu, has its position on the
        // screen and not in the menu, so the edge test would mean nothing.
        if (!widget->isVisibleTo(menu) || widget->isWindow())
            continue;
        const QString name = QStringLiteral("%1 \"%2\"")
                                 .arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
        // right() is the last column inside, for both rectangles: a child 100 wide at x = 0 in a
        // parent 100 wide gives 99 and 99 and passes. Heights are not compared here.
        if (widget->x() < 0 || widget->geometry().right() > widget->parentWidget()->rect().right())
            found.append(QStringLiteral("%1 reaches past its parent's edge").arg(name));
        if (const std::optional<QString> text = elidingText(widget)) {
            if (widget->width() >= widget->sizeHint().width())
                continue;
            // The tip is good when it holds the whole text, or when the text ends with it: "2 ·
            // Right" passes with "Right". The test for an empty tip is needed because a text also
            // ends with an empty string.
            const QString tip = toolTipShown(widget);
            // a display button's tip is the display's name, the end of its text
            if (tip.isEmpty() || !(tip.contains(*text) || text->endsWith(tip)))
                found.append(
                    QStringLiteral("%1 cuts \"%2\" and its tool tip is \"%3\"").arg(name, *text, tip));
            continue;
        }
        // The height an action button needs depends on its width, so there are two checks: wide
        // enough for its minimum, and tall enough for the height it asks for at its present width.
        if (const auto* button = qobject_cast<const ActionButton*>(widget)) {
            if (button->width() < button->minimumSizeHint().width() ||
                button->height() < button->heightForWidth(button->width()))
                found.append(QStringLiteral("%1 cuts \"%2\"").arg(name, button->title()));
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (!label || label->text().isEmpty())
            continue;
        // A wrapping label loses lines when it is too low, a single-line label loses its end when
        // it is too narrow, so each is measured in its own direction.
        const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                            : label->fontMetrics().horizontalAdvance(label->text()) <=
                                                  label->contentsRect().width();
        if (!fits)
            found.append(QStringLiteral("%1 cuts \"%2\"").arg(name, label->text()));
    }
    return found;
}

struct FontCase {
    double points;
    int displayWidth; // of the display the menu opens on
};

void PrintTo(const FontCase& c, std::ostream* out) {
    *out << c.points << " pt, display " << c.displayWidth << " wide";
}

// The menu in its panel with long names everywhere, at the desktop font sizes people pick.
class MenuAtFontSize : public MenuViewTest, public ::testing::WithParamInterface<FontCase> {
protected:
    MenuAtFontSize() {
        // The application font is set before a view exists, so the menu is built at this size.
        // savedFont was read when the members were set up, ahead of this change.
        QFont larger = savedFont;
        larger.setPointSizeF(GetParam().points);
        QApplication::setFont(larger);
    }
    ~MenuAtFontSize() override {
        // The panel goes before the font returns, so it is not laid out once more, and before the
        // base class takes down the controller its content uses.
        panel.reset();
        QApplication::setFont(savedFont);
    }

    // Four displays with long names, an application with a long name that has the focus, and a saved
    // setup with a long name and long pin names.
    void prepare() {
        const QString names[] = {QStringLiteral("Built-in Retina Display of the laptop"),
                                 QStringLiteral("Dell UltraSharp U3223QE on DisplayPort 2"),
                                 QStringLiteral("LG HDR 4K Ultra Wide Gaming Monitor"),
                                 QStringLiteral("Projector in the large meeting room")};
        const QString ids[] = {leftId, rightId, thirdId, fourthId};
        r.screens.clear();
        // The displays stand side by side at x = 0, 1920, 3840 and 5760. The factor 1920.0 makes
        // the product a double, as braces refuse to turn an integer variable into one.
        for (quint32 i = 0; i < 4; ++i)
            r.screens.addScreen(i + 1, ids[i], names[i], Rect{i * 1920.0, 0, 1920, 1080},
                                Rect{i * 1920.0, 0, 1920, 1080});
        const QString app = QStringLiteral("org.example.Studio");
        r.workspace.addApplication(RunningApplication{editorPid, RunningApplication::regular, app,
                                                      QStringLiteral("Visual Studio Code Insiders Edition")});
        editor = r.addWindow(editorPid, app, QStringLiteral("Draft"), Rect{100, 100, 800, 600});
        r.accessibility.setFocusedWindow(editorPid, editor);
        r.workspace.setFrontmost(editorPid);

        const QList<Display> displays = r.displays();
        const Layout layout{r.clock.now(),
                            displays,
                            {savedWindow(app, QStringLiteral("Draft"), leftId, Rect{0, 0, 900, 700}),
                             savedWindow(app, QStringLiteral("Notes"), fourthId, Rect{6000, 50, 700, 500})}};
        Profile profile{
            QStringLiteral("Desk at the office with the docking station and every monitor"), layout, {}};
        for (const QString& name :
             {QStringLiteral("Writing with two references side by side and the terminal below"),
              QStringLiteral("Video call with the shared screen on the projector"), QStringLiteral("Review")})
            profile.pins.append(PinnedLayout{QUuid::createUuid(), name, layout});
        r.writeProfiles({{Display::key(displays), profile}});
    }

    // Opened from a tray at the top right of the display, as the shell opens it.
    MenuView& openInPanel() {
        // The view is handed to the panel and the fixture's own view stays empty. find(),
        // pinRows() and the other helpers that go through it cannot be used in these tests, so the
        // controls are looked up in the returned menu.
        auto* content = new MenuView(r.c());
        const int width = GetParam().displayWidth;
        // The tray icon is 22 high at y = 1174, so it ends at 1196, inside the strip between 1170,
        // where the second rectangle ends, and the display's height of 1200. On the display 300
        // wide it starts at x = 240.
        panel = std::make_unique<MenuPanel>(
            MenuPlacement{Rect{width - 60.0, 1174, 22, 22}, Rect{0, 0, double(width), 1170}},
            QRect(0, 0, width, 1200), true, content);
        QObject::connect(content, &MenuView::contentHeightChanged, panel.get(), &MenuPanel::fitContentHeight);
        panel->show();
        process();
        return *content;
    }

    // The content is as wide as the panel's room for it, the panel as tall as the content, and nothing in
    // the content is cut off.
    void expectFits(MenuView& menu, const char* state) {
        SCOPED_TRACE(state);
        process();
        EXPECT_LE(panel->width(), 350);
        EXPECT_LE(menu.sizeHint().width(), 350);
        // The room is what the scroll area leaves for its content. It is read from the panel
        // rather than written as a number because a display 300 wide leaves less than the limit of
        // 350.
        const int room = panel->scrollArea()->viewport()->width();
        EXPECT_LE(menu.minimumSizeHint().width(), room);
        EXPECT_EQ(menu.width(), room) << "wider than the panel: cut on the right";
        // frameFor() gives the frame the panel should have for that content height, and comparing
        // the whole rectangle covers its position as well as its size.
        EXPECT_EQ(panel->geometry(), panel->frameFor(menu.heightForWidth(room)))
            << "not as tall as the content";
        EXPECT_EQ(cutOff(&menu), QStringList());
    }

    inline static const QString fourthId = QStringLiteral("D0000000-0000-5000-8000-00000000000D");
    const QFont savedFont = QApplication::font();
    std::unique_ptr<MenuPanel> panel;
};

TEST_P(MenuAtFontSize, NothingIsCutOffInThePanel) {
    prepare();
    r.started();
    r.c().captureMenuFocus();
    MenuView& menu = openInPanel();
    ASSERT_TRUE(menu.findChild<FlatButton*>(QStringLiteral("displayButton4")));
    expectFits(menu, "opened");

    // a pinned layout restored: undo and the result's line show too
    const QList<FlatButton*> rows = menu.findChildren<FlatButton*>(QStringLiteral("pinRow"));
    ASSERT_EQ(rows.size(), 3);
    ASSERT_TRUE(widgets::clickOn(rows.front()));
    settle();
    ASSERT_TRUE(menu.findChild<QWidget*>(QStringLiteral("undoRestore"))->isVisibleTo(&menu));
    expectFits(menu, "everything shown");

    // naming a pinned layout with a name the setup has
    ASSERT_TRUE(widgets::clickOn(menu.findChild<QAbstractButton*>(QStringLiteral("saveAsLayout"))));
    // Review is the third pin's name, so the error line shows and takes its room.
    widgets::retype(menu.findChild<QLineEdit*>(QStringLiteral("layoutName")), QStringLiteral("Review"));
    ASSERT_TRUE(menu.findChild<QLabel*>(QStringLiteral("nameError"))->isVisibleTo(&menu));
    expectFits(menu, "naming");

    // the longest status, while a display joins
    r.screens.addScreen(5, QStringLiteral("E0000000-0000-5000-8000-00000000000E"),
                        QStringLiteral("Portable monitor in the travel bag"), Rect{7680, 0, 1920, 1080},
                        Rect{7680, 0, 1920, 1080});
    r.c().tick();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return menu.findChild<StatusPill*>()->text() == QStringLiteral("Waiting for displays"); }));
    expectFits(menu, "waiting for displays");

    // Comes last, as it hides the saving and pin controls that the earlier states need.
    r.accessibility.setTrusted(false);
    r.after(5);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return menu.findChild<QWidget*>(QStringLiteral("allowAccess"))->isVisibleTo(&menu); }));
    expectFits(menu, "without access");
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuAtFontSize,
                         ::testing::Values(FontCase{9, 1920}, FontCase{11, 1920}, FontCase{12, 1920},
                                           FontCase{12, 300}),
                         [](const ::testing::TestParamInfo<FontCase>& c) {
                             // Test names have to be unique and made of letters, digits and
                             // underscores. The two 12 point cases differ by the suffix, and the
                             // cast drops a fraction, so 9 and 9.5 would both become 9pt.
                             return std::to_string(int(c.param.points)) + "pt" +
                                    (c.param.displayWidth < 350 ? "NarrowDisplay" : "");
                         });

// ---- the desktop's look changed while the menu is open

class MenuLookSwitch : public MenuViewTest, public ::testing::WithParamInterface<LookSwitchCase> {
protected:
    // The base class would drop the view only after desktop is gone, since members of a derived
    // class go first. Resetting it here makes the view go before desktop.
    ~MenuLookSwitch() override { view.reset(); }

    ApplicationLook desktop;
};

TEST_P(MenuLookSwitch, TheOpenMenuFollowsTheDesktopsColoursAndFont) {
    const LookSwitchCase& c = GetParam();
    openWindows();
    writeSetup({QStringLiteral("Work"), QStringLiteral("Evening")});
    r.started();
    r.c().captureMenuFocus();
    // The look before the switch is set before the view is built, so that colours and sizes read
    // below are those of a menu made in it.
    QApplication::setPalette(desktop.palette(c.darkBefore));
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    auto* caption = find<QLabel>(QStringLiteral("caption"));
    auto* setupName = find<QLabel>(QStringLiteral("setupName"));
    ASSERT_TRUE(caption && setupName);
    ASSERT_TRUE(shown(QStringLiteral("setupName")));
    const double captionPoints = desktop.points(caption);
    const double namePoints = desktop.points(setupName);
    const int height = view->contentHeight();
    const QColor captionBefore = caption->palette().color(QPalette::WindowText);
    EXPECT_EQ(captionBefore, look::secondary(desktop.palette(c.darkBefore)));

    const QPalette after = desktop.palette(c.darkAfter);
    QApplication::setPalette(after);
    QApplication::setFont(desktop.font(c.fontFactor));
    // Palette and font arrive as separate changes, so the wait asks for both. With a factor of 1.0
    // the size stays, and waiting for a larger one would time out.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return caption->palette().color(QPalette::WindowText) == look::secondary(after) &&
               (c.fontFactor == 1.0 || desktop.points(caption) > captionPoints);
    })) << "the caption keeps the look it had";

    EXPECT_EQ(setupName->palette().color(QPalette::WindowText), after.color(QPalette::WindowText));
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), look::secondary(after));
    if (c.darkBefore != c.darkAfter) {
        EXPECT_NE(caption->palette().color(QPalette::WindowText), captionBefore);
    }
    for (FlatButton* row : pinRows()) {
        EXPECT_EQ(row->palette().color(QPalette::WindowText), after.color(QPalette::WindowText));
    }
    // within what rounding to whole sizes takes
    EXPECT_NEAR(desktop.points(setupName) / namePoints, c.fontFactor, 0.1);
    EXPECT_NEAR(desktop.points(caption) / captionPoints, c.fontFactor, 0.1);

    // the content as tall as it now needs, the panel told, and nothing cut
    if (c.fontFactor > 1) {
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return !heights.isEmpty() && heights.last() == view->contentHeight() &&
                   view->contentHeight() > height;
        })) << "the panel hears of the new height";
    } else {
        // Lets pending layout work happen before the height is read. The view need not announce
        // anything when its height stays, but if it did, the last value has to be right.
        process();
        EXPECT_EQ(view->contentHeight(), height) << "new colours, the same room";
        if (!heights.isEmpty()) {
            EXPECT_EQ(heights.last(), view->contentHeight());
        }
    }
    EXPECT_EQ(cutOff(view.get()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Switches, MenuLookSwitch, lookSwitches(), lookSwitchName);

TEST(MenuControls, ACutTextIsTheToolTip) {
    QWidget host;
    auto* saveAs = new FlatButton(QStringLiteral("Save as Layout…"), QStringLiteral("pin"), &host);
    auto* display = new FlatButton(QStringLiteral("2 · DELL U2720Q"), QStringLiteral("display"), &host);
    display->setToolTip(QStringLiteral("DELL U2720Q"));
    auto* pill = new StatusPill(&host);
    pill->setState(QStringLiteral("Waiting for displays"), true);
    host.show();
    // A control wide enough shows no tip. Cut by 30, the button and the pill offer their own text,
    // while the display button keeps the tip set on it: the name without its number.
    const struct {
        QWidget* control;
        int cut; // points less than it asks for
        QString tip;
    } cases[] = {
        {saveAs, 0, QString()},
        {saveAs, 30, QStringLiteral("Save as Layout…")},
        {display, 30, QStringLiteral("DELL U2720Q")},
        {pill, 0, QString()},
        {pill, 30, QStringLiteral("Waiting for displays")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip.toStdString());
        c.control->resize(c.control->sizeHint() - QSize(c.cut, 0));
        EXPECT_EQ(toolTipShown(c.control), c.tip);
    }
}

// A control of a fixed size for the row to place.
class Block final : public QWidget {
public:
    Block(int width, int minimum, bool grows, QWidget* parent)
        : QWidget(parent)
        , m_width(width)
        , m_minimum(minimum) {
        setSizePolicy(grows ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {m_width, 20}; }
    QSize minimumSizeHint() const override { return {m_minimum, 20}; }

private:
    int m_width;
    int m_minimum;
};

struct BlockSpec {
    int width;
    bool grows = false;
    int minimum = 10;
    bool hidden = false;
};

struct FlowCase {
    const char* name;
    int width;
    // How many of the last controls keep to the far end. With width 200 and two of 30, the last
    // starts at 200 - 30 = 170 and the one before at 170 - 8 - 30 = 132.
    int trailing;
    std::vector<BlockSpec> blocks;
    std::vector<QRect> placed; // of the blocks shown
    int height;
};

// Growing controls share what the gaps leave: (200 - 8) / 2 = 96 each. One that wants 130 keeps it
// and the other gets 200 - 8 - 130 = 62. Two of 100 need 208, more than 150, so each gets a line
// and grows to 150; the height is 20 + 4 + 20 = 44. Beside 60, two end controls of 30 need 136,
// more than 120, so they move down together and start at 120 - 68 = 52.
TEST(FlowRow, SideBySideWhileTheyFitElseOnFurtherLines) {
    // 8 points between controls, 4 between lines, controls 20 high
    const std::vector<FlowCase> cases = {
        {"growing controls that fit share the line evenly",
         200,
         0,
         {{60, true}, {80, true}},
         {{0, 0, 96, 20}, {104, 0, 96, 20}},
         20},
        {"one wider than an even share keeps its width",
         200,
         0,
         {{40, true}, {130, true}},
         {{0, 0, 62, 20}, {70, 0, 130, 20}},
         20},
        {"what does not fit goes on the next line, growing to its width",
         150,
         0,
         {{100, true}, {100, true}},
         {{0, 0, 150, 20}, {0, 24, 150, 20}},
         44},
        {"the last ones keep to the far end",
         200,
         2,
         {{60}, {30}, {30}},
         {{0, 0, 60, 20}, {132, 0, 30, 20}, {170, 0, 30, 20}},
         20},
        {"on a line of their own when there is no room beside the others",
         120,
         2,
         {{60}, {30}, {30}},
         {{0, 0, 60, 20}, {52, 24, 30, 20}, {90, 24, 30, 20}},
         44},
        {"one alone on a line too narrow for it gets the line's width", 50, 0, {{80}}, {{0, 0, 50, 20}}, 20},
        {"one at the end, alone and too wide, is narrowed as far as it allows",
         40,
         1,
         {{60, false, 20}},
         {{0, 0, 40, 20}},
         20},
        {"hidden ones take no room",
         200,
         1,
         {{60}, {70, false, 10, true}, {30}},
         {{0, 0, 60, 20}, {170, 0, 30, 20}},
         20},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto* row = new FlowRow(&host, 8, 4, c.trailing);
        std::vector<Block*> shown;
        for (const BlockSpec& spec : c.blocks) {
            auto* block = new Block(spec.width, spec.minimum, spec.grows, &host);
            row->addWidget(block);
            // Hidden after it was added, so the row has to leave out a control it already holds.
            // Since the host is not shown, no block is visible; the explicit hide() is what tells
            // this one from the rest.
            if (spec.hidden)
                block->hide();
            else
                shown.push_back(block);
        }
        row->setGeometry(QRect(0, 0, c.width, 100));
        std::vector<QRect> placed;
        for (const Block* block : shown)
            placed.push_back(block->geometry());
        EXPECT_EQ(placed, c.placed);
        EXPECT_EQ(row->heightForWidth(c.width), c.height);
    }
}

TEST(MenuIcons, EverySymbolIsThereInTheColourAskedFor) {
    const QColor ink(0x29, 0x75, 0x63);
    for (const char* name :
         {"square.and.arrow.down", "arrow.counterclockwise", "pin", "arrow.up.left", "arrow.uturn.backward",
          "pause.circle", "play.circle", "gearshape", "rectangle.3.group", "rectangle.on.rectangle",
          "slider.horizontal.3", "power", "hand.raised", "lock", "macwindow.on.rectangle",
          "checkmark.circle.fill", "minus.circle", "display", "chevron.down"}) {
        SCOPED_TRACE(name);
        const QImage image = icons::pixmap(QLatin1String(name), 16, ink, 2.0).toImage();
        ASSERT_EQ(image.size(), QSize(32, 32));
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Soft edges are partly transparent and their colour can be off by rounding, so
                // just the opaque pixels are compared.
                if (pixel.alpha() < 255)
                    continue;
                ++inked;
                EXPECT_EQ(pixel.rgb(), ink.rgb()) << x << ',' << y;
            }
        EXPECT_GT(inked, 10) << "the symbol draws something";
    }
    // An unknown name gives an empty pixmap, so a symbol missing from the set would fail the size
    // check above.
    EXPECT_TRUE(icons::pixmap(QStringLiteral("no.such.symbol"), 16, ink).isNull());
    EXPECT_FALSE(icons::trayIcon().pixmap(22).isNull());
}

} // namespace
} // namespace quillamore
