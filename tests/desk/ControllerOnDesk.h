#pragma once

#include "Desk.h"
#include "DeskServices.h"

#include "controller/Controller.h"
#include "model/ProfileStore.h"
#include "placement/ApplyLayout.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quillamore::desk {

// The program minus its views on the X test desk: the desk at its two standard monitors, the platform
// services as the program wires them with their files in a folder of the test's, the desk client's two
// notes and a controller over them. A fixture takes the steps it needs in its SetUp, each under
// ASSERT_NO_FATAL_FAILURE, and calls closeDesk() in its TearDown.
class ControllerOnDesk {
protected:
    void openDesk() {
        desk = Desk::current();
        ASSERT_NE(desk, nullptr);
        ASSERT_TRUE(desk->resetMonitors());
    }

    void startServices() {
        services = std::make_unique<DeskServices>(dir.filePath(QStringLiteral("Quillamore.conf")));
        ASSERT_TRUE(services->platform.isConnected());
    }

    // The notes open, one on each monitor; `home` is where they are.
    void openNotes() {
        client = startNotes(*desk);
        ASSERT_NE(client, nullptr);
        twoMonitors = services->displaysNow().value_or(QList<Display>{});
        ASSERT_EQ(twoMonitors.size(), 2);
        home = services->liveNotes();
        ASSERT_EQ(home.size(), 2);
    }

    void startController() {
        controller =
            std::make_unique<Controller>(services->forController(loginItem), ProfileStore(storePath()));
        controller->start();
    }

    // The controller goes before the services, and the desk is left with its standard monitors for the
    // next test.
    void closeDesk() {
        if (controller)
            controller->stop();
        controller.reset();
        if (desk)
            desk->resetMonitors();
    }

    QString storePath() const { return dir.filePath(QStringLiteral("Quillamore/profiles.json")); }

    // Both notes are back where they were when they opened.
    bool atHome() {
        const QMap<QString, SavedWindow> now = services->liveNotes();
        for (auto it = home.cbegin(); it != home.cend(); ++it)
            if (!now.contains(it.key()) || !close(now.value(it.key()).frame, it.value().frame))
                return false;
        return true;
    }

    Desk* desk = nullptr;
    QTemporaryDir dir;
    NoLoginItem loginItem;
    std::unique_ptr<DeskServices> services;
    std::unique_ptr<Client> client;
    QList<Display> twoMonitors;
    QMap<QString, SavedWindow> home;
    std::unique_ptr<Controller> controller;
};

} // namespace quillamore::desk
