// The key and macro configuration from the command line:
//   read FILE               the keyboard's three key matrices and macros into a profile file
//   show FILE [--json]      what a profile file assigns, profile by profile, and its macros
//   apply FILE              validate and load a profile file, save it as the per-user
//                           file (when that exists) and send all three profiles
//   restore-defaults        the factory key assignments of all three profiles (asks; --yes)
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppPaths.h"
#include "app/Language.h"
#include "cli/CliCommand.h"
#include "cli/CliMessages.h"
#include "cli/LightingCommands.h"
#include "config/ConfigActions.h"
#include "config/ConfigSession.h"
#include "config/KeyImageTransfer.h"
#include "config/KeyboardReadBack.h"
#include "config/ProfileFile.h"
#include "keys/KeyCatalogue.h"
#include "platform/ProcessPaths.h"
#include "platform/Utf16.h"

namespace qm::cli {
namespace {

using keys::KeyCode;

// English wording for the texts these commands show, used when no language
// file answers (quillmap-cli reads none).
const std::map<std::string, std::string, std::less<>> kEnglish = {
    {"PROFILE_FORMAT_ERROR", "error: %s is not a valid profile file"},
    {"MAIN_PROMPT_INPORT", "error: the profile file was not restored"},
    {"MAIN_PROMPT_DEFAULT", "Restore the factory key assignments of all three profiles?"},
    {"UNKNOWN_KEY", "key 0x%03X"},
};

// Wraps the context's lookup with two fallbacks, tried in order: the table above, then the
// messages shared with the lower layers. The lookup is copied into the closure, so the result does
// not depend on the context staying alive. A key that neither table knows returns whatever the
// lookup gave.
platform::TextLookup cliText(const CliContext& ctx) {
    platform::TextLookup lookup = ctx.text;
    return [lookup](std::string_view key) -> std::string {
        std::string text = lookup ? lookup(std::string(key)) : std::string();
        if (text.empty() || text == key || text == platform::kMissingText) {
            auto it = kEnglish.find(key);
            if (it != kEnglish.end()) {
                return it->second;
            }
            std::string english = englishMessage(key);
            if (!english.empty()) {
                return english;
            }
        }
        return text;
    };
}

// A readable key name: the language text, else a name made from its key.
std::string keyName(KeyCode code, const platform::TextLookup& text) {
    // G keys are named from their position in the code range, without asking the lookup:
    // kFirstGKey + 2 gives "G3".
    if (code >= keys::kFirstGKey && code < keys::kFirstGKey + keys::kGKeyCount) {
        return "G" + std::to_string(code - keys::kFirstGKey + 1);
    }
    const keys::KeyRecord& row = keys::keyRecordOf(code);
    if (!row.nameKey.empty()) {
        std::string t = text(row.nameKey);
        if (!t.empty() && t != row.nameKey && t != platform::kMissingText) {
            return t;
        }
        // With no text for the key, the name is cut out of the text key itself: the known prefix
        // goes first, and media keys then lose their last underscore part. MEDIA_PLAY_12 would
        // become PLAY_12 and then PLAY. If no underscore is left after the prefix, rfind returns
        // npos and substr keeps the whole name.
        std::string name(row.nameKey);
        for (std::string prefix : {"IDS_KEYBOARD_", "MEDIA_"}) {
            if (name.rfind(prefix, 0) == 0) {
                name = name.substr(prefix.size());
            }
        }
        if (row.nameKey.rfind("MEDIA_", 0) == 0) {
            name = name.substr(0, name.rfind('_'));  // the numeric suffix
        }
        return name;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "key 0x%03X", code);
    return buf;
}

// Returns the string quoted and escaped for JSON. The loop reads unsigned chars so that bytes from
// 0x80 up do not compare as negative and fall into the control-character branch; UTF-8 sequences
// therefore pass through byte by byte.
std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// The type number is the index, so the order of the names is part of the meaning and a new type
// must be added at its own number. The bound 9 is the length of the table and has to grow with it.
const char* typeName(uint16_t type) {
    static const char* const names[] = {"default",     "disabled",   "single key",
                                        "run program", "play macro", "stop macro",
                                        "text",        "multimedia", "keyboard function"};
    return type < 9 ? names[type] : "unknown";
}

// One key whose entry differs from the factory setting, with its texts already worked out, so that
// the JSON and the plain listing print the same data. words stays empty for types whose value
// needs no explanation.
struct KeyLine {
    int slot;
    std::string key;
    keys::KeyEntry entry;
    std::string words;
};

// Finds the macro by its id, not by its position in the list. An id that matches no macro still
// gives a label, so the listing shows the assignment instead of hiding it.
std::string macroLabel(config::MasterCopy& master, uint32_t id) {
    for (const auto& m : master.macros) {
        if (m.id() == id) {
            return "macro " + std::to_string(id) + " \"" + platform::utf16ToUtf8(m.name()) + "\"";
        }
    }
    return "macro " + std::to_string(id) + " (none has this id)";
}

// Says what an entry's value means, which depends on its type: a key code, a macro id, a table
// index or a function number. For programs and text blocks the value is not used; their text is
// fetched by the global entry number, so global must belong to the same entry as e.
std::string valueInWords(config::MasterCopy& master, int global, const keys::KeyEntry& e,
                         const platform::TextLookup& text) {
    switch (e.type) {
        case keys::kTypeSingleKey:
            // The range is checked before the cast, so that a larger value is reported as no key
            // instead of being narrowed to some other key's code.
            return e.value <= 0xFFFF ? keyName(static_cast<KeyCode>(e.value), text) : "no key";
        case keys::kTypeRunProgram:
        case keys::kTypeTextBlock:
            return "\"" + platform::utf16ToUtf8(master.texts.text(global)) + "\"";
        case keys::kTypePlayMacro:
            // The repeat count is the macro's own (listed with the macros); the
            // entry's aux field holds a G key's fixed code or a stale copy.
            return macroLabel(master, e.value & 0xFFFF);
        // Only the low 16 bits are taken as the macro id: 0x00020005 looks up macro 5.
        case keys::kTypeMultimedia:
            // The value indexes the multimedia table, so it is compared with the table's count
            // first; a number outside it is printed as it stands.
            return e.value < static_cast<uint32_t>(keys::kMultimediaCount)
                       ? keyName(keys::multimediaKeyCodes()[e.value], text)
                       : "number " + std::to_string(e.value) + " (none)";
        case keys::kTypeKeyboardFunction: {
            // Values count from 0 and the text keys from 1, so value 0 asks for FUNC_KEY_DESC1
            // and, without a text, reads "function 1".
            std::string key = "FUNC_KEY_DESC" + std::to_string(e.value + 1);
            std::string t = text(key);
            if (t.empty() || t == key || t == platform::kMissingText) {
                t = "function " + std::to_string(e.value + 1);
            }
            return t;
        }
        default:
            return "";
    }
}

config::ConfigSession makeSession(CliContext& ctx, config::ConfigDocument& doc,
                                  config::HeadlessConfigWindow& window, std::string profileFile) {
    // The path is captured by value, so the callback keeps returning the same file after this
    // function's argument is gone.
    return config::ConfigSession{doc,          ctx.link, ctx.prompt,
                                 cliText(ctx), window,   [profileFile] { return profileFile; }};
}

std::string perUserProfileFile() {
    return app::computeUserPaths(platform::xdgDataHome()).profileFile;
}

// Arguments are checked before the keyboard is contacted, so wrong usage returns kExitUsage even
// with no keyboard attached. The result of find("read") is dereferenced unchecked: the name must
// stay equal to the one registered at the end of the file, and the same holds for the other
// commands here.
int runRead(CliContext& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return usageError(ctx, *CliRegistry::instance().find("read"), "one FILE expected");
    }
    if (!ctx.connect()) {
        return kExitFailure;
    }
    config::ConfigDocument doc;
    config::HeadlessConfigWindow window;
    config::ConfigSession session = makeSession(ctx, doc, window, {});
    if (config::readKeyboardIntoFile(session, args[0]) != config::kDone) {
        ctx.err << "error: the keyboard's configuration could not be read into " << args[0] << '\n';
        return kExitFailure;
    }
    ctx.out << "read the keyboard's configuration into " << args[0] << '\n';
    return kExitOk;
}

// Works on the file alone and never calls connect(), so it needs no keyboard. It validates, loads,
// gathers the changed keys of every profile, and then prints them in one of two forms.
int runShow(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand& self = *CliRegistry::instance().find("show");
    const std::optional<FileAndFlag> parsed = parseFileAndFlag(args, "--json");
    if (!parsed) {
        return usageError(ctx, self, "one FILE expected");
    }
    const bool json = parsed->flag;
    const std::string& path = parsed->path;
    const platform::TextLookup text = cliText(ctx);
    int valid = config::validateProfileFile(path, &ctx.prompt, text);
    if (valid != config::kDone) {
        // kNotDone means a missing or invalid file here; any other result except kDone is reported
        // as a file that cannot be opened.
        if (valid == config::kNotDone) {
            ctx.err << "error: " << path << " is missing or not a valid profile file\n";
        } else {
            ctx.err << "error: " << path << " cannot be opened\n";
        }
        return kExitFailure;
    }
    config::ConfigDocument doc;
    if (config::loadProfileFile(doc, path) != config::kDone) {
        ctx.err << "error: " << path << " could not be read\n";
        return kExitFailure;
    }
    // Held until the function returns, because block, the macro list and the texts are all read
    // through the master copy while printing.
    std::lock_guard lock(doc.masterLock());
    config::MasterCopy& master = doc.master();
    const keys::KeyBlock& block = *master.keyBlock;

    std::vector<std::vector<KeyLine>> profiles(keys::kProfileCount);
    for (int p = 0; p < keys::kProfileCount; ++p) {
        for (int slot = 0; slot < keys::kSlotsPerProfile; ++slot) {
            keys::KeyEntry e = block.entry(p, slot);
            // Factory entries are left out, so an empty list for a profile means that none of its
            // keys was changed.
            if (e.type == keys::kTypeDefault) {
                continue;
            }
            // Texts are stored under a number that covers all profiles, so the slot alone would
            // not identify the entry.
            int global = keys::globalEntryNumber(p, slot);
            profiles[p].push_back({slot, keyName(keys::keyCodeFromIndex(slot), text), e,
                                   valueInWords(master, global, e, text)});
        }
    }

    std::ostream& out = ctx.out;
    if (json) {
        // The JSON is written by hand on a single line. Text that comes from the file, and the
        // path, must go through jsonString(), or a quote in a macro name would break the output.
        out << "{\"file\":" << jsonString(path) << ",\"header\":{\"format\":\"3.1\""
            << ",\"totalLength\":" << block.totalLength()
            << ",\"entryCount\":" << block.entryCount() << ",\"macroCount\":" << block.macroCount()
            << ",\"textBytes\":" << block.textBytes() << ",\"flag\":" << int(block.flag())
            << "},\"profiles\":[";
        for (int p = 0; p < keys::kProfileCount; ++p) {
            // The comma goes before each element except the first, which leaves none trailing; the
            // arrays below do the same. Index 0 is printed as profile 1.
            out << (p ? "," : "") << "{\"profile\":" << p + 1 << ",\"keys\":[";
            for (size_t i = 0; i < profiles[p].size(); ++i) {
                const KeyLine& k = profiles[p][i];
                // The raw type and value are printed beside their descriptions, so a script can
                // use the numbers without parsing words that may change with the language.
                out << (i ? "," : "") << "{\"slot\":" << k.slot << ",\"key\":" << jsonString(k.key)
                    << ",\"type\":" << k.entry.type
                    << ",\"typeName\":" << jsonString(typeName(k.entry.type))
                    << ",\"value\":" << k.entry.value << ",\"description\":" << jsonString(k.words)
                    << "}";
            }
            out << "]}";
        }
        out << "],\"macros\":[";
        for (size_t i = 0; i < master.macros.size(); ++i) {
            const auto& m = master.macros[i];
            out << (i ? "," : "") << "{\"position\":" << i + 1 << ",\"id\":" << m.id()
                << ",\"name\":" << jsonString(platform::utf16ToUtf8(m.name()))
                << ",\"cycles\":" << int(m.cycles()) << ",\"events\":[";
            for (int j = 0; j < m.usedEventCount(); ++j) {
                macros::MacroEvent ev = m.event(j);
                out << (j ? "," : "") << "{\"key\":" << jsonString(keyName(ev.code, text))
                    << ",\"code\":" << ev.code << ",\"action\":"
                    << (ev.state == macros::kRelease ? "\"release\"" : "\"press\"")
                    << ",\"delay\":" << ev.delay << "}";
            }
            out << "]}";
        }
        out << "]}\n";
        return kExitOk;
    }

    out << path << ": profile file 3.1, " << block.totalLength() << " bytes, " << block.macroCount()
        << " macros, " << block.textBytes() << " text bytes, flag " << int(block.flag()) << '\n';
    for (int p = 0; p < keys::kProfileCount; ++p) {
        out << "profile " << p + 1 << ":";
        if (profiles[p].empty()) {
            out << " every key as the factory set it\n";
            continue;
        }
        out << '\n';
        for (const KeyLine& k : profiles[p]) {
            out << "  " << k.key << ": " << typeName(k.entry.type);
            if (!k.words.empty()) {
                out << " (" << k.words << ')';
            }
            out << '\n';
        }
    }
    out << "macros: " << master.macros.size() << '\n';
    for (size_t i = 0; i < master.macros.size(); ++i) {
        const auto& m = master.macros[i];
        out << "  " << i + 1 << ". id " << m.id() << " \"" << platform::utf16ToUtf8(m.name())
            << "\", cycles " << int(m.cycles()) << ", " << m.usedEventCount() << " events\n";
        for (int j = 0; j < m.usedEventCount(); ++j) {
            macros::MacroEvent ev = m.event(j);
            out << "     " << keyName(ev.code, text) << ' '
                << (ev.state == macros::kRelease ? "release" : "press") << ", " << ev.delay
                << " ms\n";
        }
    }
    return kExitOk;
}

// The file is validated and loaded before the keyboard is contacted, so a bad file ends the
// command with neither the keyboard nor the per-user file touched. Saving comes next and sending
// last.
int runApply(CliContext& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return usageError(ctx, *CliRegistry::instance().find("apply"), "one FILE expected");
    }
    const std::string& path = args[0];
    const platform::TextLookup text = cliText(ctx);
    if (config::validateProfileFile(path, &ctx.prompt, text) != config::kDone) {
        ctx.err << "error: " << path << " is missing, unreadable or not a valid profile file\n";
        return kExitFailure;
    }
    config::ConfigDocument doc;
    if (config::loadProfileFile(doc, path) != config::kDone) {
        ctx.err << "error: " << path << " could not be read\n";
        return kExitFailure;
    }
    if (!ctx.connect()) {
        return kExitFailure;
    }
    const std::string perUser = perUserProfileFile();
    config::HeadlessConfigWindow window;
    config::ConfigSession session = makeSession(ctx, doc, window, perUser);
    // A save that does not report kDone does not end the command: only the success line is left
    // out, and the configuration is still sent.
    if (config::saveProfileFile(doc, perUser, true) == config::kDone) {
        ctx.out << "saved as the per-user profile file " << perUser << '\n';
    }
    // The per-user save has already been tried by this point, so a failure here says nothing about
    // that file; the exit code reports the sending.
    if (config::buildWorkingCopy(session, true) != config::kDone) {
        ctx.err << "error: the configuration was not (completely) sent to the keyboard\n";
        return kExitFailure;
    }
    ctx.out << "sent " << path << " to the keyboard (profiles 1, 2 and 3)\n";
    return kExitOk;
}

// Reads the keyboard into a scratch file, loads that as the document, restores the factory keys on
// it and then resets the lighting. Each stage runs only if the one before it succeeded, so
// lighting stays as it was when the key part fails.
int runRestoreDefaults(CliContext& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) {
        return usageError(ctx, *CliRegistry::instance().find("restore-defaults"),
                          "no arguments expected");
    }
    if (!ctx.connect()) {
        return kExitFailure;
    }
    // The document starts as the keyboard holds it, so that its macros are sent
    // back unchanged; the read goes to a temporary file, not the per-user file.
    // Apply saves to the per-user file when there is one, else to that scratch file.
    char scratch[] = "/tmp/quillmap-restore-XXXXXX";
    // mkstemp creates the file and writes its unique name over the X characters, so scratch must
    // be a writable array, not a pointer to a literal. Only the name is needed afterwards, hence
    // the descriptor is closed at once.
    int fd = ::mkstemp(scratch);
    if (fd < 0) {
        ctx.err << "error: no temporary file for the keyboard's configuration\n";
        return kExitFailure;
    }
    ::close(fd);
    std::string perUser = perUserProfileFile();
    if (::access(perUser.c_str(), F_OK) != 0) {
        perUser = scratch;
    }
    config::ConfigDocument doc;
    config::HeadlessConfigWindow window;
    config::ConfigSession session = makeSession(ctx, doc, window, perUser);
    // The && keeps the load from running after a failed read, when the scratch file may hold
    // nothing usable.
    const bool read = config::readKeyboardIntoFile(session, scratch) == config::kDone &&
                      config::loadProfileFile(doc, scratch) == config::kDone;
    // The 0 is only a placeholder: when read is false, the function returns before done is looked
    // at.
    int done = read ? config::restoreDefaultsAction(session) : 0;
    // Removed before the results are checked, so the error returns below leave no scratch file
    // behind. The document was loaded from it earlier and the action has finished by now.
    std::remove(scratch);
    if (!read) {
        ctx.err << "error: the keyboard's configuration could not be read\n";
        return kExitFailure;
    }
    if (done != config::kDone) {
        ctx.err << "nothing changed\n";
        return kExitFailure;
    }
    // The action can report kDone while apply is still enabled in the window; that is taken as
    // assignments still waiting to be sent, so the command fails before the lighting is touched.
    if (window.applyEnabled()) {
        ctx.err << "error: the factory key assignments were not completely sent\n";
        return kExitFailure;
    }
    ctx.out << "restored the factory key assignments of profiles 1, 2 and 3\n";
    // The lighting side of restoring defaults: the factory parameters and user
    // colours of every profile.
    return restoreLightingDefaults(ctx);
}

// Nothing refers to these objects again; constructing them is what adds the commands. The fields
// are name, arguments, summary and function, in the order CliCommand declares them.
const CliRegistration read{{"read", "FILE",
                            "read the keyboard's key assignments and macros into a profile file",
                            runRead}};
const CliRegistration show{
    {"show", "FILE [--json]", "show the key assignments and macros of a profile file", runShow}};
const CliRegistration apply{{"apply", "FILE",
                             "send a profile file's key assignments and macros to the keyboard",
                             runApply}};
const CliRegistration restoreDefaults{
    {"restore-defaults", "",
     "restore the factory key assignments and lighting of all three profiles (asks; --yes)",
     runRestoreDefaults}};

}  // namespace
}  // namespace qm::cli
