// The desk program for tests whose own widgets are real windows on the desk: the desk starts before the
// application, so Qt connects to the desk's X server, and stops after the application has gone, so Qt
// never sees its server vanish.
#include "Desk.h"
#include "kit/Icons.h"
#include "model/Translations.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // listing the tests, as test discovery does, needs no desk
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    quillamore::desk::Desk desk;
    if (!desk.start()) {
        std::fprintf(stderr, "the test desk did not start: %s\n", qPrintable(desk.error()));
        desk.stop();
        return 1;
    }
    quillamore::desk::Desk::setCurrent(&desk);
    int result = 1;
    {
        qputenv("QT_QPA_PLATFORM", "xcb");
        QApplication app(argc, argv);
        quillamore::translations::install();
        // the program's windows carry its icon, as it sets it at start
        QApplication::setWindowIcon(quillamore::icons::trayIcon());
        result = RUN_ALL_TESTS();
    }
    quillamore::desk::Desk::setCurrent(nullptr);
    desk.stop();
    return result;
}
