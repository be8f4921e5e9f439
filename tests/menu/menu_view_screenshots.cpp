// Pictures of the open menu for the docs, over a controller on fake platform services: with access, a
// focused window, pinned layouts and a restore just done; without access; and with many pinned layouts
// while a clashing name is typed, automation paused. Each in a light and a dark palette, drawn at device
// pixel ratio 2 (at the screen's under QT_SCALE_FACTOR) and saved as PNGs into the folder given as the only
// argument. Needs no X server: QT_QPA_PLATFORM=offscreen menu_view_screenshots docs/screenshots.
#include "controller/ControllerRig.h"
#include "menu/MenuView.h"
#include "model/Translations.h"
#include "support/Palettes.h"
#include "support/Pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleFactory>
#include <QTextStream>
#include <QVBoxLayout>

namespace quillamore {
namespace {

using namespace rig;

// The panel around the menu as the desktop shows it: a rounded sheet in the window colour.
class Panel final : public QWidget {
public:
    Panel() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF sheet = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(palette().color(QPalette::WindowText).lighter(100), 1));
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.16f);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRoundedRect(sheet, 12, 12);
    }
};

// Two displays: a laptop panel, the primary, and a larger monitor on its right, bottom edges level.
void plugDesk(Rig& r) {
    r.screens.clear();
    r.screens.addScreen(1, leftId, QStringLiteral("eDP-1"), Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1048});
    r.screens.addScreen(2, rightId, QStringLiteral("DELL U2720Q"), Rect{1920, 0, 2560, 1440},
                        Rect{1920, 0, 2560, 1440});
}

struct Live {
    QString app;
    QString name;
    qint32 pid;
    QString title;
    Rect frame; // where it is saved, in the global top-left space
};

const QList<Live> liveWindows = {
    {QStringLiteral("org.gnome.TextEditor"),
     QStringLiteral("Text Editor"),
     301,
     QStringLiteral("notes.md"),
     {60, 40, 1100, 960}},
    {QStringLiteral("firefox"),
     QStringLiteral("Firefox"),
     302,
     QStringLiteral("Mozilla Firefox"),
     {1980, -320, 1560, 1360}},
    {QStringLiteral("org.gnome.Terminal"),
     QStringLiteral("Terminal"),
     303,
     QStringLiteral("~/src"),
     {1200, 520, 680, 500}},
    {QStringLiteral("thunderbird"),
     QStringLiteral("Thunderbird"),
     304,
     QStringLiteral("Inbox"),
     {3580, -320, 860, 660}},
    {QStringLiteral("code"),
     QStringLiteral("Code"),
     305,
     QStringLiteral("quillamore"),
     {3580, 380, 860, 700}},
};

// The setup "Desk at home": its layout holds the windows above at their saved places, the pins given.
void writeSetup(Rig& r, const QStringList& pinNames, bool withEmptyPin) {
    Layout layout{r.clock.now().adding(-3600 * 5), r.displays(), {}};
    for (const Live& live : liveWindows)
        layout.windows.append(
            savedWindow(live.app, live.title, live.frame.x >= 1920 ? rightId : leftId, live.frame));
    Profile profile{QStringLiteral("Desk at home"), layout, {}};
    for (const QString& name : pinNames)
        profile.pins.append(PinnedLayout{QUuid::createUuid(), name, layout});
    if (withEmptyPin)
        profile.pins.append(PinnedLayout{QUuid::createUuid(), QStringLiteral("Presentation"),
                                         Layout{layout.date, layout.displays, {}}});
    r.writeProfiles({{Display::key(layout.displays), profile}});
}

// The same windows running, somewhere else than saved.
void openWindows(Rig& r) {
    for (const Live& live : liveWindows) {
        r.workspace.addApplication(
            RunningApplication{live.pid, RunningApplication::regular, live.app, live.name});
        r.workspace.setApplicationEntry(
            live.app, QStringLiteral("/usr/share/applications/%1.desktop").arg(live.app), live.name);
        r.addWindow(live.pid, live.app, live.title,
                    Rect{live.frame.x + 40, live.frame.y + 30, live.frame.width, live.frame.height});
    }
}

bool save(Controller& controller, const QPalette& palette, const QString& path,
          const std::function<void(MenuView&)>& prepare = {}) {
    QApplication::setPalette(palette);
    Panel panel;
    panel.setPalette(palette);
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new MenuView(controller, &panel);
    layout->addWidget(view);
    constexpr int width = 350;
    panel.resize(width, 600);
    panel.show();
    panel.activateWindow();
    if (prepare)
        prepare(*view);
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    panel.resize(width, view->heightForWidth(width));
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();

    return pictures::save(panel, path, QWidget::DrawChildren);
}

} // namespace
} // namespace quillamore

int main(int argc, char** argv) {
    using namespace quillamore;
    using namespace quillamore::rig;
    QApplication application(argc, argv);
    quillamore::translations::install();
    if (argc != 2) {
        QTextStream(stderr) << "usage: menu_view_screenshots FOLDER\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    QApplication::setFont(font);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QPalette light = QApplication::style()->standardPalette();
    const QPalette dark = palettes::dark();
    bool ok = true;

    {
        // with access: a window focused, a restore just done, three pins of which one is empty
        Rig r;
        plugDesk(r);
        writeSetup(r, {QStringLiteral("Focus"), QStringLiteral("Reading")}, true);
        openWindows(r);
        Controller& controller = r.started();
        controller.renameDisplay(leftId, QStringLiteral("Built-in Display"));
        controller.restore(true);
        r.settle();
        r.accessibility.setFocusedWindow(301, r.accessibility.windows(301).value(0));
        r.workspace.setFrontmost(301);
        controller.captureMenuFocus();
        ok &= save(controller, light,
                   folder.filePath(pictures::fileName(QStringLiteral("menu-trusted-light"))));
        ok &=
            save(controller, dark, folder.filePath(pictures::fileName(QStringLiteral("menu-trusted-dark"))));
    }
    {
        // without access
        Rig r;
        plugDesk(r);
        writeSetup(r, {QStringLiteral("Focus")}, false);
        r.accessibility.setTrusted(false);
        Controller& controller = r.started();
        controller.renameDisplay(leftId, QStringLiteral("Built-in Display"));
        ok &= save(controller, light,
                   folder.filePath(pictures::fileName(QStringLiteral("menu-untrusted-light"))));
        ok &= save(controller, dark,
                   folder.filePath(pictures::fileName(QStringLiteral("menu-untrusted-dark"))));
    }
    {
        // six pins, so the list scrolls; a name typed that this setup already has; automation paused
        Rig r;
        plugDesk(r);
        writeSetup(r,
                   {QStringLiteral("Focus"), QStringLiteral("Reading"), QStringLiteral("Video call"),
                    QStringLiteral("Writing with two references side by side"), QStringLiteral("Review"),
                    QStringLiteral("Evening")},
                   false);
        Controller& controller = r.started();
        controller.renameDisplay(leftId, QStringLiteral("Built-in Display"));
        controller.setAutomatic(false);
        const auto typeClash = [](MenuView& view) {
            view.findChild<QAbstractButton*>(QStringLiteral("saveAsLayout"))->click();
            view.findChild<QLineEdit*>(QStringLiteral("layoutName"))->setText(QStringLiteral("Reading "));
        };
        ok &= save(controller, light, folder.filePath(pictures::fileName(QStringLiteral("menu-pins-light"))),
                   typeClash);
        ok &= save(controller, dark, folder.filePath(pictures::fileName(QStringLiteral("menu-pins-dark"))),
                   typeClash);
    }
    return ok ? 0 : 1;
}
