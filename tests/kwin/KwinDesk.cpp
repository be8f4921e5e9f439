/*
 * Runs a private KWin with two virtual outputs and lets tests steer it and read its state. start()
 * opens the desk's folder, registers a D-Bus probe, launches KWin through startKwin() and exports
 * the session once the outputs are in place. Questions about windows and outputs go through
 * evaluate(), which loads a small script into KWin and collects the answer from m_probe under a
 * serial number. Programs inside the root get their command line from rootCommand(), which adds
 * the display variables only while m_kwin is set. Process ids gathered in m_processes and the
 * state in m_dir belong to one run, which stop() closes.
 */
#include "KwinDesk.h"

#include "support/DeskProcesses.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/wait.h>
#include <unistd.h>

#ifndef QUILLAMORE_SOURCE_DIR
#define QUILLAMORE_SOURCE_DIR "."
#endif

namespace quillamore::kwin {

namespace {

// Size of one output. The width is also the x position of the right-hand output, so the two meet
// at x = 1440 without a gap or an overlap.
constexpr int outputWidth = 1440;
constexpr int outputHeight = 900;

QString rootPath() {
    return processes::WaylandDesk::rootsFolder() + QStringLiteral("/trixie");
}

QString inRoot() {
    return QStringLiteral(QUILLAMORE_SOURCE_DIR "/scripts/in-root");
}

// Reaps the child as well as testing it: waitpid gives the pid back once, and a later call for the
// same child returns -1, so this would then say false. Callers must remember a true answer.
bool exited(pid_t pid) {
    return ::waitpid(pid, nullptr, WNOHANG) == pid;
}

} // namespace

KwinDesk::KwinDesk() = default;

KwinDesk::~KwinDesk() {
    stop();
}

bool KwinDesk::available() {
    const QString root = rootPath();
    // The marker alone is not enough: both programs this class runs from the root must be there
    // too.
    return QFileInfo(root + QStringLiteral("/.quillamore-root")).isFile() &&
           QFileInfo(root + QStringLiteral("/usr/bin/kwin_wayland")).isFile() &&
           QFileInfo(root + QStringLiteral("/usr/bin/kscreen-doctor")).isFile();
}

QString KwinDesk::waylandDisplay() const {
    return m_runtime + QStringLiteral("/kwin-desk");
}

// Builds, for one extra folder /x, "in-root trixie --bind DIR --bind /x -- env NAME=value...
// command". Because env reads assignments up to the first word without "=", a command may begin
// with its own NAME=value words, and these override the ones set here.
QStringList KwinDesk::rootCommand(const QStringList& command) const {
    QStringList full{inRoot(), QStringLiteral("trixie"), QStringLiteral("--bind"), m_dir};
    for (const QString& folder : m_binds)
        full << QStringLiteral("--bind") << folder;
    full << QStringLiteral("--") << QStringLiteral("env");
    full << environment();
    return full + command;
}

QStringList KwinDesk::environment() const {
    QStringList env = homeEnvironment();
    env << QStringLiteral("XDG_SESSION_TYPE=wayland") << QStringLiteral("XDG_CURRENT_DESKTOP=KDE");
    // While KWin itself is being started m_kwin is still 0, so KWin is not pointed at the socket
    // it has yet to create. Clients started later do get it.
    if (m_kwin > 0)
        env << displayEnvironment(waylandDisplay());
    return env;
}

bool KwinDesk::start(const Options& options) {
    // A second start() on a running desk succeeds at once and ignores its options, the binds
    // included.
    if (isRunning())
        return true;
    QElapsedTimer timer;
    timer.start();
    // Must be set before startKwin(), since rootCommand() reads the binds for KWin's own command
    // line.
    m_binds = options.binds;
    if (!openFolder(QStringLiteral("kwin")))
        return false;
    // Registered before KWin starts because startKwin() already asks for the outputs, and that
    // answer arrives at this object. Only slots marked Q_SCRIPTABLE can be called on it.
    bus().registerObject(QStringLiteral("/org/quillamore/DeskProbe"), &m_probe,
                         QDBusConnection::ExportScriptableSlots);
    if (!startKwin(options))
        return false;
    m_startMs = timer.elapsed();
    // Follows startKwin(), which reads Xwayland's display and authority from the helper's file.
    exportSession(waylandDisplay(), "KDE");
    return true;
}

bool KwinDesk::startKwin(const Options&) {
    // a copy has no file capabilities: KWin would give itself real-time scheduling as root
    const QString kwin = m_dir + QStringLiteral("/kwin_wayland");
    // QFile::copy does not overwrite, so this also fails if the folder already holds a
    // kwin_wayland.
    if (!QFile::copy(rootPath() + QStringLiteral("/usr/bin/kwin_wayland"), kwin)) {
        m_error = QStringLiteral("could not copy kwin_wayland");
        return false;
    }
    QFile::setPermissions(kwin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // no barrier holds a drag at the edge between the outputs, and a dragged window snaps to nothing; no
    // animations to wait for
    processes::writeFile(m_home + QStringLiteral("/.config/kwinrc"),
                         "[EdgeBarrier]\nEdgeBarrier=0\nCornerBarrier=false\n"
                         "[KDE]\nAnimationDurationFactor=0\n"
                         "[MouseBindings]\nCommandAllKey=Meta\nCommandAll1=Move\n"
                         "[Windows]\nBorderSnapZone=0\nWindowSnapZone=0\nCenterSnapZone=0\n"
                         "[Compositing]\nAnimationSpeed=0\n");
    const QString x11File = m_dir + QStringLiteral("/x11");
    // KWin starts the helper with Xwayland's display and authority in its environment
    const QString helper = m_dir + QStringLiteral("/x11-helper");
    processes::writeFile(helper,
                         "#!/bin/sh\necho \"$DISPLAY $XAUTHORITY\" > " + x11File.toLocal8Bit() + "\n");
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The socket option takes a bare name, so only the last part of waylandDisplay(), "kwin-desk",
    // is passed. The helper comes last, as the program KWin launches for the session.
    m_kwin =
        processes::spawnProcess(
            rootCommand({kwin, QStringLiteral("--virtual"), QStringLiteral("--xwayland"),
                         QStringLiteral("--width"), QString::number(outputWidth), QStringLiteral("--height"),
                         QString::number(outputHeight), QStringLiteral("--output-count"), QStringLiteral("2"),
                         QStringLiteral("--socket"), QFileInfo(waylandDisplay()).fileName(),
                         QStringLiteral("--no-lockscreen"), QStringLiteral("--no-global-shortcuts"),
                         QStringLiteral("--no-kactivities"), helper}),
            m_dir + QStringLiteral("/kwin.log"))
            .pid;
    if (m_kwin <= 0) {
        m_error = QStringLiteral("kwin_wayland did not start");
        return false;
    }
    m_processes.push_back(m_kwin);
    QDBusConnectionInterface* names = bus().interface();
    bool ended = false;
    // Ends early in two cases, KWin ready or KWin dead, so a crash does not cost the full 20
    // seconds. The check after it tells the two apart by `ended`.
    const bool up = waitUntil(
        [&] {
            // Latched, because exited() says true only once for a process.
            ended = ended || exited(m_kwin);
            if (ended)
                return true;
            const auto owned = names->isServiceRegistered(QStringLiteral("org.kde.KWin"));
            // Owning the bus name is not enough: Xwayland is known only when the helper has
            // written its line. The size is tested rather than existence, as the shell creates the
            // file empty before echo fills it.
            return owned.isValid() && owned.value() && QFileInfo(x11File).size() > 0;
        },
        20000);
    if (!up || ended) {
        // With 0 here isRunning() is false, so a later start() tries again instead of reporting
        // success.
        m_kwin = 0;
        m_error = QStringLiteral("KWin did not come up; it said:\n") +
                  QString::fromLocal8Bit(kwinLog().right(4000));
        return false;
    }
    QFile file(x11File);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("KWin's XWayland display file cannot be read: ") + file.errorString();
        return false;
    }
    // A line such as ":1 /path/auth" gives the display ":1" and the authority "/path/auth". A
    // missing word becomes an empty value.
    const QList<QByteArray> words = file.readAll().trimmed().split(' ');
    m_x11Display = words.value(0);
    m_xauthority = QString::fromLocal8Bit(words.value(1));
    // the outputs side by side, the first on the left, as the script and the stories expect
    if (outputs().size() != 2 ||
        !doctor({QStringLiteral("output.Virtual-1.position.%1,0").arg(outputWidth)})) {
        m_error = QStringLiteral("KWin has not two outputs side by side: ") + outputs().join(u' ');
        return false;
    }
    return true;
}

void KwinDesk::stop() {
    closeFolder("QUILLAMORE_KEEP_KWIN_DESK", 3000);
    m_kwin = 0;
}

pid_t KwinDesk::spawn(const QStringList& command, const QString& logName) {
    const pid_t pid =
        processes::spawnProcess(rootCommand(command), m_dir + u'/' + logName + QStringLiteral(".log")).pid;
    if (pid > 0)
        m_processes.push_back(pid);
    return pid;
}

void KwinDesk::end(pid_t client) {
    endProcess(client, 2000);
}

QStringList KwinDesk::outputs() {
    // A failed evaluation is no array, so it gives an empty list, the same as no outputs.
    const QJsonValue names = evaluate(QStringLiteral("answer = workspace.screens.map((o) => o.name);"));
    QStringList list;
    for (const QJsonValue& v : names.toArray())
        list << v.toString();
    return list;
}

bool KwinDesk::doctor(const QStringList& arguments) {
    // kscreen-doctor in-process, on KWin's Wayland socket: the desk's bus starts no backend launcher
    QStringList command =
        rootCommand(QStringList{QStringLiteral("KSCREEN_BACKEND_INPROCESS=1"),
                                QStringLiteral("QT_QPA_PLATFORM=wayland"), QStringLiteral("kscreen-doctor")} +
                    arguments);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // start() takes its arguments by reference, so it sees the list with the program already
    // removed, whichever argument is evaluated first.
    process.start(command.takeFirst(), command);
    const bool finished = process.waitForFinished(10000);
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    QFile log(m_dir + QStringLiteral("/kscreen-doctor.log"));
    // Appended, so the log keeps the arguments and output of earlier calls. A log that cannot be
    // opened does not change the result.
    if (log.open(QIODevice::Append))
        log.write(arguments.join(u' ').toUtf8() + '\n' + process.readAll());
    return finished && process.exitCode() == 0;
}

// kscreen-doctor reads KWin's outputs before it changes them, and on a loaded machine it may give up on
// that: it is asked again, a few times, until KWin lists the outputs as asked.
bool KwinDesk::changeOutputs(const QStringList& arguments,
                             const std::function<bool(const QStringList&)>& done) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The exit code is left aside on purpose of the check below: what KWin lists decides, so a
        // run that reported failure but took effect still counts.
        doctor(arguments);
        if (waitUntil([&] { return done(outputs()); }, 3000))
            return true;
    }
    return false;
}

bool KwinDesk::unplug(const QString& output) {
    return changeOutputs({QStringLiteral("output.%1.disable").arg(output)},
                         [&](const QStringList& now) { return !now.contains(output); });
}

bool KwinDesk::replug(const QString& output) {
    // The position is sent along with enabling, at x = 1440 whichever output is named, the place
    // startKwin() gives Virtual-1.
    return changeOutputs({QStringLiteral("output.%1.enable").arg(output),
                          QStringLiteral("output.%1.position.%2,0").arg(output).arg(outputWidth)},
                         [&](const QStringList& now) { return now.contains(output); });
}

QJsonValue KwinDesk::evaluate(const QString& code) {
    // A fresh serial per call names the script and its file and keys the answer, so a late answer
    // from an earlier call cannot be taken for this one.
    const QString serial = QString::number(++m_scripts);
    const QString name = QStringLiteral("quillamore-desk-") + serial;
    const QString path = m_dir + u'/' + name + QStringLiteral(".js");
    const QString unique = bus().baseService();
    // The function keeps `answer` local, and a thrown error comes back as an object with `error`.
    // The answer is wrapped in an object so that a plain string, number or null can be sent too:
    // an empty string travels as {"answer":""}. The three values are filled in by one arg() call,
    // so a "%2" inside the code stays as written.
    const QString script = QStringLiteral("(function () {\n"
                                          "let answer = null;\n"
                                          "try {\n%1\n} catch (e) { answer = { error: String(e) }; }\n"
                                          "callDBus(\"%2\", \"/org/quillamore/DeskProbe\", "
                                          "\"org.quillamore.DeskProbe\", \"Answer\", \"%3\", "
                                          "JSON.stringify({ answer: answer }));\n"
                                          "})();\n")
                               .arg(code, unique, serial);
    processes::writeFile(path, script.toUtf8());
    QDBusMessage load = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
        QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("loadScript"));
    load << path << name;
    const QDBusMessage loaded = bus().call(load, QDBus::Block, 5000);
    const int id = loaded.arguments().value(0).toInt();
    // An error reply or a negative id means there is no script to run; the caller gets a null
    // value.
    if (loaded.type() != QDBusMessage::ReplyMessage || id < 0)
        return {};
    bus().call(QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
                                              QStringLiteral("/Scripting/Script%1").arg(id),
                                              QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run")),
               QDBus::Block, 5000);
    // The answer is a separate D-Bus call from the script to m_probe, not the reply to "run", so
    // it has to be waited for.
    waitUntil([&] { return m_probe.answers.contains(serial); }, 5000);
    QDBusMessage unload = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
        QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"));
    unload << name;
    bus().call(unload, QDBus::Block, 5000);
    QFile::remove(path);
    // Taking the entry keeps the map from growing. Without an answer in time the text is empty and
    // the result is an undefined value, which callers turn into an empty array or string.
    const QString json = m_probe.answers.take(serial);
    return QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("answer"));
}

bool KwinDesk::drag(const QPoint& from, const QPoint& to) {
    const QString client = m_dir + QStringLiteral("/eis_drag.py");
    // Copied once per desk folder, which is bound at the same path inside the root, so python3
    // there finds it.
    if (!QFileInfo::exists(client) &&
        !QFile::copy(QStringLiteral(QUILLAMORE_SOURCE_DIR "/tests/kwin/eis_drag.py"), client))
        return false;
    const QString service = QStringLiteral("org.kde.KWin");
    const QString path = QStringLiteral("/org/kde/KWin/EIS/RemoteDesktop");
    const QString interface = QStringLiteral("org.kde.KWin.EIS.RemoteDesktop");
    QDBusMessage connect =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("connectToEIS"));
    // keyboard and pointer
    connect << 3;
    const QDBusMessage connected = bus().call(connect, QDBus::Block, 5000);
    if (connected.type() != QDBusMessage::ReplyMessage || connected.arguments().size() < 2)
        return false;
    const auto eis = connected.arguments().at(0).value<QDBusUnixFileDescriptor>();
    const int cookie = connected.arguments().at(1).toInt();
    // the client inherits the connection: a copy without close-on-exec
    const int fd = ::dup(eis.fileDescriptor());
    const constexpr int metaKey = 125;
    const pid_t pid = spawn({QStringLiteral("python3"), client, QString::number(fd),
                             QString::number(from.x()), QString::number(from.y()), QString::number(to.x()),
                             QString::number(to.y()), QString::number(metaKey)},
                            QStringLiteral("eis-drag"));
    ::close(fd);
    // Stays -1 if the client does not end in time; WIFEXITED is false for that value, so the drag
    // counts as failed.
    int status = -1;
    waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 15000);
    // Once reaped, the client's id may be given to another process, so it must not remain among
    // those the desk ends.
    std::erase(m_processes, pid);
    QDBusMessage disconnect =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("disconnect"));
    // The cookie from connectToEIS tells KWin which connection to close.
    disconnect << cookie;
    bus().call(disconnect, QDBus::Block, 5000);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool KwinDesk::scriptLoaded(const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
        QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("isScriptLoaded"));
    call << name;
    const QDBusMessage reply = bus().call(call, QDBus::Block, 5000);
    // A failed call also gives false, so false alone does not prove that KWin answered.
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

QString KwinDesk::activeWindow() {
    return evaluate(
               QStringLiteral(
                   "answer = workspace.activeWindow ? workspace.activeWindow.internalId.toString() : '';"))
        .toString();
}

QJsonArray KwinDesk::windows() {
    // `stack` counts places among all windows, not just the normal ones kept here, so numbers can
    // have gaps: in the order desktop, A, panel, B, the windows A and B get 1 and 3.
    return evaluate(
               QStringLiteral("answer = workspace.windowList().filter((w) => w.normalWindow).map((w) => ({"
                              " id: w.internalId.toString(), pid: w.pid, resourceClass: w.resourceClass,"
                              " caption: w.caption, x: w.frameGeometry.x, y: w.frameGeometry.y,"
                              " width: w.frameGeometry.width, height: w.frameGeometry.height,"
                              " output: w.output ? w.output.name : '', maximize: w.maximizeMode,"
                              " fullScreen: w.fullScreen, minimized: w.minimized,"
                              " stack: workspace.stackingOrder.indexOf(w) }));"))
        .toArray();
}

QJsonObject KwinDesk::waitForWindow(const QString& name, int timeoutMs) {
    QJsonObject found;
    // Each pass runs a whole script in KWin, whose own waits are not cut short, so the call can
    // last longer than timeoutMs.
    waitUntil(
        [&] {
            for (const QJsonValue& v : windows()) {
                const QJsonObject w = v.toObject();
                if (w.value(QStringLiteral("resourceClass")).toString() == name ||
                    w.value(QStringLiteral("caption")).toString() == name) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

} // namespace quillamore::kwin
