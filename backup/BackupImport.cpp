/*
 * Turns a backup document into changes for the connected keyboard, in two stages. The planning
 * stage adapts the backup to what this keyboard has, passes keys and macro events through the
 * keyboard's own encoding and back, and lists both the differences from the current state and what
 * cannot be applied. The applying stage takes that plan, rewrites the per-user profile file first,
 * then sends keys and macros, then lighting and report rate, then the colour layouts. It stops at
 * the first failure and does not undo the steps already done. Both stages share the encoding
 * helpers, so a planned key entry and a sent one are built the same way.
 */
#include "backup/BackupImport.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "backup/KeyEntryReading.h"
#include "config/ConfigSession.h"
#include "config/KeyImageTransfer.h"
#include "config/ProfileFile.h"
#include "keys/KeyCatalogue.h"
#include "keys/KeyMatrixImage.h"
#include "keys/KeyNames.h"
#include "lighting/KeyButtons.h"
#include "lighting/ModeNames.h"
#include "macros/MacroAreaImage.h"
#include "platform/Utf16.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"

namespace qm::backup {

namespace {

using K = Assignment::Kind;

// Profiles count from 0 in the code and from 1 in texts, so index 0 reads "profile 1".
std::string profileLabel(int p) {
    return "profile " + std::to_string(p + 1);
}

std::string quotedText(const std::string& s) {
    return "\"" + s + "\"";
}

std::string colourWords(lighting::Colour c) {
    // Eight bytes hold the hash sign, six hex digits and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", lighting::red(c), lighting::green(c),
                  lighting::blue(c));
    return text;
}

// The id is the position in the list plus one, which is the same number entryOf stores in a key
// that plays the macro. Both must be built from lists in the same order, or keys would play the
// wrong macro. The repeat count is narrowed to 8 bits and therefore has to be at most 255.
std::vector<macros::MacroRecord> macroRecords(const std::vector<Macro>& list) {
    std::vector<macros::MacroRecord> records(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        macros::MacroRecord& r = records[i];
        r.setName(platform::utf8ToUtf16(list[i].name));
        r.setCycles(static_cast<uint8_t>(list[i].repeat));
        r.setId(static_cast<uint16_t>(i + 1));
        for (const macros::MacroEvent& e : list[i].events) {
            r.appendEvent(e);
        }
    }
    return records;
}

// Adds one line when the two values differ and nothing when they are equal. The words function
// turns either value into text, so T needs no more than an equality operator.
template <typename T, typename Words>
void compare(std::vector<std::string>& out, const std::string& what, const T& before,
             const T& after, Words words) {
    if (!(before == after)) {
        out.push_back(what + ": " + words(before) + " -> " + words(after));
    }
}

// Every setting is compared on its own, so a profile whose speed and brightness both change gives
// two lines, for example "profile 1: speed: 2 -> 4". The first Lighting is the state before, the
// second the state after.
void compareLighting(std::vector<std::string>& out, const std::string& p, const Lighting& a,
                     const Lighting& b) {
    const auto number = [](int v) { return std::to_string(v); };
    const auto onOff = [](bool v) { return std::string(v ? "on" : "off"); };
    compare(out, p + ": lighting mode", a.mode, b.mode,
            [](int m) { return std::to_string(m) + " " + std::string(lighting::modeName(m)); });
    compare(out, p + ": brightness", a.brightness, b.brightness, number);
    compare(out, p + ": speed", a.speed, b.speed, number);
    compare(out, p + ": direction", a.firstDirection, b.firstDirection,
            [](bool first) { return std::string(first ? "first" : "second"); });
    compare(out, p + ": colour", a.colour, b.colour, colourWords);
    compare(out, p + ": multicolour", a.multicolour, b.multicolour, onOff);
    compare(out, p + ": mode-17 colour", a.mode17Colour, b.mode17Colour, number);
    compare(out, p + ": mode-7 option", a.mode7Option, b.mode7Option, onOff);
    compare(out, p + ": trigger", a.trigger, b.trigger,
            [](Trigger t) { return std::string(t == Trigger::Grid ? "grid" : "single key"); });
    compare(out, p + ": second colour", a.secondColour, b.secondColour, colourWords);
    compare(out, p + ": second multicolour", a.secondMulticolour, b.secondMulticolour, onOff);
    compare(out, p + ": third colour", a.thirdColour, b.thirdColour, colourWords);
    compare(out, p + ": third multicolour", a.thirdMulticolour, b.thirdMulticolour, onOff);
}

void compareColours(std::vector<std::string>& out, const std::string& p,
                    const lighting::UserColourFile& a, const lighting::UserColourFile& b) {
    // The chosen layout is stored from 0 and shown from 1, to agree with the layout numbers in the
    // lines below.
    compare(out, p + ": chosen colour layout", a.chosenMode, b.chosenMode,
            [](int m) { return std::to_string(m + 1); });
    for (size_t m = 0; m < a.modes.size(); ++m) {
        const std::string layout = p + ": colour layout " + std::to_string(m + 1);
        const lighting::UserMode& x = a.modes[m];
        const lighting::UserMode& y = b.modes[m];
        compare(out, layout + " name", x.name, y.name, quotedText);
        compare(out, layout + " tool", x.tool, y.tool,
                [](int t) { return std::string(t == 1 ? "base colour" : "paint colour"); });
        compare(out, layout + " paint colour", x.paintColour, y.paintColour, colourWords);
        compare(out, layout + " base colour", x.baseColour, y.baseColour, colourWords);
        // Key colours are counted per layout instead of listed, which keeps the list of changes
        // short: three differing keys in the second layout give "colour layout 2: 3 key colours".
        size_t keysChanged = 0;
        for (size_t k = 0; k < x.keys.size(); ++k) {
            keysChanged += x.keys[k] == y.keys[k] ? 0 : 1;
        }
        if (keysChanged > 0) {
            out.push_back(layout + ": " + std::to_string(keysChanged) + " key colour" +
                          (keysChanged == 1 ? "" : "s"));
        }
    }
}

// A key that is not in the list is at its default, and no value stands for that throughout this
// code. If a key were listed twice, the first entry would count.
std::optional<Assignment> assignmentOf(const Profile& p, keys::KeyCode key) {
    for (const KeyAssignment& k : p.keys) {
        if (k.key == key) {
            return k.assignment;
        }
    }
    return std::nullopt;
}

std::vector<std::string> describeChanges(const BackupDocument& before,
                                         const BackupDocument& after) {
    std::vector<std::string> out;
    for (int p = 0; p < kProfiles; ++p) {
        const std::string label = profileLabel(p);
        const Profile& a = before.profiles[p];
        const Profile& b = after.profiles[p];
        // Keys are gathered from both sides, because a key named only before goes back to its
        // default and one named only after leaves it. The set drops the duplicates; the sort below
        // then puts the keys in matrix order instead of the order of their codes.
        std::set<keys::KeyCode> named;
        for (const auto* list : {&a.keys, &b.keys}) {
            for (const KeyAssignment& k : *list) {
                named.insert(k.key);
            }
        }
        std::vector<keys::KeyCode> order(named.begin(), named.end());
        std::sort(order.begin(), order.end(), [](keys::KeyCode x, keys::KeyCode y) {
            return keys::keyIndexFromCode(x) < keys::keyIndexFromCode(y);
        });
        for (keys::KeyCode key : order) {
            const auto was = assignmentOf(a, key);
            const auto will = assignmentOf(b, key);
            // Comparing the optionals also covers the step from or to the default, where one side
            // has no value.
            if (was != will) {
                out.push_back(label + ": key " + std::string(keys::stableKeyName(key)) + ": " +
                              describeAssignment(was) + " -> " + describeAssignment(will));
            }
        }
        compareLighting(out, label, a.lighting, b.lighting);
        compare(out, label + ": report rate", a.reportRateHz, b.reportRateHz,
                [](int hz) { return std::to_string(hz) + " Hz"; });
        compareColours(out, label, a.userColours, b.userColours);
    }
    // Macros by name: those that go, those that come, those that change.
    const auto find = [](const std::vector<Macro>& list, const std::string& name) {
        return std::find_if(list.begin(), list.end(),
                            [&](const Macro& m) { return m.name == name; });
    };
    // A macro is identified by its name alone, so a renamed macro shows up as one removed and one
    // added.
    for (const Macro& m : before.macros) {
        if (find(after.macros, m.name) == after.macros.end()) {
            out.push_back("macros: remove " + quotedText(m.name));
        }
    }
    for (const Macro& m : after.macros) {
        const auto old = find(before.macros, m.name);
        if (old == before.macros.end()) {
            out.push_back("macros: add " + quotedText(m.name) + " (" +
                          std::to_string(m.events.size()) + " events)");
        } else if (!(*old == m)) {
            out.push_back("macros: change " + quotedText(m.name));
        }
    }
    // Order is compared only among macros present on both sides, so that adding or removing one is
    // not also reported as a new order. With A, B, C before and C, A, D after, the lists are A, C
    // and C, A: B is removed, D is added and the order is new.
    std::vector<std::string> namesBefore, namesAfter;
    for (const Macro& m : before.macros) {
        if (find(after.macros, m.name) != after.macros.end()) {
            namesBefore.push_back(m.name);
        }
    }
    for (const Macro& m : after.macros) {
        if (find(before.macros, m.name) != before.macros.end()) {
            namesAfter.push_back(m.name);
        }
    }
    if (namesBefore != namesAfter) {
        out.push_back("macros: new order");
    }
    return out;
}

// Builds the key entry for one assignment. For program and text keys it sets just the type;
// applyImport stores their text separately through setEntryText. The slot matters only for the
// fixed code of the G keys.
keys::KeyEntry entryOf(const Assignment& a, const std::vector<Macro>& macroList, int slot) {
    using K = Assignment::Kind;
    keys::KeyEntry e;
    switch (a.kind) {
        case K::Disabled:
            e.type = keys::kTypeDisabled;
            break;
        case K::Key:
            e.type = keys::kTypeSingleKey;
            e.value = a.key;
            break;
        case K::Program:
            e.type = keys::kTypeRunProgram;
            break;
        case K::Macro: {
            e.type = keys::kTypePlayMacro;
            const auto it = std::find_if(macroList.begin(), macroList.end(),
                                         [&](const Macro& m) { return m.name == a.text; });
            // The value is the macro's one-based place: for the second macro the iterator
            // difference is 1 and the value 2, the id macroRecords gives it. A name that is not in
            // the list yields the list's size plus one, an id no macro has, and the iterator is
            // then not dereferenced for the repeat count.
            e.value = static_cast<uint32_t>(it - macroList.begin() + 1);
            e.aux = it == macroList.end() ? 0 : static_cast<uint16_t>(it->repeat);
            break;
        }
        case K::StopMacro:
            e.type = keys::kTypeStopMacro;
            break;
        case K::Text:
            e.type = keys::kTypeTextBlock;
            break;
        case K::Multimedia:
            e.type = keys::kTypeMultimedia;
            e.value = static_cast<uint32_t>(a.number);
            break;
        case K::Function:
            e.type = keys::kTypeKeyboardFunction;
            // The document numbers functions from 1, the key entry from 0: function 3 is stored as
            // 2.
            e.value = static_cast<uint32_t>(a.number - 1);
            break;
    }
    // The G keys' fixed code, as a read-back leaves it.
    if (keys::gKeyAuxCode(slot) != 0) {
        // This comes after the switch because it has to win over whatever the switch put in aux.
        e.aux = keys::gKeyAuxCode(slot);
    }
    return e;
}

// The per-key colours of a layout as the keyboard's colour memory takes them.
std::array<uint8_t, lighting::UserColorTable::kProfileBytes> colourTable(
    const lighting::UserMode& mode) {
    // The table starts as zeros and is indexed by matrix slot, three bytes per key in the order
    // red, green, blue: the button at slot 5 fills bytes 15 to 17. Slots without a tintable button
    // keep their zeros.
    std::array<uint8_t, lighting::UserColorTable::kProfileBytes> table{};
    for (size_t k = 0; k < mode.keys.size(); ++k) {
        const int slot = lighting::slotOfButton(lighting::kTintableButtons[k]);
        const lighting::Colour c = mode.keys[k].colour;
        table[slot * 3] = static_cast<uint8_t>(lighting::red(c));
        table[slot * 3 + 1] = static_cast<uint8_t>(lighting::green(c));
        table[slot * 3 + 2] = static_cast<uint8_t>(lighting::blue(c));
    }
    return table;
}

// What a key entry read back from the keyboard says, in the document's terms;
// nothing for a key at its default.
std::optional<Assignment> assignmentReadBack(const keys::KeyEntry& e,
                                             const std::vector<Macro>& macroList) {
    if (e.type == keys::kTypeDefault) {
        return std::nullopt;
    }
    // Program and text keys never reach the image: they stay in the per-user file.
    return readKeyEntry(
               e,
               [&](size_t position) -> std::optional<std::string> {
                   // Positions count from 0 here. One beyond the list has no name to give, so
                   // nothing is returned instead of reading past the end.
                   if (position >= macroList.size()) {
                       return std::nullopt;
                   }
                   return macroList[position].name;
               },
               [] { return std::string(); })
        .assignment;
}

// The assignments as the keyboard will hold them: each is encoded into the
// profile's image and read back as the read-back reads it, so that what is
// planned is what a later export finds. Program and text keys live in the
// per-user file and stay as they are. Differences are named in *notes.
std::vector<KeyAssignment> asTheKeyboardHoldsThem(const std::vector<KeyAssignment>& wanted,
                                                  const std::vector<Macro>& macroList,
                                                  protocol::KeyboardLink& link,
                                                  const std::string& label,
                                                  std::vector<std::string>* notes) {
    auto defaults = link.defaultKeyMatrixImage();
    const int keyCount = link.keyCount();
    // The cap keeps the size handed to buildProfileImage within kMaxImageSize, whatever the link
    // reports.
    const int imageSize = std::min(link.imageSize(), static_cast<int>(keys::kMaxImageSize));
    // The apply copies entry 106 over entry 99 of the factory image first.
    if (keyCount > 106) {
        // Entries count from 0, so entry 106 exists only when there are at least 107 keys. Without
        // this step the plan would be worked out against a different factory image than the one
        // the apply uses.
        keys::setImageEntry(defaults.data(), 99, keys::imageEntryAt(defaults.data(), 106));
    }
    // A scratch block in which profile 0 stands for whichever profile is being planned. Only the
    // wanted keys are set in it, and nothing is sent to the keyboard from here.
    auto block = std::make_unique<keys::KeyBlock>();
    for (const KeyAssignment& k : wanted) {
        const int slot = keys::keyIndexFromCode(k.key);
        block->setEntry(0, slot, entryOf(k.assignment, macroList, slot));
    }
    keys::KeyMatrixImage image{};
    // Translates a macro id back to its place in the list, so id 1 becomes position 0. Id 0 is
    // mapped to 0 as well, which keeps the result from going negative.
    const keys::MacroPositionOf position = [](uint16_t id) { return id >= 1 ? id - 1 : 0; };
    keys::buildProfileImage(*block, 0, defaults.data(), keyCount, imageSize, position,
                            image.data());
    auto decoded = std::make_unique<keys::KeyBlock>();
    // Decoding uses the same factory image as encoding, since an entry can be recognised as
    // default only by comparison with it.
    keys::decodeKeyMatrixImage(*decoded, 0, image.data(), defaults.data(), keyCount);

    std::vector<KeyAssignment> held;
    for (const KeyAssignment& k : wanted) {
        // These two kinds skip the comparison: the image does not carry them, so reading them back
        // would wrongly report them as lost.
        if (k.assignment.kind == K::Program || k.assignment.kind == K::Text) {
            held.push_back(k);
            continue;
        }
        const auto back =
            assignmentReadBack(decoded->entry(0, keys::keyIndexFromCode(k.key)), macroList);
        // An entry that reads back as default has no value here. It is named in the notes and then
        // left out of the result, because an absent key already means default.
        if (back != std::optional<Assignment>(k.assignment)) {
            notes->push_back(label + ": key " + std::string(keys::stableKeyName(k.key)) + " (" +
                             describeAssignment(k.assignment) + "): the keyboard holds it as " +
                             describeAssignment(back));
        }
        if (back) {
            held.push_back({k.key, *back});
        }
    }
    return held;
}

// A macro's events as the keyboard's macro memory holds them.
Macro asTheKeyboardHoldsIt(const Macro& wanted, std::vector<std::string>* notes) {
    // Each event is packed into two 16-bit words and unpacked again, and the unpacked form
    // replaces the original. Only a changed key code is reported; other differences made by the
    // packing are taken over silently. The name, the repeat count and the number of events stay as
    // they were, so keys still find the macro by name.
    Macro held = wanted;
    for (size_t i = 0; i < held.events.size(); ++i) {
        uint16_t w0 = 0, w1 = 0;
        macros::encodeMacroEvent(wanted.events[i], w0, w1);
        held.events[i] = macros::decodeMacroEvent(w0, w1);
        if (held.events[i].code != wanted.events[i].code) {
            const auto name = [](keys::KeyCode c) {
                const std::string_view n = keys::stableKeyName(c);
                return n.empty() ? std::string("no key") : "key " + std::string(n);
            };
            notes->push_back("macro \"" + wanted.name + "\" event " + std::to_string(i + 1) + ": " +
                             name(wanted.events[i].code) + " is sent as " +
                             name(held.events[i].code));
        }
    }
    return held;
}

}  // namespace

// No value means the key is at its default. The return after the switch serves a kind outside the
// listed ones.
std::string describeAssignment(const std::optional<Assignment>& a) {
    using K = Assignment::Kind;
    if (!a) {
        return "default";
    }
    switch (a->kind) {
        case K::Disabled:
            return "disabled";
        case K::Key:
            return "key " + std::string(keys::stableKeyName(a->key));
        case K::Program:
            return "program " + quotedText(a->text);
        case K::Macro:
            return "macro " + quotedText(a->text);
        case K::StopMacro:
            return "stop macro";
        case K::Text:
            return "text " + quotedText(a->text);
        case K::Multimedia:
            return "multimedia " + std::string(keys::multimediaName(a->number));
        case K::Function:
            return "function " + std::to_string(a->number);
    }
    return "default";
}

// Works out what an import would do; it fills either the plan or the problem. The result starts as
// the whole backup and is then narrowed step by step to what this keyboard can hold, and each
// thing dropped or altered on the way is named in notApplied.
PlanResult planImport(const BackupDocument& backup, const KeyboardSnapshot& current,
                      protocol::KeyboardLink& link) {
    PlanResult out;
    ImportPlan plan;
    plan.result = backup;
    // Model and firmware describe the connected keyboard, not the backup, so they are taken from
    // the snapshot.
    plan.result.variant = current.document.variant;
    plan.result.firmware = current.document.firmware;
    if (backup.variant != current.document.variant) {
        plan.notApplied.push_back(std::string("keyboard: the backup is of model ") +
                                  backup.variant + ", this keyboard is model " +
                                  current.document.variant + "; what it does not have is left out");
    }

    const auto records = macroRecords(backup.macros);
    const macros::MacroImageSize sizes = macros::macroImageSizes(records);
    // A negative capacity is raised to 0 before the cast; converted directly it would become a
    // huge unsigned number and every macro would seem to fit.
    const size_t capacity = static_cast<size_t>(std::max(link.macroCapacity(), 0));
    // Macros that do not fit even without names end the import, while names alone that do not fit
    // are merely left out. With a capacity of 4000 bytes, 3500 without names and 4200 with them
    // gives a plan without names; 4100 without names is refused. An exact fit is accepted.
    if (sizes.withoutNames > capacity) {
        out.problem = {"/macros", "the macros take " + std::to_string(sizes.withoutNames) +
                                      " bytes of macro memory even without their names; this "
                                      "keyboard has " +
                                      std::to_string(capacity)};
        return out;
    }
    if (sizes.withNames > capacity) {
        plan.macroNamesLeftOut = true;
        plan.notApplied.push_back(
            "macros: their names, which do not fit the keyboard's macro memory (the program "
            "keeps them)");
    }

    for (Macro& m : plan.result.macros) {
        // The function works on its own copy and returns it, so assigning the result to its own
        // argument is fine.
        m = asTheKeyboardHoldsIt(m, &plan.notApplied);
    }
    const std::set<keys::KeyCode> present = keysOfKeyboard(link);
    const bool userMode = current.info.supportsMode(lighting::kUserDefinedMode);
    for (int p = 0; p < kProfiles; ++p) {
        Profile& target = plan.result.profiles[p];
        const Profile& now = current.document.profiles[p];
        const std::string label = profileLabel(p);
        // Keys this keyboard lacks are removed before the encoding round trip, so that only slots
        // of existing keys go into the scratch image.
        std::vector<KeyAssignment> kept;
        for (const KeyAssignment& k : target.keys) {
            if (present.count(k.key)) {
                kept.push_back(k);
            } else {
                plan.notApplied.push_back(
                    label + ": key " + std::string(keys::stableKeyName(k.key)) + " (" +
                    describeAssignment(k.assignment) + "): this keyboard has no such key");
            }
        }
        // The backup's macro list serves here as well as the adapted one, since the round trip
        // above changed events only, not names, order or repeat counts.
        target.keys = asTheKeyboardHoldsThem(kept, backup.macros, link, label, &plan.notApplied);
        if (!current.info.supportsMode(target.lighting.mode)) {
            plan.notApplied.push_back(label + ": lighting mode " +
                                      std::to_string(target.lighting.mode) + " " +
                                      std::string(lighting::modeName(target.lighting.mode)) +
                                      ": this keyboard does not offer it; the mode stays " +
                                      std::to_string(now.lighting.mode) + " " +
                                      std::string(lighting::modeName(now.lighting.mode)));
            // Only the mode falls back to the present one; the other lighting settings still come
            // from the backup.
            target.lighting.mode = now.lighting.mode;
        }
        if (!userMode) {
            plan.notApplied.push_back(
                label + ": colour layouts: this keyboard has no user-defined lighting");
            // With the present layouts put in place, the comparison below finds no colour changes
            // to announce.
            target.userColours = now.userColours;
        }
    }
    // This has to come last: by now the result holds everything that was dropped or altered, so
    // the list shows what will really change and not what the backup asked for.
    plan.changes = describeChanges(current.document, plan.result);
    out.plan = std::move(plan);
    return out;
}

// Carries out a plan made by planImport and returns an empty string on success, otherwise a
// sentence saying which step failed. The snapshot should be the one the plan was made from, as its
// parameter blocks serve as the base for the lighting.
std::string applyImport(const ImportPlan& plan, const KeyboardSnapshot& current,
                        protocol::KeyboardLink& link, const UserFiles& files,
                        platform::UserPrompt& prompt, const platform::TextLookup& text) {
    const BackupDocument& d = plan.result;
    const std::set<keys::KeyCode> present = keysOfKeyboard(link);

    // The document: the per-user file as it is (selection marks, the fourth
    // table), every key of this keyboard in the three profiles as the backup says.
    config::ConfigDocument doc;
    {
        // The lock is held just while the master copy is loaded and filled; the end of this block
        // releases it before the export and the session use the document.
        std::lock_guard lock(doc.masterLock());
        // A per-user file that cannot be read leaves the document blank: every
        // key of the keyboard is then set from the backup all the same.
        if (config::validateProfileFile(files.profileFile, nullptr, text) == 1 &&
            config::loadProfileFile(doc, files.profileFile) != 1) {
            // Reached only when a file passed validation and then failed to load; a blank master
            // replaces whatever the loading left behind. If validation fails, nothing is loaded at
            // all.
            doc.installBlankMaster();
        }
        config::MasterCopy& master = doc.master();
        for (int p = 0; p < kProfiles; ++p) {
            for (keys::KeyCode key : present) {
                const int slot = keys::keyIndexFromCode(key);
                const int global = keys::globalEntryNumber(p, slot);
                const auto a = assignmentOf(d.profiles[p], key);
                // A key the backup does not mention gets an empty entry, which overwrites any
                // assignment the per-user file had for it. As entryOf is not called in that case,
                // the G keys' fixed code is added separately.
                keys::KeyEntry e = a ? entryOf(*a, d.macros, slot) : keys::KeyEntry{};
                if (!a) {
                    e.aux = keys::gKeyAuxCode(slot);
                }
                // The mark has to be fetched before setEntry, which replaces the old entry as a
                // whole.
                e.selection = master.keyBlock->entry(p, slot).selection;
                master.keyBlock->setEntry(p, slot, e);
                if (a &&
                    (a->kind == Assignment::Kind::Program || a->kind == Assignment::Kind::Text)) {
                    doc.setEntryText(global, platform::utf8ToUtf16(a->text));
                } else {
                    // Drops a program or text that the per-user file still held for this key,
                    // since the new assignment has none.
                    doc.releaseEntryText(global);
                }
            }
        }
        // The macro list is replaced as a whole, not merged. Its ids match the values entryOf has
        // just put into the keys because both come from the same list.
        master.macros = macroRecords(d.macros);
    }
    // The file is written before the keys are sent, so if writing fails the import ends with the
    // keyboard's assignments still as they were.
    if (config::exportProfileFile(doc, true, files.profileFile) != 1) {
        return "the per-user profile file " + files.profileFile + " could not be written";
    }
    config::HeadlessConfigWindow window;
    // The session works on doc and window, and its path function refers to files, so all of these
    // have to outlive it.
    config::ConfigSession session{doc,  link,   prompt,
                                  text, window, [&files] { return files.profileFile; }};
    if (config::buildWorkingCopy(session, true) != 1) {
        return "the key assignments and macros were not (completely) sent to the keyboard";
    }

    // Lighting and report rate: the three blocks in one bracket.
    int result = protocol::cmdBegin(link);
    for (int p = 0; p < kProfiles && result == protocol::kResultOk; ++p) {
        lighting::ProfileParamBlock block{};
        // Each block starts from the bytes read for the snapshot, so whatever encodeLighting does
        // not set keeps its present value instead of becoming zero.
        std::copy_n(current.params.begin() + p * lighting::kBlockSize, lighting::kBlockSize,
                    block.begin());
        encodeLighting(d.profiles[p].lighting, d.profiles[p].reportRateHz, block.data());
        result = protocol::cmdWriteParams(link, block.data(),
                                          static_cast<int>(lighting::kDefaultParamLength),
                                          static_cast<int>(p * lighting::kBlockSize));
    }
    // The bracket is closed even after a failed write, so the loop ends by its condition and not
    // by a return.
    const int closed = protocol::cmdEnd(link);
    if (result != protocol::kResultOk || closed != protocol::kResultOk) {
        // The first failure is the one reported; the code from closing counts only if everything
        // before it went well.
        return "the lighting and report rate were not (completely) sent to the keyboard: " +
               protocol::resultText(result != protocol::kResultOk ? result : closed);
    }

    // Colour layouts: the files, then each profile's chosen layout in its colour memory.
    if (!current.info.supportsMode(lighting::kUserDefinedMode)) {
        // Without user-defined lighting there is nothing left to send, so this is a success and no
        // colour files are written.
        return {};
    }
    // All layout files are written before any colour is sent, so a file that cannot be written
    // leaves the colour memory as it was.
    for (int p = 0; p < kProfiles; ++p) {
        if (!lighting::writeUserColourFile(files.colourFile(p), d.profiles[p].userColours)) {
            return "the colour layout file " + files.colourFile(p) + " could not be written";
        }
    }
    // The loop below switches the current profile to reach each one's colour memory, so the one in
    // use is remembered here and put back afterwards.
    const int shown = link.currentProfile();
    const int frames = link.keyCount() / lighting::kKeysPerFrame + 1;
    for (int p = 0; p < kProfiles && result == protocol::kResultOk; ++p) {
        const lighting::UserColourFile& u = d.profiles[p].userColours;
        // Only the chosen layout goes to the keyboard; the other layouts exist just in the file.
        const auto table = colourTable(u.modes[u.chosenMode]);
        link.setCurrentProfile(p);
        result = protocol::cmdBegin(link);
        for (int k = 0; k < frames && result == protocol::kResultOk; ++k) {
            // The first slot of this frame; a frame covers kKeysPerFrame consecutive slots, and
            // its bytes start at three times that slot in the table.
            const int slot = k * lighting::kKeysPerFrame;
            result = protocol::cmdWriteKeyColours(link, table.data() + slot * 3,
                                                  lighting::kKeysPerFrame * 3, slot);
        }
        const int end = protocol::cmdEnd(link);
        // Keeps the first error: the result of closing is taken only when all frames went through.
        // Any error also stops the loop before the next profile.
        result = result == protocol::kResultOk ? end : result;
    }
    // Runs after a failure too, because the loop has no early return; the error is reported only
    // once the profile is back.
    link.setCurrentProfile(shown);
    if (result != protocol::kResultOk) {
        return "the key colours were not (completely) sent to the keyboard: " +
               protocol::resultText(result);
    }
    return {};
}

}  // namespace qm::backup
