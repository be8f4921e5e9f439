#include "platform/dbus/SingleInstance.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace quillamore {

namespace {

// Without a session bus, the lock file is all that keeps a second instance out.
class SingleInstanceWithoutBus : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A bus address where nothing listens: as good as no session bus.
    void loseTheBus() {
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("no-bus"))));
        ASSERT_FALSE(QDBusConnection::sessionBus().isConnected());
    }

    QString lockFile() const { return dir.filePath(QStringLiteral("runtime/quillamore.lock")); }

    QTemporaryDir dir;
};

// First in the file: the fork comes before the bus has started a thread.
TEST_F(SingleInstanceWithoutBus, ALockLeftByADeadProcessKeepsNobodyOut) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lockFile()).path()));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(lockFile());
        // _exit skips the destructor, so the lock file stays behind as after a crash
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(QFile::exists(lockFile()));

    ASSERT_NO_FATAL_FAILURE(loseTheBus());
    SingleInstance instance(lockFile());
    EXPECT_TRUE(instance.claim());
}

TEST_F(SingleInstanceWithoutBus, KeepsASecondLaunchOutWhileTheFirstRuns) {
    ASSERT_NO_FATAL_FAILURE(loseTheBus());
    auto first = std::make_unique<SingleInstance>(lockFile());
    ASSERT_TRUE(first->claim());
    SingleInstance second(lockFile());
    EXPECT_FALSE(second.claim());

    first.reset();
    SingleInstance third(lockFile());
    EXPECT_TRUE(third.claim());
}

} // namespace

} // namespace quillamore
