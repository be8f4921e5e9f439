// Pictures of the restore notice for the docs: a hardware notice with its destination form and a geometry
// notice, each in a light and a dark palette, saved as PNGs into the folder given as the only argument.
// Run it on a real X server, e.g. DISPLAY=:77 QT_QPA_PLATFORM=xcb notice_screenshot docs/screenshots.
#include "kit/Icons.h"
#include "model/Translations.h"
#include "notice/RestoreNoticeDialog.h"
#include "support/Palettes.h"
#include "support/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTextStream>
#include <QThread>

#include <functional>

namespace quillamore {
namespace {

Display display(const QString& id, const QString& name, double x, double width, double height, bool primary) {
    const Rect frame{x, 0, width, height};
    return Display{id, name, frame, frame, primary};
}

const QString builtIn = QStringLiteral("6A1C2B14-8D5E-5F0A-9C3B-2E4D6F8A0B1C");
const QString dell = QStringLiteral("0F3B9E2A-71C4-5D86-A2E9-4B7C1D3E5F60");
const QString lg = QStringLiteral("9C8D7E6F-5A4B-5C3D-8E2F-1A0B9C8D7E6F");
const QString benq = QStringLiteral("2B4D6F80-1A3C-5E7A-9B1D-3F5A7C9E1B3D");

QString shownName(const Display& d) {
    if (d.id == builtIn)
        return QStringLiteral("Built-in Retina");
    return d.name;
}

RestoreNotice hardwareNotice() {
    Layout layout;
    layout.displays = {display(builtIn, QStringLiteral("eDP-1"), 0, 1440, 900, true),
                       display(dell, QStringLiteral("DELL U2720Q"), 1440, 2560, 1440, false),
                       display(lg, QStringLiteral("LG HDR 4K"), 4000, 1920, 1080, false)};
    const QList<Display> current{display(builtIn, QStringLiteral("eDP-1"), 0, 1440, 900, true),
                                 display(benq, QStringLiteral("BenQ PD2705Q"), 1440, 2560, 1440, false)};
    return *RestoreNotice::make(layout, QStringLiteral("Office"), QStringLiteral("Office"),
                                QStringLiteral("1 · Built-in Retina, 2 · BenQ PD2705Q"), current, shownName);
}

RestoreNotice geometryNotice() {
    Layout layout;
    layout.displays = {display(builtIn, QStringLiteral("eDP-1"), 0, 1440, 900, true),
                       display(dell, QStringLiteral("DELL U2720Q"), 1440, 2560, 1440, false)};
    const QList<Display> current{display(builtIn, QStringLiteral("eDP-1"), 0, 1440, 900, true),
                                 display(dell, QStringLiteral("DELL U2720Q"), 1440, 1920, 1080, false)};
    return *RestoreNotice::make(layout, QStringLiteral("Writing"), QStringLiteral("Office"),
                                QStringLiteral("Office"), current, shownName);
}

// A dark palette in the manner of current desktop themes, set whole so no light colour leaks through.
QPalette darkPalette() {
    const QColor button(0x34, 0x39, 0x3e);
    const QColor text(0xfc, 0xfc, 0xfc);
    const QColor dimText(0x8f, 0x95, 0x9b);
    const QColor disabledText(0x6e, 0x73, 0x78);

    // the desk's dark palette, with every role the notice's controls draw with
    QPalette p = palettes::dark();
    p.setColor(QPalette::Midlight, button.lighter(115));
    p.setColor(QPalette::Shadow, QColor(0x12, 0x14, 0x16));
    p.setColor(QPalette::AlternateBase, QColor(0x23, 0x27, 0x2a));
    p.setColor(QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    p.setColor(QPalette::ToolTipBase, QColor(0x2a, 0x2e, 0x32));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dimText);
    for (const auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Button, button.darker(115));
    p.setColor(QPalette::Disabled, QPalette::Highlight, button);
    return p;
}

bool save(const std::function<RestoreNotice()>& make, const QPalette& palette, const QString& path) {
    QApplication::setPalette(palette);
    RestoreNoticeWindow window(make(), true);
    window.show();
    // let the window manager map it and the style settle before taking the picture
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    const bool saved = window.grab().save(path);
    QTextStream(stdout) << (saved ? "saved " : "could not save ") << path << '\n';
    return saved;
}

} // namespace
} // namespace quillamore

int main(int argc, char** argv) {
    using namespace quillamore;
    QApplication application(argc, argv);
    quillamore::translations::install();
    QApplication::setWindowIcon(quillamore::icons::trayIcon());
    if (argc != 2) {
        QTextStream(stderr) << "usage: notice_screenshot FOLDER\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;

    // the desktop's settings, as a common desktop would give them
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    QApplication::setFont(font);
    QIcon::setThemeName(QStringLiteral("Adwaita"));

    const QPalette light = QApplication::style()->standardPalette();
    const QPalette dark = darkPalette();
    bool ok = true;
    ok &= save(hardwareNotice, light,
               folder.filePath(pictures::fileName(QStringLiteral("notice-hardware-light"))));
    ok &= save(hardwareNotice, dark,
               folder.filePath(pictures::fileName(QStringLiteral("notice-hardware-dark"))));
    ok &= save(geometryNotice, light,
               folder.filePath(pictures::fileName(QStringLiteral("notice-geometry-light"))));
    ok &= save(geometryNotice, dark,
               folder.filePath(pictures::fileName(QStringLiteral("notice-geometry-dark"))));
    return ok ? 0 : 1;
}
