/*
 * Fills one conversion of a format string without letting printf see the string itself.
 * formatFirst walks the text and asks parseConversion to take each conversion apart; the first
 * acceptable one goes to the caller's fill function, and the rest is copied. Numbers are printed
 * by snprintf from a specification rebuilt in safeSpec, while texts are cut and padded here by
 * hand.
 */
#include "platform/TextFormat.h"

#include <cstdio>
#include <optional>

namespace qm::platform {

namespace {

constexpr size_t kMaxWidth = 260;

struct Conversion {
    size_t length = 0;  // characters of the format taken by the conversion
    std::string flags;  // "-+ #0"
    size_t width = 0;
    std::optional<size_t> precision;
    char conv = 0;
};

// Parses the conversion that starts at format[pos] == '%'.
std::optional<Conversion> parseConversion(std::string_view format, size_t pos) {
    Conversion c;
    size_t i = pos + 1;
    while (i < format.size() &&
           std::string_view("-+ #0").find(format[i]) != std::string_view::npos) {
        c.flags += format[i++];
    }
    auto readNumber = [&](size_t& out) {
        size_t n = 0;
        bool any = false;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            n = n * 10 + static_cast<size_t>(format[i++] - '0');
            // Capping after each digit keeps n from overflowing however many digits follow: "9999"
            // becomes 260 at the third digit and stays there.
            if (n > kMaxWidth) {
                n = kMaxWidth;
            }
            any = true;
        }
        out = n;
        return any;
    };
    readNumber(c.width);
    if (i < format.size() && format[i] == '.') {
        ++i;
        // A dot without digits means precision 0, as in printf, so "%.s" yields an empty text.
        size_t p = 0;
        readNumber(p);
        c.precision = p;
    }
    // Length modifiers are skipped but still count in length. Others are not known here: "%zu"
    // parses as conversion 'z', is not accepted, and comes out unchanged.
    while (i < format.size() && (format[i] == 'h' || format[i] == 'l')) {
        ++i;
    }
    if (i >= format.size()) {
        return std::nullopt;
    }
    c.conv = format[i];
    c.length = i + 1 - pos;
    return c;
}

// Builds the specification from parsed parts only, leaving out length modifiers: "%05hd" becomes
// "%05d", and formatWithNumber then makes it "%05ld" to match its argument.
std::string safeSpec(const Conversion& c, char conv) {
    std::string spec = "%" + c.flags;
    if (c.width > 0) {
        spec += std::to_string(c.width);
    }
    if (c.precision) {
        spec += "." + std::to_string(*c.precision);
    }
    spec += conv;
    return spec;
}

template <typename Fill>
std::string formatFirst(std::string_view format, std::string_view accepted, Fill fill) {
    std::string out;
    // Set by the first fill, because there is just one argument: in "%d of %d" the second "%d"
    // stays as text.
    bool used = false;
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        auto c = parseConversion(format, i);
        if (!used && c && accepted.find(c->conv) != std::string_view::npos) {
            out += fill(*c);
            used = true;
            i += c->length;
            continue;
        }
        // Not ours to fill: copied as written.
        size_t len = c ? c->length : format.size() - i;
        out.append(format.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace

std::string formatWithNumber(std::string_view format, unsigned long value) {
    return formatFirst(format, "diuxXo", [value](const Conversion& c) {
        // Width and precision are each at most 260, so the longest result, with sign or prefix,
        // fits in these 552 bytes.
        char buf[2 * kMaxWidth + 32];
        std::string spec = safeSpec(c, c.conv);
        if (c.conv == 'd' || c.conv == 'i') {
            spec.insert(spec.size() - 1, "l");
            std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<long>(value));
        } else {
            spec.insert(spec.size() - 1, "l");
            std::snprintf(buf, sizeof buf, spec.c_str(), value);
        }
        return std::string(buf);
    });
}

std::string formatWithText(std::string_view format, std::string_view text) {
    return formatFirst(format, "sS", [text](const Conversion& c) {
        std::string body(text);
        // A text never has more characters than bytes, so a precision of at least the byte count
        // needs no cut.
        if (c.precision && *c.precision < body.size()) {
            body = cutToChars(body, *c.precision);
        }
        size_t chars = 0;
        for (unsigned char ch : body) {
            // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx). Width thus means
            // characters, not bytes as in printf: "Größe" has 7 bytes but 5 characters, and "%6s"
            // puts one space before it.
            chars += (ch & 0xC0) != 0x80;
        }
        if (chars >= c.width) {
            return body;
        }
        std::string pad(c.width - chars, ' ');
        return c.flags.find('-') != std::string::npos ? body + pad : pad + body;
    });
}

std::string cutToChars(std::string_view text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // The cut waits for the start of the next character, so the last one kept has all its
            // bytes: "añb" cut to 2 gives the three bytes of "añ".
            if (chars == maxChars) {
                return std::string(text.substr(0, i));
            }
            ++chars;
        }
    }
    return std::string(text);
}

}  // namespace qm::platform
