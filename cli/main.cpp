// quillmap-cli: the keyboard link without a window, for scripts and diagnosis.
//
//   quillmap-cli [--demo[=A|B]] [--trace] [--yes] COMMAND [ARGS]
//   quillmap-cli --help | --version
//
// Global options may stand before or after the command name; "--" ends them.
// Exit status: 0 success, 1 keyboard missing or a command failed, 2 usage error.
#include <sys/stat.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppPaths.h"
#include "app/Language.h"
#include "app/Version.h"
#include "cli/CliCommand.h"
#include "cli/CliMessages.h"
#include "cli/CliPrompt.h"
#include "cli/FrameTrace.h"
#include "device/AccessCheck.h"
#include "platform/ProcessPaths.h"
#include "platform/SettingsStore.h"
#include "platform/hid/HidrawBackend.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"

namespace {

using namespace qm;

// The outcome of parsing, before anything is acted on. main looks at help first, then version,
// then problem, so "--help" together with a bad option still prints the help and exits with 0.
struct Options {
    bool help = false;
    bool version = false;
    bool demo = false;
    sim::Variant demoVariant = sim::Variant::A;
    bool trace = false;
    bool yes = false;
    std::string command;
    std::vector<std::string> args;
    std::string problem;  // a usage error
};

// Makes one pass and does not stop at an error: it records the problem and goes on, so a later
// problem replaces an earlier one. Global options are taken out wherever they stand, so a command
// does not find --yes or --trace in its arguments unless they follow "--".
Options parseOptions(int argc, char** argv) {
    Options o;
    // Global options may stand anywhere; any other option after the command
    // name belongs to the command ("lighting set --mode 5", "show FILE --json").
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "--help" || a == "-h")) {
            o.help = true;
        } else if (!optionsEnded && a == "--version") {
            o.version = true;
        } else if (!optionsEnded && a == "--demo") {
            o.demo = true;
        } else if (!optionsEnded && a.rfind("--demo=", 0) == 0) {
            // The prefix "--demo=" is 7 characters long, so "--demo=B" leaves "B". An empty or
            // unknown model is a usage error. With several --demo= options the last valid model is
            // used.
            std::string v = a.substr(7);
            if (v == "A" || v == "a") {
                o.demoVariant = sim::Variant::A;
            } else if (v == "B" || v == "b") {
                o.demoVariant = sim::Variant::B;
            } else {
                o.problem = "--demo takes A or B, not '" + v + "'";
            }
            o.demo = true;
        } else if (!optionsEnded && a == "--trace") {
            o.trace = true;
        } else if (!optionsEnded && a == "--yes") {
            // Applies only while no command has been seen; afterwards an unknown option falls
            // through to the command's arguments. The size test lets a lone "-" pass as an
            // ordinary word.
            o.yes = true;
        } else if (!optionsEnded && o.command.empty() && a.size() > 1 && a[0] == '-') {
            o.problem = "unknown option '" + a + "'";
        } else if (o.command.empty()) {
            // The first word left over is the command. After "--" this holds even for a word with
            // a leading dash, so "-- --trace" names a command "--trace".
            o.command = a;
        } else {
            o.args.push_back(a);
        }
    }
    return o;
}

void printHelp(std::ostream& out) {
    out << "usage: quillmap-cli [options] COMMAND [ARGS]\n\n"
           "Configures the Vantorex M88-RGB keyboard from the command line.\n\n"
           "options:\n"
           "  --demo[=A|B]  use the emulated keyboard (model A by default); it keeps its\n"
           "                memories in the per-user folder between runs\n"
           "  --trace       show every frame on stderr: '> ' written, '< ' read,\n"
           "                '~ ' a late answer to an earlier frame, read and dropped\n"
           "  --yes         answer Yes to every question\n"
           "  --help        show this text\n"
           "  --version     show the version of quillmap-cli\n\n"
           "Onboard profiles are numbered 1, 2 and 3.\n\n"
           "commands:\n";
    for (const cli::CliCommand* c : cli::CliRegistry::instance().commands()) {
        std::string head = c->name + (c->arguments.empty() ? "" : " " + c->arguments);
        out << "  " << head;
        // Pads the name and arguments to 14 columns: "profile [N]" has 11 characters and gets 3
        // spaces. A longer head gets none, and the two spaces before the summary still separate
        // them.
        for (size_t n = head.size(); n < 14; ++n) {
            out << ' ';
        }
        out << "  " << c->summary << '\n';
    }
    out << "\nexit status: 0 success, 1 keyboard missing or command failed, 2 usage error\n";
}

// The demo keyboard's memories live in the per-user folder, one file per model.
std::unique_ptr<platform::HidBackend> createDemoBackend(sim::Variant variant,
                                                        const app::AppPaths& appPaths) {
    app::UserPaths user = app::computeUserPaths(platform::xdgDataHome());
    app::prepareUserFolder(appPaths, user);
    struct stat st {};
    std::string file;
    // The folder is tested after prepareUserFolder has run, so the decision rests on what is
    // really on disk. If it is not a directory, the demo keyboard still starts, with a warning
    // that its memories are not kept.
    if (::stat(user.userFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        file = user.userFolder +
               (variant == sim::Variant::A ? "/DemoKeyboard_A.state" : "/DemoKeyboard_B.state");
    } else {
        std::cerr << "warning: the per-user folder " << user.userFolder
                  << " cannot be created; the demo keyboard forgets its memories\n";
    }
    return sim::SimBackend::createDemo(variant, file);
}

// Texts from the language file beside the program, looked up only when a message
// needs one (the lookup may write the default language id to the settings). A
// program run without its data folder still says something readable.
class CliTexts {
  public:
    explicit CliTexts(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {}
    // The first call creates the settings and the language object, and later calls reuse them. A
    // key is tried in the language file, then among the built-in English messages, and is finally
    // returned as it is, so the caller gets some text for any key.
    std::string text(std::string_view key) {
        if (!language_) {
            settings_ = std::make_unique<platform::SettingsStore>(
                platform::SettingsStore::defaultConfigHome());
            settings_->openRegistryKey();
            language_ = std::make_unique<app::Language>(dataFolder_, *settings_);
        }
        std::string found = language_->text(key);
        if (found != platform::kMissingText) {
            return found;
        }
        std::string english = cli::englishMessage(key);
        return english.empty() ? std::string(key) : english;
    }

  private:
    std::string dataFolder_;
    // Declared before language_, which is built from it: members are destroyed in reverse order,
    // so the language object goes first and the settings outlive it.
    std::unique_ptr<platform::SettingsStore> settings_;
    std::unique_ptr<app::Language> language_;
};

}  // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    if (options.help) {
        printHelp(std::cout);
        return cli::kExitOk;
    }
    if (options.version) {
        std::cout << "quillmap-cli " << app::version() << '\n';
        return cli::kExitOk;
    }
    if (!options.problem.empty() || options.command.empty()) {
        std::cerr << "error: " << (options.problem.empty() ? "no command given" : options.problem)
                  << "\n\n";
        printHelp(std::cerr);
        return cli::kExitUsage;
    }
    // The name is looked up before any backend is created, so a mistyped command ends as a usage
    // error without touching the keyboard or the demo files.
    const cli::CliCommand* command = cli::CliRegistry::instance().find(options.command);
    if (command == nullptr) {
        std::cerr << "error: unknown command '" << options.command << "'\n\n";
        printHelp(std::cerr);
        return cli::kExitUsage;
    }

    app::AppPaths appPaths = app::computeAppPaths(platform::executablePath());
    std::unique_ptr<platform::HidBackend> backend;
    if (options.demo) {
        backend = createDemoBackend(options.demoVariant, appPaths);
    } else {
        backend = std::make_unique<platform::HidrawBackend>();
    }
    CliTexts texts(appPaths.dataFolder);
    // The block below limits the life of the link. It is destroyed before the access check uses
    // the backend again, and the backend, declared outside, outlives it.
    int status = cli::kExitFailure;
    {
        protocol::KeyboardLink link(*backend);
        // One keyboard, one sender: the tray program and other commands take turns.
        const platform::RuntimeFolder runtime = platform::runtimeFolder();
        // Without a usable runtime folder the command still runs, but no lock folder is set on the
        // link.
        if (runtime.ok) {
            link.setTransferLockFolder(runtime.path);
        }
        link.setBusyNotice([](const std::string& text) { std::cerr << "error: " << text << '\n'; });
        if (options.trace) {
            link.setFrameTap([](bool written, const uint8_t* frame, size_t length) {
                cli::writeTraceLine(std::cerr,
                                    written ? cli::TraceKind::Written : cli::TraceKind::Read, frame,
                                    length);
            });
            link.setDroppedAnswerTap([](const uint8_t* frame, size_t length) {
                cli::writeTraceLine(std::cerr, cli::TraceKind::Dropped, frame, length);
            });
        }
        // Questions, traces and errors go to stderr, which leaves stdout to the results a script
        // would read.
        cli::CliPrompt prompt(std::cerr, options.yes);
        // Positional initialisation: the order must match the fields of CliContext. The text
        // lookup given here returns the key itself; the language file is consulted only for the
        // access explanation after the command.
        cli::CliContext ctx{*backend,    link,
                            prompt,      [](std::string_view key) { return std::string(key); },
                            std::cout,   std::cerr,
                            options.yes, options.demo};
        status = command->run(ctx, options.args);
        // Flushed before the access explanation may be written to stderr, so that results appear
        // ahead of it when both streams share a terminal.
        std::cout.flush();
    }
    // A keyboard that is plugged in but refuses us is not "missing": say what to install.
    if (status == cli::kExitFailure && !options.demo) {
        // Asked after every failed command on a real keyboard, whatever the cause. An empty answer
        // means that access was not the obstacle, and nothing is added to the command's own error.
        std::string why = device::noAccessExplanation(
            *backend, [&texts](std::string_view key) { return texts.text(key); });
        if (!why.empty()) {
            std::cerr << "error: " << why << '\n';
        }
    }
    return status;
}
