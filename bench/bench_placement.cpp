#include "placement/ApplyLayout.h"
#include "placement/WindowMatching.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace quillamore {

namespace {

const Display primary{"P", "Primary", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, true};

// A saved desk and the live windows of a later scan: a third keep their id, a third are found by
// identifier, a third by title; every fifth saved window sits 10 points off so it has to move.
struct Desk {
    Layout layout;
    QList<SavedWindow> live;
    QHash<QUuid, Rect> frames;
};

Desk makeDesk(int count) {
    Desk desk;
    desk.layout.displays = {primary};
    for (int i = 0; i < count; ++i) {
        const QString app = QStringLiteral("org.example.App%1").arg(i % 50);
        const Rect frame{double(i % 1000), double(i % 400), 600, 400};
        SavedWindow saved{QUuid::createUuid(), app, {}, QStringLiteral("Document %1").arg(i), "P", frame};
        SavedWindow live = saved;
        switch (i % 3) {
        case 0: // the same window, still running
            break;
        case 1: // restarted, found by its unique identifier
            saved.identifier = QStringLiteral("window-%1").arg(i);
            live.identifier = saved.identifier;
            live.id = QUuid::createUuid();
            break;
        default: // restarted, found by title
            live.id = QUuid::createUuid();
            break;
        }
        if (i % 5 == 0)
            live.frame.x += 10;
        desk.layout.windows.append(saved);
        desk.live.append(live);
        desk.frames.insert(live.id, live.frame);
    }
    return desk;
}

void BM_windowMatches(benchmark::State& state) {
    const Desk desk = makeDesk(int(state.range(0)));
    for (auto _ : state) {
        QHash<QUuid, QUuid> pairs = windowMatches(desk.layout.windows, desk.live);
        benchmark::DoNotOptimize(pairs);
    }
    state.SetComplexityN(state.range(0));
}

// Each call starts with caches that hold none of its data, as after a scan of the real desk; without
// this the 1,000-window case runs from the core's own cache and the 10,000-window case does not.
void evictCaches() {
    static std::vector<char> junk(64 << 20);
    for (size_t i = 0; i < junk.size(); i += 64)
        junk[i] = char(junk[i] + 1);
    benchmark::ClobberMemory();
}

void BM_windowMatchesCold(benchmark::State& state) {
    const Desk desk = makeDesk(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        QHash<QUuid, QUuid> pairs = windowMatches(desk.layout.windows, desk.live);
        benchmark::DoNotOptimize(pairs);
    }
    state.SetComplexityN(state.range(0));
}

void BM_applyLayout(benchmark::State& state) {
    const Desk desk = makeDesk(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // a deep copy here, so the first move does not copy the whole table inside the timed call
        QHash<QUuid, Rect> frames = desk.frames;
        frames.detach();
        state.ResumeTiming();
        RestoreResult result = applyLayout(
            desk.layout, {primary}, desk.live, false, [] { return false; },
            [&frames](const QUuid& id) -> std::optional<Standing> { return Standing{frames.value(id), {}}; },
            [&frames](const MoveRequest& request) {
                frames[request.id] = request.frame;
                return true;
            });
        if (result.placedIDs.size() != desk.layout.windows.size())
            state.SkipWithError("not every window was placed");
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_windowMatches)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_windowMatchesCold)->Arg(1000)->Arg(10000)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_applyLayout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace quillamore

BENCHMARK_MAIN();
