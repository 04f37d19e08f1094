#include "app/MainController.h"

#include "config/ConfigActions.h"
#include "device/AccessCheck.h"

namespace qm::app {

MainController::MainController(MainContext& context, MainView& view, platform::UserPrompt& prompt,
                               Poster& poster, TimerSource& timers)
    : ctx_(context),
      view_(view),
      prompt_(prompt),
      poster_(poster),
      thread_(std::this_thread::get_id()),
      deviceEvents_(poster, *this),
      threads_(context.link, deviceEvents_, context.startHidden, context.threadTimeDivisor),
      lightingPort_(context.link),
      namedEvents_(context.eventPrefix) {
    session_ = std::make_unique<config::ConfigSession>(
        config::ConfigSession{ctx_.document, ctx_.link, prompt_,
                              [this](std::string_view key) { return text(key); }, *this,
                              [this] {
                                  prepareUserFolder(ctx_.paths, ctx_.userPaths);
                                  return ctx_.userPaths.profileFile;
                              }});
    lightingParams_ = std::make_unique<lighting::LightingParams>(lightingState_, lightingPort_,
                                                                 ctx_.userPaths.settingsFile);
    userLighting_ = std::make_unique<lighting::UserLighting>(*lightingParams_, lightingPort_,
                                                             ctx_.userPaths.userFolder,
                                                             ctx_.paths.colourTemplateFile());
    hues_ = std::make_unique<lighting::ClockHueSource>();
    preview_ = std::make_unique<lighting::PreviewEngine>(*hues_);
    panel_ = std::make_unique<lighting::LightingPanel>(
        *lightingParams_, *userLighting_, *preview_, view_.keyOverlay(),
        [this](int mode) { return ctx_.language.mode(std::to_string(mode)); },
        [this] {
            // Nothing switches here: unapplied edits are applied or dropped as
            // the panel opens on the keyboard's current profile.
            return config::switchProfile(*session_, ctx_.link.currentProfile(),
                                         "LIGHTING_ON_PENDING_PROMPT") == config::kDone;
        });

    // The keyboard's events (arrival, removal, a reset) change what automatic
    // switching may do once they are handled.
    deviceWork_.setIdleHandler([this] {
        if (switchConditionsListener_) {
            switchConditionsListener_();
        }
    });
    busyTimer_ = timers.create([this] { view_.stepBusyIndicator(false); });
    lightingTimer_ = timers.create([this] {
        lightingTimer_->stop();
        deviceWork_.run([this] { rereadLighting(); });
    });
    previewTimer_ = timers.create([this] { previewTick(); });
    resetTimer_ = timers.create([this] {
        resetTimer_->stop();
        deviceWork_.run([this] { resetAfterKeyboardReset(); });
    });
    // Apply blocks this thread while it sends: every frame it exchanges here
    // gives the indicator a chance to turn.
    ctx_.link.setFrameTap([this](bool, const uint8_t*, size_t) {
        if (busy_ && onControllerThread()) {
            view_.stepBusyIndicator(true);
        }
    });
}

MainController::~MainController() {
    stopThreads();
    ctx_.link.setFrameTap({});
}

// --- life cycle

void MainController::beginInitialisation() {
    deviceEvents_.setWindowInitialised(false);
    ctx_.link.setActiveProfileCache(-1);
    ctx_.document.installBlankMaster();
    setApplyEnabled(false);
    view_.showKeyboardName(text("HEADER_NO_KEYBOARD"));
}

void MainController::prepareModels() {
    prepareUserFolder(ctx_.paths, ctx_.userPaths);
    userLighting_->fillModeList();
    panel_->redraw();
    namedEvents_.create();
    panelMode_ = 0;
    view_.showPanelMode(panelMode_);
}

void MainController::startDevices() {
    // Queued before the threads start, so the keyboard's arrival (which reads
    // all of its memories) is handled after the end of the initialisation.
    poster_.post([this] { initialisationComplete(); });
    threads_.start();
    previewFirstTick_ = true;
    previewTimer_->start(100);
}

void MainController::initialisationComplete() {
    deviceEvents_.setWindowInitialised(true);
    view_.hideWindow();
}

void MainController::requestExit() {
    if (exited_) {
        return;
    }
    exited_ = true;
    keepUnappliedEdits();
    deviceWork_.clear();
    view_.hideWindow();
    view_.closeSecondaryDialogs();
    namedEvents_.close();
    view_.removeTrayIcon();
    setApplyEnabled(false);
    for (Timer* timer :
         {busyTimer_.get(), lightingTimer_.get(), previewTimer_.get(), resetTimer_.get()}) {
        timer->stop();
    }
    stopThreads();
    {
        std::scoped_lock locks(ctx_.document.masterLock(), ctx_.document.workingLock());
        ctx_.document.releaseWorkingCopy();
    }
    view_.exitFinished(0);
}

void MainController::stopThreads() {
    if (threadsStopped_) {
        return;
    }
    threadsStopped_ = true;
    // Nothing the threads report is taken any more, and a thread waiting for an
    // answer from a message box gets No at once: neither waits for this thread,
    // so they are simply joined.
    deviceEvents_.close();
    view_.closePrompts();
    threads_.stop();
}

void MainController::copyRequest(CopyCommand command) {
    switch (command) {
        case CopyCommand::Open:
            if (!firstCheckDone_) {
                openAfterFirstCheck_ = true;
                return;
            }
            deviceWork_.run([this] { openWindow(); });
            break;
        case CopyCommand::Kill:
            requestExit();
            break;
        case CopyCommand::KeyboardEvent:  // acted on by the demo keyboard, never here
        case CopyCommand::None:
            break;
    }
}

void MainController::openWindow() {
    if (exited_) {
        return;
    }
    if (keyboardPresent_) {
        view_.showWindow();
        return;
    }
    // A keyboard that is there but refuses us gets its own explanation.
    const std::string refused = device::noAccessExplanation(
        ctx_.backend, [this](std::string_view key) { return text(key); });
    prompt_.message(refused.empty() ? text("MAIN_NO_DEVICE_PROMPT") : refused);
}

bool MainController::keyboardRefusesAccess() const {
    return device::checkKeyboardAccess(ctx_.backend) == device::KeyboardAccess::NoPermission;
}

void MainController::viewShown() {
    if (!exited_ && !previewTimer_->active()) {
        previewTimer_->start(previewFirstTick_ ? 100 : 50);
    }
}

void MainController::viewHidden() {
    previewTimer_->stop();
}

void MainController::previewTick() {
    if (previewFirstTick_) {
        previewFirstTick_ = false;
        previewTimer_->start(50);
    }
    // A hidden or minimised window shows nothing: the timer sleeps until the
    // window shows again, so the tray costs no wake-ups.
    if (!view_.shownNormally()) {
        previewTimer_->stop();
        return;
    }
    if (inPreview_) {
        return;
    }
    inPreview_ = true;
    panel_->previewTick();
    inPreview_ = false;
}

}  // namespace qm::app
