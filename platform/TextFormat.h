// Formats language-file texts that carry one printf conversion ("UNKNOWN_KEY"
// with a key number, "PROFILE_FORMAT_ERROR" with a path). The format comes from
// a file the user can edit, so it is never handed to printf as it stands: only
// the first conversion that fits the argument is filled in (flags, width and
// precision kept, width capped); "%%" gives "%"; every other conversion is copied
// literally, so a stray "%s" or "%n" cannot read or write memory.
#pragma once

#include <string>
#include <string_view>

namespace qm::platform {

// First %d, %i, %u, %x, %X or %o (h/l/ll/hh modifiers allowed) gets the number.
std::string formatWithNumber(std::string_view format, unsigned long value);
// First %s (or %S, %ls, %hs) gets the text.
std::string formatWithText(std::string_view format, std::string_view text);

// Cuts a UTF-8 text to at most maxChars characters (code points), never inside one.
std::string cutToChars(std::string_view text, size_t maxChars);

}  // namespace qm::platform
