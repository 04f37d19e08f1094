/*
 * Converts between UTF-8 and UTF-16 by decoding one code point at a time and encoding it again.
 * Bad input never stops a conversion: kReplacement goes out in its place and decoding continues.
 * Both functions keep no state between calls, so a character split over two calls is not joined.
 */
#include "platform/Utf16.h"

namespace qm::platform {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Expects a valid code point; utf16ToUtf8 has already replaced lone surrogates. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}  // namespace

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t c = kReplacement;
        size_t extra = 0;
        // The smallest code point that needs this sequence length; it exposes overlong forms such
        // as C0 80, which decodes to 0.
        char32_t min = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F, extra = 1, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F, extra = 2, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07, extra = 3, min = 0x10000;
        }
        ++i;
        // Stray continuation bytes and bytes from F8 up match no lead pattern, and each gives one
        // replacement.
        if (b >= 0x80 && extra == 0) {
            c = kReplacement;
        }
        for (size_t k = 0; k < extra; ++k) {
            // The byte that breaks a sequence is not consumed, so it is decoded afresh: C3 41
            // gives U+FFFD and then "A".
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                c = kReplacement;
                extra = 0;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
        }
        if (extra > 0 && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) {
            c = kReplacement;
        }
        if (c >= 0x10000) {
            // Surrogate pairs hold 20 bits above 0x10000: U+1F600 leaves 0xF600, which splits into
            // D83D and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The length test comes before the look at the next unit, so a high surrogate at the end
        // counts as unpaired.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace qm::platform
