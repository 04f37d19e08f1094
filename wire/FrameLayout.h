// Byte layout of the keyboard's command protocol: the 64-byte request and answer
// frames, the command codes and the answer status values. Both the client and
// the emulated keyboard speak it; nothing else is shared between them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm::wire {

inline constexpr size_t kFrameSize = 64;
inline constexpr uint8_t kReportId = 4;

// Request and answer frame offsets.
inline constexpr size_t kOffReportId = 0;
inline constexpr size_t kOffChecksumLo = 1;
inline constexpr size_t kOffChecksumHi = 2;
inline constexpr size_t kOffCommand = 3;
inline constexpr size_t kOffLength = 4;
inline constexpr size_t kOffAddressLo = 5;
inline constexpr size_t kOffAddressHi = 6;
inline constexpr size_t kOffStatus = 7;
inline constexpr size_t kOffPayload = 8;
inline constexpr size_t kPayloadSize = 56;
// The checksum covers bytes 3..63.
inline constexpr size_t kChecksumFirst = 3;

// Answer status: these two reject the request; any other value accepts it.
inline constexpr uint8_t kStatusRejected = 255;
inline constexpr uint8_t kStatusOutOfRange = 254;

namespace cmd {
inline constexpr uint8_t Begin = 0x01;
inline constexpr uint8_t End = 0x02;
inline constexpr uint8_t ReadInfo = 0x03;
inline constexpr uint8_t WriteInfo = 0x04;
inline constexpr uint8_t ReadParams = 0x05;
inline constexpr uint8_t WriteParams = 0x06;
inline constexpr uint8_t ReadKeymap = 0x07;
inline constexpr uint8_t WriteKeymap = 0x08;
inline constexpr uint8_t ReadMacros = 0x09;
inline constexpr uint8_t WriteMacros = 0x0A;
inline constexpr uint8_t Cmd0B = 0x0B;
inline constexpr uint8_t Cmd0C = 0x0C;
inline constexpr uint8_t Test = 0x0D;
inline constexpr uint8_t Cmd0E = 0x0E;
inline constexpr uint8_t ReadDefaultKeymap = 0x0F;
inline constexpr uint8_t ReadKeyColours = 0x10;
inline constexpr uint8_t WriteKeyColours = 0x11;
inline constexpr uint8_t EnterBoot = 0xEE;
}  // namespace cmd

// The 44-byte information block.
inline constexpr size_t kInfoBlockSize = 44;
inline constexpr size_t kInfoActiveProfile = 10;
inline constexpr size_t kInfoMacroUnits = 11;  // capacity in units of kMacroUnitBytes
inline constexpr size_t kInfoModesFirst = 12;
inline constexpr size_t kInfoModesCount = 32;
inline constexpr size_t kMacroUnitBytes = 128;

// Parameter area: one block per onboard profile.
inline constexpr size_t kProfileCount = 3;
inline constexpr size_t kParamBlockSize = 42;
// Per-key colour memory: 512 bytes per profile, three bytes (R, G, B) per key.
inline constexpr size_t kKeyColourProfileStride = 512;

// Supported keyboards.
inline constexpr uint16_t kVendorA = 0x0C45;
inline constexpr uint16_t kProductA = 0x5004;
inline constexpr uint16_t kVendorB = 0x320F;
inline constexpr uint16_t kProductB = 0x5000;
inline constexpr size_t kImageSizeA = 378;
inline constexpr size_t kImageSizeB = 512;
inline constexpr int kKeyCountA = 126;
inline constexpr int kKeyCountB = 128;

// Interfaces of a supported keyboard.
inline constexpr uint16_t kCommandUsagePage = 0xFF1C;
inline constexpr uint16_t kCommandUsage = 0x92;
inline constexpr uint16_t kEventUsagePage = 0x000C;
inline constexpr uint16_t kEventUsage = 0x0001;

// Event codes the keyboard reports on its event interface.
namespace event {
inline constexpr uint16_t LightingChanged = 0x0401;
inline constexpr uint16_t FactoryReset = 0x0402;
inline constexpr uint16_t TrayOn = 0x1811;
inline constexpr uint16_t TrayOff = 0x1810;
}  // namespace event

}  // namespace qm::wire
