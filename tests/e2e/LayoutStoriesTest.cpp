#include "Story.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quillamore {

// A person at the desk who opens the program's own windows with the pointer and the keyboard: the
// settings window's open-at-login switch, and a pinned layout taken onto other monitors through the
// restore notice.

namespace {

using e2e::hasKeyboard;
using e2e::menu;
using e2e::notice;
using e2e::settingsWindow;
using e2e::ShownWindow;

const QString notes = QStringLiteral("Notes");
const QString left = QStringLiteral("Left note");
const QString right = QStringLiteral("Right note");

const QRect dummy0(0, 0, 1440, 900);

// The tray icon: the program's little window inside tint2's 30 pixels along the primary's bottom.
std::optional<ShownWindow> trayIcon() {
    for (const ShownWindow& window : e2e::shownWindows())
        if (window.title == QStringLiteral("Quillamore") && window.rect.top() >= 870 &&
            window.rect.height() <= 30)
            return window;
    return std::nullopt;
}

bool inside(const std::optional<Rect>& frame, const QRect& display) {
    return frame &&
           display.contains(QRect(int(frame->x), int(frame->y), int(frame->width), int(frame->height)));
}

std::string describe(const QRect& r) {
    return e2e::describe(Rect{double(r.x()), double(r.y()), double(r.width()), double(r.height())});
}

class LayoutStories : public e2e::Story {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Story::SetUp());
        ASSERT_TRUE(desk->startPanel({false, true})) << desk->error().toStdString();
        ASSERT_TRUE(home.markOpenedBefore());
    }

    void TearDown() override {
        Story::TearDown();
        // the tests after these find the standard desk
        if (desk && desk->isRunning()) {
            EXPECT_TRUE(desk->startPanel({})) << desk->error().toStdString();
        }
    }

    // The program started as the session starts it, watching the desk, its icon in the tray.
    void startProgram() {
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.monitors());
        ASSERT_TRUE(program.runsUntil([] { return trayIcon().has_value(); })) << "no tray icon; stderr:\n"
                                                                              << program.stderrText();
    }

    void openMenu() {
        const std::optional<ShownWindow> icon = trayIcon();
        ASSERT_TRUE(icon);
        ASSERT_TRUE(e2e::clickAt(icon->rect.center()));
        ASSERT_TRUE(program.runsUntil([] { return menu().has_value(); })) << "no menu; stderr:\n"
                                                                          << program.stderrText();
    }

    // A second launch of the binary asks the running program for its settings window.
    void openSettings() {
        const e2e::Result second = program.command({});
        ASSERT_EQ(second.code, 0) << second;
        ASSERT_TRUE(program.runsUntil([] { return hasKeyboard(settingsWindow()); }))
            << "no settings window with the keyboard; stderr:\n"
            << program.stderrText();
    }

    // The setups the program lists, as `list --json` prints them.
    QJsonArray setups() const {
        const e2e::Result listed = program.command({QStringLiteral("list"), QStringLiteral("--json")});
        return listed.code == 0 ? QJsonDocument::fromJson(listed.out.toUtf8()).array() : QJsonArray{};
    }

    std::optional<QJsonObject> setup(const QString& key) const {
        for (const QJsonValue& value : setups())
            if (value.toObject().value(QStringLiteral("key")).toString() == key)
                return value.toObject();
        return std::nullopt;
    }
};

// ---- open at login

// The Exec line of a desktop entry, its one argument unquoted.
QString execProgram(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (!line.startsWith(QStringLiteral("Exec=")))
            continue;
        QString value = line.mid(5).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

TEST_F(LayoutStories, OpenAtLoginWritesTheAutostartEntryAndTurningItOffRemovesIt) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openSettings());
    const QString entry = home.filePath(QStringLiteral(".config/autostart/quillamore.desktop"));
    ASSERT_FALSE(QFileInfo::exists(entry));

    // the keyboard starts on the first pane of the sidebar: on to "General", then past "Automatic
    // layouts" to "Open at login"
    ASSERT_TRUE(e2e::press(QStringLiteral("Tab")));
    ASSERT_TRUE(e2e::press(QStringLiteral("Tab")));
    ASSERT_TRUE(e2e::press(QStringLiteral("space")));
    ASSERT_TRUE(e2e::press(QStringLiteral("Tab")));
    ASSERT_TRUE(e2e::press(QStringLiteral("Tab")));
    ASSERT_TRUE(e2e::press(QStringLiteral("space")));
    ASSERT_TRUE(program.runsUntil([&] { return QFileInfo(entry).isFile(); }))
        << "no autostart entry; stderr:\n"
        << program.stderrText();
    // the session starts what the entry names: the program as installed
    EXPECT_EQ(execProgram(entry), QFileInfo(desk::ProgramHome::binary()).canonicalFilePath());

    ASSERT_TRUE(e2e::press(QStringLiteral("space")));
    EXPECT_TRUE(program.runsUntil([&] { return !QFileInfo::exists(entry); })) << "the entry stayed; stderr:\n"
                                                                              << program.stderrText();
}

// ---- a pinned layout on other monitors

TEST_F(LayoutStories, APinnedLayoutGoesOntoTheDisplaysChosenInTheRestoreNotice) {
    ASSERT_NO_FATAL_FAILURE(openNotes());
    const QString twoMonitors = hands->setup();
    const std::optional<Rect> leftPinned = hands->frame(notes, left);
    ASSERT_TRUE(leftPinned);
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // the setup's first layout is saved: the menu offers to restore it
    ASSERT_TRUE(program.runsUntil(
        [&] {
            return setup(twoMonitors).value_or(QJsonObject{}).value(QStringLiteral("windows")).toInt() == 2;
        },
        20000))
        << program.stderrText();

    // pin the windows as they are: down the menu to "Save as Layout…" (Identify, the map's two displays,
    // the two display buttons, Save layout, Restore layout), a name, Return
    ASSERT_NO_FATAL_FAILURE(openMenu());
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(e2e::press(QStringLiteral("Tab")));
    ASSERT_TRUE(e2e::press(QStringLiteral("space")));
    ASSERT_TRUE(e2e::typeText(QStringLiteral("Both monitors")));
    ASSERT_TRUE(e2e::press(QStringLiteral("Return")));
    ASSERT_TRUE(program.runsUntil([&] {
        const QJsonArray pins =
            setup(twoMonitors).value_or(QJsonObject{}).value(QStringLiteral("pins")).toArray();
        return pins.size() == 1 &&
               pins.first().toObject().value(QStringLiteral("name")).toString() ==
                   QStringLiteral("Both monitors") &&
               pins.first().toObject().value(QStringLiteral("windows")).toInt() == 2;
    })) << program.command({QStringLiteral("list")});
    ASSERT_TRUE(e2e::press(QStringLiteral("Escape")));
    ASSERT_TRUE(program.runsUntil([] { return !menu().has_value(); }));

    // other hardware: the right monitor gone, a smaller one in its place
    ASSERT_TRUE(desk->unplug(QStringLiteral("DUMMY1")));
    ASSERT_TRUE(desk->plug(QStringLiteral("DUMMY2"), QStringLiteral("1280x1024"),
                           QStringLiteral("--right-of"), QStringLiteral("DUMMY0")));
    const QString spare = hands->setup();
    ASSERT_NE(spare, twoMonitors);
    // settled: its first sample made the new setup known
    ASSERT_TRUE(program.runsUntil([&] { return setup(spare).has_value(); }, 20000)) << program.stderrText();
    const Rect leftNow{700, 300, 400, 300};
    const Rect rightNow{1600, 100, 500, 350};
    ASSERT_TRUE(hands->move(notes, left, leftNow));
    ASSERT_TRUE(hands->move(notes, right, rightNow));
    const std::optional<Rect> leftMoved = hands->frame(notes, left);
    const std::optional<Rect> rightMoved = hands->frame(notes, right);
    ASSERT_TRUE(leftMoved && rightMoved);

    // the pin lives with the setup it was made on: the settings window's Layouts pane, that setup picked
    // by typing the first letter its name shares with the connected one
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_TRUE(e2e::press(QStringLiteral("Tab")));
    ASSERT_TRUE(e2e::press(QStringLiteral("space")));
    ASSERT_TRUE(e2e::press(QStringLiteral("Tab")));
    ASSERT_TRUE(e2e::press(QStringLiteral("Tab")));
    ASSERT_TRUE(e2e::press(QStringLiteral("2")));
    // New layout…, the pin's row, Restore
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(e2e::press(QStringLiteral("Tab")));

    // the notice, and the right monitor's windows sent to the left one instead of the new monitor, then
    // Escape: nothing moves
    ASSERT_TRUE(e2e::press(QStringLiteral("space")));
    ASSERT_TRUE(program.runsUntil([] { return hasKeyboard(notice()); })) << "no notice; stderr:\n"
                                                                         << program.stderrText();
    ASSERT_TRUE(e2e::press(QStringLiteral("Tab")));
    ASSERT_TRUE(e2e::press(QStringLiteral("Up")));
    ASSERT_TRUE(e2e::press(QStringLiteral("Escape")));
    ASSERT_TRUE(program.runsUntil([] { return !notice().has_value(); })) << "Escape left the notice open";
    ASSERT_TRUE(program.runsUntil([] { return hasKeyboard(settingsWindow()); }));
    ASSERT_TRUE(program.runsFor(2000)) << program.stderrText();
    EXPECT_TRUE(e2e::within2(hands->frame(notes, left).value_or(Rect{}), *leftMoved))
        << "after Cancel the left note is at " << e2e::describe(hands->frame(notes, left));
    EXPECT_TRUE(e2e::within2(hands->frame(notes, right).value_or(Rect{}), *rightMoved))
        << "after Cancel the right note is at " << e2e::describe(hands->frame(notes, right));

    // again from Restore, which kept the keyboard; Return on "Restore Anyway" answers nothing, Space does
    ASSERT_TRUE(e2e::press(QStringLiteral("space")));
    ASSERT_TRUE(program.runsUntil([] { return hasKeyboard(notice()); })) << "no notice; stderr:\n"
                                                                         << program.stderrText();
    ASSERT_TRUE(e2e::press(QStringLiteral("Tab")));
    ASSERT_TRUE(e2e::press(QStringLiteral("Up")));
    ASSERT_TRUE(e2e::press(QStringLiteral("Tab")));
    ASSERT_TRUE(e2e::press(QStringLiteral("Return")));
    ASSERT_TRUE(program.runsFor(1500)) << program.stderrText();
    ASSERT_TRUE(notice().has_value()) << "Return answered the notice";
    ASSERT_TRUE(e2e::press(QStringLiteral("space")));
    EXPECT_TRUE(program.runsUntil(
        [&] {
            return inside(hands->frame(notes, right), dummy0) &&
                   e2e::within2(hands->frame(notes, left).value_or(Rect{}), *leftPinned);
        },
        15000))
        << "the right note is at " << e2e::describe(hands->frame(notes, right)) << ", not on DUMMY0 "
        << describe(dummy0) << "; the left note is at " << e2e::describe(hands->frame(notes, left))
        << ", pinned at " << e2e::describe(leftPinned) << "; stderr:\n"
        << program.stderrText();
    EXPECT_FALSE(notice().has_value());
}

} // namespace

} // namespace quillamore
