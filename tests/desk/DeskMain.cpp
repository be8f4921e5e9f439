// The desk program: one X desk for the tests of this process, started before the first test and torn
// down after the last, also when tests fail.
#include "Desk.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace quillamore {

namespace {

class DeskEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!m_desk.start()) {
            const QString reason = m_desk.error();
            m_desk.stop();
            FAIL() << "the test desk did not start: " << reason.toStdString();
        }
        desk::Desk::setCurrent(&m_desk);
    }
    void TearDown() override {
        desk::Desk::setCurrent(nullptr);
        m_desk.stop();
    }

private:
    desk::Desk m_desk;
};

} // namespace

} // namespace quillamore

int main(int argc, char** argv) {
    // Our widgets, if a test makes any, stay off the desk; the code under test opens its own connections.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new quillamore::DeskEnvironment);
    return RUN_ALL_TESTS();
}
