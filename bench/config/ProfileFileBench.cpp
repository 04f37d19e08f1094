// Validate + load and save of a 100-macro profile file, each against the floor
// of moving the same bytes: reading them and writing them to another file with
// one write and one fsync. Both are timed in the same loop, so the ratio holds
// for this machine and moment. Repetitions come from the command line
// (scripts/bench.sh asks for 3 and reads their median).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/ConfigDocument.h"
#include "config/ProfileFile.h"

namespace {

using namespace qm;
using Clock = std::chrono::steady_clock;

class Folder {
  public:
    Folder() {
        // Beside the build, on the same disk the per-user folder would be.
        std::string pattern = (std::filesystem::current_path() / "qm-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

void fill(config::ConfigDocument& doc) {
    std::lock_guard lock(doc.masterLock());
    for (int i = 0; i < 100; ++i) {
        macros::MacroRecord m;
        m.setId(static_cast<uint16_t>(i + 1));
        m.setName(u"macro " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
        m.setCycles(1);
        for (int j = 0; j < 4000; ++j) {
            m.appendEvent(
                {10, static_cast<keys::KeyCode>(0x10 + j % 32), static_cast<uint16_t>(j % 2)});
        }
        doc.master().macros.push_back(m);
    }
    for (int g = 0; g < keys::kEntryCount; g += 16) {
        doc.master().keyBlock->setEntryAt(g, {keys::kTypeRunProgram, 0, 0, 0, 0});
        doc.master().texts.set(g, u"/usr/bin/program-with-a-path");
    }
}

// The floor: read the file whole, write it to another with one write, one fsync.
double copyOnce(const std::string& from, const std::string& to) {
    auto start = Clock::now();
    int in = ::open(from.c_str(), O_RDONLY);
    std::vector<char> bytes(static_cast<size_t>(::lseek(in, 0, SEEK_END)));
    ::pread(in, bytes.data(), bytes.size(), 0);
    ::close(in);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(out) != 0) {
        std::abort();
    }
    ::close(out);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_ValidateAndLoad(benchmark::State& state) {
    Folder folder;
    config::ConfigDocument doc;
    fill(doc);
    const std::string file = folder.file("profile.qmp");
    if (config::exportProfileFile(doc, true, file) != config::kDone) {
        state.SkipWithError("cannot write the profile file");
        return;
    }
    double op = 0, floor = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        config::ConfigDocument loaded;
        if (config::validateProfileFile(file, nullptr, {}) != config::kDone ||
            config::loadProfileFile(loaded, file) != config::kDone) {
            state.SkipWithError("load failed");
            return;
        }
        op += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        floor += copyOnce(file, folder.file("copy.qmp"));
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    state.counters["op_ms"] = op / 1000.0 / static_cast<double>(state.iterations());
    state.counters["copy_ms"] = floor / 1000.0 / static_cast<double>(state.iterations());
    state.counters["ratio"] = op / floor;
}
BENCHMARK(BM_ValidateAndLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_Save(benchmark::State& state) {
    Folder folder;
    config::ConfigDocument doc;
    fill(doc);
    const std::string file = folder.file("$Profile0");
    if (config::exportProfileFile(doc, true, file) != config::kDone) {
        state.SkipWithError("cannot write the profile file");
        return;
    }
    double op = 0, floor = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (config::saveProfileFile(doc, file, true) != config::kDone) {
            state.SkipWithError("save failed");
            return;
        }
        op += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        floor += copyOnce(file, folder.file("copy.qmp"));
    }
    state.counters["op_ms"] = op / 1000.0 / static_cast<double>(state.iterations());
    state.counters["copy_ms"] = floor / 1000.0 / static_cast<double>(state.iterations());
    state.counters["ratio"] = op / floor;
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
