/*
 * Packs a list of macro records into one byte image and unpacks such an image into records.
 * macroImageSizes adds up the same parts that buildMacroAreaImage later lays down, so a change to
 * the block layout has to be made in both, and in the decoder. Building goes through a writer that
 * drops bytes beyond the given length, and decoding compares each position with the image's size
 * before it reads there. Events pass through encodeMacroEvent on the way out and decodeMacroEvent
 * on the way in.
 */
#include "macros/MacroAreaImage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "keys/KeyCatalogue.h"
#include "keys/KeyMatrixEntry.h"
#include "platform/Utf16.h"
#include "wire/ByteOrder.h"

namespace qm::macros {

using wire::getU16;

namespace {

constexpr uint16_t kKindShift = 12;
constexpr uint16_t kPressBit = 0x8000;
constexpr uint16_t kDelayMask = 0x0FFF;

size_t blockSize(const MacroRecord& m, bool names) {
    // Four bytes of block header and four for each event: 3 events and a name of 5 characters take
    // 16 bytes, or 26 with names.
    size_t size = 4 + 4 * static_cast<size_t>(m.usedEventCount());
    if (names) {
        size += 2 * m.nameLength();
    }
    return size;
}

// Writes into [0, length) and drops what falls outside.
class BoundedWriter {
  public:
    BoundedWriter(uint8_t* buffer, size_t length) : buffer_(buffer), length_(length) {}
    void u8(size_t at, uint8_t v) {
        if (at < length_) {
            buffer_[at] = v;
        }
    }
    void u16(size_t at, uint16_t v) {
        // Low byte first. Each byte is checked by itself, so a word that straddles the end keeps
        // its low byte.
        u8(at, static_cast<uint8_t>(v));
        u8(at + 1, static_cast<uint8_t>(v >> 8));
    }

  private:
    uint8_t* buffer_;
    size_t length_;
};

}  // namespace

MacroImageSize macroImageSizes(std::span<const MacroRecord> macros) {
    MacroImageSize s;
    // The offset table comes before the blocks: with two macros the first block starts at 16 + 4 =
    // 20.
    s.withoutNames = kMacroImageHeaderSize + 2 * macros.size();
    s.withNames = s.withoutNames;
    for (const MacroRecord& m : macros) {
        s.withoutNames += blockSize(m, false);
        s.withNames += blockSize(m, true);
    }
    return s;
}

void encodeMacroEvent(const MacroEvent& event, uint16_t& word0, uint16_t& word1) {
    uint16_t kind = 0;
    word1 = 0;
    const keys::DeviceKeyPair pair = keys::devicePairFromKeyCode(event.code);
    switch (pair.kind) {
        case keys::kPairKeyboard:
            kind = 2;
            // 0xE1 is bit 1 of that byte and gives 0x0201; an ordinary key 0x04 gives 0x0402.
            if (pair.value >= 0xE0 && pair.value <= 0xE7) {
                // A modifier goes as its bit of the modifier byte.
                word1 = static_cast<uint16_t>(0x01 | ((1u << (pair.value - 0xE0)) << 8));
            } else {
                word1 = static_cast<uint16_t>(0x02 | (pair.value << 8));
            }
            break;
        case keys::kPairMouse:
            kind = 1;
            switch (pair.value) {
                case 0xF1:
                    word1 = 0x0101;
                    break;
                case 0xF2:
                    word1 = 0x0201;
                    break;
                case 0xF3:
                    word1 = 0x0401;
                    break;
                case 0xF4:
                    word1 = 0x0105;
                    break;
                case 0xF5:
                    word1 = 0xFF05;
                    break;
                // Other mouse values keep kind 1 with an empty word 1.
                default:
                    word1 = 0;
                    break;
            }
            break;
        case keys::kPairSystem:
            kind = 4;
            word1 = pair.value;
            break;
        // An unknown pair leaves kind and word 1 at zero. The event is still written with its
        // delay and press bit, so the block keeps the length its count announces.
        default:
            break;
    }
    // Delays are stored in steps of 10, so 1234 becomes 123 and comes back as 1230. A delay has to
    // stay below 40960 to fit the 12 bits.
    word0 = static_cast<uint16_t>(((event.delay / 10) & kDelayMask) | (kind << kKindShift));
    // Any state other than kRelease goes out as a press, and decoding returns it as kPress.
    if (event.state != kRelease) {
        word0 |= kPressBit;
    }
}

MacroEvent decodeMacroEvent(uint16_t word0, uint16_t word1) {
    MacroEvent e;
    e.delay = static_cast<uint32_t>(word0 & kDelayMask) * 10;
    e.state = (word0 & kPressBit) ? kPress : kRelease;
    // After the shift the press bit sits in bit 3, and the mask with 7 removes it from the kind.
    keys::KeyMatrixEntry entry{static_cast<uint8_t>((word0 >> kKindShift) & 7),
                               static_cast<uint8_t>(word1 & 0xFF),
                               static_cast<uint8_t>(word1 >> 8)};
    e.code = keys::keyCodeFromImageEntry(entry);
    return e;
}

size_t buildMacroAreaImage(std::span<const MacroRecord> macros, uint8_t* buffer, size_t length,
                           bool names) {
    const MacroImageSize sizes = macroImageSizes(macros);
    const size_t size = names ? sizes.withNames : sizes.withoutNames;
    // A null buffer only asks for the size; length then plays no part.
    if (buffer == nullptr) {
        return size;
    }
    // This also supplies the reserved header bytes, which are not written below.
    std::memset(buffer, 0, length);
    BoundedWriter w(buffer, length);
    w.u16(0, kMacroImageMagic);
    w.u16(2, static_cast<uint16_t>(length));
    w.u16(4, static_cast<uint16_t>(macros.size()));
    w.u16(6, names ? 1 : 0);
    // b is the running offset from the start of the image; the first block follows the header and
    // the offset table.
    size_t b = kMacroImageHeaderSize + 2 * macros.size();
    for (size_t i = 0; i < macros.size(); ++i) {
        const MacroRecord& m = macros[i];
        const int count = m.usedEventCount();
        const size_t nameLength = names ? m.nameLength() : 0;
        // Stored before b moves on, so it points at the block's header. The field has 16 bits, so
        // blocks must start below 65536.
        w.u16(kMacroImageHeaderSize + 2 * i, static_cast<uint16_t>(b));
        w.u16(b, static_cast<uint16_t>(count));
        w.u8(b + 2, m.cycles());
        w.u8(b + 3, static_cast<uint8_t>(nameLength));
        b += 4;
        for (int j = 0; j < count; ++j) {
            uint16_t word0 = 0;
            uint16_t word1 = 0;
            encodeMacroEvent(m.event(j), word0, word1);
            w.u16(b, word0);
            w.u16(b + 2, word1);
            b += 4;
        }
        for (size_t k = 0; k < nameLength; ++k) {
            w.u16(b, getU16(&m.bytes[2 * k]));
            b += 2;
        }
    }
    // This can be larger than length, which tells the caller that the image was cut.
    return size;
}

void decodeMacroAreaImage(std::span<MacroRecord> records, std::span<const uint8_t> image,
                          std::u16string_view namePrefix) {
    const size_t length = image.size();
    const uint8_t* data = image.data();
    for (size_t i = 0; i < records.size(); ++i) {
        MacroRecord& r = records[i];
        r.setNewMark(0);
        r.setId(static_cast<uint16_t>(i + 1));
        size_t nameChars = 0;
        const size_t table = kMacroImageHeaderSize + 2 * i;
        if (table + 2 <= length) {
            const size_t block = getU16(data + table);
            // block comes from 16 bits and is held in a size_t, so adding 4 cannot wrap round.
            if (block + 4 <= length) {
                const size_t declared = getU16(data + block);
                r.setCycles(data[block + 2]);
                // Clip: never more events than the record holds or the image carries.
                const size_t inImage = (length - block - 4) / 4;
                const size_t count =
                    std::min({declared, static_cast<size_t>(MacroRecord::kMaxEvents), inImage});
                for (size_t j = 0; j < count; ++j) {
                    const uint8_t* p = data + block + 4 + 4 * j;
                    r.setEvent(static_cast<int>(j), decodeMacroEvent(getU16(p), getU16(p + 2)));
                }
                r.setEventCount(static_cast<uint16_t>(count));
                // The name follows the declared events; clip it to the image and the field.
                const size_t nameAt = block + 4 + 4 * declared;
                const size_t k = data[block + 3];
                // nameAt below length also keeps the subtraction in the next step from wrapping.
                if (k > 0 && nameAt < length) {
                    nameChars = std::min({k, (length - nameAt) / 2, MacroRecord::kMaxNameChars});
                    std::u16string name(nameChars, u'\0');
                    for (size_t c = 0; c < nameChars; ++c) {
                        name[c] = static_cast<char16_t>(getU16(data + nameAt + 2 * c));
                    }
                    r.setName(name);
                    // Measured again because setName stops at a zero character: a name that begins
                    // with one is empty and gets the default below.
                    nameChars = r.nameLength();
                }
            }
        }
        if (nameChars == 0) {
            std::u16string name(namePrefix);
            // With the prefix M, the third record is named M3.
            name += platform::utf8ToUtf16(std::to_string(i + 1));
            r.setName(name);
        }
    }
}

}  // namespace qm::macros
