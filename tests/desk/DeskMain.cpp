// The desk program: one X desk for the tests of this process, started before the first test and torn
// down after the last, also when tests fail. A desk that does not start fails the program: its tests
// must not pass for skipped.
#include "Desk.h"
#include "model/Translations.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    // Our widgets, if a test makes any, stay off the desk; the code under test opens its own connections.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quillamore::translations::install();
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
    const int result = RUN_ALL_TESTS();
    quillamore::desk::Desk::setCurrent(nullptr);
    desk.stop();
    return result;
}
