// Feeds a value from a language or skin file, which the user can edit, to
// the code that interprets it: formatWithNumber and formatWithText (a format
// with one printf conversion), cutToChars and parseLayoutEntry ("x,y,w,h").
// Input: byte 0 and 1 pick the number and the precision of the cut, the rest
// is the text. Checks: a text without '%' comes back unchanged; the result
// grows at most by what one capped conversion can add; a cut never exceeds
// its characters and is a prefix; a parsed layout entry written back as
// "x,y,w,h" parses to the same entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "app/SkinLayout.h"
#include "platform/TextFormat.h"

using namespace qm;

namespace {

size_t chars(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text) {
        n += (c & 0xC0) != 0x80;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const unsigned long number = data[0] * 0x01010101ul;
    const size_t cut = data[1];
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string path = "/home/ana/.local/share/Vantorex M88-RGB Keyboard/$Profile0";

    // One conversion adds at most its capped width (260) or the argument.
    const size_t room = text.size() + 2 * 260 + 32 + path.size();
    const std::string withNumber = platform::formatWithNumber(text, number);
    const std::string withText = platform::formatWithText(text, path);
    QM_FUZZ_CHECK(withNumber.size() <= room);
    QM_FUZZ_CHECK(withText.size() <= room);
    if (text.find('%') == std::string::npos) {
        QM_FUZZ_CHECK(withNumber == text && withText == text);
    }

    const std::string shorter = platform::cutToChars(text, cut);
    QM_FUZZ_CHECK(chars(shorter) <= cut);
    QM_FUZZ_CHECK(text.compare(0, shorter.size(), shorter) == 0);

    int fields = -1;
    const app::LayoutEntry entry = app::parseLayoutEntry(text, &fields);
    QM_FUZZ_CHECK(fields >= 0 && fields <= 4);
    const std::string written = std::to_string(entry.x) + "," + std::to_string(entry.y) + "," +
                                std::to_string(entry.w) + "," + std::to_string(entry.h);
    int again = -1;
    QM_FUZZ_CHECK(app::parseLayoutEntry(written, &again) == entry && again == 4);
    (void)app::describeLayoutEntry(entry);
    return 0;
}
