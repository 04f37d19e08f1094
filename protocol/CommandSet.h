// Every command the keyboard understands, one function each, over
// KeyboardLink::exchange. Each returns 1 on success, the exchange's 0 or -1,
// -102 / -103 when the answer's status byte is 255 / 254, or -201 for an argument
// out of range (nothing is sent then). The commands show no messages.
//
// Chunked transfers (key maps, default key map, macros) go in 56-byte frames and
// stop at the first failure; data already copied stays copied. Sequences of
// commands (CMD_BEGIN ... CMD_END) are the caller's business.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/DeviceInfoBlock.h"
#include "protocol/KeyboardLink.h"
#include "protocol/ResultCode.h"

namespace qm::protocol {

// Maps a successful exchange's answer to a result: -102 / -103 / 1.
int answerResult(const uint8_t* answer);

int cmdBegin(KeyboardLink& link);
// Waits 10 ms before its exchange.
int cmdEnd(KeyboardLink& link);
int cmdReadInfo(KeyboardLink& link, DeviceInfoBlock& destination);
int cmdWriteInfo(KeyboardLink& link, const DeviceInfoBlock& source);

// n is the len field (0..56); the answer's 56 payload bytes always go to destination.
int cmdReadParams(KeyboardLink& link, uint8_t* destination, int n, int offset);
// Sends n (0..56) bytes of source at the parameter-area offset.
int cmdWriteParams(KeyboardLink& link, const uint8_t* source, int n, int offset);
// 16-bit variants at offset 0.
int cmdReadParamWord(KeyboardLink& link, uint16_t* value);
int cmdWriteParamWord(KeyboardLink& link, uint16_t value);

// One profile's key-matrix image, `ImageSize` bytes; profile 0..2 else -201.
int cmdReadKeymap(KeyboardLink& link, uint8_t* destination, int profile);
int cmdWriteKeymap(KeyboardLink& link, const uint8_t* source, int profile);
// The factory key matrix, `ImageSize` bytes.
int cmdReadDefaultKeymap(KeyboardLink& link, uint8_t* destination);
int cmdReadMacros(KeyboardLink& link, uint8_t* destination, int totalBytes);
int cmdWriteMacros(KeyboardLink& link, const uint8_t* source, int totalBytes);

// Per-key colours: three bytes per key at profile x 512 + key index x 3.
// The read always delivers 56 bytes into destination.
int cmdReadKeyColours(KeyboardLink& link, uint8_t* destination, int n, int keyIndex, int profile);
// Writes into the current profile's colours.
int cmdWriteKeyColours(KeyboardLink& link, const uint8_t* source, int n, int keyIndex);

int cmdTest(KeyboardLink& link);

// Send-only: the keyboard leaves for its boot loader without answering.
int cmdEnterBoot(KeyboardLink& link);

// The active onboard profile from the cache, else read from the keyboard; -1 when
// it could not be read. Neither operation sends CMD_BEGIN or CMD_END.
int getActiveProfile(KeyboardLink& link);
// Makes p the active profile (read, change byte 10, write back). Returns the write's
// result, or the read's when that failed; p outside 0..2 does nothing and gives -201.
int setActiveProfile(KeyboardLink& link, int p);

}  // namespace qm::protocol
