#include "ControllerOnDesk.h"

#include "controller/Controller.h"
#include "controller/Logging.h"
#include "model/ProfileStore.h"
#include "platform/Edid.h"
#include "support/EdidBlock.h"

#include <gtest/gtest.h>

namespace quillamore {

// The program minus its views on the desk, whose outputs carry the EDIDs of real monitors, set before
// it starts: the right monitor is unplugged and comes back, on its own connector or another one.

namespace {

const QByteArray noEdid;
const QByteArray lgPlaceholder = edidBlock("GSM", 0x5b09, 0x01010101, {{0xfc, "LG HDR 4K"}});
const QByteArray dellNoSerial = edidBlock("DEL", 0xa0c1, 0, {{0xfc, "DELL P2419H"}});
const QByteArray samsungText = edidBlock("SAM", 0x0f35, 0, {{0xff, "H4ZR000000"}, {0xfc, "S24F350"}});
const QByteArray dellSerial = edidBlock("DEL", 0xa0c1, 0x31424c4c, {{0xff, "7KJ2C3"}, {0xfc, "DELL P2419H"}});

struct IdentityCase {
    const char* name;
    QByteArray left;  // DUMMY0
    QByteArray right; // DUMMY1, and the connector it comes back on
    const char* returnsOn;
    // profiles.json as older versions wrote it, which gave a monitor without a serial an id bound to
    // its connector, holding where the notes belong
    bool fileFromBefore = false;
};

void PrintTo(const IdentityCase& c, std::ostream* out) {
    *out << c.name;
}

class DisplayIdentityDesk : public testing::TestWithParam<IdentityCase>, public desk::ControllerOnDesk {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openDesk());
        ASSERT_TRUE(desk->setEdid(QStringLiteral("DUMMY0"), GetParam().left));
        ASSERT_TRUE(desk->setEdid(QStringLiteral("DUMMY1"), GetParam().right));
        ASSERT_NO_FATAL_FAILURE(startServices());
        ASSERT_NO_FATAL_FAILURE(openNotes());
    }

    void TearDown() override { closeDesk(); }

    QString rightId() const { return Display::ordered(twoMonitors).at(1).id; }

    // The file an older version left: the notes 60 pixels right and 40 down of where they open, the right
    // one on the monitor's id of then.
    void writeFileFromBefore() {
        const QString former = formerDisplayId({parseEdid(GetParam().right), QStringLiteral("DUMMY1")});
        ASSERT_NE(former, rightId());
        QList<Display> then = twoMonitors;
        for (Display& display : then)
            if (display.id == rightId())
                display.id = former;
        std::sort(then.begin(), then.end(), [](const Display& a, const Display& b) { return a.id < b.id; });
        Layout layout{services->clock.now().adding(-86400), then, {}};
        for (auto it = home.begin(); it != home.end(); ++it) {
            it->frame = Rect{it->frame.x + 60, it->frame.y + 40, it->frame.width, it->frame.height};
            SavedWindow saved = *it;
            saved.id = QUuid::createUuid();
            if (saved.display == rightId())
                saved.display = former;
            layout.windows.append(saved);
        }
        ASSERT_FALSE(ProfileStore(storePath()).write({{Display::key(then), Profile{"Office", layout, {}}}}));
    }
};

TEST_P(DisplayIdentityDesk, TwoMonitorsAreTwoDisplaysAndTheRightOneComesBackAsItself) {
    const IdentityCase& c = GetParam();
    const QString key = Display::key(twoMonitors);
    // the setup key names two displays, numbered 1 and 2 from the left in what the log says
    ASSERT_NE(twoMonitors[0].id, twoMonitors[1].id);
    const QList<Display> inDeskOrder = Display::ordered(twoMonitors);
    const auto shown = logNames::displays(twoMonitors, {});
    EXPECT_TRUE(shown(inDeskOrder[0].id).startsWith(QStringLiteral("1 · ")))
        << shown(inDeskOrder[0].id).toStdString();
    EXPECT_TRUE(shown(inDeskOrder[1].id).startsWith(QStringLiteral("2 · ")))
        << shown(inDeskOrder[1].id).toStdString();

    if (c.fileFromBefore)
        writeFileFromBefore();
    startController();
    if (c.fileFromBefore) {
        // found under the ids of now, and put back after the launch wait
        EXPECT_EQ(controller->profiles().keys().join(' ').toStdString(), key.toStdString());
        EXPECT_EQ(controller->setupName().toStdString(), "Office");
        EXPECT_TRUE(spinUntil([&] { return atHome(); }, 8000));
    }
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto profile = controller->profiles().constFind(key);
            return profile != controller->profiles().cend() && profile->layout.windows.size() >= 2 &&
                   !controller->waiting();
        },
        10000));

    ASSERT_TRUE(desk->unplug(QStringLiteral("DUMMY1")));
    ASSERT_TRUE(spinUntil([&] { return controller->displays().size() == 1; }));
    services->moveWindows({{QStringLiteral("Left note"), Rect{300, 300, 420, 320}},
                           {QStringLiteral("Right note"), Rect{700, 100, 480, 330}}});
    const QString returnsOn = QString::fromLatin1(c.returnsOn);
    ASSERT_TRUE(desk->setEdid(returnsOn, c.right));
    ASSERT_TRUE(desk->plug(returnsOn, QStringLiteral("1920x1080"), QStringLiteral("--right-of"),
                           QStringLiteral("DUMMY0")));
    EXPECT_TRUE(spinUntil([&] { return Display::key(controller->displays()) == key; }, 5000))
        << Display::key(controller->displays()).toStdString() << " is not " << key.toStdString();
    EXPECT_TRUE(spinUntil([&] { return atHome(); }, 8000));

    // one setup on file, under the key of now
    const auto loaded = ProfileStore(storePath()).load();
    const Profiles* profiles = std::get_if<Profiles>(&loaded);
    ASSERT_NE(profiles, nullptr);
    EXPECT_TRUE(profiles->contains(key));
    for (const QString& saved : profiles->keys())
        EXPECT_EQ(saved.split('|').removeDuplicates(), 0) << saved.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    ChosenEdids, DisplayIdentityDesk,
    testing::Values(IdentityCase{"TwinsWithAPlaceholderSerial", lgPlaceholder, lgPlaceholder, "DUMMY1"},
                    IdentityCase{"TwinsWithoutSerials", dellNoSerial, dellNoSerial, "DUMMY1"},
                    IdentityCase{"TwinsWithTheSameSerialText", samsungText, samsungText, "DUMMY1"},
                    IdentityCase{"ASerialOnAnotherConnector", noEdid, dellSerial, "DUMMY2"},
                    IdentityCase{"NoSerialOnAnotherConnector", noEdid, dellNoSerial, "DUMMY2"},
                    IdentityCase{"AFileFromBefore", noEdid, dellNoSerial, "DUMMY1", true}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace

} // namespace quillamore
