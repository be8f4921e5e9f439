/*
 * Drives the settings window with synthetic clicks and keystrokes and checks the outcome in the
 * widgets, in the controller and in the files on disk. A common fixture points the home folder at
 * a temporary one, resets the monitors and connects the services. Each test then starts the
 * windows it needs, the controller and the settings window, in that order, since the window is
 * built on the controller and the widget helpers search that window. Work that outlasts a click is
 * awaited by polling a condition while events run, and stored data is read back through a second
 * store. Two derived fixtures repeat the steps with other parameters: one over font sizes, one
 * over a light and a dark look whose images it saves.
 */
#include "Desk.h"
#include "DeskServices.h"

#include "controller/Controller.h"
#include "model/ProfileStore.h"
#include "notice/RestoreNoticeDialog.h"
#include "placement/ApplyLayout.h"
#include "platform/xdg/AutostartLoginItem.h"
#include "settings/LayoutEditor.h"
#include "settings/LayoutManager.h"
#include "settings/SettingsView.h"
#include "shell/SettingsWindowHost.h"
#include "support/Palettes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quillamore {

// The settings window the program shows, on the real platform and worker thread of the desk, driven
// through its widgets: the first layout of a setup, its name, a pinned layout made from the windows on
// screen and restored after they moved, and the login switch writing the desktop's autostart entry.
// Automatic mode is off, so only what the test asks for moves windows.

namespace {

// These titles are the keys by which the tests look windows up in the maps from notes() and
// liveNotes(), so they have to match the titles of the windows the client opens.
const QString leftNote = QStringLiteral("Left note");
const QString rightNote = QStringLiteral("Right note");

using desk::notes;

// Sets environment variables for the life of the object, then puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    // A copy would put the saved values back a second time, at the end of its own life.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        // Backwards, so that a name set twice ends at its first value. With X unset, then set to a
        // and to b, the list holds (X, none), (X, a); the walk restores a, then unsets X.
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }

    void set(const char* name, const QString& value) {
        // Has to be read before the new value is written. A variable that was not set is kept as
        // nullopt and one that was set but empty as an empty array, so the destructor knows
        // whether to unset or to write.
        m_saved.emplace_back(QByteArray(name), qEnvironmentVariableIsSet(name)
                                                   ? std::optional<QByteArray>(qgetenv(name))
                                                   : std::nullopt);
        qputenv(name, value.toLocal8Bit());
    }

private:
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// Lets the window manager and the widgets catch up: events handled for a while.
void settle(int ms) {
    // The condition never holds, so the wait lasts the full time. It is for changes that offer no
    // condition to poll; where there is one, the tests call spinUntil with it and go on as soon as
    // it is met.
    spinUntil([] { return false; }, ms);
}

// SetUp starts neither windows nor controller; each test calls startNotes, startController and
// openSettings as it needs them. openSettings dereferences the controller, and find and shown
// dereference the window that openSettings stores, so these calls cannot be swapped.
class SettingsDeskUi : public testing::Test {
protected:
    // The environment is changed before the services and the profile store exist, because the
    // store's standard path is expected inside the temporary home.
    void SetUp() override {
        desk = desk::Desk::current();
        ASSERT_NE(desk, nullptr);
        ASSERT_TRUE(desk->resetMonitors());
        ASSERT_TRUE(home.isValid());

        // the program's files go where they would for a user whose home is this folder
        environment.set("HOME", home.path());
        // Set explicitly, since a value inherited from the session would take precedence over the
        // folder derived from HOME.
        environment.set("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")));
        environment.set("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")));
        // A failed ASSERT leaves only the function it stands in. The helpers are therefore wrapped
        // like this, so that a failure inside them ends the caller too.
        ASSERT_NO_FATAL_FAILURE(writeApplications());

        services = std::make_unique<desk::DeskServices>(
            home.filePath(QStringLiteral(".config/Quillamore/Quillamore.conf")));
        ASSERT_TRUE(services->logind.isRegistered());
        ASSERT_TRUE(services->platform.isConnected());
        // Written before startController builds the controller, which then asserts that it came up
        // with automatic mode off.
        services->defaults.setValue(QStringLiteral("automatic"), false);
        // No reading becomes an empty list, so the size check below reports it as 0 instead of 2.
        // The list is later used to compute the key of the setup.
        twoMonitors = services->displaysNow().value_or(QList<Display>{});
        ASSERT_EQ(twoMonitors.size(), 2);
    }

    // Runs even when SetUp failed or skipped halfway, hence the null checks. The window goes first
    // because it was built on a reference to the controller; the controller is stopped before it
    // is destroyed, and the client is released after both.
    void TearDown() override {
        host.reset();
        if (controller)
            controller->stop();
        controller.reset();
        client.reset();
        if (desk)
            desk->resetMonitors();
    }

    // Names for the window classes the pictures use, as the desktop's application entries give them.
    void writeApplications() {
        const QString folder = home.filePath(QStringLiteral(".local/share/applications"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The window class becomes the file name and the second string the Name line:
        // firefox.desktop holds Name=Firefox.
        const QList<std::pair<QString, QString>> entries = {
            {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")},
            {QStringLiteral("org.gnome.Console"), QStringLiteral("Console")},
            {QStringLiteral("firefox"), QStringLiteral("Firefox")}};
        for (const auto& [windowClass, name] : entries) {
            // Made anew in each turn, so the file is flushed and closed before the next one is
            // opened.
            QFile file(folder + QLatin1Char('/') + windowClass + QStringLiteral(".desktop"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(
                QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true\n").arg(name).toUtf8());
        }
    }

    // The program's controller over the desk, with the store in the test's home.
    void startController() {
        const ProfileStore store = ProfileStore::standard();
        // Stops the test before anything is written if the store would land outside the temporary
        // home, where it could be the user's own profiles.
        ASSERT_TRUE(store.file().startsWith(home.path())) << store.file().toStdString();
        profilesFile = store.file();
        controller = std::make_unique<Controller>(services->forController(loginItem), store);
        controller->setNoticePresenter(&presenter);
        controller->start();
        ASSERT_FALSE(controller->automatic());
        // The display list has to equal the one read in SetUp, otherwise the key computed from
        // twoMonitors could name another setup than the one the controller works on.
        ASSERT_TRUE(
            spinUntil([&] { return controller->trusted() && controller->displays() == twoMonitors; }));
    }

    // Two notes, one on each monitor.
    void startNotes() {
        client = desk::startNotes(*desk);
        ASSERT_NE(client, nullptr);
    }

    // The settings window, shown as the menu's "Settings…" shows it.
    void openSettings() {
        host = std::make_unique<SettingsWindowHost>(*controller);
        host->open();
        QWidget* shown = host->window();
        ASSERT_NE(shown, nullptr);
        // Being visible is not enough: a widget gets keyboard focus only in the active window, and
        // type() and the Space key test rely on focus.
        ASSERT_TRUE(spinUntil([shown] { return shown->isVisible() && shown->isActiveWindow(); }))
            << "the settings window did not become the active window";
        // Stored only once the window is active. The host owns it, so the pointer is good until
        // TearDown resets the host.
        settingsWindow = shown;
        view = shown->findChild<SettingsView*>();
        ASSERT_NE(view, nullptr);
    }

    // For a control that has to be there: a miss is recorded as a failure that does not stop the
    // test, and null is returned for the caller to check. Where absence is expected or still being
    // polled, shown() does the same search without recording anything.
    template <class T = QWidget> T* find(const QString& name) const {
        // controls rebuilt on a change lose their names before they go
        for (T* candidate : settingsWindow->findChildren<T*>(name))
            if (candidate->isVisible())
                return candidate;
        ADD_FAILURE() << "nothing visible is named " << name.toStdString();
        return nullptr;
    }
    QAbstractButton* button(const QString& name) const { return find<QAbstractButton>(name); }
    // The visible control of that name, or nothing.
    template <class T = QWidget> T* shown(const QString& name) const {
        for (T* candidate : settingsWindow->findChildren<T*>(name))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }

    // Checks for null itself, so the result of button() or findChild can be passed straight in. A
    // disabled button would swallow the click, and the test would fail only later, at some wait;
    // the check names the button at once.
    void click(QAbstractButton* target) {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isEnabled()) << target->objectName().toStdString() << " is disabled";
        QTest::mouseClick(target, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Replaces the field's text with what the keyboard types.
    void type(QLineEdit* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::TabFocusReason);
        // Selecting and deleting first makes the typed text replace the old one: Office typed over
        // Home desk gives Office, not a mix of both.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        // Compared as std::string, here and in the tests, so that a failure prints readable text.
        ASSERT_EQ(field->text().toStdString(), text.toStdString());
    }

    // Shows a pane as its sidebar button does.
    void showPane(int number) {
        ASSERT_NO_FATAL_FAILURE(click(button(QStringLiteral("paneButton%1").arg(number))));
        // Button names count from 1 and the Pane values from 0: showPane(2) clicks paneButton2 and
        // waits for Pane(1).
        ASSERT_TRUE(spinUntil([&] { return controller->settingsPane() == Pane(number - 1); }));
    }

    // Finds only a visible manager, so pane 2 has to be showing when this is called.
    LayoutManager* manager() const { return find<LayoutManager>(QStringLiteral("layoutManager")); }

    // The setup as the file on disk has it, not as the controller remembers it.
    std::optional<Profile> storedSetup() const {
        // A new store on the same path reads the file on every call. A load that gives no Profiles
        // and a file without this setup both end as nullopt, so callers cannot tell the two apart.
        const auto loaded = ProfileStore(profilesFile).load();
        if (const auto* profiles = std::get_if<Profiles>(&loaded))
            if (const auto found = profiles->constFind(Display::key(twoMonitors)); found != profiles->cend())
                return *found;
        return std::nullopt;
    }

    // Not owned; null if there is no current desk, which TearDown allows for.
    desk::Desk* desk = nullptr;
    // Declared before the environment, so on destruction the variables are put back first and the
    // folder is removed after that.
    QTemporaryDir home;
    ScopedEnvironment environment;
    // the one the program uses, writing where the desktop looks for autostart entries
    AutostartLoginItem loginItem;
    // Declared before the controller, which is built from it, and so destroyed after it.
    std::unique_ptr<desk::DeskServices> services;
    std::unique_ptr<desk::Client> client;
    QList<Display> twoMonitors;
    // The controller is given its address, so it has to outlive the controller; its place before
    // the controller in this list sees to that.
    RestoreNoticeDialog presenter;
    std::unique_ptr<Controller> controller;
    // Set by startController; storedSetup opens this path, so it gives nothing useful earlier.
    QString profilesFile;
    std::unique_ptr<SettingsWindowHost> host;
    QWidget* settingsWindow = nullptr;
    SettingsView* view = nullptr;
};

// Follows one setup from an empty store through its first capture to two renames, one by the
// Return key and one by the button.
TEST_F(SettingsDeskUi, TheFirstLayoutIsSavedAndTheSetupNamed) {
    ASSERT_NO_FATAL_FAILURE(startNotes());
    ASSERT_NO_FATAL_FAILURE(startController());
    // Nothing is stored yet, so what is found after the click must come from the click.
    ASSERT_FALSE(storedSetup().has_value());
    ASSERT_NO_FATAL_FAILURE(openSettings());
    EXPECT_EQ(shown(QStringLiteral("setupPicker")), nullptr) << "a picker without saved setups";

    ASSERT_NO_FATAL_FAILURE(click(button(QStringLiteral("saveFirstLayout"))));
    // Both conditions are needed: the controller has a current setup and is no longer busy. Only
    // then is the file read.
    ASSERT_TRUE(spinUntil([&] { return controller->current().has_value() && !controller->acting(); }))
        << controller->message().toStdString();
    const std::optional<Profile> saved = storedSetup();
    ASSERT_TRUE(saved.has_value()) << "nothing in " << profilesFile.toStdString();
    const QMap<QString, SavedWindow> windows = notes(saved->layout.windows);
    ASSERT_EQ(windows.size(), 2);
    const QMap<QString, SavedWindow> now = services->liveNotes();
    for (const QString& title : {leftNote, rightNote})
        EXPECT_TRUE(close(windows.value(title).frame, now.value(title).frame)) << title.toStdString();
    // The notes start on different monitors, so equal displays would mean that a window was stored
    // with the wrong one.
    EXPECT_NE(windows.value(leftNote).display, windows.value(rightNote).display);
    // The line is polled for, because the controls may be rebuilt some time after the controller
    // has finished.
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("savedLine")) != nullptr; }));
    const QString line = find<QLabel>(QStringLiteral("savedLine"))->text();
    // The count is that of the whole stored layout, not of the notes picked from it. With two
    // windows stored the line has to begin with "2 saved windows · ".
    EXPECT_TRUE(line.startsWith(QStringLiteral("%1 saved windows · ").arg(saved->layout.windows.size())))
        << line.toStdString();
    EXPECT_EQ(shown(QStringLiteral("saveFirstLayout")), nullptr);

    // named from the keyboard; the stored name is trimmed
    auto* name = find<QLineEdit>(QStringLiteral("setupName"));
    // The helper compares the field with the untrimmed text, so up to this point the spaces are
    // still in it; they may go only with Return.
    ASSERT_NO_FATAL_FAILURE(type(name, QStringLiteral("  Home desk ")));
    QTest::keyClick(name, Qt::Key_Return);
    // The check for a value comes first because each call loads the file again and may return
    // nothing.
    ASSERT_TRUE(spinUntil([&] {
        return storedSetup() && storedSetup()->name == QStringLiteral("Home desk");
    })) << "the file has the name "
        << storedSetup().value_or(Profile{}).name.toStdString();
    EXPECT_EQ(name->text().toStdString(), "Home desk");
    // The field now equals the stored name, so there is nothing to rename and the button has to be
    // disabled.
    EXPECT_FALSE(button(QStringLiteral("rename"))->isEnabled());
    auto* picker = find<QComboBox>(QStringLiteral("setupPicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentText().toStdString(), "Home desk · Connected");

    ASSERT_NO_FATAL_FAILURE(type(name, QStringLiteral("Office")));
    ASSERT_NO_FATAL_FAILURE(click(button(QStringLiteral("rename"))));
    // Read without a wait: the new name has to be in the file by the time the click returns.
    EXPECT_EQ(storedSetup().value_or(Profile{}).name.toStdString(), "Office");
    EXPECT_EQ(picker->currentText().toStdString(), "Office · Connected");
}

// Compares three readings of the same windows: on screen before the capture, in the stored pin,
// and on screen after the restore.
TEST_F(SettingsDeskUi, ANewLayoutOfTheCurrentWindowsIsRestoredAfterTheyMoved) {
    ASSERT_NO_FATAL_FAILURE(startNotes());
    ASSERT_NO_FATAL_FAILURE(startController());
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(showPane(2));
    LayoutManager* shownManager = manager();
    ASSERT_NE(shownManager, nullptr);
    // The manager has to show the connected setup although nothing has been saved for it yet.
    EXPECT_EQ(shownManager->setup().toStdString(), Display::key(twoMonitors).toStdString());

    ASSERT_NO_FATAL_FAILURE(click(button(QStringLiteral("newLayout"))));
    ASSERT_TRUE(spinUntil([&] { return shownManager->editor() && shownManager->editor()->isVisible(); }));
    LayoutEditor* editor = shownManager->editor();
    auto* positions = editor->findChild<QComboBox*>(QStringLiteral("positions"));
    ASSERT_NE(positions, nullptr);
    // The preset choice is left alone, so submitting captures the windows where they stand.
    EXPECT_EQ(positions->currentText().toStdString(), "Current windows");
    ASSERT_NO_FATAL_FAILURE(
        type(editor->findChild<QLineEdit*>(QStringLiteral("layoutName")), QStringLiteral("Both notes")));
    // Read before submitting, so the stored pin is measured against positions that do not come
    // from the capture itself.
    const QMap<QString, SavedWindow> before = services->liveNotes();
    ASSERT_EQ(before.size(), 2);
    ASSERT_NO_FATAL_FAILURE(click(editor->findChild<QAbstractButton*>(QStringLiteral("submit"))));
    // the sheet closes once the capture stored the pin
    ASSERT_TRUE(spinUntil([&] { return !shownManager->editor() && !controller->acting(); }))
        << controller->message().toStdString();

    const std::optional<Profile> saved = storedSetup();
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->pins.size(), 1);
    const PinnedLayout pin = saved->pins.front();
    EXPECT_EQ(pin.name.toStdString(), "Both notes");
    const QMap<QString, SavedWindow> pinned = notes(pin.layout.windows);
    ASSERT_EQ(pinned.size(), 2);
    for (const QString& title : {leftNote, rightNote}) {
        const Rect a = pinned.value(title).frame;
        const Rect b = before.value(title).frame;
        EXPECT_TRUE(close(a, b)) << title.toStdString() << " pinned at " << a.x << "," << a.y << " "
                                 << a.width << "x" << a.height << ", on screen at " << b.x << "," << b.y;
    }
    // The new pin has to be the active one, since the restore button is clicked below without
    // choosing a layout first.
    EXPECT_EQ(shownManager->activePin(), std::optional<QUuid>(pin.id));

    // both somewhere else, the left one across to the other monitor
    ASSERT_NO_FATAL_FAILURE(services->moveWindows(
        {{leftNote, Rect{1600, 400, 400, 300}}, {rightNote, Rect{300, 250, 500, 350}}}));
    ASSERT_NO_FATAL_FAILURE(click(button(QStringLiteral("restore"))));
    // Checked right after the click, without a wait. If no run had started, the wait for its end
    // would succeed at once and the comparison would look at windows nobody had tried to place.
    ASSERT_TRUE(controller->acting()) << "no placement run started: " << controller->message().toStdString();
    ASSERT_TRUE(spinUntil([&] { return !controller->acting(); }, 8000));
    const QMap<QString, SavedWindow> after = services->liveNotes();
    for (const QString& title : {leftNote, rightNote}) {
        const Rect placed = after.value(title).frame;
        const Rect target = pinned.value(title).frame;
        EXPECT_TRUE(close(placed, target))
            << title.toStdString() << " is at " << placed.x << "," << placed.y << " " << placed.width << "x"
            << placed.height << ", not at " << target.x << "," << target.y << " " << target.width << "x"
            << target.height << "; " << controller->message().toStdString();
        // The display is checked beside the frame, so a window has to be back on its own monitor
        // as well as at its old position.
        EXPECT_EQ(after.value(title).display.toStdString(), pinned.value(title).display.toStdString());
    }
}

// Needs no notes, only the controller and the window, as no window positions are involved.
TEST_F(SettingsDeskUi, TheLoginSwitchWritesAndRemovesTheAutostartEntry) {
    ASSERT_NO_FATAL_FAILURE(startController());
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(showPane(3));
    const QString entry = home.filePath(QStringLiteral(".config/autostart/quillamore.desktop"));
    // Compared before the click, so the test stops here if the entry would be written anywhere but
    // in the temporary home.
    ASSERT_EQ(AutostartLoginItem::entryPath().toStdString(), entry.toStdString());
    ASSERT_FALSE(QFileInfo::exists(entry));
    auto* login = button(QStringLiteral("openAtLogin"));
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->accessibleName().toStdString(), "Open at login");
    EXPECT_FALSE(login->isChecked());

    ASSERT_NO_FATAL_FAILURE(click(login));
    EXPECT_TRUE(login->isChecked());
    // The switch, the controller's status and the file are checked separately, so a switch that
    // only looks turned on does not pass.
    EXPECT_EQ(controller->loginStatus(), LoginItem::Status::enabled) << controller->message().toStdString();
    QFile written(entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "no autostart entry at " << entry.toStdString();
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]"))) << text.toStdString();
    // The running application is the test program, so its own path is the one expected on the Exec
    // line.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=") +
                              AutostartLoginItem::execValue(QCoreApplication::applicationFilePath())))
        << text.toStdString();

    // Space on the focused switch, as the keyboard turns it off
    login->setFocus(Qt::TabFocusReason);
    // A button toggles when Space is released; keyClick sends both the press and the release.
    QTest::keyClick(login, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_FALSE(login->isChecked());
    // Turning the switch off has to remove the file, not merely mark the entry as disabled.
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_EQ(controller->loginStatus(), LoginItem::Status::notRegistered);
}

// ---- the window at the desktop's font sizes, and what it tells the window manager

// A window property as xprop prints it.
QString windowProperty(WId window, const char* property) {
    // Returns an empty string when xprop cannot be started or takes longer than five seconds, so
    // callers have to ask for text that must be present before they draw anything from text that
    // is absent.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window), QLatin1String(property)});
    if (!xprop.waitForFinished(5000))
        return {};
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

// The window tells the window manager it has one size and no maximize button (size hints with the
// smallest and largest sizes alike; Motif hints without the maximize function and decoration, which
// icewm, fluxbox, xfwm4 and KWin follow), and openbox, which draws its maximize button disabled then,
// allows neither maximizing nor resizing it.
void expectFixedForTheWindowManager(QWidget* window) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    // The window manager fills this property in some time after the window is shown. Waiting for
    // CLOSE proves that the list is there, without which the missing MAXIMIZE and RESIZE below
    // would mean nothing.
    ASSERT_TRUE(spinUntil([&] {
        return windowProperty(window->winId(), "_NET_WM_ALLOWED_ACTIONS").contains(QStringLiteral("CLOSE"));
    })) << windowProperty(window->winId(), "_NET_WM_ALLOWED_ACTIONS").toStdString();
    const QString allowed = windowProperty(window->winId(), "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_FALSE(allowed.contains(QStringLiteral("MAXIMIZE"))) << allowed.toStdString();
    EXPECT_FALSE(allowed.contains(QStringLiteral("RESIZE"))) << allowed.toStdString();
    const QString hints = windowProperty(window->winId(), "WM_NORMAL_HINTS");
    // Written the way xprop prints size hints: a window of 655 by 478 has to show "655 by 478" as
    // both its minimum and its maximum.
    const QString size = QStringLiteral("%1 by %2").arg(window->width()).arg(window->height());
    EXPECT_TRUE(hints.contains(QStringLiteral("program specified minimum size: ") + size) &&
                hints.contains(QStringLiteral("program specified maximum size: ") + size))
        << hints.toStdString();
    // flags, functions, decorations, input mode, status
    const QStringList motif = windowProperty(window->winId(), "_MOTIF_WM_HINTS")
                                  .section(QLatin1Char('='), 1)
                                  .split(QLatin1Char(','));
    // xprop prints the five values after an equals sign, separated by commas. A window without the
    // property gives no equals sign and so a single empty part, and the test stops here before
    // value() can index past the end.
    ASSERT_EQ(motif.size(), 5) << motif.join(',').toStdString();
    // Base 16 accepts the 0x prefix, so " 0x3" becomes 3. Text that is no number becomes 0.
    const auto value = [&](int at) { return motif[at].trimmed().toUInt(nullptr, 16); };
    constexpr uint functionMaximize = 0x10;
    constexpr uint decorationMaximize = 0x40;
    // The two lowest flag bits say that the functions and decorations fields count; without them a
    // window manager ignores those fields, and the zero bits checked next would prove nothing.
    // Functions of 0x2c pass, as 0x2c & 0x10 is 0, while 0x3c would fail.
    EXPECT_EQ(value(0) & 0x3, 0x3u) << "functions and decorations given";
    EXPECT_EQ(value(1) & functionMaximize, 0u);
    EXPECT_EQ(value(2) & decorationMaximize, 0u);
}

// The parameter is the application font's size in points.
class SettingsFontSize : public SettingsDeskUi, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SettingsDeskUi::SetUp();
        fontBefore = QApplication::font();
        QFont font = fontBefore;
        font.setPointSize(GetParam());
        // Set before the test opens the window, so the widgets are built and laid out with this
        // size.
        QApplication::setFont(font);
    }
    void TearDown() override {
        // The window goes first, then the font is put back. The font belongs to the whole process
        // and would otherwise carry over into the tests that follow.
        SettingsDeskUi::TearDown();
        QApplication::setFont(fontBefore);
    }

    QFont fontBefore;
};

// With two displays, a named setup, its saved windows and a pinned layout, the "Display setups" and
// "General" panes show whole, without scrolling, from 9 to 12 points; the window stays on the screen and
// cannot be resized or maximized.
TEST_P(SettingsFontSize, ThePanesShowWithoutScrolling) {
    ASSERT_NO_FATAL_FAILURE(startNotes());
    ASSERT_NO_FATAL_FAILURE(startController());
    // Gives the controller a current setup, for the rename and the pin that follow.
    controller->capture(CapturePurpose::checkpoint());
    ASSERT_TRUE(spinUntil([&] { return controller->current().has_value() && !controller->acting(); }));
    controller->rename(Display::key(twoMonitors), QStringLiteral("Desk at home"));
    // The callback writes to this local by reference, so the test has to wait for it before going
    // on. The flag also marks the end of this capture, since a current setup exists already from
    // the one before.
    bool stored = false;
    controller->capture(CapturePurpose::newPin(QStringLiteral("Writing")),
                        [&](const QUuid&) { stored = true; });
    ASSERT_TRUE(spinUntil([&] { return stored && !controller->acting(); }));
    // as the program runs by default; the pin's message shows in the general pane
    controller->setAutomatic(true);
    ASSERT_NO_FATAL_FAILURE(openSettings());
    // The final size and place depend on the window manager and the layouts, and no single
    // condition tells when both are done.
    settle(300);

    // The available area leaves out panels, and the frame includes the title bar and borders, so
    // the whole decorated window has to fit.
    const QRect screen = settingsWindow->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(settingsWindow->frameGeometry()))
        << settingsWindow->frameGeometry().height() << " high on " << screen.height();
    // Lower bounds only; a larger font may make the window larger.
    EXPECT_GE(settingsWindow->width(), 655);
    EXPECT_GE(settingsWindow->height(), 478);
    ASSERT_NO_FATAL_FAILURE(expectFixedForTheWindowManager(settingsWindow));

    auto* detail = find<QScrollArea>(QStringLiteral("detail"));
    ASSERT_NE(detail, nullptr);
    // Moves the widget's rectangle into viewport coordinates and asks that it lies wholly inside.
    // In a viewport 400 high, a widget 30 high at y 380 reaches 409 and fails. A missing widget
    // ends only this call, and the loop goes on to the next name.
    const auto expectWhole = [&](const QString& name) {
        QWidget* widget = find(name);
        ASSERT_NE(widget, nullptr);
        const QRect placed(widget->mapTo(detail->viewport(), QPoint(0, 0)), widget->size());
        EXPECT_TRUE(detail->viewport()->rect().contains(placed))
            << name.toStdString() << " at " << placed.y() << ".." << placed.bottom() << " in a viewport "
            << detail->viewport()->height() << " high";
    };
    for (const int pane : {1, 3}) {
        SCOPED_TRACE(pane);
        ASSERT_NO_FATAL_FAILURE(showPane(pane));
        settle(100);
        EXPECT_FALSE(detail->verticalScrollBar()->isVisible());
        // A bar can be hidden while the content is still too tall; a maximum of 0 shows that there
        // is nothing to scroll.
        EXPECT_EQ(detail->verticalScrollBar()->maximum(), 0);
        for (const char* name : pane == 1 ? std::vector<const char*>{"savedLine", "setupActions",
                                                                     "manageLayouts", "displayNameRow2"}
                                          : std::vector<const char*>{"privacyNote", "message"})
            expectWhole(QLatin1String(name));
    }

    // the layout editor, a sheet of one size, is no more resizable
    ASSERT_NO_FATAL_FAILURE(showPane(2));
    ASSERT_NO_FATAL_FAILURE(click(button(QStringLiteral("newLayout"))));
    LayoutManager* shownManager = manager();
    ASSERT_TRUE(spinUntil([&] { return shownManager->editor() && shownManager->editor()->isVisible(); }));
    // The editor has a window id of its own, so its hints are read separately from those of the
    // settings window.
    ASSERT_NO_FATAL_FAILURE(expectFixedForTheWindowManager(shownManager->editor()));
    // Closes the editor without storing a layout.
    shownManager->editor()->reject();
}

INSTANTIATE_TEST_SUITE_P(Points, SettingsFontSize, testing::Values(9, 10, 11, 12),
                         [](const testing::TestParamInfo<int>& size) {
                             // Gives test names such as ThePanesShowWithoutScrolling/9pt. Only
                             // letters, digits and underscores are allowed here.
                             return std::to_string(size.param) + "pt";
                         });

// ---- pictures of the settings window for the docs: QUILLAMORE_SCREENSHOTS=folder runs them

struct Look {
    // Used in both the test name and the picture's file name, so it has to be plain letters or
    // digits.
    const char* name;
    bool dark;
};

// Runs the desk fixture with a fixed style, palette and locale, so that the two looks differ in
// nothing but their colours.
class SettingsPictures : public SettingsDeskUi, public testing::WithParamInterface<Look> {
protected:
    void SetUp() override {
        folder = qEnvironmentVariable("QUILLAMORE_SCREENSHOTS");
        // Tested before the base SetUp, so a skipped run touches neither the monitors nor the
        // environment. TearDown still runs after a skip and recognizes it by the empty folder.
        if (folder.isEmpty())
            GTEST_SKIP() << "QUILLAMORE_SCREENSHOTS names no folder";
        ASSERT_TRUE(QDir().mkpath(folder));
        SettingsDeskUi::SetUp();
        // The name is kept, not the pointer, because the application deletes its old style when a
        // new one is set.
        styleBefore = QApplication::style()->name();
        paletteBefore = QApplication::palette();
        localeBefore = QLocale();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // Comes after the style, since the light look takes the standard palette of the style just
        // set.
        QApplication::setPalette(GetParam().dark ? palettes::dark()
                                                 : QApplication::style()->standardPalette());
        // Numbers and dates in the pictures then read the same whatever the locale of the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void TearDown() override {
        SettingsDeskUi::TearDown();
        // After a skip nothing was saved, so there is nothing to put back.
        if (folder.isEmpty())
            return;
        QApplication::setStyle(QStyleFactory::create(styleBefore));
        QApplication::setPalette(paletteBefore);
        QLocale::setDefault(localeBefore);
    }

    // The window's frame and what it has in front, with a little of the desk around it.
    void picture(const QString& pane, const QList<QWidget*>& windows) {
        // no pointer over a control, so nothing shows its hover
        ASSERT_EQ(desk->run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("3000"),
                             QStringLiteral("1000")}),
                  0);
        // Time for the hover to fade and the windows to be redrawn before the screen is read.
        settle(700);
        // the desk's pixels: under QT_SCALE_FACTOR the widgets count larger ones
        const qreal ratio = windows.front()->devicePixelRatioF();
        // Starts empty, so uniting it with the first frame gives that frame. At a ratio of 2, a
        // frame of 600x400 at 100,50 counts as 1200x800 at 200,100 on the desk.
        QRect around;
        for (QWidget* shown : windows) {
            const QRect frame = shown->frameGeometry();
            around = around.united(QRect(qRound(frame.x() * ratio), qRound(frame.y() * ratio),
                                         qRound(frame.width() * ratio), qRound(frame.height() * ratio)));
        }
        const int margin = qRound(24 * ratio);
        // Cut to the 1440x900 area the pictures come from, which also keeps the offsets from going
        // negative: a frame at x 10 with a margin of 24 would start at -14 and starts at 0
        // instead.
        around = around.adjusted(-margin, -margin, margin, margin).intersected(QRect(0, 0, 1440, 900));
        const QString whole = desk->tempDir() + QStringLiteral("/root.png");
        // The whole screen is taken and cropped afterwards, so the picture shows the decorations
        // and the windows as they overlap.
        ASSERT_EQ(
            desk->run({QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"), whole}),
            0);
        // A frame of 600x400 at 200,100 with a margin of 24 gives 648x448+176+76.
        const QString geometry = QStringLiteral("%1x%2+%3+%4")
                                     .arg(around.width())
                                     .arg(around.height())
                                     .arg(around.x())
                                     .arg(around.y());
        const QString file =
            QDir(folder).filePath(QStringLiteral("settings-%1-%2%3.png")
                                      .arg(pane, QLatin1String(GetParam().name),
                                           ratio == 1 ? QString() : QStringLiteral("@%1x").arg(ratio)));
        // Without +repage the cropped image would keep the canvas size and offset of the full
        // screen.
        ASSERT_EQ(desk->run({QStringLiteral("convert"), whole, QStringLiteral("-crop"), geometry,
                             QStringLiteral("+repage"), file}),
                  0);
    }

    QString folder;
    QString styleBefore;
    QPalette paletteBefore;
    QLocale localeBefore;
};

// Builds up the state to be shown before the window opens, then takes the pictures in turn: the
// setups pane, the layouts pane, the editor above it and the general pane.
TEST_P(SettingsPictures, OfEachPaneAndTheEditor) {
    ASSERT_EQ(desk->run({QStringLiteral("xsetroot"), QStringLiteral("-solid"), QStringLiteral("#5b7684")}),
              0);
    // one program each, as the window list names applications by their process
    std::vector<std::unique_ptr<desk::Client>> programs;
    for (const QStringList& arguments :
         {QStringList{"--class", "gnome-text-editor,org.gnome.TextEditor", "--title", "notes.md",
                      "--geometry", "640x480+60+60", "--open", "1"},
          QStringList{"--class", "org.gnome.Console,org.gnome.Console", "--title", "~/src/quillamore",
                      "--geometry", "620x400+700+380", "--open", "1"},
          QStringList{"--class", "Navigator,firefox", "--title", "Release notes — Mozilla Firefox",
                      "--geometry", "1200x800+1640+120", "--open", "1"}}) {
        programs.push_back(desk->startClient(arguments));
        ASSERT_NE(programs.back(), nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(startController());

    // a saved setup with a name, a named display and two pinned layouts
    controller->capture(CapturePurpose::checkpoint());
    ASSERT_TRUE(spinUntil([&] { return controller->current().has_value() && !controller->acting(); }));
    controller->rename(Display::key(twoMonitors), QStringLiteral("Desk at home"));
    // Only the display that is not primary gets a name, so the other keeps its own.
    for (const Display& display : twoMonitors)
        if (!display.primary)
            controller->renameDisplay(display.id, QStringLiteral("Big screen"));
    for (const QString& name : {QStringLiteral("Writing"), QStringLiteral("Review")}) {
        bool stored = false;
        controller->capture(CapturePurpose::newPin(name), [&](const QUuid&) { stored = true; });
        ASSERT_TRUE(spinUntil([&] { return stored && !controller->acting(); }))
            << controller->message().toStdString();
        // Moves one window between the two captures, so the pins differ: Writing has it where the
        // client opened it, Review at 1700,500.
        ASSERT_NO_FATAL_FAILURE(
            services->moveWindows({{QStringLiteral("~/src/quillamore"), Rect{1700, 500, 620, 400}}}));
    }

    // as the program runs by default
    controller->setAutomatic(true);
    // the plain windows of desk_client out of the way, to the right monitor
    ASSERT_NO_FATAL_FAILURE(services->moveWindows(
        {{QStringLiteral("notes.md"), Rect{1500, 40, 640, 480}},
         {QStringLiteral("~/src/quillamore"), Rect{1560, 560, 620, 400}},
         {QStringLiteral("Release notes — Mozilla Firefox"), Rect{2100, 120, 1200, 800}}}));

    ASSERT_NO_FATAL_FAILURE(openSettings());
    // Taken without showPane, as the window opens on this pane.
    ASSERT_NO_FATAL_FAILURE(picture(QStringLiteral("setups"), {settingsWindow}));

    ASSERT_NO_FATAL_FAILURE(showPane(2));
    ASSERT_NO_FATAL_FAILURE(click(button(QStringLiteral("savedWindows"))));
    ASSERT_TRUE(manager()->savedWindowsShown());
    // scrolled down to the saved windows
    settle(200);
    auto* detail = find<QScrollArea>(QStringLiteral("detail"));
    ASSERT_NE(detail, nullptr);
    // Measured in the scrolled content, not in the viewport, so the value does not depend on the
    // current scroll position and can be given to the scroll bar. A row at y 300 scrolls to 294,
    // which leaves 6 pixels above it.
    const int pins = find(QStringLiteral("pinRow"))->mapTo(detail->widget(), QPoint(0, 0)).y();
    detail->verticalScrollBar()->setValue(pins - 6);
    ASSERT_NO_FATAL_FAILURE(picture(QStringLiteral("layouts"), {settingsWindow}));

    // back up to the button that opens the editor
    detail->verticalScrollBar()->setValue(0);
    ASSERT_NO_FATAL_FAILURE(click(button(QStringLiteral("newLayout"))));
    LayoutManager* shownManager = manager();
    ASSERT_TRUE(spinUntil([&] { return shownManager->editor() && shownManager->editor()->isVisible(); }));
    LayoutEditor* editor = shownManager->editor();
    ASSERT_NO_FATAL_FAILURE(
        type(editor->findChild<QLineEdit*>(QStringLiteral("layoutName")), QStringLiteral("Presenting")));
    // Both windows are passed, so the crop covers the two frames together; the first supplies the
    // pixel ratio.
    ASSERT_NO_FATAL_FAILURE(picture(QStringLiteral("editor"), {settingsWindow, editor}));
    editor->reject();
    // The editor has to be gone before the next pane is shown, or it could still be in the last
    // picture.
    ASSERT_TRUE(spinUntil([&] { return !shownManager->editor(); }));

    ASSERT_NO_FATAL_FAILURE(showPane(3));
    ASSERT_NO_FATAL_FAILURE(picture(QStringLiteral("general"), {settingsWindow}));
}

INSTANTIATE_TEST_SUITE_P(Docs, SettingsPictures, testing::Values(Look{"light", false}, Look{"dark", true}),
                         [](const testing::TestParamInfo<Look>& look) {
                             return std::string(look.param.name);
                         });

} // namespace

} // namespace quillamore
