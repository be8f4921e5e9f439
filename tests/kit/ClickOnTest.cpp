/*
 * Checks that widgets::clickOn reaches a button only when the point it would hit is free and on
 * screen. Both tests judge a click twice, by what clickOn returns and by how often the button
 * emitted clicked, so a click that is reported but never arrives fails, and so does one that
 * arrives but is reported as missed.
 */
#include "support/WidgetsEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace quillamore {
namespace {

// The tests' click stands for a person's: it must refuse what a person could not hit, or the views'
// tests would pass over controls that are hidden, disabled, covered or scrolled away.
TEST(ClickOn, HitsOnlyWhatAPersonCouldHit) {
    struct Case {
        const char* name;
        std::function<void(QWidget& window, QPushButton& button)> arrange;
        bool hits;
    };
    const Case cases[] = {
        {"shown and free", [](QWidget&, QPushButton&) {}, true},
        {"with a label of its own at its centre",
         [](QWidget&, QPushButton& button) {
             // The label fills the button, so the widget found at the button's centre is the
             // label. It is the button's own child, so this still has to count as a hit.
             auto* label = new QLabel(QStringLiteral("Go"), &button);
             label->setGeometry(button.rect());
             label->show();
         },
         true},
        {"hidden", [](QWidget&, QPushButton& button) { button.hide(); }, false},
        {"disabled", [](QWidget&, QPushButton& button) { button.setEnabled(false); }, false},
        {"covered by another widget",
         [](QWidget& window, QPushButton& button) {
             auto* cover = new QLabel(&window);
             cover->setAutoFillBackground(true);
             cover->setGeometry(button.geometry());
             cover->show();
             cover->raise();
         },
         false},
        {"cut off by the window's edge",
         [](QWidget& window, QPushButton& button) { button.move(window.width() - 10, 10); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(300, 200);
        auto* button = new QPushButton(QStringLiteral("Go"), &window);
        button->setGeometry(20, 20, 120, 40);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The change comes after the window is exposed, which is why widgets added here need their
        // own show(). In the last case the button starts at x 290 of 300 and its centre falls at
        // 350, outside the window.
        c.arrange(window, *button);
        EXPECT_EQ(bool(widgets::clickOn(button)), c.hits);
        EXPECT_EQ(clicks, c.hits ? 1 : 0);
    }
}

TEST(ClickOn, MissesAControlScrolledOutOfView) {
    QScrollArea area;
    area.resize(200, 100);
    auto* content = new QWidget;
    content->resize(180, 600);
    auto* below = new QPushButton(QStringLiteral("Below"), content);
    // At y 400 in a view 100 high, the button is shown as far as Qt is concerned, yet out of sight
    // until the area scrolls.
    below->setGeometry(10, 400, 100, 30);
    int clicks = 0;
    QObject::connect(below, &QPushButton::clicked, [&clicks] { ++clicks; });
    area.setWidget(content);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    EXPECT_FALSE(widgets::clickOn(below));
    EXPECT_EQ(clicks, 0);
    area.ensureWidgetVisible(below);
    EXPECT_TRUE(widgets::clickOn(below));
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace quillamore
