/*
 * Starts and ends the Xwayland windows of a measured desk, works out where the windows of the
 * right monitor belong, and moves windows until a scan confirms them. Places are maps from window
 * id to rectangle: onRight picks from such a map, ontoLeft shifts what onRight picked, and either
 * result can serve as the targets of moveUntilThere. The longer waits go through ProgramRun, so
 * the program's output is followed meanwhile.
 */
#include "WindowMoves.h"

#include "placement/ApplyLayout.h"
#include "Readings.h"

#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>

namespace quillamore {

int inPlace(const QHash<QUuid, Rect>& places, const QHash<QUuid, Rect>& now) {
    int placed = 0;
    for (auto it = places.cbegin(); it != places.cend(); ++it)
        if (now.contains(it.key()) && close(now.value(it.key()), it.value()))
            ++placed;
    return placed;
}

QHash<QUuid, Rect> onRight(const QHash<QUuid, Rect>& places, const Rect& rightArea) {
    QHash<QUuid, Rect> right;
    // The centre decides: with the right monitor from x 1920, a window at 1600 that is 800 wide
    // has its centre at 2000 and counts.
    for (auto it = places.cbegin(); it != places.cend(); ++it)
        if (it.value().x + it.value().width / 2 >= rightArea.x)
            right.insert(it.key(), it.value());
    return right;
}

QHash<QUuid, Rect> ontoLeft(const QHash<QUuid, Rect>& places, const Rect& leftArea, const Rect& rightArea) {
    QHash<QUuid, Rect> moved;
    const QHash<QUuid, Rect> right = onRight(places, rightArea);
    for (auto it = right.cbegin(); it != right.cend(); ++it) {
        // Keeps the offset from the right monitor's left edge, cut to what fits: with that edge at
        // 1920 and a left monitor 1920 wide, a window 800 wide at x 3300 would land at 1380 and
        // goes to 1120. std::clamp needs the window to be no larger than the left area, and the x
        // range starts at 0, so the left monitor must begin there.
        const Rect& r = it.value();
        moved.insert(it.key(),
                     Rect{std::clamp(r.x - rightArea.x, 0.0, leftArea.width - r.width),
                          std::clamp(r.y, leftArea.y, leftArea.maxY() - r.height), r.width, r.height});
    }
    return moved;
}

bool moveUntilThere(ProgramRun& run, WindowAccess& mover, const Frames& frames,
                    const QHash<QUuid, Rect>& targets) {
    // Set back a second so that the first check asks at once.
    auto lastAsked = BenchClock::now() - std::chrono::seconds(1);
    return run.waitUntil(
        [&] {
            WindowAccess::Scan scan;
            const QHash<QUuid, Rect> now = frames(&scan);
            QHash<QUuid, WindowState> states;
            for (const SavedWindow& window : scan.windows)
                states.insert(window.id, window.state);
            const bool ask = BenchClock::now() - lastAsked >= std::chrono::milliseconds(500);
            // all asked for together, as the program asks: one at a time, a thousand windows take longer
            // than the wait
            QList<MoveRequest> moves;
            for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
                if (now.contains(it.key()) && close(now.value(it.key()), it.value()))
                    continue;
                moves.append(MoveRequest{it.key(), it.value(), states.value(it.key())});
            }
            // The half second limits the asking, not the checking: a new scan is compared with the
            // targets on each check, so a window pulled away while others are still missing is
            // asked again.
            if (ask && !moves.isEmpty()) {
                mover.move(scan.handles, moves);
                lastAsked = BenchClock::now();
            }
            return moves.isEmpty();
        },
        20000);
}

bool startXwaylandClients(ProgramRun& run, int count, const QString& geometry, const QString& log,
                          std::vector<std::unique_ptr<QProcess>>& clients) {
    static const WindowKind kinds[] = {notesKind, terminalKind, editorKind};
    const int perKind = count / int(std::size(kinds));
    for (int k = 0; k < int(std::size(kinds)); ++k) {
        // The remainder goes to the first kinds: 40 windows make 14, 13 and 13, and 2 make 1, 1
        // and none.
        const int mine = perKind + (k < count % int(std::size(kinds)) ? 1 : 0);
        if (mine == 0)
            continue;
        QStringList arguments{QStringLiteral("--class"), QString::fromLatin1(kinds[k].wmClass)};
        for (int i = 0; i < mine; ++i)
            arguments << QStringLiteral("--title") << QString::fromLatin1(kinds[k].titles[i % 3])
                      << QStringLiteral("--geometry") << geometry << QStringLiteral("--open")
                      << QStringLiteral("1");
        // desk_client stays while its input is open
        auto client = std::make_unique<QProcess>();
        client->setStandardErrorFile(log, QIODevice::Append);
        client->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        client->start(QStringLiteral(QUILLAMORE_DESK_CLIENT), arguments);
        // A client counts once it has written its ready line. On failure the ones already started
        // stay in clients for the caller to end.
        if (!client->waitForStarted(5000) || !run.waitUntil([&] { return client->canReadLine(); }, 20000) ||
            !client->readLine().startsWith("ready")) {
            say("a client with %d windows did not start", mine);
            return false;
        }
        clients.push_back(std::move(client));
    }
    return true;
}

void endClients(std::vector<std::unique_ptr<QProcess>>& clients) {
    for (auto& client : clients) {
        client->closeWriteChannel();
        client->terminate();
        if (!client->waitForFinished(5000))
            client->kill();
    }
    clients.clear();
}

} // namespace quillamore
