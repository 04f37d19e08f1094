// The tray program's automatic switching without its window: the service
// with the desktop backend the session offers, switching the demo keyboard
// (the state file in the per-user folder, shared with quillmap-cli --demo).
// The desktop scripts start it beside real windows and read the keyboard's
// active profile with quillmap-cli.
//
// Prints "backend: NAME" once, "front: WINDOW" for every window the desktop
// reports, "switch: N" for every switch, "held" for a decision that waits,
// "settings: on|off, watching|not watching" when the settings file changed;
// each line flushed at once.
// While the file given with --pause-file exists, it cannot switch (as while
// one of the program's dialogs is open); SIGUSR1 says that file changed.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cstdio>
#include <string>

#include "app/AppPaths.h"
#include "device/KeyboardArrival.h"
#include "platform/ProcessPaths.h"
#include "platform/SettingsStore.h"
#include "platform/UserPrompt.h"
#include "protocol/CommandSet.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"
#include "ui/AutoSwitchService.h"

namespace {

using namespace qm;

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    (void)::write(signalPipe[1], &byte, 1);
}

class SilentPrompt : public platform::UserPrompt {
  public:
    void message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void topmostMessage(const std::string& text) override { message(text); }
    bool askYesNo(const std::string&) override { return false; }
};

class DemoKeyboardTarget : public autoswitch::SwitchTarget {
  public:
    DemoKeyboardTarget(protocol::KeyboardLink& link, QString pauseFile)
        : link_(link), pauseFile_(std::move(pauseFile)) {}
    bool canSwitchAutomatically() const override {
        return pauseFile_.isEmpty() || !QFileInfo::exists(pauseFile_);
    }
    bool keyboardPresent() const override { return true; }
    void requestProfileSwitch(int onboardProfile) override {
        const int result = protocol::setActiveProfile(link_, onboardProfile);
        std::printf("switch: %d%s\n", onboardProfile + 1, result == 1 ? "" : " failed");
        std::fflush(stdout);
    }

  private:
    protocol::KeyboardLink& link_;
    QString pauseFile_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QString pauseFile;
    const QStringList arguments = application.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--pause-file"));
    if (at >= 0 && at + 1 < arguments.size()) {
        pauseFile = arguments[at + 1];
    }

    const app::UserPaths user = app::computeUserPaths(platform::xdgDataHome());
    const app::AppPaths appPaths = app::computeAppPaths(platform::executablePath());
    app::prepareUserFolder(appPaths, user);
    auto backend =
        sim::SimBackend::createDemo(sim::Variant::A, user.userFolder + "/DemoKeyboard_A.state");
    protocol::KeyboardLink link(*backend);
    const platform::RuntimeFolder runtime = platform::runtimeFolder();
    if (runtime.ok) {
        link.setTransferLockFolder(runtime.path);
    }
    SilentPrompt prompt;
    if (!device::connectKeyboardOnce(link, prompt,
                                     [](std::string_view key) { return std::string(key); })) {
        std::fprintf(stderr, "no demo keyboard\n");
        return 1;
    }
    DemoKeyboardTarget target(link, pauseFile);

    platform::SettingsStore store(platform::SettingsStore::defaultConfigHome());
    const autoswitch::BackendChoice choice =
        autoswitch::chooseBackend(autoswitch::processEnvironment());
    ui::AutoSwitchService service(store, target, choice,
                                  QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    QObject::connect(&service, &ui::AutoSwitchService::activeWindowSeen, [](const QString& window) {
        std::printf("front: %s\n", window.toUtf8().constData());
        std::fflush(stdout);
    });

    QObject::connect(&service, &ui::AutoSwitchService::decisionHeld, [] {
        std::printf("held\n");
        std::fflush(stdout);
    });
    QObject::connect(&service, &ui::AutoSwitchService::settingsChanged, [&service] {
        std::printf("settings: %s, %s\n", service.settings().enabled ? "on" : "off",
                    service.backendOpen() ? "watching" : "not watching");
        std::fflush(stdout);
    });
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe);
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        char byte = 0;
        (void)::read(signalPipe[0], &byte, 1);
        service.switchConditionsChanged();
    });
    ::signal(SIGUSR1, onSignal);

    service.start();
    std::printf("backend: %s\n", service.backendStatus().toUtf8().constData());
    std::fflush(stdout);
    return application.exec();
}
