/*
 * Converts between a HidrawPath and its text form, such as
 * "/dev/hidraw3#vid_1234&pid_5678&mi_01&col02". Formatting writes lower-case fields in a fixed
 * order; parsing accepts either case but insists on that order. The backend hands out formatted
 * text and later parses it again, so both directions must change together. The functions keep no
 * state.
 */
#include "platform/hid/HidrawPath.h"

#include <cstdio>
#include <string_view>

namespace qm::platform {

namespace {

// Used by both directions, so "/dev" and "/dev/" produce and accept the same text.
std::string trimmedRoot(std::string root) {
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    return root;
}

// Demands exactly the given number of digits, so "12" is no vendor id. Callers ask for at most
// four, which keeps the value within 16 bits.
bool parseHex(std::string_view text, size_t digits, unsigned& out) {
    if (text.size() != digits) {
        return false;
    }
    out = 0;
    for (char c : text) {
        unsigned v;
        if (c >= '0' && c <= '9') {
            v = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            v = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            v = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        // For "1a": 0 * 16 + 1 = 1, then 1 * 16 + 10 = 26.
        out = out * 16 + v;
    }
    return true;
}

// At most three digits, so the value stays at or below 999 and cannot overflow. Signs and spaces
// are refused.
bool parseDecimal(std::string_view text, unsigned& out) {
    if (text.empty() || text.size() > 3) {
        return false;
    }
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        out = out * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

// Only text is lowered, so prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Accepts the prefix plus one to six digits. Since no slash can pass, a parsed node name cannot
// lead out of devRoot.
bool isHidrawNodeName(const std::string& name) {
    constexpr std::string_view prefix = "hidraw";
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 ||
        name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    return true;
}

std::string formatHidrawPath(const std::string& devRoot, const HidrawPath& path) {
    char suffix[64];
    // The longest result here is 18 characters, so it fits and n is the true length.
    int n =
        std::snprintf(suffix, sizeof suffix, "#vid_%04x&pid_%04x", path.vendorId, path.productId);
    std::string out = trimmedRoot(devRoot) + "/" + path.nodeName + std::string(suffix, n);
    if (path.interfaceNumber >= 0) {
        // The mask keeps the field at two hex digits, the exact width the parser demands.
        n = std::snprintf(suffix, sizeof suffix, "&mi_%02x", path.interfaceNumber & 0xFF);
        out.append(suffix, n);
    }
    // Pads to two digits but can grow: 7 gives "col07", 120 gives "col120".
    if (path.collection > 0) {
        n = std::snprintf(suffix, sizeof suffix, "&col%02d", path.collection);
        out.append(suffix, n);
    }
    return out;
}

bool parseHidrawPath(const std::string& devRoot, const std::string& text, HidrawPath& out) {
    size_t hash = text.find('#');
    if (hash == std::string::npos) {
        return false;
    }
    std::string node = text.substr(0, hash);
    std::string root = trimmedRoot(devRoot);
    // The length test comes first: it guarantees that the separator exists and that a name follows
    // it. With root "/dev", "/devhidraw3" fails because its fifth character is not a slash.
    if (node.size() <= root.size() + 1 || node.compare(0, root.size(), root) != 0 ||
        node[root.size()] != '/') {
        return false;
    }
    HidrawPath parsed;
    parsed.nodeName = node.substr(root.size() + 1);
    if (!isHidrawNodeName(parsed.nodeName)) {
        return false;
    }

    std::string_view rest(text);
    rest.remove_prefix(hash + 1);
    int field = 0;  // vid, pid, mi, col in this order; the last two optional
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view token = rest.substr(0, amp);
        // Without another '&' the token was the last one, and an empty rest ends the loop.
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        if (amp != std::string_view::npos && rest.empty()) {
            return false;  // trailing '&'
        }
        unsigned value = 0;
        // The field number says what may come next. Without "mi_" it goes 0, 1, 2, 4; after "col"
        // it is 4, which no branch accepts, so repeated, misplaced or extra fields fail. The
        // prefix test runs first, so substr() never starts past the token's end.
        if (field == 0 && startsWithNoCase(token, "vid_") && parseHex(token.substr(4), 4, value)) {
            parsed.vendorId = static_cast<uint16_t>(value);
            field = 1;
        } else if (field == 1 && startsWithNoCase(token, "pid_") &&
                   parseHex(token.substr(4), 4, value)) {
            parsed.productId = static_cast<uint16_t>(value);
            field = 2;
        } else if (field == 2 && startsWithNoCase(token, "mi_") &&
                   parseHex(token.substr(3), 2, value)) {
            parsed.interfaceNumber = static_cast<int>(value);
            field = 3;
        } else if ((field == 2 || field == 3) && startsWithNoCase(token, "col") &&
                   parseDecimal(token.substr(3), value) && value >= 1) {
            parsed.collection = static_cast<int>(value);
            field = 4;
        } else {
            return false;
        }
    }
    // Both ids are required; this also refuses text that ends at the '#'.
    if (field < 2) {
        return false;
    }
    // Written only on success, so a failed parse leaves the caller's value as it was.
    out = parsed;
    return true;
}

}  // namespace qm::platform
