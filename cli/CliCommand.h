// The commands of quillmap-cli and the registry they add themselves to.
//
// Adding a command group: create cli/<Group>Commands.cpp with the command
// functions and one CliRegistration object per command at namespace scope, e.g.
//
//     namespace {
//     int runBackup(qm::cli::CliContext& ctx, const std::vector<std::string>& args);
//     const qm::cli::CliRegistration backup{
//         {"backup", "FILE", "save the keyboard's configuration to FILE", runBackup}};
//     }
//
// The object registers the command during static initialisation; main() looks
// commands up by name and lists them in --help, so no other file changes. The cli
// sources are linked into the program itself, so no registration is dropped.
//
// Conventions every command follows:
// - Return kExitOk (0) on success, kExitFailure (1) when the keyboard is missing or
//   a command failed, kExitUsage (2) for wrong arguments (after printing the usage).
// - A failed keyboard command is reported on ctx.err with protocol::resultText(),
//   e.g. "error: reading the information block: no answer from the keyboard (0)".
// - Call ctx.connect() before the first keyboard command; it runs the arrival
//   steps once and reports a missing keyboard.
// - Onboard profiles are numbered 1..3 on the command line and in output, as the
//   keyboard's own profile buttons and the main window label them; the protocol's
//   0..2 never reaches the user.
// - Questions go through ctx.prompt.askYesNo(): No unless --yes was given.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/KeyboardArrival.h"
#include "platform/UserPrompt.h"
#include "platform/hid/HidBackend.h"
#include "protocol/KeyboardLink.h"

namespace qm::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct CliContext {
    CliContext(platform::HidBackend& backendIn, protocol::KeyboardLink& linkIn,
               platform::UserPrompt& promptIn, platform::TextLookup textIn, std::ostream& outIn,
               std::ostream& errIn, bool yesIn, bool demoIn)
        : backend(backendIn),
          link(linkIn),
          prompt(promptIn),
          text(std::move(textIn)),
          out(outIn),
          err(errIn),
          yes(yesIn),
          demo(demoIn) {}

    platform::HidBackend& backend;
    protocol::KeyboardLink& link;
    platform::UserPrompt& prompt;
    platform::TextLookup text;
    std::ostream& out;
    std::ostream& err;
    bool yes = false;   // --yes: questions are answered Yes
    bool demo = false;  // running on the emulated keyboard

    // Finds the keyboard and runs its arrival steps (model values, factory key
    // matrix, macro capacity) once; prints "error: no keyboard found" and returns
    // false when there is none. Later calls return the first answer.
    bool connect();

  private:
    int connected_ = -1;
};

using CliRun = int (*)(CliContext& ctx, const std::vector<std::string>& args);

struct CliCommand {
    std::string name;
    std::string arguments;  // usage of its arguments, "" when none, e.g. "[N]"
    std::string summary;    // one line for --help
    CliRun run = nullptr;
};

class CliRegistry {
  public:
    static CliRegistry& instance();
    // False (and not added) when the name is taken.
    bool add(CliCommand command);
    const CliCommand* find(std::string_view name) const;
    // Sorted by name.
    std::vector<const CliCommand*> commands() const;

  private:
    std::vector<CliCommand> commands_;
};

struct CliRegistration {
    explicit CliRegistration(CliCommand command);
};

// "usage: quillmap-cli [options] NAME ARGS" on ctx.err; returns kExitUsage.
int usageError(CliContext& ctx, const CliCommand& command, const std::string& problem);

// "[FLAG] FILE" in either order, for commands that take one file and one
// switch. Empty when the arguments are not exactly one file and at most the
// flag (the caller reports "one FILE expected").
struct FileAndFlag {
    std::string path;
    bool flag = false;
};
std::optional<FileAndFlag> parseFileAndFlag(const std::vector<std::string>& args,
                                            std::string_view flag);

// Parses a user-facing profile number 1..3 into 0..2; -1 when it is not one.
int parseProfileArgument(const std::string& text);

}  // namespace qm::cli
