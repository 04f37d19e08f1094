#include "ui/QuillmapApp.h"

#include <sys/stat.h>
#include <QApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/CommandLine.h"
#include "app/Language.h"
#include "app/ProgramKeyboard.h"
#include "app/Startup.h"
#include "app/Version.h"
#include "platform/FileProblems.h"
#include "platform/ProcessPaths.h"
#include "platform/hid/HidrawBackend.h"
#include "sim/SimBackend.h"
#include "ui/AppTheme.h"
#include "ui/AttachDialogs.h"
#include "ui/AutoSwitchHookup.h"
#include "ui/AutoSwitchService.h"
#include "ui/ControllerSwitchTarget.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowIds.h"
#include "ui/NoTrayFallback.h"
#include "ui/QtArguments.h"
#include "ui/SessionEnd.h"
#include "ui/TrayIcon.h"

namespace qm::ui {

GuiOptions parseGuiOptions(const std::vector<std::string>& otherArguments) {
    GuiOptions o;
    bool qtValueNext = false;
    for (const std::string& a : otherArguments) {
        if (qtValueNext) {
            qtValueNext = false;
            continue;
        }
        if (a == "--demo") {
            o.demo = true;
        } else if (a.rfind("--demo=", 0) == 0) {
            const std::string v = a.substr(7);
            if (v == "A" || v == "a" || v == "B" || v == "b") {
                o.demo = true;
                o.demoVariant = char(std::toupper(static_cast<unsigned char>(v[0])));
            } else {
                o.problem = "--demo takes A or B, not '" + v + "'";
            }
        } else if (a == "--open") {
            o.open = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (const QtArgument qt = classifyQtArgument(a); qt != QtArgument::NotQt) {
            // QApplication takes it (and its value) from argv itself.
            qtValueNext = qt == QtArgument::WithValue;
        } else if (a.size() > 1 && a[0] == '-') {
            o.ignored.push_back(a);
        }
        // Other words are ignored, as the Windows program ignored them.
    }
    return o;
}

std::string guiUsage() {
    return "usage: quillmap [/Start] [/Kill] [--demo[=A|B]] [--open] [--keyboard-event=NAME]\n"
           "       quillmap --help | --version\n"
           "\n"
           "  /Start, --start   stay in the tray even when the keyboard is connected\n"
           "  /Kill, --kill     end the copy of quillmap that is running and wait (at most\n"
           "                    30 s) until it has ended. Exit status 0 when it ended, 1\n"
           "                    when it does not end; with none running, no effect\n"
           "  --demo[=A|B]      use the emulated keyboard (model A by default); it keeps\n"
           "                    its memories in the per-user folder\n"
           "  --open            show the window once running (also what a second start does)\n"
           "  --keyboard-event=NAME\n"
           "                    tell the running demo copy's emulated keyboard that NAME\n"
           "                    happened: lighting-changed (a lighting key), factory-reset,\n"
           "                    unplug or replug; exit status 0 when it took it, 1 when no\n"
           "                    demo copy runs, 2 for an unknown NAME\n"
           "  --help            this text\n"
           "  --version         show the version of quillmap\n"
           "\n"
           "Switches are recognised in any letter case. quillmap-cli offers the same\n"
           "functions from the command line.\n";
}

platform::CopyHandler copyRequestHandler(MainWindow& window, sim::SimKeyboard* demoKeyboard) {
    auto keyboardEvent = [demoKeyboard](app::DemoKeyboardEvent event) -> intptr_t {
        // Only the emulated keyboard can be told what happened to it; the
        // keyboard is safe to drive from this thread, as the device threads do.
        if (demoKeyboard == nullptr) {
            return 0;
        }
        switch (event) {
            case app::DemoKeyboardEvent::LightingChanged:
                demoKeyboard->cycleModeOnKeyboard();
                break;
            case app::DemoKeyboardEvent::FactoryReset:
                demoKeyboard->factoryResetOnKeyboard();
                break;
            case app::DemoKeyboardEvent::Unplug:
                demoKeyboard->unplug();
                break;
            case app::DemoKeyboardEvent::Replug:
                demoKeyboard->plug();
                break;
        }
        return 1;
    };
    return app::copyMessageHandler(
        [&window](app::CopyCommand command) -> intptr_t {
            window.poster().post([&window, command] { window.controller().copyRequest(command); });
            return 1;
        },
        keyboardEvent);
}

namespace {

std::unique_ptr<platform::HidBackend> createBackend(const GuiOptions& options,
                                                    const app::UserPaths& user) {
    if (!options.demo) {
        return std::make_unique<platform::HidrawBackend>();
    }
    struct stat st {};
    std::string file;
    if (::stat(user.userFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        file = user.userFolder +
               (options.demoVariant == 'A' ? "/DemoKeyboard_A.state" : "/DemoKeyboard_B.state");
    }
    return sim::SimBackend::createDemo(
        options.demoVariant == 'A' ? sim::Variant::A : sim::Variant::B, file);
}

}  // namespace

int runQuillmap(int argc, char** argv) {
    const app::CommandLine line = app::parseCommandLine(argc, argv);
    const GuiOptions options = parseGuiOptions(line.otherArguments);
    if (options.help) {
        std::cout << guiUsage();
        return 0;
    }
    if (options.version) {
        std::cout << "quillmap " << app::version() << '\n';
        return 0;
    }
    if (!options.problem.empty()) {
        std::cerr << "quillmap: " << options.problem << "\n\n" << guiUsage();
        return 2;
    }
    for (const std::string& option : options.ignored) {
        std::cerr << "quillmap: unknown option '" << option << "' ignored (see --help)\n";
    }

    const app::StartupEnvironment environment = app::StartupEnvironment::forThisProcess();
    app::StartupOutcome outcome = app::runStartup(line, environment);
    for (const std::string& warning : outcome.warnings) {
        std::cerr << "quillmap: " << warning << "\n";
    }
    if (outcome.exitNow) {
        return outcome.exitCode;
    }

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName("quillmap");
    QApplication::setDesktopFileName("io.github.quillmap.Quillmap");
    applyAppTheme(application);
    // A signal or the end of the session takes the tray's Exit; one that comes
    // before the window is ready waits until arm().
    MainWindow* exitTarget = nullptr;
    SessionEnd sessionEnd([&exitTarget] {
        if (exitTarget != nullptr) {
            exitTarget->controller().requestExit();
        }
    });

    std::unique_ptr<platform::HidBackend> backend = createBackend(options, outcome.userPaths);
    // The demo copy's keyboard, which --keyboard-event of another copy drives.
    const std::shared_ptr<sim::SimKeyboard> demoKeyboard =
        options.demo
            ? static_cast<sim::SimBackend&>(*backend).keyboard(std::string(1, options.demoVariant))
            : nullptr;
    app::ProgramKeyboard keyboard(*backend, outcome.runtimeFolder);
    app::Language language(outcome.paths.dataFolder, *outcome.settings);
    std::atomic<bool> startHidden{outcome.startHidden};
    app::MainContext context{outcome.paths, outcome.userPaths, *outcome.settings,   language,
                             *backend,      keyboard.link(),   keyboard.document(), startHidden};
    context.eventPrefix = environment.eventPrefix;

    MainWindow window(context);
    exitTarget = &window;
    attachDialogs(window);
    // Refused files, failed saves and a keyboard kept busy by another program
    // may be met on any thread: the message goes to the window's thread and the
    // finder does not wait for it.
    auto tellUser = [&window](const std::string& text) {
        QMetaObject::invokeMethod(
            &window, [&window, text] { window.prompt().message(text); }, Qt::QueuedConnection);
    };
    const platform::FileProblemReporter stderrReporter = platform::setFileProblemReporter(tellUser);
    keyboard.setBusyNotice(tellUser);
    int exitCode = 0;
    QObject::connect(&window, &MainWindow::exitRequested, &application, [&](int code) {
        exitCode = code;
        application.exit(code);
    });
    if (!window.initDialog()) {
        exitForMissingSkin(window.skinError());
    }

    // The other copy's open and kill requests are answered at once and carried
    // out afterwards on the window's thread, so a message box that is open there
    // never keeps another copy waiting.
    if (outcome.channel) {
        outcome.channel->serve(copyRequestHandler(window, demoKeyboard.get()));
    }
    // Without a tray the window is the only way in (see NoTrayFallback).
    NoTrayFallback::Actions fallback;
    fallback.openWindow = [&window] {
        if (!window.isVisible()) {
            window.poster().post(
                [&window] { window.controller().copyRequest(app::CopyCommand::Open); });
        }
    };
    fallback.sayNoTray = [&window, &language] {
        window.prompt().message(language.text("MAIN_NO_TRAY_PROMPT"));
    };
    fallback.trayPresent = [&window] { return window.tray().trayPresent(); };
    fallback.ended = [&window] { return window.controller().exited(); };
    fallback.startHidden = &startHidden;
    NoTrayFallback noTray(std::move(fallback), options.open, line.startHidden);
    QObject::connect(&window.tray(), &TrayIcon::trayAppeared, &noTray,
                     &NoTrayFallback::stopWaiting);

    // Switching the profile by the application in front, when the rules say so.
    ControllerSwitchTarget switchTarget(window.controller());
    AutoSwitchService autoSwitch(
        *outcome.settings, switchTarget,
        autoswitch::chooseBackend(autoswitch::processEnvironment()),
        QString::fromStdString(outcome.runtimeFolder.empty() ? platform::runtimeFolder().path
                                                             : outcome.runtimeFolder));
    autoSwitch.start();
    AutoSwitchHookup autoSwitchHookup(window, autoSwitch);

    // Signals that came during start-up were kept for this moment.
    sessionEnd.arm();
    if (!window.controller().exited()) {
        application.exec();
    }
    platform::setFileProblemReporter(stderrReporter);
    keyboard.setBusyNotice({});

    // The channel's handler never waits for this thread, so it stops at once.
    if (outcome.channel) {
        outcome.channel->close();
    }
    return exitCode;
}

}  // namespace qm::ui
