// Texts live as UTF-16 in the document and its file (program paths, text blocks,
// macro names) and as UTF-8 everywhere else. Invalid sequences become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace qm::platform {

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace qm::platform
