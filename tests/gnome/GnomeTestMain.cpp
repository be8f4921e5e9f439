// The GNOME test program: each test starts a desk of its own (GnomeDesk), skipped where GNOME Shell is not
// installed. The signals of the extension reach the tests through this event loop.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
