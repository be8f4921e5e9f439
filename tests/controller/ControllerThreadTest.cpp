#include "ControllerRig.h"

namespace quillamore {

// The same controller with its window work on a real worker thread: results cross threads, tokens are
// stopped from the main thread while the worker reads them, and a controller may go while work is in
// flight. The TSan run of the test script runs these.

using namespace rig;

namespace {

const Rect draftHome{300, 200, 800, 600};
const Rect shellHome{2300, 250, 800, 600};

struct ThreadWorld {
    Rig r{Worker::thread};
    Element draft = r.addWindow(editorPid, QStringLiteral("editor"), QStringLiteral("Draft"), draftHome);
    Element shell = r.addWindow(termPid, QStringLiteral("term"), QStringLiteral("Shell"), shellHome);
};

TEST(ControllerThreads, LockThenUnlockPutsTheWindowsBack) {
    ThreadWorld w;
    Controller& controller = w.r.started();
    w.r.after(7); // the launch wait, then samples
    emit w.r.notifications.screenIsLocked();
    w.r.setFrame(w.draft, Rect{0, 0, 400, 300});
    w.r.setFrame(w.shell, Rect{10, 10, 400, 300});
    emit w.r.notifications.screenIsUnlocked();
    w.r.after(3);
    EXPECT_EQ(w.r.frameOf(w.draft), draftHome);
    EXPECT_EQ(w.r.frameOf(w.shell), shellHome);
    EXPECT_FALSE(controller.acting());
}

TEST(ControllerThreads, CheckpointsSupersedeSamplesInFlight) {
    ThreadWorld w;
    Controller& controller = w.r.started();
    w.r.after(3);
    for (int round = 0; round < 20; ++round) {
        w.r.clock.advance(4);
        controller.tick(); // a sample, perhaps already scanning
        controller.capture(CapturePurpose::checkpoint());
        w.r.settle();
        EXPECT_EQ(controller.message(), QStringLiteral("Saved 2 windows for 2-display setup."));
        EXPECT_FALSE(controller.acting());
    }
}

TEST(ControllerThreads, CancelledRunsPublishNothing) {
    ThreadWorld w;
    Controller& controller = w.r.started();
    w.r.after(3);
    const QString before = controller.message();
    for (int round = 0; round < 20; ++round) {
        controller.apply(controller.current()->layout, true, false);
        emit w.r.notifications.screenIsLocked(); // stops the run wherever the worker is
        emit w.r.notifications.screenIsUnlocked();
        w.r.settle();
        EXPECT_EQ(controller.message(), before);
        EXPECT_FALSE(controller.acting());
    }
}

TEST(ControllerThreads, ControllerMayGoWhileWorkIsInFlight) {
    ThreadWorld w;
    for (int round = 0; round < 20; ++round) {
        Controller& controller = w.r.started();
        controller.capture(CapturePurpose::checkpoint());
        if (round % 2 == 0)
            controller.stop();
        w.r.controller.reset(); // its result, if it comes, finds nobody
        w.r.settle();
    }
}

} // namespace

} // namespace quillamore
