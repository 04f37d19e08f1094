// The keyboard's firmware as the host sees it through the command interface:
// its memories and the answer it gives to every 64-byte request frame. Pure
// and single-threaded; SimKeyboard puts it on the bus, adds timing and faults.
//
// Memories and how the 16-bit offset of a request addresses them:
//   Info          44 bytes  CMD_READ_INFO / CMD_WRITE_INFO
//   Params        3 x 42    CMD_READ_PARAMS / CMD_WRITE_PARAMS
//   Keymaps       3 x ImageSize, profile p at p x ImageSize   CMD_READ_KEYMAP / CMD_WRITE_KEYMAP
//   DefaultKeymap ImageSize, read only                        CMD_READ_DEFAULT_KEYMAP
//   Macros        macro capacity                              CMD_READ_MACROS / CMD_WRITE_MACROS
//   KeyColors     3 x 512, profile p at p x 512               CMD_READ_KEY_COLORS /
//   CMD_WRITE_KEY_COLORS
//
// Answers: bytes 0..6 echo the request's report id, command, length and offset
// with the answer's own checksum in 1..2; byte 7 is the status; a read puts
// `length` bytes of the memory at byte 8 (zeros after them).
//   status 0    accepted
//   status 255  bad checksum, unknown command, or a length above 56
//   status 254  offset + length reaches past the addressed memory, or a
//               write of an active profile above 2
// Rules of this firmware that the protocol leaves open:
//   - A parameter read that starts inside the area answers zeros for the bytes
//     past its end (hosts read 56 bytes at the last block, 84); one that starts
//     at or past the end is out of range.
//   - CMD_WRITE_INFO changes only byte 10 (the active profile); the other
//     bytes are the firmware's own and keep their value.
//   - CMD_ENTER_BOOT (0xEE) is never answered and needs no checksum: hosts send
//     it unsummed. The keyboard then leaves the bus for its boot loader.
//   - Writes outside a CMD_BEGIN ... CMD_END bracket are carried out and
//     counted (unbracketedWrites); a CMD_END without CMD_BEGIN is accepted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/KeyboardVariant.h"
#include "wire/FrameLayout.h"

namespace qm::sim {

using Frame = std::array<uint8_t, wire::kFrameSize>;

enum class Memory { Info, Params, Keymaps, DefaultKeymap, Macros, KeyColours };

struct FirmwareReply {
    bool answered = false;       // false for the send-only boot command
    Frame answer{};              // valid when answered
    bool enterBoot = false;      // the keyboard leaves the bus now
    bool wrote = false;          // a memory changed
    bool closedBracket = false;  // CMD_END: the host finished a sequence
};

class KeyboardFirmware {
  public:
    explicit KeyboardFirmware(Variant variant);

    Variant variant() const { return variant_; }
    const KeyboardVariant& model() const;

    // Carries out one request frame and gives the answer.
    FirmwareReply handle(const Frame& request);

    // The answer a firmware gives to a request it refuses with `status`.
    static Frame rejection(const Frame& request, uint8_t status);
    // Sum of bytes 3..63, as carried in bytes 1..2 of every frame.
    static uint16_t checksum(const Frame& frame);

    const std::vector<uint8_t>& memory(Memory which) const;
    // Overwrites bytes of a memory (test set-up); false when they do not fit.
    bool poke(Memory which, size_t offset, const std::vector<uint8_t>& bytes);
    int activeProfile() const;

    // Keyboard-side actions (keys pressed on the keyboard itself).
    // Sets one field of the active profile's lighting block; false if the
    // field offset lies outside the 42-byte block.
    bool changeLighting(size_t field, uint8_t value);
    // Steps the active profile to the next supported lighting mode.
    void cycleMode();
    // Every memory back to its factory contents, profile 0 active.
    void factoryReset();
    // Power loss: an open bracket is forgotten, memories are kept.
    void powerCycle() { inBracket_ = false; }

    bool inBracket() const { return inBracket_; }
    unsigned unbracketedWrites() const { return unbracketedWrites_; }

  private:
    std::vector<uint8_t>& mutableMemory(Memory which);
    FirmwareReply dispatch(const Frame& request);
    FirmwareReply read(const Frame& request, const std::vector<uint8_t>& mem, bool zeroPastEnd);
    FirmwareReply write(const Frame& request, Memory which);
    FirmwareReply writeInfo(const Frame& request);
    FirmwareReply accept(const Frame& request);

    Variant variant_;
    std::vector<uint8_t> info_;
    std::vector<uint8_t> params_;
    std::vector<uint8_t> keymaps_;
    std::vector<uint8_t> defaultKeymap_;
    std::vector<uint8_t> macros_;
    std::vector<uint8_t> keyColours_;
    bool inBracket_ = false;
    unsigned unbracketedWrites_ = 0;
};

}  // namespace qm::sim
