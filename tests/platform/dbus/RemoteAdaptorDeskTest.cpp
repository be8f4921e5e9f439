/*
 * Runs the D-Bus service in this process and questions it from outside with gdbus. The fixture
 * claims the instance and gives it a fake remote whose rows a test can set. A helper starts gdbus
 * as a child process and keeps this process's event loop turning until the child ends, because the
 * replies come from here. The tests then compare the printed text, the exit code and the error
 * output, and hold the interface the bus describes against the XML file in the source tree.
 */
#include "platform/dbus/SingleInstance.h"
#include "platform/Remote.h"
#include "support/BusInterface.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace quillamore {

// org.quillamore.Quillamore on the desk's private session bus, asked as a script asks it, with gdbus: the
// typed lists come back typed, the JSON lists still answer under their old names, and the bus describes
// every argument by name as the installed interface file does.

namespace {

class FakeRemote final : public Remote {
public:
    void run(const RemoteRequest&, std::function<void(const RemoteReply&)> reply) override {
        reply({true, QStringLiteral("done")});
    }
    QString status() const override { return QStringLiteral("Monitoring"); }
    bool automatic() const override { return true; }
    QString setupName() const override { return QStringLiteral("Home"); }
    QString setups() const override { return QStringLiteral(R"([{"key":"A|B","label":"Home"}])"); }
    QString pins() const override { return QStringLiteral("null"); }
    QList<RemoteSetup> setupList() const override { return setupRows; }
    QList<RemotePin> pinList() const override { return pinRows; }

    // The tests write these rows directly. Each call hands out what is in them at that moment, so
    // a test can change the answer between two calls.
    QList<RemoteSetup> setupRows;
    QList<RemotePin> pinRows;
};

// The code stays -1 and both texts stay empty when gdbus could not be started, so a check for exit
// code 0 fails there too.
struct Called {
    int code = -1;
    QString out;
    QString err;
};

// gdbus as a script runs it, while this process's event loop answers for the program.
Called gdbus(const QStringList& arguments) {
    QProcess process;
    // gdbus writes what the locale can show, "?" for the rest; the texts compared are UTF-8 whatever
    // locale the tests run in
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("gdbus"), arguments);
    if (!process.waitForStarted(5000))
        return {};
    // One long blocking wait would stall: gdbus waits for a reply that this process gives from its
    // event loop. Each turn therefore handles the pending events and then blocks for at most 10
    // ms. The counter allows 1000 turns, about ten seconds when each uses its full wait.
    for (int waited = 0; process.state() != QProcess::NotRunning && waited < 10000; waited += 10) {
        QCoreApplication::processEvents();
        process.waitForFinished(10);
    }
    // gdbus ends its output with a newline; trimming it lets the tests compare whole replies.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

// Takes the bare method name: "Setups" is sent as org.quillamore.Quillamore.Setups, the form with
// the interface in front that --method expects. No arguments are passed on.
Called callMethod(const QString& method) {
    return gdbus({"call", "--session", "--dest", SingleInstance::serviceName(), "--object-path",
                  SingleInstance::objectPath(), "--method", "org.quillamore.Quillamore." + method});
}

class RemoteAdaptorDesk : public testing::Test {
protected:
    // The remote is set once the claim has succeeded. If an assertion fails here, googletest skips
    // the test body but still runs TearDown, so that one has to check the pointer.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        instance = std::make_unique<SingleInstance>(folder.filePath(QStringLiteral("quillamore.lock")));
        ASSERT_TRUE(instance->claim());
        instance->setRemote(&remote);
    }
    void TearDown() override {
        if (instance)
            instance->setRemote(nullptr);
    }

    // Members are destroyed in reverse order: the instance goes first, while the remote and the
    // folder with its lock file still exist.
    QTemporaryDir folder;
    FakeRemote remote;
    std::unique_ptr<SingleInstance> instance;
};

TEST_F(RemoteAdaptorDesk, TheListsComeTypedAndTheJsonOnesStillAnswer) {
    const QDateTime saved(QDate(2026, 12, 16), QTime(17, 13, 53), QTimeZone::utc());
    remote.setupRows = {{QStringLiteral("A|B"), QStringLiteral("Home"), true, 3},
                        {QStringLiteral("C"), QStringLiteral("DELL U2720Q"), false, 0}};
    remote.pinRows = {{QStringLiteral("Writing"), 2, saved}, {QStringLiteral("Review “late”"), 1, saved}};
    // The pins hold a UTC time but the bus gives local time as ISO text. Computing the expected
    // text the same way keeps the test independent of the machine's time zone; in UTC it reads
    // 2026-12-16T17:13:53.
    const QString local = saved.toLocalTime().toString(Qt::ISODate);
    struct Case {
        const char* method;
        QString reply;
    };
    // gdbus prints the reply as a tuple, hence the outer parentheses and the comma after a lone
    // value. In an array the number's type is written in the first row and left out after it:
    // uint32 3, then plain 0.
    const QList<Case> cases = {
        {"Setups", "([('A|B', 'Home', true, uint32 3), ('C', 'DELL U2720Q', false, 0)],)"},
        {"Pins", QStringLiteral("([('Writing', uint32 2, '%1'), ('Review “late”', 1, '%1')],)").arg(local)},
        {"ListSetups", R"(('[{"key":"A|B","label":"Home"}]',))"},
        {"ListPins", "('null',)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const Called called = callMethod(QLatin1String(c.method));
        EXPECT_EQ(called.code, 0) << called.err.toStdString();
        EXPECT_EQ(called.out.toStdString(), c.reply.toStdString());
    }

    // An empty array has no row to show its type, so gdbus prints the type in front. This proves
    // that the signature holds with nothing to send.
    remote.setupRows.clear();
    remote.pinRows.clear();
    EXPECT_EQ(callMethod(QStringLiteral("Setups")).out.toStdString(), "(@a(ssbu) [],)");
    EXPECT_EQ(callMethod(QStringLiteral("Pins")).out.toStdString(), "(@a(sus) [],)");
}

TEST_F(RemoteAdaptorDesk, TheBusNamesEveryArgumentAsTheInstalledFileDoes) {
    // The path starts from this source file's own location and goes three folders up to the top of
    // the tree, so the sources must be there when the test runs.
    QFile installed(QFileInfo(QStringLiteral(__FILE__))
                        .dir()
                        .filePath(QStringLiteral("../../../data/org.quillamore.Quillamore.xml")));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << installed.fileName().toStdString();
    const Called xml = gdbus({"introspect", "--session", "--dest", SingleInstance::serviceName(),
                              "--object-path", SingleInstance::objectPath(), "--xml"});
    ASSERT_EQ(xml.code, 0) << xml.err.toStdString();
    const QStringList running = describedInterface(xml.out.toUtf8());
    // Two texts that both failed to read would compare as equal, so the list from the bus must
    // hold something first.
    ASSERT_FALSE(running.isEmpty());
    EXPECT_EQ(running, describedInterface(installed.readAll()));
    EXPECT_FALSE(xml.out.contains(QStringLiteral("arg_"))) << xml.out.toStdString();

    // what a person reading the interface sees
    const Called text = gdbus({"introspect", "--session", "--dest", SingleInstance::serviceName(),
                               "--object-path", SingleInstance::objectPath()});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    // Puts the text in the test report, where it can be read even when the checks pass.
    RecordProperty("introspection", text.out.toStdString());
    EXPECT_TRUE(text.out.contains(QStringLiteral("Setups(out a(ssbu) setups);"))) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("Pins(out a(sus) pins);"))) << text.out.toStdString();
}

TEST_F(RemoteAdaptorDesk, WhileStartingTheListsAreRefused) {
    // The name on the bus is still owned, so the call arrives and is answered with an error. The
    // error's name in gdbus's output tells a refusal from a gdbus that did not start or found no
    // service, since those fail with a nonzero code as well.
    instance->setRemote(nullptr);
    for (const char* method : {"Setups", "Pins", "ListSetups"}) {
        SCOPED_TRACE(method);
        const Called called = callMethod(QLatin1String(method));
        EXPECT_NE(called.code, 0);
        EXPECT_TRUE(called.err.contains(QStringLiteral("org.quillamore.Quillamore.Error.Refused")))
            << called.err.toStdString();
    }
}

} // namespace

} // namespace quillamore
