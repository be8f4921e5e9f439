#include "app/Quillamore.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // without any display server the program still runs, with no windows to read
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillamore"));
    QApplication::setApplicationName(QStringLiteral("Quillamore"));
    QApplication::setQuitOnLastWindowClosed(false);

    return runQuillamore(application);
}
