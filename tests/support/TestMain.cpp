// The main of every unit-test program: the application the program's tests need exists from the start,
// with the program's translations installed, as the program installs them, so a count reads "3 windows"
// and not "3 window(s)" in every test. The widget layers need a QApplication before any test makes a
// plainer one.
#include "model/Translations.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

int main(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> application;
#ifdef QUILLAMORE_TEST_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    application = std::make_unique<QApplication>(argc, argv);
#else
    application = std::make_unique<QCoreApplication>(argc, argv);
#endif
    quillamore::translations::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
