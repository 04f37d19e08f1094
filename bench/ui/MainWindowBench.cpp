// Figures of the tray application on the offscreen platform: the time from
// constructing the main window to its initialisation being complete, and one
// full text refresh (every caption and tooltip read again from the language file).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "app/AppPaths.h"
#include "app/Language.h"
#include "app/WindowTags.h"
#include "keys/ConfigDocument.h"
#include "platform/SettingsStore.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"
#include "sim/SimKeyboard.h"
#include "ui/AttachDialogs.h"
#include "ui/CQuillmapDlg.h"

namespace {

using namespace qm;

struct Rig {
    QTemporaryDir dir;
    sim::SimBackend backend;
    protocol::KeyboardLink link{backend};
    keys::ConfigDocument document;
    std::atomic<bool> startHidden{true};
    std::unique_ptr<platform::SettingsStore> settings;
    std::unique_ptr<app::Language> language;
    std::unique_ptr<ui::MainContext> context;
    std::unique_ptr<ui::CQuillmapDlg> window;

    Rig() {
        backend.addKeyboard(sim::Variant::A);
        const std::string root = dir.path().toStdString();
        const app::AppPaths paths = app::computeAppPaths(QUILLMAP_BINARY_DIR "/bin/quillmap");
        settings = std::make_unique<platform::SettingsStore>(root + "/config");
        settings->openRegistryKey();
        language = std::make_unique<app::Language>(paths.dataFolder, *settings);
        context = std::make_unique<ui::MainContext>(
            ui::MainContext{paths, app::computeUserPaths(root + "/data"), *settings, *language,
                            backend, link, document, startHidden});
        context->eventPrefix = "QmBench" + std::to_string(::getpid()) + "_";
    }
    ~Rig() {
        if (window) {
            window->command(32774);
        }
    }
    // Constructs and initialises the window; true once initialisation is complete.
    bool start() {
        window = std::make_unique<ui::CQuillmapDlg>(*context);
        ui::attachDialogs(*window);
        if (!window->initDialog()) {
            return false;
        }
        while (!window->initComplete()) {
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
        rig.window->windowMessage(app::kMsgLanguage, app::kLanguageTag, 0);
    }
}
BENCHMARK(BM_FullTextRefresh)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
