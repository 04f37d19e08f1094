/*
 * Turns a BackupDocument into indented JSON text and back. Writing starts at writeBackup(), where
 * ObjectLines lays out each object and nested values are mostly built as strings of their own
 * first. Reading starts at readBackup(), which checks the size, parses while a callback notes
 * repeated members and excess nesting, and then lets readDocument() walk the value through Node
 * objects that know their JSON Pointer. A rule broken on that walk throws a Refusal, which
 * readBackup() turns into the result's problem. Members are required and unknown ones refused, so
 * writer and reader have to change together.
 */
#include "backup/BackupFormat.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "config/ProfileFile.h"
#include "keys/KeyButtonTable.h"
#include "keys/KeyNames.h"
#include "lighting/KeyButtons.h"
#include "lighting/ModeCatalogue.h"
#include "lighting/ModeNames.h"
#include "platform/Utf16.h"

namespace qm::backup {

using nlohmann::json;

namespace {

// ---------------------------------------------------------------- shared words

constexpr const char* kMode17Words[4] = {"red", "yellow", "green", "blue"};
constexpr int kMaxFunction = 256;
// What the profile file keeps of a program path or text, without its terminator.
constexpr size_t kMaxTextChars = config::kMaxTextUnits - 1;
// The largest 12-bit number is 4095, hence 4095 * 10 ms.
constexpr uint32_t kMaxDelayMs = 40950;  // 12 bits of tens of milliseconds
// Depth is the number of containers around a value, so the root is at 0. The deepest container of
// a backup is the object of one coloured key, at 7: profiles 1, profile 2, userLighting 3, layouts
// 4, layout 5, keys 6. Its members are at 8.
constexpr int kMaxDepth = 8;

// The words of the two directions in the terms of the mode.
std::pair<const char*, const char*> directionWords(int mode) {
    switch (lighting::modeOptions(mode).direction) {
        case lighting::DirectionKind::LeftRight:
            return {"left", "right"};
        case lighting::DirectionKind::UpDown:
            return {"up", "down"};
        case lighting::DirectionKind::OutwardInward:
            return {"outward", "inward"};
        case lighting::DirectionKind::None:
            break;
    }
    // Modes without a direction still get a pair of words, so that firstDirection survives being
    // written and read back.
    return {"first", "second"};
}

// The name a coloured key goes by: the catalogue name of its key button, or Fn.
std::string_view colouredKeyName(size_t index) {
    const int controlId = lighting::kTintableButtons[index];
    if (controlId == lighting::kFnButton) {
        return keys::kFnKeyName;
    }
    for (const keys::KeyButton& b : keys::keyButtons()) {
        if (b.controlId == controlId) {
            return keys::stableKeyName(b.code);
        }
    }
    // Reached when no key button has this control; the name is then empty.
    return {};
}

// The inverse of colouredKeyName(), found by trying every index, so that the two cannot disagree.
// Nothing is returned for a key that the user-defined lighting does not colour.
std::optional<size_t> colouredKeyIndex(std::string_view name) {
    for (size_t k = 0; k < lighting::kColouredKeyCount; ++k) {
        if (colouredKeyName(k) == name) {
            return k;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- writing

std::string jsonString(std::string_view text) {
    // Quotes and escapes the text but leaves non-ASCII characters as UTF-8. With the replace
    // handler, invalid UTF-8 becomes U+FFFD; the default handler would throw. Error messages use
    // this too, so they can quote whatever the file held.
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string colourText(lighting::Colour c) {
    // Seven characters, "#rrggbb", and the terminator.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", lighting::red(c), lighting::green(c),
                  lighting::blue(c));
    return jsonString(text);
}

const char* boolText(bool b) {
    return b ? "true" : "false";
}

// Members of one object, each on its own line, commas between them.
class ObjectLines {
  public:
    // The caller has already put the opening brace into out, which must outlive this object.
    // indent is that of the members and must be at least 2, since close() steps back by 2 for the
    // closing brace.
    ObjectLines(std::string& out, int indent) : out_(out), indent_(indent) {}
    void member(std::string_view name, const std::string& value) {
        out_ += first_ ? "\n" : ",\n";
        first_ = false;
        out_.append(indent_, ' ');
        out_ += jsonString(name) + ": " + value;
    }
    // Closes the object at the indent of its parent.
    void close() {
        // An object without members is closed on the same line, as {}.
        if (!first_) {
            out_ += '\n';
            out_.append(indent_ - 2, ' ');
        }
        out_ += '}';
    }

  private:
    std::string& out_;
    int indent_;
    bool first_ = true;
};

std::string assignmentText(const Assignment& a) {
    using K = Assignment::Kind;
    // The two kinds that carry no data become plain strings. The others become an object with a
    // single member whose name tells the kind, which is what readAssignment() relies on.
    switch (a.kind) {
        case K::Disabled:
            return jsonString("disabled");
        case K::StopMacro:
            return jsonString("stopMacro");
        case K::Key:
            return "{\"key\": " + jsonString(keys::stableKeyName(a.key)) + "}";
        case K::Program:
            return "{\"program\": " + jsonString(a.text) + "}";
        case K::Text:
            return "{\"text\": " + jsonString(a.text) + "}";
        case K::Macro:
            return "{\"macro\": " + jsonString(a.text) + "}";
        case K::Multimedia:
            return "{\"multimedia\": " + jsonString(keys::multimediaName(a.number)) + "}";
        case K::Function:
            return "{\"function\": " + std::to_string(a.number) + "}";
    }
    return jsonString("disabled");
}

void writeKeys(std::string& out, const Profile& p, int indent) {
    out += '{';
    ObjectLines lines(out, indent);
    for (const KeyAssignment& k : p.keys) {
        // Keys are written in the order of p.keys. A key that is not listed there is left out of
        // the file as well, and is not written as "disabled", which is an assignment of its own.
        lines.member(keys::stableKeyName(k.key), assignmentText(k.assignment));
    }
    lines.close();
}

void writeLighting(std::string& out, const Lighting& l, int indent) {
    out += '{';
    ObjectLines lines(out, indent);
    // The mode is written both as a number and as a name; readLighting() insists that the two
    // agree.
    lines.member("mode", "{\"number\": " + std::to_string(l.mode) +
                             ", \"name\": " + jsonString(lighting::modeName(l.mode)) + "}");
    lines.member("brightness", std::to_string(l.brightness));
    lines.member("speed", std::to_string(l.speed));
    const auto words = directionWords(l.mode);
    // The word for the same flag depends on the mode: true is "left" in a left-right mode but "up"
    // in an up-down one.
    lines.member("direction", jsonString(l.firstDirection ? words.first : words.second));
    lines.member("colour", colourText(l.colour));
    lines.member("multicolour", boolText(l.multicolour));
    std::string options = "{";
    // With indent 8 the options stand at 10 and their closing brace at 8, in line with the member
    // they belong to.
    ObjectLines o(options, indent + 2);
    // The mask keeps the index inside the four words, so a value of 4 would be written as "red"
    // and not read past the table.
    o.member("mode17Colour", jsonString(kMode17Words[l.mode17Colour & 3]));
    o.member("mode7Option", boolText(l.mode7Option));
    o.member("trigger", jsonString(l.trigger == Trigger::Grid ? "grid" : "singleKey"));
    o.member("secondColour", colourText(l.secondColour));
    o.member("secondMulticolour", boolText(l.secondMulticolour));
    o.member("thirdColour", colourText(l.thirdColour));
    o.member("thirdMulticolour", boolText(l.thirdMulticolour));
    o.close();
    lines.member("options", options);
    lines.close();
}

void writeUserLighting(std::string& out, const lighting::UserColourFile& u, int indent) {
    out += '{';
    ObjectLines lines(out, indent);
    // Layouts count from 1 in the file and from 0 in memory; readUserLighting() subtracts the 1
    // again.
    lines.member("chosenLayout", std::to_string(u.chosenMode + 1));
    std::string layouts = "[";
    for (size_t m = 0; m < u.modes.size(); ++m) {
        const lighting::UserMode& mode = u.modes[m];
        layouts += m ? ",\n" : "\n";
        layouts.append(indent + 2, ' ');
        layouts += '{';
        // With indent 8, as writeBackup() passes it, the brace of a layout stands at 10, its
        // members at 12 and its key colours at 14.
        ObjectLines l(layouts, indent + 4);
        l.member("name", jsonString(mode.name));
        l.member("tool",
                 jsonString(mode.tool == lighting::UserLighting::BaseColour ? "baseColour"
                                                                            : "paintColour"));
        l.member("paintColour", colourText(mode.paintColour));
        l.member("baseColour", colourText(mode.baseColour));
        std::string keysText = "{";
        ObjectLines k(keysText, indent + 6);
        const lighting::UserKeyColour untouched;
        for (size_t i = 0; i < mode.keys.size(); ++i) {
            const lighting::UserKeyColour& key = mode.keys[i];
            // A key equal to a default UserKeyColour is left out, which keeps the file short; the
            // reader leaves keys it does not find as they are in a new UserColourFile.
            if (key == untouched) {
                continue;
            }
            // The short form, a bare colour, means that followsBase is false. Only a key that
            // follows the base colour needs the object.
            k.member(colouredKeyName(i),
                     key.followsBase
                         ? "{\"colour\": " + colourText(key.colour) + ", \"followsBase\": true}"
                         : colourText(key.colour));
        }
        k.close();
        l.member("keys", keysText);
        l.close();
    }
    layouts += "\n";
    layouts.append(indent, ' ');
    layouts += "]";
    lines.member("layouts", layouts);
    lines.close();
}

void writeMacro(std::string& out, const Macro& m, int indent) {
    out += '{';
    ObjectLines lines(out, indent);
    lines.member("name", jsonString(m.name));
    lines.member("repeat", std::to_string(m.repeat));
    std::string events = "[";
    for (size_t i = 0; i < m.events.size(); ++i) {
        const macros::MacroEvent& e = m.events[i];
        const std::string_view name = keys::stableKeyName(e.code);
        events += i ? ",\n" : "\n";
        events.append(indent + 2, ' ');
        // A code without a stable name is written as null, and readMacro() then leaves the event's
        // code at its default. Any state other than kRelease is written as "down".
        events += "{\"key\": " + (name.empty() ? std::string("null") : jsonString(name)) +
                  ", \"action\": " + jsonString(e.state == macros::kRelease ? "up" : "down") +
                  ", \"delay\": " + std::to_string(e.delay) + "}";
    }
    // An empty list stays "[]" on one line.
    if (!m.events.empty()) {
        events += "\n";
        events.append(indent, ' ');
    }
    events += "]";
    lines.member("events", events);
    lines.close();
}

// ---------------------------------------------------------------- reading

struct Refusal {
    // Thrown by the reading functions and caught in readBackup(). The first one ends the reading,
    // so a file with several mistakes reports one at a time.
    std::string pointer;
    std::string reason;
};

// Escapes a member name as JSON Pointer requires: "a/b~c" becomes "a~1b~0c". Going character by
// character keeps the "~" of an escape just written from being escaped again.
std::string pointerToken(std::string_view token) {
    std::string out;
    for (char c : token) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

// A value of the file with the JSON Pointer that leads to it.
class Node {
  public:
    // Only a reference to the value is kept, so the parsed tree must outlive every Node made from
    // it. The pointer is a copy that grows by one token per step down.
    Node(const json& value, std::string pointer) : value_(value), pointer_(std::move(pointer)) {}

    const json& value() const { return value_; }
    const std::string& pointer() const { return pointer_; }

    [[noreturn]] void refuse(const std::string& reason) const {
        // The root's own pointer is the empty string, which would be invisible in a message, so it
        // is shown as "/".
        throw Refusal{pointer_.empty() ? "/" : pointer_, reason};
    }

    // An object with exactly these members (all required).
    void expectObject(std::initializer_list<const char*> members) const {
        if (!value_.is_object()) {
            refuse("expected an object");
        }
        // Missing members are looked for before unexpected ones, so a file with "sped" in place of
        // "speed" is told that "speed" is missing.
        for (const char* m : members) {
            if (!value_.contains(m)) {
                refuse(std::string("the member \"") + m + "\" is missing");
            }
        }
        for (const auto& item : value_.items()) {
            const std::string& name = item.key();
            if (std::find_if(members.begin(), members.end(),
                             [&](const char* m) { return name == m; }) == members.end()) {
                refuse("unexpected member " + jsonString(name));
            }
        }
    }
    // at() throws a JSON exception when the member is absent. Callers therefore run expectObject()
    // first, which gives the user a clearer reason and a pointer.
    Node operator[](const char* member) const {
        return Node(value_.at(member), pointer_ + "/" + pointerToken(member));
    }
    Node at(size_t index) const {
        return Node(value_.at(index), pointer_ + "/" + std::to_string(index));
    }
    Node member(const std::string& name) const {
        return Node(value_.at(name), pointer_ + "/" + pointerToken(name));
    }

    std::string string() const {
        if (!value_.is_string()) {
            refuse("expected a string");
        }
        return value_.get<std::string>();
    }
    bool boolean() const {
        if (!value_.is_boolean()) {
            refuse("expected true or false");
        }
        return value_.get<bool>();
    }
    int integer(int lo, int hi) const {
        // A number written with a fraction or exponent, even 5.0, is not an integer here and is
        // refused.
        if (!value_.is_number_integer()) {
            refuse("expected a whole number");
        }
        // A number above the int64_t range turns negative in this conversion. It is still refused
        // because the lower bounds in use are 0 or 1; keep lo at 0 or above.
        const auto v = value_.get<int64_t>();
        if (v < lo || v > hi) {
            refuse(std::to_string(v) + " is outside " + std::to_string(lo) + ".." +
                   std::to_string(hi));
        }
        return static_cast<int>(v);
    }
    // One of the words; its index.
    template <size_t N>
    int word(const char* const (&words)[N]) const {
        // The position in the table is the result, and callers compare it with fixed numbers or
        // store it as it is, so reordering a table changes what is read.
        const std::string s = string();
        for (size_t i = 0; i < N; ++i) {
            if (s == words[i]) {
                return static_cast<int>(i);
            }
        }
        std::string list;
        for (size_t i = 0; i < N; ++i) {
            // Commas separate the words except before the last, as in "red", "yellow", "green" or
            // "blue"; two words give "A" or "B".
            list += (i ? (i + 1 == N ? " or " : ", ") : "") + jsonString(words[i]);
        }
        refuse(jsonString(s) + " is not one of " + list);
    }
    lighting::Colour colour() const {
        const std::string s = string();
        const auto hex = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        };
        // The exact length and the digit check come before std::stoul(), which would otherwise
        // throw on a text such as "#zz" or stop early at a bad digit. Upper and lower case digits
        // are both accepted.
        if (s.size() != 7 || s[0] != '#' || !std::all_of(s.begin() + 1, s.end(), hex)) {
            refuse(jsonString(s) + " is not a colour written as #rrggbb");
        }
        const auto v = std::stoul(s.substr(1), nullptr, 16);
        return lighting::rgb(static_cast<int>(v >> 16), static_cast<int>(v >> 8),
                             static_cast<int>(v));
    }
    const json& array(size_t minItems, size_t maxItems) const {
        if (!value_.is_array()) {
            refuse("expected an array");
        }
        if (value_.size() < minItems || value_.size() > maxItems) {
            // A fixed count gets a shorter message, "expected 3 items, not 2", and a range names
            // both ends.
            refuse(minItems == maxItems ? "expected " + std::to_string(minItems) + " items, not " +
                                              std::to_string(value_.size())
                                        : "expected " + std::to_string(minItems) + " to " +
                                              std::to_string(maxItems) + " items, not " +
                                              std::to_string(value_.size()));
        }
        return value_;
    }
    const json& object() const {
        if (!value_.is_object()) {
            refuse("expected an object");
        }
        return value_;
    }

  private:
    const json& value_;
    std::string pointer_;
};

keys::KeyCode keyName(const Node& n, bool gKeysToo) {
    const std::string s = n.string();
    const auto code = keys::keyCodeFromStableName(s);
    // G keys have the codes from kFirstGKey up. Macro events may name them, but the key that an
    // assignment sends may not, so the caller says which applies.
    if (!code || (!gKeysToo && *code >= keys::kFirstGKey)) {
        n.refuse("unknown key name " + jsonString(s));
    }
    return *code;
}

// A text held as a zero-terminated UTF-16 string.
std::string storableText(const Node& n, size_t maxUnits) {
    const std::string s = n.string();
    if (s.find('\0') != std::string::npos) {
        n.refuse("a text cannot hold the character U+0000");
    }
    // The limit counts UTF-16 units, not bytes or characters: "é" is two bytes but one unit, and a
    // character above U+FFFF takes two units.
    if (platform::utf8ToUtf16(s).size() > maxUnits) {
        n.refuse("longer than " + std::to_string(maxUnits) + " UTF-16 units");
    }
    return s;
}

Assignment readAssignment(const Node& n) {
    using K = Assignment::Kind;
    Assignment a;
    if (n.value().is_string()) {
        const std::string s = n.string();
        if (s == "disabled") {
            a.kind = K::Disabled;
        } else if (s == "stopMacro") {
            a.kind = K::StopMacro;
        } else {
            n.refuse(jsonString(s) + " is not \"disabled\" or \"stopMacro\"");
        }
        return a;
    }
    // With exactly one member, begin() below is that member, and its name selects the kind. An
    // empty object or one with two kinds is refused here.
    if (!n.value().is_object() || n.value().size() != 1) {
        n.refuse(
            "expected \"disabled\", \"stopMacro\" or an object with one of key, macro, "
            "multimedia, function, program, text");
    }
    const std::string kind = n.value().begin().key();
    const Node v = n.member(kind);
    if (kind == "key") {
        a.kind = K::Key;
        a.key = keyName(v, false);
    } else if (kind == "macro") {
        a.kind = K::Macro;
        // Only the type is checked for now. The macros are read after the profiles, so
        // readDocument() looks the name up once the whole list is known.
        a.text = v.string();
    } else if (kind == "multimedia") {
        a.kind = K::Multimedia;
        const std::string s = v.string();
        const auto number = keys::multimediaNumberFromName(s);
        if (!number) {
            v.refuse("unknown multimedia function " + jsonString(s));
        }
        a.number = *number;
    } else if (kind == "function") {
        a.kind = K::Function;
        // The number is kept as written, counting from 1, and not turned into an index.
        a.number = v.integer(1, kMaxFunction);
    } else if (kind == "program") {
        a.kind = K::Program;
        a.text = storableText(v, kMaxTextChars);
    } else if (kind == "text") {
        a.kind = K::Text;
        a.text = storableText(v, kMaxTextChars);
    } else {
        n.refuse("unknown kind of assignment " + jsonString(kind));
    }
    return a;
}

Lighting readLighting(const Node& n) {
    n.expectObject(
        {"mode", "brightness", "speed", "direction", "colour", "multicolour", "options"});
    Lighting l;
    const Node mode = n["mode"];
    mode.expectObject({"number", "name"});
    l.mode = mode["number"].integer(1, 20);
    // The range alone is not enough: a number within 1..20 that has no name in the catalogue is
    // refused too.
    if (lighting::modeName(l.mode).empty()) {
        mode["number"].refuse("unknown lighting mode " + std::to_string(l.mode));
    }
    const std::string name = mode["name"].string();
    const auto named = lighting::modeFromName(name);
    if (!named) {
        mode["name"].refuse("unknown lighting mode " + jsonString(name));
    }
    // Someone who edits only the number or only the name gets an error here instead of a mode
    // chosen by guesswork.
    if (*named != l.mode) {
        mode["name"].refuse("mode " + std::to_string(l.mode) + " is " +
                            jsonString(lighting::modeName(l.mode)) + ", not " + jsonString(name));
    }
    l.brightness = n["brightness"].integer(0, 5);
    l.speed = n["speed"].integer(0, 5);
    static const char* const kDirections[] = {"left",    "right",  "up",    "down",
                                              "outward", "inward", "first", "second"};
    const Node direction = n["direction"];
    // This is checked in two steps for the sake of the message: first whether the word is a
    // direction at all, then whether it belongs to this mode. "up" passes the first but fails the
    // second in a left-right mode. The mode has to be read before this.
    const int d = direction.word(kDirections);
    const auto words = directionWords(l.mode);
    if (kDirections[d] != std::string_view(words.first) &&
        kDirections[d] != std::string_view(words.second)) {
        direction.refuse("mode " + std::to_string(l.mode) + " takes " + jsonString(words.first) +
                         " or " + jsonString(words.second) + ", not " + jsonString(kDirections[d]));
    }
    // The comparison is by text through std::string_view, since two equal literals need not share
    // an address.
    l.firstDirection = kDirections[d] == std::string_view(words.first);
    l.colour = n["colour"].colour();
    l.multicolour = n["multicolour"].boolean();
    const Node o = n["options"];
    o.expectObject({"mode17Colour", "mode7Option", "trigger", "secondColour", "secondMulticolour",
                    "thirdColour", "thirdMulticolour"});
    l.mode17Colour = o["mode17Colour"].word(kMode17Words);
    l.mode7Option = o["mode7Option"].boolean();
    static const char* const kTriggers[] = {"singleKey", "grid"};
    // The index follows kTriggers, so 1 is "grid".
    l.trigger = o["trigger"].word(kTriggers) == 1 ? Trigger::Grid : Trigger::SingleKey;
    l.secondColour = o["secondColour"].colour();
    l.secondMulticolour = o["secondMulticolour"].boolean();
    l.thirdColour = o["thirdColour"].colour();
    l.thirdMulticolour = o["thirdMulticolour"].boolean();
    return l;
}

lighting::UserColourFile readUserLighting(const Node& n) {
    n.expectObject({"chosenLayout", "layouts"});
    lighting::UserColourFile u;
    u.chosenMode = n["chosenLayout"].integer(1, 3) - 1;
    const Node layouts = n["layouts"];
    // Exactly three, so that the fixed loop below finds a layout at every index.
    layouts.array(3, 3);
    for (size_t m = 0; m < 3; ++m) {
        const Node l = layouts.at(m);
        l.expectObject({"name", "tool", "paintColour", "baseColour", "keys"});
        lighting::UserMode& mode = u.modes[m];
        mode.name = l["name"].string();
        // A name is refused and not trimmed or shortened, so that what is read is exactly what the
        // file says.
        if (!lighting::userModeNameKeepable(mode.name)) {
            l["name"].refuse(
                "a layout name is 1 to 64 characters without control characters, and neither "
                "starts nor ends with a blank or a quote");
        }
        static const char* const kTools[] = {"paintColour", "baseColour"};
        mode.tool = l["tool"].word(kTools) == 1 ? lighting::UserLighting::BaseColour
                                                : lighting::UserLighting::PaintColour;
        mode.paintColour = l["paintColour"].colour();
        mode.baseColour = l["baseColour"].colour();
        const Node keys = l["keys"];
        for (const auto& [name, unused] : keys.object().items()) {
            const Node k = keys.member(name);
            const auto index = colouredKeyIndex(name);
            // The lookup also gives the place in mode.keys, which is indexed in the order of the
            // tintable buttons.
            if (!index) {
                k.refuse("no key of the user-defined lighting is named " + jsonString(name));
            }
            if (k.value().is_object()) {
                k.expectObject({"colour", "followsBase"});
                mode.keys[*index] = {k["colour"].colour(), k["followsBase"].boolean()};
            } else if (k.value().is_string()) {
                mode.keys[*index] = {k.colour(), false};
            } else {
                k.refuse("expected a colour #rrggbb or an object with colour and followsBase");
            }
        }
    }
    return u;
}

Profile readProfile(const Node& n, int index) {
    n.expectObject({"profile", "keys", "lighting", "reportRate", "userLighting"});
    const Node number = n["profile"];
    // The number repeats the position in the array and must agree with it: the first profile says
    // 1. Swapping two profiles by hand therefore means changing their numbers too.
    if (number.integer(1, kProfiles) != index + 1) {
        number.refuse("the profile at this place is " + std::to_string(index + 1));
    }
    Profile p;
    const Node keys = n["keys"];
    for (const auto& [name, unused] : keys.object().items()) {
        const Node k = keys.member(name);
        // G keys are accepted here, unlike in keyName() with false, because a G key can be given
        // an assignment although it cannot be the key sent.
        const auto code = keys::keyCodeFromStableName(name);
        if (!code) {
            k.refuse("unknown key name " + jsonString(name));
        }
        p.keys.push_back({*code, readAssignment(k)});
    }
    // The parsed object hands out its members sorted by name, not in file order, so the slot order
    // that Profile promises has to be restored.
    std::sort(p.keys.begin(), p.keys.end(), [](const KeyAssignment& a, const KeyAssignment& b) {
        return keys::keyIndexFromCode(a.key) < keys::keyIndexFromCode(b.key);
    });
    p.lighting = readLighting(n["lighting"]);
    const Node rate = n["reportRate"];
    const int hz = rate.integer(1, 1000);
    // The integer check allows 1..1000; this narrows it to the four rates, so 300 is refused here.
    if (std::find(kReportRatesHz.begin(), kReportRatesHz.end(), hz) == kReportRatesHz.end()) {
        rate.refuse("the report rate is 1000, 500, 250 or 125 Hz, not " + std::to_string(hz));
    }
    p.reportRateHz = hz;
    p.userColours = readUserLighting(n["userLighting"]);
    return p;
}

Macro readMacro(const Node& n) {
    n.expectObject({"name", "repeat", "events"});
    Macro m;
    m.name = storableText(n["name"], macros::MacroRecord::kMaxNameChars);
    // An empty name passes storableText(), but keys refer to macros by name, so it is refused
    // separately.
    if (m.name.empty()) {
        n["name"].refuse("a macro needs a name");
    }
    m.repeat = n["repeat"].integer(0, 255);
    const Node events = n["events"];
    events.array(0, macros::MacroRecord::kMaxEvents);
    for (size_t i = 0; i < events.value().size(); ++i) {
        const Node e = events.at(i);
        e.expectObject({"key", "action", "delay"});
        macros::MacroEvent event;
        // null stands for an event whose code has no name; the code then keeps its default.
        if (!e["key"].value().is_null()) {
            event.code = keyName(e["key"], true);
        }
        static const char* const kActions[] = {"down", "up"};
        event.state = e["action"].word(kActions) == 1 ? macros::kRelease : macros::kPress;
        const Node delay = e["delay"];
        event.delay = static_cast<uint32_t>(delay.integer(0, static_cast<int>(kMaxDelayMs)));
        // 120 passes and 125 is refused. Rounding would silently change the macro's timing.
        if (event.delay % 10 != 0) {
            delay.refuse("the keyboard keeps delays in steps of 10 ms; " +
                         std::to_string(event.delay) + " is not one");
        }
        m.events.push_back(event);
    }
    return m;
}

BackupDocument readDocument(const Node& root) {
    root.expectObject({"format", "version", "keyboard", "profiles", "macros"});
    if (root["format"].string() != kFormatName) {
        root["format"].refuse(std::string("expected \"") + kFormatName + "\"");
    }
    // The range is wider than the one version supported, so that a file of version 2 is told about
    // the version and not about a number out of range.
    if (root["version"].integer(1, 1000) != kFormatVersion) {
        root["version"].refuse("this program reads version " + std::to_string(kFormatVersion));
    }
    BackupDocument d;
    const Node keyboard = root["keyboard"];
    keyboard.expectObject({"variant", "firmware"});
    static const char* const kVariants[] = {"A", "B"};
    d.variant = keyboard["variant"].word(kVariants) == 0 ? 'A' : 'B';
    d.firmware = keyboard["firmware"].string();
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::string& f = d.firmware;
    const size_t dot = f.find('.');
    // One to three digits, a dot and exactly two digits. In "1.07" the dot is at 1 and the size is
    // 1 + 3 = 4; "1.7" is one character short.
    if (dot == std::string::npos || dot == 0 || dot > 3 || f.size() != dot + 3 ||
        !std::all_of(f.begin(), f.begin() + dot, digit) ||
        !std::all_of(f.begin() + dot + 1, f.end(), digit)) {
        keyboard["firmware"].refuse(jsonString(f) + " is not a version such as \"1.07\"");
    }
    const Node profiles = root["profiles"];
    // The count matches the fixed array in BackupDocument, so every profile is filled from the
    // file and none is left at its defaults.
    profiles.array(kProfiles, kProfiles);
    for (size_t p = 0; p < kProfiles; ++p) {
        d.profiles[p] = readProfile(profiles.at(p), static_cast<int>(p));
    }
    const Node list = root["macros"];
    list.array(0, macros::MacroRecord::kMaxMacros);
    for (size_t i = 0; i < list.value().size(); ++i) {
        d.macros.push_back(readMacro(list.at(i)));
        // Each new macro is compared with those before it, so the later of two equal names is
        // refused and the reason points to the earlier. Keys find macros by name, which would be
        // ambiguous otherwise.
        for (size_t j = 0; j < i; ++j) {
            if (d.macros[j].name == d.macros[i].name) {
                list.at(i)["name"].refuse("the macro at /macros/" + std::to_string(j) +
                                          " has the same name");
            }
        }
    }
    // Every macro a key plays must be in the list.
    for (size_t p = 0; p < kProfiles; ++p) {
        for (const KeyAssignment& k : d.profiles[p].keys) {
            if (k.assignment.kind != Assignment::Kind::Macro) {
                continue;
            }
            const bool known = std::any_of(d.macros.begin(), d.macros.end(), [&](const Macro& m) {
                return m.name == k.assignment.text;
            });
            if (!known) {
                // No Node is at hand any more, so the pointer is put together from the profile's
                // index and the key's stable name, escaped as Node would do it.
                throw Refusal{"/profiles/" + std::to_string(p) + "/keys/" +
                                  pointerToken(keys::stableKeyName(k.key)) + "/macro",
                              "unknown macro " + jsonString(k.assignment.text)};
            }
        }
    }
    return d;
}

// "line L, column C" of a byte offset (1-based, columns in bytes).
std::string lineAndColumn(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

// What nlohmann's message says after its "[json.exception.parse_error.101] parse
// error at line 1, column 2: " prefix.
std::string syntaxReason(const std::string& what) {
    // The first ": " ends the prefix; a message without one is used whole.
    const size_t colon = what.find(": ");
    std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
    return "not JSON: " + reason;
}

}  // namespace

// The names follow the order of the colour indexes, so position k here is the key at index k of a
// layout.
std::vector<std::string_view> colouredKeyNames() {
    std::vector<std::string_view> names;
    for (size_t k = 0; k < lighting::kColouredKeyCount; ++k) {
        names.push_back(colouredKeyName(k));
    }
    return names;
}

std::string writeBackup(const BackupDocument& d) {
    // Members are added in a fixed order and nothing depends on the time or the machine, so equal
    // documents give equal text.
    std::string out = "{";
    ObjectLines root(out, 2);
    root.member("format", jsonString(kFormatName));
    root.member("version", std::to_string(kFormatVersion));
    std::string keyboard = "{";
    ObjectLines k(keyboard, 4);
    k.member("variant", jsonString(std::string(1, d.variant)));
    k.member("firmware", jsonString(d.firmware));
    k.close();
    root.member("keyboard", keyboard);
    std::string profiles = "[";
    for (size_t p = 0; p < kProfiles; ++p) {
        const Profile& profile = d.profiles[p];
        // The brace is written here at indent 4, and the members at 6 and their closing brace at 4
        // follow from ObjectLines. The nested parts start at 8 for the same reason.
        profiles += p ? ",\n    {" : "\n    {";
        ObjectLines lines(profiles, 6);
        lines.member("profile", std::to_string(p + 1));
        std::string keys;
        writeKeys(keys, profile, 8);
        lines.member("keys", keys);
        std::string light;
        writeLighting(light, profile.lighting, 8);
        lines.member("lighting", light);
        lines.member("reportRate", std::to_string(profile.reportRateHz));
        std::string user;
        writeUserLighting(user, profile.userColours, 8);
        lines.member("userLighting", user);
        lines.close();
    }
    profiles += "\n  ]";
    root.member("profiles", profiles);
    std::string macroList = "[";
    for (size_t i = 0; i < d.macros.size(); ++i) {
        macroList += i ? ",\n    " : "\n    ";
        // Writes straight into macroList after the separator; indent 6 puts the macro's closing
        // brace at 4, under its opening one.
        writeMacro(macroList, d.macros[i], 6);
    }
    macroList += d.macros.empty() ? "]" : "\n  ]";
    root.member("macros", macroList);
    root.close();
    out += '\n';
    return out;
}

ReadResult readBackup(std::string_view text) {
    ReadResult result;
    // Checked before parsing, so an oversized text costs no parsing time or memory.
    if (text.size() > kMaxBackupBytes) {
        result.problem = {"the whole file", "larger than " + std::to_string(kMaxBackupBytes) +
                                                " bytes; a backup is far smaller"};
        return result;
    }
    // Members named twice and nesting deeper than a backup goes are noted while
    // parsing: the parsed value keeps only one of two members, and nothing
    // deeper than a backup needs to be built.
    struct Level {
        bool object = false;
        std::set<std::string> names;
        size_t index = 0;
        std::string pointer;
        std::string member;  // the member being read
    };
    std::vector<Level> levels;
    std::optional<Refusal> early;
    // The JSON Pointer of the value about to be read, from the innermost open container: its
    // member name in an object, its running index in an array. The root gives the empty string.
    const auto childPointer = [&]() -> std::string {
        if (levels.empty()) {
            return "";
        }
        const Level& l = levels.back();
        return l.pointer + "/" + (l.object ? pointerToken(l.member) : std::to_string(l.index));
    };
    // In {"macros": [{"name": "x", "name": "y"}]} the array opens at /macros and its object at
    // /macros/0, so the second "name" is noted at /macros/0/name. levels holds one entry for each
    // open container.
    json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start: {
                Level level;
                level.object = event == json::parse_event_t::object_start;
                level.pointer = childPointer();
                levels.push_back(std::move(level));
                // Only the first finding is kept. It is noted and not thrown, so parsing goes on
                // and a syntax error later in the text is reported in preference to it.
                if (depth > kMaxDepth && !early) {
                    early = Refusal{levels.back().pointer, "nested deeper than a backup is"};
                }
                break;
            }
            case json::parse_event_t::key: {
                Level& l = levels.back();
                l.member = parsed.get<std::string>();
                if (!l.names.insert(l.member).second && !early) {
                    early = Refusal{childPointer(), "the member " + jsonString(l.member) +
                                                        " is named twice in this object"};
                }
                break;
            }
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                levels.pop_back();
                // A finished container is itself an element of the array around it, so that
                // array's index moves on. Plain values do the same below; in an object the next
                // key event sets the place instead.
                if (!levels.empty() && !levels.back().object) {
                    ++levels.back().index;
                }
                break;
            case json::parse_event_t::value:
                if (!levels.empty() && !levels.back().object) {
                    ++levels.back().index;
                }
                break;
        }
        // false makes the parser drop the value. That happens from depth 10 on, and a container at
        // 9 has already set early by then, so nothing is dropped without the file being refused.
        return depth <= kMaxDepth + 1;
    };
    json root;
    try {
        root = json::parse(text.begin(), text.end(), watch);
    } catch (const json::parse_error& e) {
        // The parser counts bytes from 1 and lineAndColumn() from 0; the test keeps a position of
        // 0 from wrapping around.
        result.problem = {lineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0), syntaxReason(e.what())};
        return result;
    }
    // Must come before readDocument(), since the parsed value no longer shows that a member was
    // repeated and may lack the parts that were dropped.
    if (early) {
        result.problem = {early->pointer.empty() ? "/" : early->pointer, early->reason};
        return result;
    }
    try {
        // root lives until the function returns, as the Node references need. If reading fails,
        // document is not assigned and only the problem is set.
        result.document = readDocument(Node(root, ""));
    } catch (const Refusal& r) {
        result.problem = {r.pointer, r.reason};
    } catch (const json::exception& e) {
        // Catches a JSON access that the checks did not foresee, so that it too becomes a problem
        // of the file and does not leave the function as an exception. The place is unknown, hence
        // "/".
        result.problem = {"/", e.what()};
    }
    return result;
}

}  // namespace qm::backup
