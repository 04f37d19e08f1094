// Throughput of the exchange (HidDevice + KeyboardLink::exchange) against the
// emulated keyboard with no report delay. The idle cost of the device threads
// is in DeviceIdleBench.cpp.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "device/KeyboardArrival.h"
#include "protocol/CommandFrame.h"
#include "protocol/CommandSet.h"
#include "protocol/KeyboardLink.h"
#include "protocol/ResultCode.h"
#include "sim/SimBackend.h"

namespace {

using namespace qm;

void BM_Exchange(benchmark::State& state) {
    sim::SimBackend bus;
    bus.setDecoyPresent(false);
    auto kb = bus.addKeyboard(sim::Variant::B);
    kb->setReportDelay(std::chrono::microseconds(0));
    protocol::KeyboardLink link(bus);
    if (!device::openCommandInterface(link, nullptr)) {
        state.SkipWithError("no command interface");
        return;
    }
    link.setDevicePresent(true);
    auto frame = protocol::CommandFrame::build(wire::cmd::ReadInfo, 44, 0);
    uint8_t answer[64];
    int failures = 0;
    for (auto _ : state) {
        if (link.exchange(frame.data(), 64, answer, 64, nullptr) != protocol::kResultOk) {
            ++failures;
        }
        benchmark::DoNotOptimize(answer);
        // The emulated keyboard logs every frame; keep its log from growing without end.
        if ((state.iterations() & 0xFFF) == 0) {
            kb->clearLog();
        }
    }
    if (failures != 0) {
        state.SkipWithError("an exchange failed");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["exchanges_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Exchange)->UseRealTime();

// A whole key-matrix image of model B: 10 chunked exchanges.
void BM_ReadKeymap(benchmark::State& state) {
    sim::SimBackend bus;
    auto kb = bus.addKeyboard(sim::Variant::B);
    kb->setReportDelay(std::chrono::microseconds(0));
    protocol::KeyboardLink link(bus);
    if (!device::openCommandInterface(link, nullptr)) {
        state.SkipWithError("no command interface");
        return;
    }
    link.setDevicePresent(true);
    uint8_t image[512];
    for (auto _ : state) {
        if (protocol::cmdReadKeymap(link, image, 1) != protocol::kResultOk) {
            state.SkipWithError("read failed");
            break;
        }
        kb->clearLog();
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_ReadKeymap)->UseRealTime();

// The monitor's presence probe on the emulated bus, paid at each hotplug
// announcement while the keyboard is present (every 100 ms where the backend
// cannot announce changes).
void BM_Probe(benchmark::State& state) {
    sim::SimBackend bus;
    auto kb = bus.addKeyboard(sim::Variant::A);
    std::string path = kb->path(sim::SimInterface::Command);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bus.probe(path));
    }
}
BENCHMARK(BM_Probe);

}  // namespace
