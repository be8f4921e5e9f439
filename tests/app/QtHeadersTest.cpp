// Qt's platform header, included by <QApplication>, declares Xlib's `Display` at global scope; the
// program's own Display record lives in namespace quillamore, so the two can be used side by side.
#include "model/Display.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <type_traits>

namespace quillamore {
namespace {

TEST(QtHeaders, DisplayRecordBesideQApplication) {
    static_assert(std::is_class_v<QApplication>);
    static_assert(std::is_base_of_v<QCoreApplication, QApplication>);

    const Display display{QStringLiteral("00000000-0000-0000-0000-000000000001"), QStringLiteral("DP-1"),
                          Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, true};
    EXPECT_EQ(Display::key({display}), display.id);
    EXPECT_TRUE(display.primary);
    EXPECT_EQ(QApplication::staticMetaObject.className(), QByteArray("QApplication"));
}

} // namespace
} // namespace quillamore
