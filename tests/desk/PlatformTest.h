#pragma once

#include "Desk.h"

#include "platform/x11/X11Platform.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillamore::desk {

// A test on the desk with the monitors back at their start and the real X11 platform connected.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        desk = Desk::current();
        ASSERT_NE(desk, nullptr);
        ASSERT_TRUE(desk->resetMonitors());
        platform = std::make_unique<X11Platform>(notifications);
        ASSERT_TRUE(platform->isConnected());
    }

    Desk* desk = nullptr;
    Notifications notifications;
    std::unique_ptr<X11Platform> platform;
};

} // namespace quillamore::desk
