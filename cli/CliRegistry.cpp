/*
 * Keeps the table of commands that registration objects fill during static initialisation, and
 * holds what commands share: the one-time connection, argument parsing and the usage error.
 * Lookups hand out pointers into the table's own vector, so these hold only until the next add().
 */
#include <algorithm>

#include "cli/CliCommand.h"
#include "cli/CliMessages.h"
#include "keys/BuiltInKeyMatrix.h"

namespace qm::cli {

CliRegistry& CliRegistry::instance() {
    // Function-local, so registrations from any file's static initialisers find it built.
    static CliRegistry registry;
    return registry;
}

bool CliRegistry::add(CliCommand command) {
    if (command.run == nullptr || find(command.name) != nullptr) {
        return false;
    }
    commands_.push_back(std::move(command));
    return true;
}

const CliCommand* CliRegistry::find(std::string_view name) const {
    for (const auto& c : commands_) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

std::vector<const CliCommand*> CliRegistry::commands() const {
    std::vector<const CliCommand*> all;
    for (const auto& c : commands_) {
        all.push_back(&c);
    }
    // Registration order follows the initialisation order of the source files, which C++ leaves
    // open; sorting makes the listing stable.
    std::sort(all.begin(), all.end(),
              [](const CliCommand* a, const CliCommand* b) { return a->name < b->name; });
    return all;
}

CliRegistration::CliRegistration(CliCommand command) {
    CliRegistry::instance().add(std::move(command));
}

bool CliContext::connect() {
    // connected_ is -1 until the first try, then 0 or 1, so a failed try is not repeated, though
    // its error is printed on each call.
    if (connected_ < 0) {
        keys::installBuiltInDefaultKeyMatrix(link);
        // What arrival tells the user must read as a sentence, language file or not.
        connected_ = device::connectKeyboardOnce(link, prompt, withEnglishMessages(text)) ? 1 : 0;
    }
    if (connected_ == 0) {
        err << "error: no keyboard found (run 'quillmap-cli devices' to see why)\n";
    }
    return connected_ == 1;
}

std::optional<FileAndFlag> parseFileAndFlag(const std::vector<std::string>& args,
                                            std::string_view flag) {
    FileAndFlag parsed;
    for (const std::string& a : args) {
        // "--json a.txt" and "a.txt --json" both give the path a.txt with the flag set; a second
        // path gives no result.
        if (a == flag) {
            parsed.flag = true;
        } else if (parsed.path.empty()) {
            parsed.path = a;
        } else {
            return std::nullopt;
        }
    }
    if (parsed.path.empty()) {
        return std::nullopt;
    }
    return parsed;
}

int usageError(CliContext& ctx, const CliCommand& command, const std::string& problem) {
    ctx.err << "error: " << problem << "\nusage: quillmap-cli [options] " << command.name;
    if (!command.arguments.empty()) {
        ctx.err << ' ' << command.arguments;
    }
    ctx.err << '\n';
    return kExitUsage;
}

int parseProfileArgument(const std::string& text) {
    // The length test rejects "" and "12" before the digit is read; "2" becomes '2' - '1' = 1.
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '3') {
        return text[0] - '1';
    }
    return -1;
}

}  // namespace qm::cli
