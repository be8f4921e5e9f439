#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillamore"));
    QApplication::setApplicationName(QStringLiteral("Quillamore"));
    QApplication::setQuitOnLastWindowClosed(false);
    return QApplication::exec();
}
