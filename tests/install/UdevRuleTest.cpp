// The shipped udev rule grants the logged-in user access to the two HID
// interfaces the program uses on the two keyboards, and to nothing else: not
// the boot keyboard interface that carries the user's typing, not another
// device. The rule file is run, line by line, against device chains as the
// kernel shows them (hidraw node, HID device, USB interface, USB device), by a
// small model of udev's matching that follows its documented rules: keys
// without an S look at the device itself, and all the ...S keys of one rule
// (KERNELS, SUBSYSTEMS, ATTRS) must match on one and the same device of the
// chain.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kRuleFileName = "70-quillmap.rules";
const std::string kRuleFile = std::string(QUILLMAP_SOURCE_DIR) + "/packaging/" + kRuleFileName;

struct Key {
    std::string name;       // "ATTRS{idVendor}"
    std::string operation;  // "==", "!=", "+=", "="
    std::string value;
};

// One rule line as its key-operator-value triples; false if the line is not
// made only of well-formed, comma-separated triples.
bool parseRule(const std::string& line, std::vector<Key>& out) {
    static const std::regex triple(
        R"re(^\s*([A-Za-z_]+(?:\{[^}]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
    std::string rest = line;
    std::smatch m;
    while (!rest.empty()) {
        if (!std::regex_search(rest, m, triple)) {
            return false;
        }
        out.push_back({m[1].str(), m[2].str(), m[3].str()});
        rest = m.suffix().str();
    }
    return !out.empty();
}

std::vector<std::vector<Key>> readRules(std::istream& in) {
    std::vector<std::vector<Key>> rules;
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') {
            continue;
        }
        EXPECT_NE(line.back(), '\\') << "udev has no continued lines: " << line;
        std::vector<Key> keys;
        EXPECT_TRUE(parseRule(line, keys)) << line;
        rules.push_back(keys);
    }
    return rules;
}

// One device of a chain as sysfs shows it.
struct Device {
    std::string kernel;
    std::string subsystem;
    std::map<std::string, std::string> attrs;
};
using Chain = std::vector<Device>;  // the event device first, then its parents upwards

// udev's patterns: shell glob, with '|' between alternatives.
bool patternMatches(const std::string& pattern, const std::string& value) {
    std::stringstream alternatives(pattern);
    for (std::string one; std::getline(alternatives, one, '|');) {
        if (::fnmatch(one.c_str(), value.c_str(), 0) == 0) {
            return true;
        }
    }
    return false;
}

bool compare(const Key& key, const std::string* value) {
    const bool matched = value != nullptr && patternMatches(key.value, *value);
    return key.operation == "==" ? matched : !matched;
}

std::string attrName(const std::string& key) {
    const size_t open = key.find('{');
    return key.substr(open + 1, key.size() - open - 2);
}

bool isParentKey(const std::string& name) {
    return name == "KERNELS" || name == "SUBSYSTEMS" || name.rfind("ATTRS{", 0) == 0;
}

bool matchesOn(const Key& key, const Device& d) {
    if (key.name == "KERNEL" || key.name == "KERNELS") {
        return compare(key, &d.kernel);
    }
    if (key.name == "SUBSYSTEM" || key.name == "SUBSYSTEMS") {
        return compare(key, &d.subsystem);
    }
    auto it = d.attrs.find(attrName(key.name));
    return compare(key, it == d.attrs.end() ? nullptr : &it->second);
}

bool ruleMatches(const std::vector<Key>& rule, const Chain& chain) {
    std::vector<Key> parentKeys;
    for (const Key& k : rule) {
        if (k.operation != "==" && k.operation != "!=") {
            continue;  // an assignment
        }
        if (isParentKey(k.name)) {
            parentKeys.push_back(k);
        } else if (!matchesOn(k, chain.front())) {
            return false;
        }
    }
    if (parentKeys.empty()) {
        return true;
    }
    for (const Device& d : chain) {
        bool all = true;
        for (const Key& k : parentKeys) {
            all = all && matchesOn(k, d);
        }
        if (all) {
            return true;
        }
    }
    return false;
}

// The tags the rules give the event device of the chain.
std::set<std::string> tagsFor(const std::vector<std::vector<Key>>& rules, const Chain& chain) {
    std::set<std::string> tags;
    for (size_t i = 0; i < rules.size(); ++i) {
        const std::vector<Key>& rule = rules[i];
        if (rule.size() == 1 && rule[0].name == "LABEL") {
            continue;
        }
        if (!ruleMatches(rule, chain)) {
            continue;
        }
        for (const Key& k : rule) {
            if (k.name == "TAG" && k.operation == "+=") {
                tags.insert(k.value);
            } else if (k.name == "GOTO") {
                size_t target = i;
                for (size_t j = i + 1; j < rules.size(); ++j) {
                    if (rules[j].size() == 1 && rules[j][0].name == "LABEL" &&
                        rules[j][0].value == k.value) {
                        target = j;
                        break;
                    }
                }
                EXPECT_NE(target, i) << "GOTO without a later LABEL: " << k.value;
                i = target;
            }
        }
    }
    return tags;
}

// A hidraw node of a USB HID interface, or another node of the same interface.
Chain usbNode(const std::string& vendor, const std::string& product, int interface,
              const std::string& subsystem = "hidraw") {
    char ifnum[3];
    std::snprintf(ifnum, sizeof ifnum, "%02x", interface);
    const std::string usbDevice = "1-2";
    const std::string usbInterface = usbDevice + ":1." + std::to_string(interface);
    return {
        {subsystem == "hidraw" ? "hidraw3" : "event7", subsystem, {}},
        {"0003:" + vendor + ":" + product + ".0004", "hid", {}},
        {usbInterface, "usb", {{"bInterfaceNumber", ifnum}, {"bInterfaceClass", "03"}}},
        {usbDevice, "usb", {{"idVendor", vendor}, {"idProduct", product}}},
    };
}

std::vector<std::vector<Key>> shippedRules() {
    std::ifstream in(kRuleFile);
    EXPECT_TRUE(in) << kRuleFile;
    return readRules(in);
}

TEST(UdevRule, GrantsTheCommandAndEventInterfacesOfTheTwoKeyboardsOnly) {
    const auto rules = shippedRules();
    ASSERT_FALSE(rules.empty());
    struct Case {
        const char* what;
        Chain chain;
        bool granted;
    };
    const std::vector<Case> cases = {
        {"model A boot keyboard (typing)", usbNode("0c45", "5004", 0), false},
        {"model A command interface", usbNode("0c45", "5004", 1), true},
        {"model A event interface", usbNode("0c45", "5004", 2), true},
        {"model A vendor interface 0x91", usbNode("0c45", "5004", 3), false},
        {"model B boot keyboard (typing)", usbNode("320f", "5000", 0), false},
        {"model B command interface", usbNode("320f", "5000", 1), true},
        {"model B event interface", usbNode("320f", "5000", 2), true},
        {"model B vendor interface 0x91", usbNode("320f", "5000", 3), false},
        {"mixed pair 0c45:5000", usbNode("0c45", "5000", 1), false},
        {"mixed pair 320f:5004", usbNode("320f", "5004", 2), false},
        {"another vendor's interface 1", usbNode("046d", "c52b", 1), false},
        {"the keyboard's input event node", usbNode("0c45", "5004", 1, "input"), false},
        {"a hidraw node without USB parents",
         {{"hidraw5", "hidraw", {}}, {"0005:0C45:5004.0009", "hid", {}}},
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tagsFor(rules, c.chain).count("uaccess") == 1, c.granted) << c.what;
    }
}

TEST(UdevRule, UsesOnlyKeysThatGrantNothingBeyondTheSeatTag) {
    for (const auto& rule : shippedRules()) {
        for (const Key& k : rule) {
            const bool allowed = ((k.name == "SUBSYSTEM" || k.name == "SUBSYSTEMS") &&
                                  (k.operation == "==" || k.operation == "!=")) ||
                                 ((k.name == "ATTRS{idVendor}" || k.name == "ATTRS{idProduct}" ||
                                   k.name == "ATTRS{bInterfaceNumber}") &&
                                  k.operation == "==") ||
                                 ((k.name == "GOTO" || k.name == "LABEL") && k.operation == "=") ||
                                 (k.name == "TAG" && k.operation == "+=" && k.value == "uaccess");
            // MODE, GROUP, OWNER, RUN, ... would widen or change the grant.
            EXPECT_TRUE(allowed) << k.name << k.operation << "\"" << k.value << "\"";
        }
    }
}

TEST(UdevRule, SortsBeforeTheSeatRulesThatTurnTheTagIntoAccess) {
    EXPECT_LT(kRuleFileName, std::string("73-seat-late.rules"));
}

// The model follows udev where it matters: one parent device for all ATTRS of
// a rule, so the obvious one-line rule grants nothing, and the earlier rule
// without an interface number granted the typing interface too.
TEST(UdevRule, TheModelKnowsWhyOtherFormulationsFail) {
    std::istringstream oneLine(
        R"(SUBSYSTEM=="hidraw", ATTRS{idVendor}=="0c45", ATTRS{idProduct}=="5004", )"
        R"(ATTRS{bInterfaceNumber}=="01", TAG+="uaccess")");
    EXPECT_TRUE(tagsFor(readRules(oneLine), usbNode("0c45", "5004", 1)).empty());
    std::istringstream wholeDevice(
        R"(KERNEL=="hidraw*", ATTRS{idVendor}=="0c45", ATTRS{idProduct}=="5004", TAG+="uaccess")");
    EXPECT_EQ(tagsFor(readRules(wholeDevice), usbNode("0c45", "5004", 0)).count("uaccess"), 1u);
}

TEST(UdevRule, ParserRejectsWhatItCannotRead) {
    std::vector<Key> f;
    EXPECT_FALSE(parseRule(R"(KERNEL=="hidraw*" TAG+="uaccess")", f));  // missing comma
    f.clear();
    EXPECT_FALSE(parseRule(R"(KERNEL==hidraw*)", f));  // unquoted
    f.clear();
    EXPECT_TRUE(parseRule(R"(KERNEL=="hidraw*", MODE="0666")", f));
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1].name + f[1].operation + f[1].value, "MODE=0666");
}

}  // namespace
