// Export and import of the complete backup on the emulated keyboard at its USB
// pace (1 ms per report each way). The export reads the three key images, the
// macro area, the information block and the three parameter blocks; the import
// reads the same to plan, then writes the macros, the key images, the
// parameter blocks and the three colour layouts. The counters give the frame
// count and the floor of two report times per frame beside the wall time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "backup/BackupFormat.h"
#include "backup/BackupImport.h"
#include "backup/KeyboardSnapshot.h"
#include "bench/common/TightTimerSlack.h"
#include "device/KeyboardArrival.h"
#include "sim/SimBackend.h"

namespace {

using namespace qm;

// Answers no to each question and drops the messages, so a timed call doesn't wait for a person or
// write to the terminal.
class SilentPrompt : public platform::UserPrompt {
  public:
    void message(const std::string&) override {}
    void topmostMessage(const std::string&) override {}
    bool askYesNo(const std::string&) override { return false; }
};

// Hands each lookup key back as its own text, copied into an owned string, so the runs need no
// translations loaded.
platform::TextLookup keysOnly() {
    return [](std::string_view k) { return std::string(k); };
}

// A configured keyboard: thirty keys per profile reassigned, a colour layout,
// and ten macros of twenty events.
backup::BackupDocument configured(char variant) {
    using K = backup::Assignment::Kind;
    backup::BackupDocument d;
    d.variant = variant;
    for (int p = 0; p < backup::kProfiles; ++p) {
        // Runs from 0x010 to 0x02D, thirty codes, each assigned the next one: 0x010 gets 0x011,
        // and 0x02D gets 0x02E.
        for (keys::KeyCode code = 0x010; code < 0x02E; ++code) {
            d.profiles[p].keys.push_back(
                {code, {K::Key, static_cast<keys::KeyCode>(code + 1), "", 0}});
        }
        d.profiles[p].keys.push_back({0x03A, {K::Disabled, 0, "", 0}});
        d.profiles[p].userColours.modes[0].keys[0] = {lighting::rgb(0, 255, 0), false};
    }
    // The assignment refers to its macro by name, so "m0" has to match the name the loop below
    // gives the first macro.
    d.profiles[0].keys.push_back({0x200, {K::Macro, 0, "m0", 0}});
    for (int m = 0; m < 10; ++m) {
        backup::Macro macro{"m" + std::to_string(m), 1, {}};
        for (int e = 0; e < 20; ++e) {
            // The last field alternates 0, 1, 0, 1, so twenty events hold ten of each and end on a
            // 1.
            macro.events.push_back({10, 0x01E, static_cast<uint16_t>(e % 2)});
        }
        d.macros.push_back(macro);
    }
    return d;
}

// Members are built in declaration order and destroyed in reverse. The slack guard therefore comes
// before the bus, whose threads inherit it, and the bus comes before the link that is built on it.
// Keep that order when adding members.
struct Bench {
    explicit Bench(sim::Variant variant) : keyboard(bus.addKeyboard(variant)), link(bus) {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/quillmap-bench-backup-XXXXXX";
        folder = ::mkdtemp(pattern);
        files.folder = folder;
        files.profileFile = folder + "/$Profile0";
        files.settingsFile = folder + "/wskb.ini";
        // Only stored here, because a constructor cannot skip a benchmark. Both benchmarks check
        // it before their loop, as a snapshot needs a connected keyboard.
        connected = device::connectKeyboardOnce(link, prompt, keysOnly());
    }
    ~Bench() {
        // With an error code passed in, a failed removal is ignored; a filesystem exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    bench::TightTimerSlack slack;
    sim::SimBackend bus;
    std::shared_ptr<sim::SimKeyboard> keyboard;  // 1 ms per report each way
    protocol::KeyboardLink link;
    SilentPrompt prompt;
    std::string folder;
    backup::UserFiles files;
    bool connected = false;
};

// Takes the frame count of the last run but the wall time summed over all runs. With 150 frames
// and 960 ms over 3 runs, floor_ms is 300 and wall_ms is 320.
void report(benchmark::State& state, size_t frames, double wallMs) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["floor_ms"] = static_cast<double>(frames) * 2.0;
    state.counters["wall_ms"] = wallMs / runs;
}

void BM_Export(benchmark::State& state) {
    const bool modelB = state.range(0) == 1;
    Bench b(modelB ? sim::Variant::B : sim::Variant::A);
    if (!b.connected) {
        state.SkipWithError("no keyboard");
        return;
    }
    size_t frames = 0;
    double wallMs = 0;
    for (auto _ : state) {
        // Clearing the log before the clock starts leaves out the frames of connecting and of
        // earlier runs, so the count below belongs to this run alone.
        b.keyboard->clearLog();
        const auto start = std::chrono::steady_clock::now();
        const backup::SnapshotResult r =
            backup::takeSnapshot(b.link, b.files, b.prompt, keysOnly());
        // Turning the document into text is part of the measured time. A missing snapshot gives an
        // empty text, which the check below turns into the error.
        const std::string text = r.snapshot ? backup::writeBackup(r.snapshot->document) : "";
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (text.empty()) {
            state.SkipWithError(r.problem.c_str());
            return;
        }
        frames = b.keyboard->framesReceived().size();
        wallMs += ms;
        // The library expects seconds here, and the benchmark is registered with manual time, so
        // this value is what it reports.
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, frames, wallMs);
}

void BM_Import(benchmark::State& state) {
    const bool modelB = state.range(0) == 1;
    Bench b(modelB ? sim::Variant::B : sim::Variant::A);
    if (!b.connected) {
        state.SkipWithError("no keyboard");
        return;
    }
    // Built once, outside the timing, with the variant letter of the emulated model.
    const std::string text = backup::writeBackup(configured(modelB ? 'B' : 'A'));
    size_t frames = 0;
    double wallMs = 0;
    // The same keyboard serves all runs, so a later run starts from what the import before it left
    // there.
    for (auto _ : state) {
        b.keyboard->clearLog();
        const auto start = std::chrono::steady_clock::now();
        // Parsing the text and reading the keyboard both count as import time; the plan below
        // needs the two results.
        const backup::ReadResult read = backup::readBackup(text);
        const backup::SnapshotResult now =
            backup::takeSnapshot(b.link, b.files, b.prompt, keysOnly());
        if (!read.document || !now.snapshot) {
            state.SkipWithError("the backup or the keyboard could not be read");
            return;
        }
        const backup::PlanResult plan = backup::planImport(*read.document, *now.snapshot, b.link);
        // An empty string means success. Without a plan nothing is applied, and the plan's problem
        // becomes the error text.
        const std::string failed = plan.plan
                                       ? backup::applyImport(*plan.plan, *now.snapshot, b.link,
                                                             b.files, b.prompt, keysOnly())
                                       : plan.problem.describe();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (!failed.empty()) {
            state.SkipWithError(failed.c_str());
            return;
        }
        frames = b.keyboard->framesReceived().size();
        wallMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, frames, wallMs);
}

// Argument 0 runs variant A and 1 runs variant B, with three runs each instead of a count the
// library picks.
BENCHMARK(BM_Export)
    ->ArgName("model_B")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_Import)
    ->ArgName("model_B")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
