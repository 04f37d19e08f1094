// A full Apply on the emulated keyboard at its USB pace (1 ms per report each
// way): macro area filling the model's capacity plus the three key images.
// The floor is two report times per frame; the counters give the frame count,
// that floor and how far the wall time lies above it. Repetitions come from
// the command line (scripts/bench.sh asks for 3 and reads their median).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench/common/TightTimerSlack.h"
#include "config/ConfigSession.h"
#include "config/KeyImageTransfer.h"
#include "device/KeyboardArrival.h"
#include "macros/MacroAreaImage.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"
#include "sim/SimBackend.h"

namespace {

using namespace qm;

class SilentPrompt : public platform::UserPrompt {
  public:
    void message(const std::string&) override {}
    void topmostMessage(const std::string& text) override { last = text; }
    bool askYesNo(const std::string&) override { return false; }
    std::string last;
};

// Macros whose area with names is exactly the capacity: 16-byte header, then
// per macro 2 (offset) + 4 (block head) + 4 per event + 2 per name character.
void fillToCapacity(config::ConfigDocument& doc, size_t capacity) {
    std::lock_guard lock(doc.masterLock());
    auto& list = doc.master().macros;
    list.clear();
    size_t left = capacity - 16;
    uint16_t id = 1;
    while (left > 0) {
        macros::MacroRecord m;
        m.setId(id++);
        m.setCycles(1);
        left -= 6;
        const int events = static_cast<int>(std::min<size_t>(left / 4, 4000));
        for (int j = 0; j < events; ++j) {
            m.appendEvent(
                {10, static_cast<keys::KeyCode>(0x10 + j % 32), static_cast<uint16_t>(j % 2)});
        }
        left -= 4 * static_cast<size_t>(events);
        m.setName(std::u16string(left / 2, u'n'));  // the rest (at most 249 characters)
        left -= 2 * m.nameLength();
        list.push_back(m);
        if (left < 6 + 2 && left > 0) {
            break;  // an odd remainder cannot be filled; stays unused
        }
    }
}

void BM_FullApply(benchmark::State& state) {
    const auto variant = state.range(0) == 0 ? sim::Variant::A : sim::Variant::B;
    bench::TightTimerSlack slack;
    sim::SimBackend bus;
    auto keyboard = bus.addKeyboard(variant);  // 1 ms per report each way
    protocol::KeyboardLink link(bus);
    SilentPrompt prompt;
    if (!device::connectKeyboardOnce(link, prompt,
                                     [](std::string_view k) { return std::string(k); })) {
        state.SkipWithError("no keyboard");
        return;
    }
    config::ConfigDocument doc;
    config::HeadlessConfigWindow window;
    config::ConfigSession session{
        doc, link, prompt, [](std::string_view k) { return std::string(k); }, window, {}};
    const size_t capacity = static_cast<size_t>(link.macroCapacity());
    fillToCapacity(doc, capacity);
    {
        std::lock_guard lock(doc.masterLock());
        for (int p = 0; p < 3; ++p) {
            for (int s = 1; s < 128; ++s) {
                doc.master().keyBlock->setEntry(p, s, {keys::kTypeDisabled, 0, 0, 0, 0});
            }
        }
    }
    // After each apply, as many bare exchanges as it sent frames, timed the same
    // way: what the link, the emulated bus and the scheduler cost at that moment.
    // The apply's time over theirs is its own share above the floor.
    size_t frames = 0;
    double wallMs = 0;
    double exchangesMs = 0;
    for (auto _ : state) {
        keyboard->clearLog();
        auto start = std::chrono::steady_clock::now();
        int ok = config::buildWorkingCopy(session, true);
        auto end = std::chrono::steady_clock::now();
        if (ok != config::kDone) {
            state.SkipWithError(("apply failed: " + prompt.last).c_str());
            return;
        }
        frames = keyboard->framesReceived().size();
        const double applyMs = std::chrono::duration<double, std::milli>(end - start).count();
        wallMs += applyMs;
        state.SetIterationTime(applyMs / 1000.0);
        auto bareStart = std::chrono::steady_clock::now();
        for (size_t i = 0; i < frames; ++i) {
            if (protocol::cmdBegin(link) != protocol::kResultOk) {
                state.SkipWithError("a bare exchange failed");
                return;
            }
        }
        exchangesMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - bareStart)
                .count();
    }
    const double runs = static_cast<double>(state.iterations());
    const double perApply = wallMs / runs;
    const double floorMs = static_cast<double>(frames) * 2.0;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["macro_bytes"] = static_cast<double>(capacity);
    state.counters["floor_ms"] = floorMs;
    state.counters["wall_ms"] = perApply;
    state.counters["over_floor_pct"] = (perApply / floorMs - 1.0) * 100.0;
    state.counters["exchange_ms"] = exchangesMs / runs / static_cast<double>(frames);
    state.counters["over_exchanges_pct"] = (wallMs / exchangesMs - 1.0) * 100.0;
}
BENCHMARK(BM_FullApply)
    ->ArgName("model_B")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
