// Figures of the tray application on the offscreen platform: the time from
// constructing the main window to its initialisation being complete, and one
// full text refresh (every caption and tooltip read again from the language file).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/AppPaths.h"
#include "app/Language.h"
#include "config/ConfigDocument.h"
#include "platform/SettingsStore.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"
#include "sim/SimKeyboard.h"
#include "ui/AttachDialogs.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowIds.h"

namespace {

using namespace qm;

struct Rig {
    QTemporaryDir dir;
    sim::SimBackend backend;
    protocol::KeyboardLink link{backend};
    config::ConfigDocument document;
    std::atomic<bool> startHidden{true};
    std::unique_ptr<platform::SettingsStore> settings;
    std::unique_ptr<app::Language> language;
    std::unique_ptr<app::MainContext> context;
    std::unique_ptr<ui::MainWindow> window;

    Rig() {
        backend.addKeyboard(sim::Variant::A);
        const std::string root = dir.path().toStdString();
        const app::AppPaths paths = app::computeAppPaths(QUILLMAP_BINARY_DIR "/bin/quillmap");
        settings = std::make_unique<platform::SettingsStore>(root + "/config");
        settings->openRegistryKey();
        language = std::make_unique<app::Language>(paths.dataFolder, *settings);
        context = std::make_unique<app::MainContext>(
            app::MainContext{paths, app::computeUserPaths(root + "/data"), *settings, *language,
                             backend, link, document, startHidden});
        context->eventPrefix = "QmBench" + std::to_string(::getpid()) + "_";
    }
    ~Rig() {
        if (window) {
            window->command(ui::ids::kCmdExit);
        }
    }
    // Constructs and initialises the window; true once initialisation is complete.
    bool start() {
        window = std::make_unique<ui::MainWindow>(*context);
        ui::attachDialogs(*window);
        if (!window->initDialog()) {
            return false;
        }
        while (!window->controller().initComplete()) {
            QApplication::processEvents();
        }
        return true;
    }
};

void BM_StartToInitComplete(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        state.ResumeTiming();
        if (!rig->start()) {
            state.SkipWithError("the skins are missing: build the quillmap_rundata target");
            return;
        }
        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToInitComplete)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FullTextRefresh(benchmark::State& state) {
    Rig rig;
    if (!rig.start()) {
        state.SkipWithError("the skins are missing: build the quillmap_rundata target");
        return;
    }
    for (auto _ : state) {
        rig.window->refreshTexts();
    }
}
BENCHMARK(BM_FullTextRefresh)->Unit(benchmark::kMillisecond);

// The open request from the tray (what the tray menu's Open sends) to the
// window's first paint, starting each time hidden with the keyboard present:
// the window reads its pictures again before it shows.
class PaintSeen : public QObject {
  public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        return false;
    }
};

void BM_OpenFromTrayToPainted(benchmark::State& state) {
    Rig rig;
    if (!rig.start()) {
        state.SkipWithError("the skins are missing: build the quillmap_rundata target");
        return;
    }
    QElapsedTimer arrival;
    arrival.start();
    // The window opens only once the program has taken the keyboard in.
    const auto arrived = [&] { return rig.window->trayIconResource() == ui::ids::kIconDevice; };
    while (!arrived() && arrival.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!arrived()) {
        state.SkipWithError("the emulated keyboard did not arrive");
        return;
    }
    PaintSeen seen;
    rig.window->installEventFilter(&seen);
    for (auto _ : state) {
        state.PauseTiming();
        rig.window->hide();
        QApplication::processEvents();
        seen.painted = false;
        state.ResumeTiming();
        rig.window->command(ui::ids::kCmdOpen);
        QElapsedTimer bound;
        bound.start();
        while (!seen.painted && bound.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (!seen.painted) {
            state.SkipWithError("the window did not paint");
            return;
        }
    }
}
BENCHMARK(BM_OpenFromTrayToPainted)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// --tray-seconds=N: the window hidden in the tray with the keyboard present for
// N seconds of running event loop; prints the CPU the process used and its
// resident memory (1 MB = 10^6 bytes).
int measureTray(int seconds) {
    Rig rig;
    if (!rig.start()) {
        std::fprintf(stderr, "the skins are missing: build the quillmap_rundata target\n");
        return 1;
    }
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000) {  // the keyboard's arrival and first reads
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto micros = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    const double cpu = micros(after.ru_utime) - micros(before.ru_utime) + micros(after.ru_stime) -
                       micros(before.ru_stime);
    // Lines of the form "label: value unit"; scripts/bench.sh reads them by label.
    std::printf("CPU hidden in the tray, keyboard present: %.3f %% of one core\n",
                100.0 * cpu / (double(wall.elapsed()) * 1000.0));
    std::printf("measured over: %.1f s\n", double(wall.elapsed()) / 1000.0);
    std::printf("window visible: %s\n", rig.window->isVisible() ? "yes" : "no");
    std::printf("keyboard present: %s\n", rig.link.devicePresent() ? "yes" : "no");
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            long kb = 0;  // units of 1024 bytes
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) {
                std::printf("resident memory hidden in the tray: %.1f MB\n",
                            double(kb) * 1024.0 / 1e6);
            } else if (std::sscanf(line, "RssAnon: %ld kB", &kb) == 1) {
                std::printf("anonymous part of it: %.1f MB\n", double(kb) * 1024.0 / 1e6);
            }
        }
        std::fclose(status);
    }
    return 0;
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tray-seconds=", 15) == 0) {
            const int seconds = std::atoi(argv[i] + 15);
            if (seconds <= 0) {
                std::fprintf(stderr, "--tray-seconds needs a whole number above 0\n");
                return 2;
            }
            return measureTray(seconds);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
