#include "Desk.h"
#include "FakeLogind.h"

#include "cards/DisplayIdentifiers.h"
#include "desktop/Desktop.h"
#include "platform/x11/X11Platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPalette>
#include <QProcess>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace quillamore {

// The identification cards as real windows on the two-monitor desk, seen from the X server's side: one
// per monitor, mapped where the monitor's free area has its middle, taking neither the focus nor the
// pointer, and gone three seconds later.

namespace {

// A card window as the server has it.
struct OnServer {
    bool exists = false;
    bool viewable = false;
    bool overrideRedirect = false;
    QRect frame; // root coordinates
};

// The test's own connection, so it sees what any other client of the desk sees.
class Server {
public:
    Server()
        : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection) == 0)
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~Server() { xcb_disconnect(m_connection); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool connected() const { return m_root != 0; }

    OnServer window(xcb_window_t window) {
        OnServer seen;
        const auto attributesCookie = xcb_get_window_attributes(m_connection, window);
        const auto geometryCookie = xcb_get_geometry(m_connection, window);
        const auto placeCookie = xcb_translate_coordinates(m_connection, window, m_root, 0, 0);
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(m_connection, attributesCookie, nullptr), &std::free);
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(m_connection, geometryCookie, nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> place(
            xcb_translate_coordinates_reply(m_connection, placeCookie, nullptr), &std::free);
        if (!attributes || !geometry || !place)
            return seen; // destroyed
        seen.exists = true;
        seen.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        seen.overrideRedirect = attributes->override_redirect != 0;
        seen.frame = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
        return seen;
    }

    xcb_window_t focus() {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr), &std::free);
        return reply ? reply->focus : XCB_NONE;
    }

    // What the screen shows at a root point (a 24-bit desk: blue, green, red, pad).
    QColor pixelAt(QPoint point) {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
                                              int16_t(point.x()), int16_t(point.y()), 1, 1, ~0u),
                                nullptr),
            &std::free);
        if (!reply || xcb_get_image_data_length(reply.get()) < 4)
            return {};
        const uint8_t* data = xcb_get_image_data(reply.get());
        return QColor(data[2], data[1], data[0]);
    }

    // The top-level window that would take a click at the point.
    xcb_window_t windowAt(QPoint point) {
        xcb_warp_pointer(m_connection, XCB_NONE, m_root, 0, 0, 0, 0, int16_t(point.x()), int16_t(point.y()));
        std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr),
            &std::free);
        return reply ? reply->child : XCB_NONE;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

QPalette palette(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x2b, 0x2d, 0x30) : QColor(0xef, 0xef, 0xef));
    palette.setColor(QPalette::WindowText, dark ? QColor(0xe8, 0xe8, 0xe8) : QColor(0x20, 0x20, 0x20));
    return palette;
}

class IdentifyDeskUi : public testing::Test {
protected:
    void SetUp() override {
        desk = desk::Desk::current();
        ASSERT_NE(desk, nullptr);
        ASSERT_TRUE(desk->resetMonitors());
        ASSERT_TRUE(server.connected());
        platform = std::make_unique<X11Platform>(notifications);
        ASSERT_TRUE(platform->isConnected());
        // Qt follows the monitors on its own connection; it must have the desk's two before a card goes up
        ASSERT_TRUE(spinUntil([] { return QGuiApplication::screens().size() == 2; }));
        displays = Desktop::displays(platform->screens()).value_or(QList<Display>{});
        ASSERT_EQ(displays.size(), 2);
        ASSERT_EQ(desk->run({QStringLiteral("xsetroot"), QStringLiteral("-solid"), deskColour.name()}), 0);
    }

    std::vector<xcb_window_t> windowsOf(const DisplayIdentifiers& identifiers) {
        std::vector<xcb_window_t> windows;
        for (IdentifierCard* card : identifiers.cards())
            windows.push_back(xcb_window_t(card->winId()));
        return windows;
    }

    bool allViewable(const std::vector<xcb_window_t>& windows) {
        for (xcb_window_t window : windows)
            if (!server.window(window).viewable)
                return false;
        return true;
    }

    bool noneViewable(const std::vector<xcb_window_t>& windows) {
        for (xcb_window_t window : windows)
            if (server.window(window).viewable)
                return false;
        return true;
    }

    // a desk colour no card has, to find in the cards' corners
    const QColor deskColour{0x55, 0x70, 0x7d};
    desk::Desk* desk = nullptr;
    Server server;
    Notifications notifications;
    std::unique_ptr<X11Platform> platform;
    QList<Display> displays;
};

TEST_F(IdentifyDeskUi, OneCardPerMonitorGoneThreeSecondsLater) {
    DisplayIdentifiers identifiers;
    QElapsedTimer shown;
    shown.start();
    identifiers.show(displays, {});
    const std::vector<xcb_window_t> windows = windowsOf(identifiers);
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_TRUE(spinUntil([&] { return allViewable(windows); }, 2000)) << "the cards were not mapped";

    // DUMMY0 1440×900 less the 30-pixel panel along its bottom, DUMMY1 1920×1080 right of it
    const QRect expected[] = {{590, 352, 260, 166}, {2270, 457, 260, 166}};
    for (size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(i);
        const OnServer card = server.window(windows[i]);
        EXPECT_EQ(card.frame, expected[i]);
        // the window manager leaves it alone: every workspace, no taskbar, no frame
        EXPECT_TRUE(card.overrideRedirect);
        EXPECT_NE(server.focus(), windows[i]);
        // a click there goes to whatever is under the card
        EXPECT_NE(server.windowAt(expected[i].center()), windows[i]);
        // the rounded corners blend into the desk that is really there, on every monitor
        const QImage backdrop = identifiers.cards().at(qsizetype(i))->backdrop().toImage();
        ASSERT_EQ(backdrop.size(), expected[i].size());
        EXPECT_EQ(backdrop.pixelColor(0, 0), deskColour);
        EXPECT_EQ(backdrop.pixelColor(259, 165), deskColour);
    }

    ASSERT_TRUE(spinUntil([&] { return noneViewable(windows); }, 6000)) << "the cards did not go";
    const qint64 elapsed = shown.elapsed();
    EXPECT_GE(elapsed, DisplayIdentifiers::timeOnScreenMs);
    EXPECT_LT(elapsed, DisplayIdentifiers::timeOnScreenMs + 1500);
    EXPECT_TRUE(identifiers.cards().isEmpty());
}

TEST_F(IdentifyDeskUi, ShownAgainFreshCardsStillBlendIntoTheDesk) {
    // An application window under the first card: like any, it repaints what a card uncovers only once
    // its event loop gets to it, and until then the server still shows the card there.
    const QColor windowColour(0xc8, 0x8a, 0x5e);
    QWidget under(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    under.setAutoFillBackground(true);
    QPalette colours = under.palette();
    colours.setColor(QPalette::Window, windowColour);
    under.setPalette(colours);
    under.setGeometry(560, 320, 320, 230);
    under.show();
    ASSERT_TRUE(spinUntil([&] { return server.pixelAt(under.geometry().center()) == windowColour; }, 2000));

    DisplayIdentifiers identifiers;
    identifiers.show(displays, {});
    const QRect firstCard = identifiers.cards().at(0)->geometry();
    ASSERT_TRUE(spinUntil([&] { return server.pixelAt(firstCard.center()) != windowColour; }, 2000));

    identifiers.show(displays, {});
    ASSERT_EQ(identifiers.cards().size(), 2);
    const QImage backdrop = identifiers.cards().at(0)->backdrop().toImage();
    EXPECT_EQ(backdrop.pixelColor(0, 0), windowColour);
    EXPECT_EQ(backdrop.pixelColor(130, 83), windowColour) << "the backdrop shows the card it replaced";
}

TEST_F(IdentifyDeskUi, DismissedCardsGoAtOnce) {
    DisplayIdentifiers identifiers;
    identifiers.show(displays, {});
    const std::vector<xcb_window_t> windows = windowsOf(identifiers);
    ASSERT_TRUE(spinUntil([&] { return allViewable(windows); }, 2000));
    // what the controller does when the session goes away or the displays change
    identifiers.dismiss();
    EXPECT_TRUE(spinUntil([&] { return noneViewable(windows); }, 500));
}

// When QUILLAMORE_CARD_PICTURES names a folder, pictures of a card in a light and a dark palette, with a
// little of the desk around it, are saved there (for the docs).
TEST_F(IdentifyDeskUi, Pictures) {
    const QString folder = qEnvironmentVariable("QUILLAMORE_CARD_PICTURES");
    if (folder.isEmpty())
        GTEST_SKIP() << "no folder for the pictures";
    const QPalette before = QApplication::palette();
    QMap<QString, QString> names;
    for (const Display& display : displays)
        if (!display.primary)
            names.insert(display.id, QStringLiteral("DELL U2720Q"));
    for (const bool dark : {false, true}) {
        QApplication::setPalette(palette(dark));
        DisplayIdentifiers identifiers;
        identifiers.show(displays, names);
        const std::vector<xcb_window_t> windows = windowsOf(identifiers);
        ASSERT_TRUE(spinUntil([&] { return allViewable(windows); }, 2000));
        // the server's pixels: under QT_SCALE_FACTOR the widgets count larger ones
        const qreal ratio = identifiers.cards().at(1)->devicePixelRatioF();
        const QRect frame = server.window(windows[1]).frame;
        ASSERT_TRUE(spinUntil([&] { return server.pixelAt(frame.center()) != deskColour; }, 2000));
        const int margin = qRound(28 * ratio);
        const QRect around = frame.adjusted(-margin, -margin, margin, margin);
        const QString crop = QStringLiteral("%1x%2+%3+%4")
                                 .arg(around.width())
                                 .arg(around.height())
                                 .arg(around.x())
                                 .arg(around.y());
        const QString path =
            QDir(folder).filePath(QStringLiteral("cards-%1%2.png")
                                      .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                           ratio == 1 ? QString() : QStringLiteral("@%1x").arg(ratio)));
        EXPECT_EQ(QProcess::execute(QStringLiteral("import"),
                                    {QStringLiteral("-window"), QStringLiteral("root"),
                                     QStringLiteral("-crop"), crop, QStringLiteral("+repage"), path}),
                  0);
    }
    QApplication::setPalette(before);
}

} // namespace

} // namespace quillamore
