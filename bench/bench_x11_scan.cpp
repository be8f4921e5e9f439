// Reading every window the way a scan does ("AXWindows" of the application, then subrole, minimised,
// full screen, position, size, identifier and title of each window), batched against one request at a
// time, on the test desk with one client of 20 and one of 200 windows; and reading the displays.
#if __has_include("Desk.h")
#include "Desk.h"
#define QUILLAMORE_HAVE_DESK 1
#endif

#include "platform/x11/X11Platform.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

#ifdef QUILLAMORE_HAVE_DESK

namespace quillamore {

namespace {

X11Platform* thePlatform = nullptr;
std::map<int, std::unique_ptr<desk::Client>> clients; // by window count

void scanOnce(Accessibility& ax, qint32 pid, benchmark::State& state) {
    const ax::Reply reply = ax.copyAttribute(ax.applicationElement(pid), ax::windows);
    const auto* windows = std::get_if<QList<Element>>(&reply.value);
    if (!windows) {
        state.SkipWithError("AXWindows failed");
        return;
    }
    for (const Element& w : *windows) {
        for (const QString& attribute :
             {ax::subrole, ax::windowState, ax::position, ax::size, ax::identifier, ax::title})
            benchmark::DoNotOptimize(ax.copyAttribute(w, attribute));
    }
    state.counters["windows"] = double(windows->size());
}

void BM_Scan(benchmark::State& state) {
    const int count = int(state.range(0));
    const bool batched = state.range(1) != 0;
    X11Accessibility& ax = thePlatform->accessibility();
    ax.setBatching(batched);
    const qint32 pid = clients.at(count)->pid();
    for (auto _ : state)
        scanOnce(ax, pid, state);
    ax.setBatching(true);
    state.SetLabel(batched ? "batched" : "one request at a time");
}
BENCHMARK(BM_Scan)
    ->ArgNames({"windows", "batched"})
    ->Args({20, 1})
    ->Args({200, 1})
    ->Args({20, 0})
    ->Args({200, 0})
    ->Unit(benchmark::kMillisecond);

void BM_Displays(benchmark::State& state) {
    Screens& screens = thePlatform->screens();
    for (auto _ : state) {
        for (const Screen& s : screens.screens().value_or(QList<Screen>{}))
            benchmark::DoNotOptimize(screens.displayUuid(s.screenNumber.toUInt()));
    }
}
BENCHMARK(BM_Displays)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace quillamore

int main(int argc, char** argv) {
    using quillamore::clients;
    using quillamore::thePlatform;

    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    quillamore::desk::Desk desk;
    if (!desk.start()) {
        std::fprintf(stderr, "the test desk did not start: %s\n", qPrintable(desk.error()));
        return 1;
    }
    for (int count : {20, 200}) {
        // Small windows spread over both monitors, all inside the desk.
        clients[count] =
            desk.startClient({"--geometry", "120x90+200+200", "--open", QString::number(count)}, 30000);
        if (!clients[count]) {
            std::fprintf(stderr, "the client with %d windows did not start\n", count);
            return 1;
        }
    }
    quillamore::Notifications notifications;
    quillamore::X11Platform platform(notifications);
    thePlatform = &platform;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    clients.clear();
    thePlatform = nullptr;
    return 0;
}

#else

// Built without the tests there is no desk to start and no client to open windows with.
int main() {
    std::fprintf(stderr, "bench_x11_scan needs the test desk: configure with QUILLAMORE_TESTS=ON\n");
    return 0;
}

#endif
