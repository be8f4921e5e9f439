/*
 * Tests the decision taken on a tray icon click, then the menu panel as a real widget. The
 * decision is fed with made-up times, so no clock is involved. The panel tests run for a tray at
 * the top and at the bottom, each with and without translucency, and compare the window with the
 * frame the panel computes for a content height. Fitting is deferred to the event loop, so they
 * let events run before they look at the geometry.
 */
#include "menu/MenuPanel.h"
#include "menu/MenuToggle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>
#include <vector>

namespace quillamore {
namespace {

// ---- the icon's clicks

struct Click {
    // The menu's state as the click arrives, which is already false when the same press has closed
    // it.
    bool menuOpen;
    qint64 atMs;
    MenuToggle::Step expected;
};

struct ToggleCase {
    const char* name;
    // the open menu closed because of a press at this time: on the icon, or elsewhere
    std::optional<std::pair<bool, qint64>> closingPress;
    // Played in order on one toggle, so a later click sees what an earlier one left behind.
    std::vector<Click> clicks;
};

TEST(MenuToggle, TheClickThatClosesTheMenuDoesNotOpenItAgain) {
    using Step = MenuToggle::Step;
    // The limit is inclusive: after a press at 1000, a click at 1400 is still swallowed and one at
    // 1401 opens the menu.
    constexpr qint64 samePress = 400;
    const std::vector<ToggleCase> cases = {
        {"a click opens the closed menu", std::nullopt, {{false, 1000, Step::open}}},
        {"a click closes the open menu", std::nullopt, {{true, 1000, Step::close}}},
        {"the icon reports the press that closed the menu",
         std::pair{true, 1000},
         {{false, 1005, Step::nothing}}},
        {"only that one report",
         std::pair{true, 1000},
         {{false, 1005, Step::nothing}, {false, 1200, Step::open}}},
        {"at the end of the double-click time it is still the same press",
         std::pair{true, 1000},
         {{false, 1400, Step::nothing}}},
        {"a click after the double-click time is a new one",
         std::pair{true, 1000},
         {{false, 1401, Step::open}}},
        {"a press elsewhere closed it: the icon's click opens it",
         std::pair{false, 1000},
         {{false, 1005, Step::open}}},
        {"a click on an open menu closes it whatever closed the last one",
         std::pair{true, 1000},
         {{true, 1005, Step::close}, {false, 1010, Step::open}}},
        {"a clock that went back does not swallow a click",
         std::pair{true, 1000},
         {{false, 900, Step::open}}},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new toggle for each case, because a remembered press would leak into the next one.
        MenuToggle toggle(samePress);
        if (c.closingPress)
            toggle.closedByPress(c.closingPress->first, c.closingPress->second);
        for (const Click& click : c.clicks)
            EXPECT_EQ(toggle.clicked(click.menuOpen, click.atMs), click.expected) << "at " << click.atMs;
    }
}

// The click at 1150 is within 400 ms of both presses, so it opens the menu only if the second
// press replaced the first.
TEST(MenuToggle, APressElsewhereForgetsAnEarlierOneOnTheIcon) {
    MenuToggle toggle(400);
    toggle.closedByPress(true, 1000);
    toggle.closedByPress(false, 1100);
    EXPECT_EQ(toggle.clicked(false, 1150), MenuToggle::Step::open);
}

// ---- the panel

// The root has the primary display at its top-left, 1600 × 1000, with a 30-pixel panel along the top
// or the bottom.
const QRect primaryRoot(0, 0, 1600, 1000);
// Screen space has y growing upward, so the panel along the top takes y 970 to 1000 and this area
// ends below it. In root coordinates, where y grows downward, the same area starts at row 30.
const Rect underTopPanel{0, 0, 1600, 970};
// The panel along the bottom takes y 0 to 30, so the area begins above it and reaches root row 0.
const Rect overBottomPanel{0, 30, 1600, 970};

// A content widget of a fixed height, as the menu content reports one.
class Content final : public QWidget {
public:
    // as the menu content does, it would rather scroll than be squeezed
    explicit Content(int height)
        : m_height(height) {
        // Without a minimum the scroll area could shrink the widget to its viewport and would have
        // nothing to scroll.
        setMinimumHeight(height);
    }
    QSize sizeHint() const override { return {300, m_height}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return m_height; }

private:
    int m_height;
};

struct PanelCase {
    const char* name;
    Rect anchor;
    Rect visible;
    bool translucent;
};

// GoogleTest finds this overload by argument type and prints the name instead of the bytes of the
// struct.
void PrintTo(const PanelCase& c, std::ostream* out) {
    *out << c.name;
}

// Builds the panel for the current parameter; the tests differ only in the content height they ask
// for.
class MenuPanels : public testing::TestWithParam<PanelCase> {
protected:
    std::unique_ptr<MenuPanel> make(int contentHeight = 200) {
        const PanelCase& c = GetParam();
        const MenuPlacement placement{c.anchor, c.visible};
        return std::make_unique<MenuPanel>(placement, primaryRoot, c.translucent, new Content(contentHeight));
    }
    // Work done in one round can post events for the next, so a single pass may stop before the
    // geometry is final.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_P(MenuPanels, KeepsItsEdgeAtTheIconWhileItFitsTheContent) {
    auto panel = make();
    const bool upward = panel->placement().opensUpward();
    // before the content is measured, the assumed height
    EXPECT_EQ(panel->geometry(), panel->frameFor(MenuPlacement::assumedContentHeight));
    // Taken before the panel is shown, so the edge at the icon is held against the assumed height
    // and not only against the previous report.
    const QRect first = panel->geometry();

    panel->show();
    settle();
    EXPECT_EQ(panel->geometry(), panel->frameFor(200)) << "measured when shown";

    struct Report {
        int height;
        bool changes;
    };
    // Zero and negative heights are ignored and leave the frame of the 420 report in place; 5000
    // is accepted but limited to the room there is.
    for (const Report& report :
         {Report{420, true}, Report{0, false}, Report{-5, false}, Report{5000, true}}) {
        SCOPED_TRACE(report.height);
        const QRect before = panel->geometry();
        panel->fitContentHeight(report.height);
        // Resizing at once would re-enter the layout that sent the report, so the geometry may
        // change only when events are processed.
        EXPECT_EQ(panel->geometry(), before) << "changed while the content was being laid out";
        settle();
        const QRect now = panel->geometry();
        if (!report.changes) {
            EXPECT_EQ(now, before);
            continue;
        }
        EXPECT_EQ(now, panel->frameFor(report.height));
        // the edge at the icon stays where it was
        if (upward)
            EXPECT_EQ(now.bottom(), first.bottom());
        else
            EXPECT_EQ(now.top(), first.top());
        // The limit holds for the whole window, including the shadow's margin on a translucent
        // panel.
        EXPECT_LE(now.width(), 350);
        // inside the visible area, whatever the content asks for
        EXPECT_TRUE(rootFromScreen(GetParam().visible, primaryRoot).contains(now));
    }
}

TEST_P(MenuPanels, ContentTallerThanTheRoomScrolls) {
    auto panel = make(5000);
    panel->show();
    settle();
    // The area less a margin of 8 is 1584 × 954, so the height check below asks for more than 477
    // pixels.
    const QRect room = rootFromScreen(GetParam().visible, primaryRoot).adjusted(8, 8, -8, -8);
    EXPECT_EQ(panel->geometry(), panel->frameFor(5000));
    EXPECT_TRUE(room.contains(panel->geometry()));
    EXPECT_GT(panel->height(), room.height() / 2);
    // A range above zero shows that the content kept its 5000 pixels and was not squeezed into the
    // panel.
    EXPECT_GT(panel->scrollArea()->verticalScrollBar()->maximum(), 0);
    panel->close();
}

TEST_P(MenuPanels, EveryWayOfClosingIsReportedOnce) {
    struct Closer {
        const char* name;
        std::function<void(MenuPanel&)> close;
    };
    const std::vector<Closer> closers = {
        {"Escape",
         [](MenuPanel& panel) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&panel, &press);
         }},
        {"close()", [](MenuPanel& panel) { panel.close(); }},
        {"a press outside",
         [](MenuPanel& panel) {
             // The position is relative to the panel, so negative values lie beyond its top-left
             // corner although the event is sent to the panel itself.
             const QPoint outside(-20, -20);
             QMouseEvent press(QEvent::MouseButtonPress, outside, panel.mapToGlobal(outside), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&panel, &press);
         }},
    };
    for (const Closer& closer : closers) {
        SCOPED_TRACE(closer.name);
        auto panel = make();
        panel->show();
        settle();
        int closed = 0;
        std::vector<QPoint> outside;
        // Connected before closing, so a signal sent during the close is counted as well as one
        // sent from the event loop.
        QObject::connect(panel.get(), &MenuPanel::closed, [&] { ++closed; });
        QObject::connect(panel.get(), &MenuPanel::pressedOutside,
                         [&](const QPoint& at) { outside.push_back(at); });
        closer.close(*panel);
        settle();
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(closed, 1);
        // Only a press outside reports a position, and it is the global one; Escape and close()
        // must not look like a press.
        if (QByteArray(closer.name) == "a press outside")
            EXPECT_EQ(outside, std::vector<QPoint>{panel->mapToGlobal(QPoint(-20, -20))});
        else
            EXPECT_TRUE(outside.empty());
        // late reports of the content's height leave the closed panel alone
        const QRect at = panel->geometry();
        panel->fitContentHeight(600);
        settle();
        EXPECT_EQ(panel->geometry(), at);
        // Closing a panel that is already closed must not send the signal again.
        panel->close();
        EXPECT_EQ(closed, 1);
    }
}

TEST_P(MenuPanels, OtherKeysAndPressesInsideKeepItOpen) {
    auto panel = make();
    panel->show();
    settle();
    int closed = 0;
    QObject::connect(panel.get(), &MenuPanel::closed, [&] { ++closed; });
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(panel.get(), &key);
    // The centre is well away from the edges and the shadow, so the press counts as inside in both
    // looks.
    const QPoint inside(panel->width() / 2, panel->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, inside, panel->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel.get(), &press);
    settle();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(closed, 0);
    panel->close();
}

TEST_P(MenuPanels, NeverShowsBlackCorners) {
    auto panel = make();
    panel->show();
    settle();
    const QRect rounded = panel->panelRect();
    // One pixel in from the corner is inside the rectangle but outside the rounded shape, which is
    // where black would show.
    const QPoint corner = rounded.topLeft() + QPoint(1, 1);
    const QPoint middle = rounded.center();
    if (panel->isTranslucent()) {
        // what the compositor shows through: nothing painted outside the rounded shape
        EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
        // Starting from full transparency, the alpha found afterwards comes from the panel's own
        // painting alone.
        QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Children are not drawn, so the content cannot hide what the background leaves at the
        // sampled points.
        panel->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // at most a trace of the shadow where the round corner leaves the rectangle
        EXPECT_LT(qAlpha(image.pixel(corner)), 40);
        EXPECT_GT(qAlpha(image.pixel(middle)), 230);
        EXPECT_LT(rounded.width(), panel->width()) << "no room for the shadow";
    } else {
        // without a compositor the window is cut to the rounded shape
        EXPECT_FALSE(panel->testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_FALSE(panel->mask().contains(corner));
        EXPECT_TRUE(panel->mask().contains(middle));
        // The middle of the top edge belongs to the mask, so only the corners are cut and no strip
        // is lost along the side.
        EXPECT_TRUE(panel->mask().contains(QPoint(panel->width() / 2, 0)));
        EXPECT_EQ(rounded, panel->rect());
    }
    panel->close();
}

// The icons lie within the 30-pixel panels, y 974 to 996 at the top and 4 to 26 at the bottom, so
// they are outside the visible area. The names become part of the test names and must stay unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Trays, MenuPanels,
    testing::Values(PanelCase{"topTrayTranslucent", Rect{1500, 974, 22, 22}, underTopPanel, true},
                    PanelCase{"topTrayOpaque", Rect{1500, 974, 22, 22}, underTopPanel, false},
                    PanelCase{"bottomTrayTranslucent", Rect{700, 4, 22, 22}, overBottomPanel, true},
                    PanelCase{"bottomTrayOpaque", Rect{700, 4, 22, 22}, overBottomPanel, false}),
    [](const testing::TestParamInfo<PanelCase>& c) { return std::string(c.param.name); });

} // namespace
} // namespace quillamore
