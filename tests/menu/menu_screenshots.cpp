// Pictures of the display map for the docs: a two- and a three-display desk with windows, each in a light
// and a dark palette, then the keyboard focus on a display and a map that cannot be used, drawn at device
// pixel ratio 2 (at the screen's under QT_SCALE_FACTOR) and saved as PNGs into the folder given as the only
// argument. Needs no X server: QT_QPA_PLATFORM=offscreen menu_screenshots docs/screenshots.
#include "kit/DisplayMap.h"
#include "model/Translations.h"
#include "support/Palettes.h"
#include "support/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTextStream>
#include <QVBoxLayout>

namespace quillamore {
namespace {

Display display(const QString& id, const QString& name, Rect frame, bool primary) {
    return Display{id, name, frame, frame, primary};
}

SavedWindow window(const QString& display, Rect frame) {
    static int made = 0;
    return SavedWindow{QUuid::createUuidV5(QUuid(), QString::number(++made)),
                       QStringLiteral("org.example.App"),
                       {},
                       {},
                       display,
                       frame,
                       {}};
}

const QString builtIn = QStringLiteral("6A1C2B14-8D5E-5F0A-9C3B-2E4D6F8A0B1C");
const QString dell = QStringLiteral("0F3B9E2A-71C4-5D86-A2E9-4B7C1D3E5F60");
const QString lg = QStringLiteral("9C8D7E6F-5A4B-5C3D-8E2F-1A0B9C8D7E6F");

struct Desk {
    QList<Display> displays;
    QList<SavedWindow> windows;
};

// A laptop, the primary, with a larger display on its right, their bottom edges level.
Desk twoDisplays() {
    return {{display(builtIn, QStringLiteral("eDP-1"), {0, 0, 1440, 900}, true),
             display(dell, QStringLiteral("DELL U2720Q"), {1440, -540, 2560, 1440}, false)},
            {window(builtIn, {40, 30, 980, 780}), window(builtIn, {820, 360, 560, 500}),
             window(dell, {1500, -500, 1700, 1340}), window(dell, {3260, -480, 700, 620}),
             window(dell, {3260, 180, 700, 680}),
             // dragged half off the laptop's right edge: cut there
             window(builtIn, {1200, 120, 600, 420})}};
}

// A portrait display left of the primary and a smaller one on the right, lower down.
Desk threeDisplays() {
    return {{display(lg, QStringLiteral("LG HDR 4K"), {-1080, -480, 1080, 1920}, false),
             display(builtIn, QStringLiteral("eDP-1"), {0, 0, 2560, 1440}, true),
             display(dell, QStringLiteral("DELL U2720Q"), {2560, 360, 1920, 1080}, false)},
            {window(lg, {-1060, -440, 1040, 900}), window(lg, {-1060, 500, 1040, 880}),
             window(builtIn, {60, 40, 1500, 1300}), window(builtIn, {1620, 40, 880, 640}),
             window(builtIn, {1620, 720, 880, 660}), window(dell, {2620, 420, 1200, 980})}};
}

QString shownName(const Display& d) {
    return d.id == builtIn ? QStringLiteral("Built-in Display") : d.name;
}

enum class State { normal, focused, inert };

// The map as the menu shows it: the panel's width less its padding, 115 points high.
bool save(const Desk& desk, const QPalette& palette, const QString& path, State state = State::normal) {
    QApplication::setPalette(palette);
    QWidget panel;
    panel.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&panel);
    column->setContentsMargins(14, 14, 14, 14);
    auto* map = new DisplayMap(&panel);
    map->setFixedHeight(115);
    map->setContent(desk.displays, desk.windows);
    map->setNameRule(shownName);
    map->setOnSelect([](const QString&) {});
    column->addWidget(map);
    panel.resize(350, panel.sizeHint().height());
    map->setCanSelect(state != State::inert);
    panel.show();
    panel.activateWindow();
    QApplication::processEvents();
    if (state == State::focused) {
        // as after Tab and an arrow: the second display has the keyboard focus
        if (auto* badge = map->findChild<QWidget*>(QStringLiteral("displayBadge2")))
            badge->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    return pictures::save(panel, path);
}

} // namespace
} // namespace quillamore

int main(int argc, char** argv) {
    using namespace quillamore;
    QApplication application(argc, argv);
    quillamore::translations::install();
    if (argc != 2) {
        QTextStream(stderr) << "usage: menu_screenshots FOLDER\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    QApplication::setFont(font);

    const QPalette light = QApplication::style()->standardPalette();
    const QPalette dark = palettes::dark();
    bool ok = true;
    ok &= save(twoDisplays(), light, folder.filePath(pictures::fileName(QStringLiteral("map-two-light"))));
    ok &= save(twoDisplays(), dark, folder.filePath(pictures::fileName(QStringLiteral("map-two-dark"))));
    ok &=
        save(threeDisplays(), light, folder.filePath(pictures::fileName(QStringLiteral("map-three-light"))));
    ok &= save(threeDisplays(), dark, folder.filePath(pictures::fileName(QStringLiteral("map-three-dark"))));
    ok &= save(twoDisplays(), light,
               folder.filePath(pictures::fileName(QStringLiteral("map-two-light-focus"))), State::focused);
    ok &= save(twoDisplays(), dark, folder.filePath(pictures::fileName(QStringLiteral("map-two-dark-inert"))),
               State::inert);
    return ok ? 0 : 1;
}
