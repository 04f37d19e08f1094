// quillmap-cli: the keyboard link without a window, for scripts and diagnosis.
//
//   quillmap-cli [--demo[=A|B]] [--trace] [--yes] COMMAND [ARGS]
//
// Global options may stand before or after the command name; "--" ends them.
// Exit status: 0 success, 1 keyboard missing or a command failed, 2 usage error.
#include <sys/stat.h>

#include <cerrno>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/CliPrompt.h"
#include "cli/FrameTrace.h"
#include "platform/ProcessPaths.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"

#if __has_include("platform/hid/HidrawBackend.h")
#include "platform/hid/HidrawBackend.h"
#define QUILLMAP_HAVE_HIDRAW 1
#endif

namespace {

using namespace qm;

constexpr const char* kUserFolderName = "Vantorex M88-RGB Keyboard";

struct Options {
    bool help = false;
    bool demo = false;
    sim::Variant demoVariant = sim::Variant::A;
    bool trace = false;
    bool yes = false;
    std::string command;
    std::vector<std::string> args;
    std::string problem;  // a usage error
};

Options parseOptions(int argc, char** argv) {
    Options o;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "--help" || a == "-h")) {
            o.help = true;
        } else if (!optionsEnded && a == "--demo") {
            o.demo = true;
        } else if (!optionsEnded && a.rfind("--demo=", 0) == 0) {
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
            o.yes = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            o.problem = "unknown option '" + a + "'";
        } else if (o.command.empty()) {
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
           "  --trace       show every frame on stderr: '> ' written, '< ' read\n"
           "  --yes         answer Yes to every question\n"
           "  --help        show this text\n\n"
           "Onboard profiles are numbered 1, 2 and 3.\n\n"
           "commands:\n";
    for (const cli::CliCommand* c : cli::CliRegistry::instance().commands()) {
        std::string head = c->name + (c->arguments.empty() ? "" : " " + c->arguments);
        out << "  " << head;
        for (size_t n = head.size(); n < 14; ++n) {
            out << ' ';
        }
        out << "  " << c->summary << '\n';
    }
    out << "\nexit status: 0 success, 1 keyboard missing or command failed, 2 usage error\n";
}

bool makeFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The demo keyboard's memories live in the per-user folder, one file per model.
std::unique_ptr<platform::HidBackend> createDemoBackend(sim::Variant variant) {
    std::string data = platform::xdgDataHome();
    std::string folder = data + kUserFolderName + "/";
    std::string file;
    if (!data.empty() && makeFolder(data) && makeFolder(folder)) {
        file =
            folder + (variant == sim::Variant::A ? "DemoKeyboard_A.state" : "DemoKeyboard_B.state");
    } else {
        std::cerr << "warning: the per-user folder " << folder
                  << " cannot be created; the demo keyboard forgets its memories\n";
    }
    return sim::SimBackend::createDemo(variant, file);
}

std::unique_ptr<platform::HidBackend> createRealBackend() {
#ifdef QUILLMAP_HAVE_HIDRAW
    return std::make_unique<platform::HidrawBackend>();
#else
    return nullptr;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    if (options.help) {
        printHelp(std::cout);
        return cli::kExitOk;
    }
    if (!options.problem.empty() || options.command.empty()) {
        std::cerr << "error: " << (options.problem.empty() ? "no command given" : options.problem)
                  << "\n\n";
        printHelp(std::cerr);
        return cli::kExitUsage;
    }
    const cli::CliCommand* command = cli::CliRegistry::instance().find(options.command);
    if (command == nullptr) {
        std::cerr << "error: unknown command '" << options.command << "'\n\n";
        printHelp(std::cerr);
        return cli::kExitUsage;
    }

    std::unique_ptr<platform::HidBackend> backend =
        options.demo ? createDemoBackend(options.demoVariant) : createRealBackend();
    if (!backend) {
        std::cerr << "error: this build has no HID backend for real keyboards; try --demo\n";
        return cli::kExitFailure;
    }
    int status = cli::kExitFailure;
    {
        protocol::KeyboardLink link(*backend);
        if (options.trace) {
            link.setFrameTap([](bool written, const uint8_t* frame, size_t length) {
                cli::writeTraceLine(std::cerr, written, frame, length);
            });
        }
        cli::CliPrompt prompt(std::cerr, options.yes);
        cli::CliContext ctx{
            *backend,  link,      prompt,      [](const std::string& key) { return key; },
            std::cout, std::cerr, options.yes, options.demo};
        status = command->run(ctx, options.args);
        std::cout.flush();
    }
    return status;
}
