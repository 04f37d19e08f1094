// quillmap_screenshots OUTPUT_DIR: the README's pictures of the real windows on
// the emulated keyboard, drawn offscreen: the main window with remapped keys,
// the key dialog, the macro page, the lighting panel with its preview running,
// and the profile manager. Every file the program writes goes to a temporary
// folder; the pictures are PNG files in OUTPUT_DIR.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/AppPaths.h"
#include "app/Language.h"
#include "app/MainContext.h"
#include "config/ConfigDocument.h"
#include "lighting/PanelControls.h"
#include "platform/SettingsStore.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"
#include "sim/SimKeyboard.h"
#include "ui/AppTheme.h"
#include "ui/AttachDialogs.h"
#include "ui/KeyAssignmentDialog.h"
#include "ui/LightingPanelView.h"
#include "ui/MacroPage.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowIds.h"
#include "ui/PanelPicture.h"
#include "ui/ProfileManagerDialog.h"
#include "ui/SkinButton.h"

using namespace qm;

namespace {

namespace ids = ui::ids;

// Turns the event loop until ready() holds, at most timeoutMs; returns ready().
bool waitUntil(const std::function<bool()>& ready, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!ready() && timer.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return ready();
}

// Lets timers (the preview animation, deferred layout) run for ms.
void run(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

template <class T = ui::SkinButton>
T* named(const QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

class Shooter {
  public:
    explicit Shooter(QString folder) : folder_(std::move(folder)) {}
    bool save(QWidget* widget, const char* file) {
        QApplication::processEvents();
        const QString path = QDir(folder_).filePath(QString::fromLatin1(file));
        if (widget == nullptr || !widget->grab().save(path)) {
            std::fprintf(stderr, "quillmap_screenshots: cannot take %s\n", qPrintable(path));
            failed_ = true;
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    }
    bool failed() const { return failed_; }

  private:
    QString folder_;
    bool failed_ = false;
};

int fail(const char* what) {
    std::fprintf(stderr, "quillmap_screenshots: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    if (argc != 2) {
        return fail("usage: quillmap_screenshots OUTPUT_DIR");
    }
    ui::applyAppTheme(application);
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out)) {
        return fail("cannot create the output folder");
    }
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        return fail("no temporary folder");
    }
    const std::string root = scratch.path().toStdString();

    sim::SimBackend backend;
    std::shared_ptr<sim::SimKeyboard> keyboard = backend.addKeyboard(sim::Variant::A);
    keyboard->setReportDelay(std::chrono::microseconds(0));
    protocol::KeyboardLink link(backend);
    config::ConfigDocument document;
    std::atomic<bool> startHidden{false};
    // The run-time data lies beside this program, as beside quillmap.
    const app::AppPaths paths =
        app::computeAppPaths((QCoreApplication::applicationDirPath() + "/quillmap").toStdString());
    const app::UserPaths user = app::computeUserPaths(root + "/data");
    platform::SettingsStore settings(root + "/config");
    settings.openRegistryKey();
    app::Language language(paths.dataFolder, settings, [] { return uint16_t(0x0409); });
    app::MainContext context{paths, user, settings, language, backend, link, document, startHidden};
    context.eventPrefix = "QmShots" + std::to_string(::getpid()) + "_";

    ui::MainWindow window(context);
    // Questions are answered No and messages only printed: nothing may wait for a click.
    window.prompt().setOverride(
        {[](const std::string& text) { std::fprintf(stderr, "message: %s\n", text.c_str()); },
         [](const std::string& text) {
             std::fprintf(stderr, "question: %s\n", text.c_str());
             return false;
         },
         [](const std::string& text) {
             std::fprintf(stderr, "question: %s\n", text.c_str());
             return platform::PendingEditsChoice::Cancel;
         }});
    ui::attachDialogs(window);
    if (!window.initDialog()) {
        return fail("the skin cannot be loaded (build quillmap_rundata first)");
    }
    if (!waitUntil([&] { return window.isVisible(); })) {
        return fail("the window did not open on the emulated keyboard");
    }
    auto* dialog = window.findChild<ui::KeyAssignmentDialog*>();
    auto* panel = window.findChild<ui::LightingPanelView*>("lightingPanel");
    if (dialog == nullptr || panel == nullptr) {
        return fail("a window part is missing");
    }
    Shooter shots(out);

    // The key dialog for F1; then F1 becomes Mute and F2 Volume up, and G9 plays
    // the macro below: the caps show what each remapped key does.
    named(&window, "KEY_03B")->click();
    waitUntil([&] { return dialog->isVisible(); });
    shots.save(dialog, "key-dialog.png");
    named(dialog, "CONTROL_MEDIA")->click();
    dialog->multimediaList()->setCurrentRow(7);
    named(dialog, "CONTROL_OK")->click();
    named(&window, "KEY_03C")->click();
    named(dialog, "CONTROL_MEDIA")->click();
    dialog->multimediaList()->setCurrentRow(6);
    named(dialog, "CONTROL_OK")->click();

    // The macro page with a short macro.
    window.command(ids::kMacroEdit);
    waitUntil([&] { return dialog->isVisible(); });
    named(dialog, "FUNC_MACRO_ADD")->click();
    editing::MacroEditor& editor = dialog->editor();
    const keys::KeyCode keys[] = {0x023, 0x012, 0x026, 0x026, 0x018};  // H E L L O
    uint32_t delay = 40;
    for (keys::KeyCode k : keys) {
        editor.addRecordedAction(delay, k, macros::kPress);
        editor.addRecordedAction(delay += 10, k, macros::kRelease);
    }
    run(100);
    shots.save(dialog, "macro-page.png");
    named(dialog, "CONTROL_OK")->click();
    window.command(ids::kApply);  // onto the keyboard, so the lighting switch asks nothing
    run(100);
    shots.save(&window, "main-window.png");

    // The lighting panel on, with the wave running in the preview.
    auto* panelSwitch = panel->control<ui::PanelPicture>(lighting::control::Switch);
    if (panelSwitch == nullptr) {
        return fail("no lighting switch");
    }
    QTest::mouseClick(panelSwitch, Qt::LeftButton);
    auto* modes = panel->control<QComboBox>(lighting::control::ModeList);
    waitUntil([&] { return modes != nullptr && modes->count() > 0; });
    run(1200);
    shots.save(&window, "lighting-panel.png");
    QTest::mouseClick(panelSwitch, Qt::LeftButton);

    window.command(ids::kProfileMenuButton);
    auto* profiles = window.findChild<ui::ProfileManagerDialog*>();
    waitUntil([&] { return profiles != nullptr && profiles->isVisible(); });
    shots.save(profiles, "profile-manager.png");

    window.command(ids::kCmdExit);  // stops the device threads
    return shots.failed() ? 1 : 0;
}
