#include "ControllerOnDesk.h"

#include "controller/Controller.h"
#include "model/ProfileStore.h"
#include "notice/RestoreNoticeDialog.h"
#include "placement/ApplyLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace quillamore {

// A pinned layout restored on changed monitors through the real notice dialog, answered with keys that
// go through the X server the way a user's do, on the real platform and worker thread. Automatic mode
// is off, so only the restore moves windows.

namespace {

const QString leftNote = QStringLiteral("Left note");
const QString rightNote = QStringLiteral("Right note");

using desk::notes;

bool tabStop(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled();
}

// The Tab presses that take the focus from `from` to `to`, along the focus chain as Tab walks it; -1 when
// Tab never reaches `to`.
int tabsBetween(QWidget* from, QWidget* to) {
    int tabs = 0;
    QWidget* widget = from;
    while (widget != to) {
        do
            widget = widget->nextInFocusChain();
        while (!tabStop(widget) && widget != from);
        if (widget == from)
            return -1;
        ++tabs;
    }
    return tabs;
}

// Answers the notice from the keyboard: once the dialog has become the active window, xdotool types the
// keys the plan gives (xdotool key names) into whatever has the focus. The plan sees the dialog as it is
// on screen, with the focus where Qt put it; when it returns nothing, the dialog is cancelled.
class Keyboard {
public:
    using Plan = std::function<std::optional<QStringList>(RestoreNoticeWindow& dialog, QWidget& focus)>;

    explicit Keyboard(Plan plan)
        : m_plan(std::move(plan)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start(20);
        // an answer that never comes must not keep the modal loop open until the test program is killed
        QTimer::singleShot(15000, &m_poll, [this] {
            // one read of the weak pointer: a second could be null for all the optimiser knows
            if (RestoreNoticeWindow* dialog = m_dialog; dialog && dialog->isVisible()) {
                m_failure = "the dialog was still open after the keys";
                dialog->reject();
            }
        });
    }
    ~Keyboard() {
        for (QProcess* process : {&m_activate, &m_typist}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(2000);
            }
        }
    }

    // Waits for the typing to end; empty when every key went out.
    std::string failure() {
        if (m_failure.empty() && m_typed) {
            if (!m_typist.waitForFinished(5000) || m_typist.exitStatus() != QProcess::NormalExit ||
                m_typist.exitCode() != 0)
                m_failure =
                    "xdotool could not type the keys: " + m_typist.readAllStandardError().toStdString();
        } else if (m_failure.empty()) {
            m_failure = m_dialog ? "no keys were typed" : "no dialog was shown";
        }
        return m_failure;
    }

private:
    void poll() {
        if (!m_dialog) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<RestoreNoticeWindow*>(top); dialog && dialog->isVisible())
                    m_dialog = dialog;
            }
            if (!m_dialog)
                return;
            // the window manager gives focus to new windows by itself; this only makes sure of it
            m_activate.start(QStringLiteral("xdotool"),
                             {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                              QString::number(m_dialog->winId())});
        }
        QWidget* focus = QApplication::focusWidget();
        if (!m_dialog->isActiveWindow() || !focus || focus->window() != m_dialog)
            return;
        m_poll.stop();
        const std::optional<QStringList> keys = m_plan(*m_dialog, *focus);
        if (!keys) {
            m_failure = "the dialog was not the one the keys were meant for";
            m_dialog->reject();
            return;
        }
        m_typist.start(QStringLiteral("xdotool"),
                       QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} +
                           *keys);
        m_typed = true;
    }

    Plan m_plan;
    QTimer m_poll;
    QPointer<RestoreNoticeWindow> m_dialog;
    QProcess m_activate;
    QProcess m_typist;
    bool m_typed = false;
    std::string m_failure;
};

// When QUILLAMORE_NOTICE_PICTURE names a file, a picture of the dialog on the desk, frame included, is saved
// there (for the docs).
void savePicture(RestoreNoticeWindow& dialog) {
    const QString path = qEnvironmentVariable("QUILLAMORE_NOTICE_PICTURE");
    if (path.isEmpty())
        return;
    dialog.repaint();
    QCoreApplication::processEvents();
    const QRect frame = dialog.frameGeometry();
    const QString crop =
        QStringLiteral("%1x%2+%3+%4").arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y());
    EXPECT_EQ(QProcess::execute(QStringLiteral("import"),
                                {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                 crop, QStringLiteral("+repage"), path}),
              0)
        << "no picture was saved";
}

class NoticeDeskUi : public testing::Test, public desk::ControllerOnDesk {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openDesk());
        ASSERT_NO_FATAL_FAILURE(startServices());
        ASSERT_TRUE(services->logind.isRegistered());
        services->defaults.setValue(QStringLiteral("automatic"), false);

        client = desk::startNotes(*desk);
        ASSERT_NE(client, nullptr);
        twoMonitors = services->displaysNow().value_or(QList<Display>{});
        ASSERT_EQ(twoMonitors.size(), 2);

        controller = std::make_unique<Controller>(
            services->forController(loginItem), ProfileStore(dir.filePath(QStringLiteral("profiles.json"))));
        controller->setNoticePresenter(&presenter);
        controller->start();
        ASSERT_FALSE(controller->automatic());
        ASSERT_TRUE(
            spinUntil([&] { return controller->trusted() && controller->displays() == twoMonitors; }));

        // the pin, as the menu's "save layout" takes it
        controller->capture(CapturePurpose::newPin(QStringLiteral("Notes")),
                            [&](const QUuid& id) { pin = id; });
        ASSERT_TRUE(spinUntil([&] { return !pin.isNull(); })) << controller->message().toStdString();
        const auto profile = controller->profiles().constFind(Display::key(twoMonitors));
        ASSERT_NE(profile, controller->profiles().cend());
        ASSERT_EQ(profile->pins.size(), 1);
        saved = profile->pins.front().layout;
        ASSERT_EQ(notes(saved.windows).size(), 2);
        ASSERT_NE(notes(saved.windows).value(leftNote).display,
                  notes(saved.windows).value(rightNote).display);
    }

    // the controller, which shows its notices through the presenter, goes first
    void TearDown() override { closeDesk(); }

    // The controller has taken in the monitors as the server shows them now.
    bool follows() {
        return spinUntil([&] {
            const auto now = services->displaysNow();
            return now && controller->displays() == *now;
        });
    }

    // Restores the pin with the keyboard's answer, lets the placement run end and checks that every note is
    // where `expected` puts it on the displays of now, within 2 points, on the display it names.
    void restoreAndCheck(const Keyboard::Plan& plan, const Layout& expected) {
        const QList<Display> now = services->displaysNow().value_or(QList<Display>{});
        {
            Keyboard keyboard(plan);
            controller->restorePin(pin, Display::key(twoMonitors));
            ASSERT_EQ(keyboard.failure(), "");
        }
        ASSERT_TRUE(controller->acting())
            << "no placement run started: " << controller->message().toStdString();
        ASSERT_TRUE(spinUntil([&] { return !controller->acting(); }, 8000));

        const QMap<QString, SavedWindow> windows = services->liveNotes();
        for (const SavedWindow& window : notes(expected.windows)) {
            const std::optional<Rect> target = expected.destination(window, now);
            ASSERT_TRUE(target.has_value()) << window.title.toStdString();
            ASSERT_TRUE(windows.contains(window.title)) << window.title.toStdString();
            const SavedWindow& placed = windows.value(window.title);
            EXPECT_EQ(placed.display.toStdString(), window.display.toStdString())
                << window.title.toStdString();
            EXPECT_TRUE(close(placed.frame, *target))
                << window.title.toStdString() << " is at " << placed.frame.x << "," << placed.frame.y << " "
                << placed.frame.width << "x" << placed.frame.height << ", not at " << target->x << ","
                << target->y << " " << target->width << "x" << target->height << "; "
                << controller->message().toStdString();
        }
    }

    RestoreNoticeDialog presenter;
    QUuid pin;
    Layout saved;
};

TEST_F(NoticeDeskUi, OtherMonitorTakesTheDestinationsChosenWithTheKeys) {
    ASSERT_TRUE(desk->unplug(QStringLiteral("DUMMY1")));
    ASSERT_TRUE(desk->plug(QStringLiteral("DUMMY2"), QStringLiteral("1920x1080"),
                           QStringLiteral("--right-of"), QStringLiteral("DUMMY0")));
    ASSERT_TRUE(follows());
    const QList<Display> now = *services->displaysNow();
    ASSERT_EQ(now.size(), 2);
    const QString left = notes(saved.windows).value(leftNote).display;
    const QString right = notes(saved.windows).value(rightNote).display;
    QString replacement;
    for (const Display& display : now)
        if (display.id != left)
            replacement = display.id;
    ASSERT_FALSE(replacement.isEmpty());
    ASSERT_NE(replacement.toStdString(), right.toStdString()) << "the new output must be another display";
    services->moveWindows({{leftNote, Rect{300, 300, 400, 300}}, {rightNote, Rect{1800, 500, 500, 350}}});

    // The form preselects the left monitor for itself and the new one for the one it replaced; the keys
    // swap them. Return first, which must choose nothing.
    const std::optional<Layout> expected = saved.remapped(now, {{left, replacement}, {right, left}});
    ASSERT_TRUE(expected.has_value());
    restoreAndCheck(
        [](RestoreNoticeWindow& dialog, QWidget& focus) -> std::optional<QStringList> {
            auto* first = dialog.findChild<QComboBox*>(QStringLiteral("destination1"));
            auto* second = dialog.findChild<QComboBox*>(QStringLiteral("destination2"));
            auto* action = dialog.findChild<QPushButton*>(QStringLiteral("actionButton"));
            EXPECT_EQ(&focus, first) << "the focus starts at " << focus.objectName().toStdString();
            EXPECT_EQ(tabsBetween(first, second), 1);
            const int toAction = tabsBetween(second, action);
            EXPECT_GT(toAction, 0);
            if (&focus != first || tabsBetween(first, second) != 1 || toAction <= 0 || !action->isEnabled())
                return std::nullopt;
            savePicture(dialog);
            QStringList keys{QStringLiteral("Return"), QStringLiteral("Down"), QStringLiteral("Tab"),
                             QStringLiteral("Up")};
            for (int i = 0; i < toAction; ++i)
                keys.append(QStringLiteral("Tab"));
            keys.append(QStringLiteral("space"));
            return keys;
        },
        *expected);
}

TEST_F(NoticeDeskUi, NewModeIsAdaptedToWithTheKeys) {
    ASSERT_TRUE(desk->xrandr({"--output", "DUMMY1", "--mode", "desk1280x1024"}));
    ASSERT_TRUE(spinUntil([&] {
        const auto now = services->displaysNow();
        return now && now->size() == 2 && Display::key(*now) == Display::key(twoMonitors) &&
               *now != twoMonitors;
    }));
    ASSERT_TRUE(follows());
    services->moveWindows({{leftNote, Rect{500, 200, 400, 300}}, {rightNote, Rect{100, 400, 500, 350}}});

    restoreAndCheck(
        [](RestoreNoticeWindow& dialog, QWidget& focus) -> std::optional<QStringList> {
            auto* action = dialog.findChild<QPushButton*>(QStringLiteral("actionButton"));
            EXPECT_EQ(dialog.findChild<QComboBox*>(), nullptr) << "a new mode needs no destinations";
            EXPECT_EQ(action->text().toStdString(), "Adapt and Restore");
            const int toAction = &focus == action ? 0 : tabsBetween(&focus, action);
            EXPECT_GE(toAction, 0);
            if (toAction < 0 || !action->isEnabled())
                return std::nullopt;
            QStringList keys{QStringLiteral("Return")};
            for (int i = 0; i < toAction; ++i)
                keys.append(QStringLiteral("Tab"));
            keys.append(QStringLiteral("space"));
            return keys;
        },
        saved);
}

} // namespace

} // namespace quillamore
