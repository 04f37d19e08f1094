/*
 * Turns each keyboard operation into one or more frames, sends them through the link and reduces
 * the outcome to a single result code. Small commands make one exchange, while whole images are
 * cut into payload-sized chunks under one Transfer. A bracket from cmdBegin to cmdEnd keeps the
 * keyboard claimed across several commands. The active-profile functions build on the information
 * block and keep the link's cached profile in step with it.
 */
#include "protocol/CommandSet.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "protocol/CommandFrame.h"
#include "protocol/ResultCode.h"

namespace qm::protocol {

namespace {

constexpr int kChunk = static_cast<int>(wire::kPayloadSize);

// One exchange of a built frame; the answer lands in `answer`.
int transact(KeyboardLink& link, const CommandFrame& frame, uint8_t* answer) {
    // Two layers can fail: the exchange itself, whose code is passed on unchanged, and the
    // keyboard's verdict in the status byte, which is only looked at once an answer has arrived.
    int r = link.exchange(frame.data(), wire::kFrameSize, answer, wire::kFrameSize, nullptr);
    if (r != kResultOk) {
        return r;
    }
    return answerResult(answer);
}

int simple(KeyboardLink& link, uint8_t command) {
    uint8_t answer[wire::kFrameSize] = {};
    return transact(link, CommandFrame::build(command, 0, 0), answer);
}

// The chunk loop of the large transfers; base is added to each chunk offset.
int chunkedRead(KeyboardLink& link, uint8_t command, uint8_t* destination, int total, int base) {
    // One image is one transfer: another program's write must not land between its chunks.
    KeyboardLink::Transfer transfer(link);
    // Each exchange below takes its own nested claim; because claims are counted, this outer one
    // keeps the lock file held between chunks.
    if (!transfer.held()) {
        return kResultBusy;
    }
    uint8_t answer[wire::kFrameSize];
    for (int at = 0; at < total; at += kChunk) {
        // The last chunk carries only the remainder: a total of 120 is fetched as 56, 56 and 8
        // bytes at offsets 0, 56 and 112.
        int length = at + kChunk < total ? kChunk : total - at;
        // Clearing the buffer keeps bytes of the previous chunk from being copied again if an
        // answer comes in shorter than a full frame.
        std::memset(answer, 0, sizeof answer);
        int r = transact(link,
                         CommandFrame::build(command, static_cast<uint8_t>(length),
                                             static_cast<uint32_t>(base + at)),
                         answer);
        if (r != kResultOk) {
            return r;
        }
        std::memcpy(destination + at, answer + wire::kOffPayload, static_cast<size_t>(length));
    }
    return kResultOk;
}

// The writing twin of chunkedRead. A failure midway leaves the earlier chunks on the keyboard, as
// nothing is rolled back.
int chunkedWrite(KeyboardLink& link, uint8_t command, const uint8_t* source, int total, int base) {
    KeyboardLink::Transfer transfer(link);
    if (!transfer.held()) {
        return kResultBusy;
    }
    uint8_t answer[wire::kFrameSize];
    for (int at = 0; at < total; at += kChunk) {
        int length = at + kChunk < total ? kChunk : total - at;
        int r = transact(link,
                         CommandFrame::build(command, static_cast<uint8_t>(length),
                                             static_cast<uint32_t>(base + at), source + at,
                                             static_cast<size_t>(length)),
                         answer);
        if (r != kResultOk) {
            return r;
        }
    }
    return kResultOk;
}

bool validProfile(int profile) {
    // The cast turns a negative profile into a huge unsigned number, so one comparison rejects
    // both ends of the range.
    return static_cast<unsigned>(profile) < wire::kProfileCount;
}

bool validLength(int n) {
    return n >= 0 && n <= kChunk;
}

}  // namespace

int answerResult(const uint8_t* answer) {
    // Only the two error codes are singled out; every other status byte counts as success.
    switch (answer[wire::kOffStatus]) {
        case wire::kStatusRejected:
            return kResultRejected;
        case wire::kStatusOutOfRange:
            return kResultOutOfRange;
        default:
            return kResultOk;
    }
}

int cmdBegin(KeyboardLink& link) {
    // The claim precedes the begin frame, so no other program's lock-holding transfer can slip in
    // between. After a refusal the link stays in the refused state until cmdEnd clears it, so
    // callers need to call cmdEnd even when this fails.
    const int held = link.openBracket();
    if (held != kResultOk) {
        return held;
    }
    return simple(link, wire::cmd::Begin);
}

int cmdEnd(KeyboardLink& link) {
    // After a refused begin nothing is sent, but the bracket is still released; otherwise later
    // exchanges would keep failing as busy.
    if (!link.closeBracket()) {
        link.releaseBracket();
        return kResultBusy;  // the begin never went out
    }
    // The pause gives the keyboard time to store what the bracket sent before the end frame
    // arrives.
    std::this_thread::sleep_for(link.endPause());
    const int r = simple(link, wire::cmd::End);
    // Released only after the end's exchange has finished, and also when it failed, so a lost
    // answer cannot leave the keyboard claimed.
    link.releaseBracket();
    return r;
}

int cmdReadInfo(KeyboardLink& link, DeviceInfoBlock& destination) {
    uint8_t answer[wire::kFrameSize] = {};
    int r =
        transact(link, CommandFrame::build(wire::cmd::ReadInfo, wire::kInfoBlockSize, 0), answer);
    // On failure the destination keeps its previous contents.
    if (r == kResultOk) {
        std::memcpy(destination.bytes.data(), answer + wire::kOffPayload, wire::kInfoBlockSize);
    }
    return r;
}

int cmdWriteInfo(KeyboardLink& link, const DeviceInfoBlock& source) {
    uint8_t answer[wire::kFrameSize] = {};
    return transact(link,
                    CommandFrame::build(wire::cmd::WriteInfo, wire::kInfoBlockSize, 0,
                                        source.bytes.data(), source.bytes.size()),
                    answer);
}

// n only fills the frame's length field. The copy is a full payload, so even for n = 2 the
// destination needs room for 56 bytes.
int cmdReadParams(KeyboardLink& link, uint8_t* destination, int n, int offset) {
    if (!validLength(n)) {
        return kResultBadArgument;
    }
    uint8_t answer[wire::kFrameSize] = {};
    int r = transact(link,
                     CommandFrame::build(wire::cmd::ReadParams, static_cast<uint8_t>(n),
                                         static_cast<uint32_t>(offset)),
                     answer);
    if (r == kResultOk) {
        std::memcpy(destination, answer + wire::kOffPayload, wire::kPayloadSize);
    }
    return r;
}

int cmdWriteParams(KeyboardLink& link, const uint8_t* source, int n, int offset) {
    if (!validLength(n)) {
        return kResultBadArgument;
    }
    uint8_t answer[wire::kFrameSize] = {};
    return transact(
        link,
        CommandFrame::build(wire::cmd::WriteParams, static_cast<uint8_t>(n),
                            static_cast<uint32_t>(offset), source, static_cast<size_t>(n)),
        answer);
}

int cmdReadParamWord(KeyboardLink& link, uint16_t* value) {
    uint8_t answer[wire::kFrameSize] = {};
    // The word travels low byte first: payload bytes 0x34, 0x12 give 0x1234. A null value pointer
    // still performs the exchange and reports its result.
    int r = transact(link, CommandFrame::build(wire::cmd::ReadParams, 2, 0), answer);
    if (r == kResultOk && value != nullptr) {
        *value =
            static_cast<uint16_t>(answer[wire::kOffPayload] | (answer[wire::kOffPayload + 1] << 8));
    }
    return r;
}

int cmdWriteParamWord(KeyboardLink& link, uint16_t value) {
    const uint8_t payload[2] = {static_cast<uint8_t>(value & 0xFF),
                                static_cast<uint8_t>(value >> 8)};
    uint8_t answer[wire::kFrameSize] = {};
    return transact(link, CommandFrame::build(wire::cmd::WriteParams, 2, 0, payload, 2), answer);
}

int cmdReadKeymap(KeyboardLink& link, uint8_t* destination, int profile) {
    if (!validProfile(profile)) {
        return kResultBadArgument;
    }
    // The size is read once so that length and offset agree even if the model changes meanwhile.
    // Profile images lie back to back: with a size of 128, profile 2 starts at 256.
    int size = link.imageSize();
    return chunkedRead(link, wire::cmd::ReadKeymap, destination, size, profile * size);
}

int cmdWriteKeymap(KeyboardLink& link, const uint8_t* source, int profile) {
    if (!validProfile(profile)) {
        return kResultBadArgument;
    }
    int size = link.imageSize();
    return chunkedWrite(link, wire::cmd::WriteKeymap, source, size, profile * size);
}

int cmdReadDefaultKeymap(KeyboardLink& link, uint8_t* destination) {
    // There is a single factory matrix, hence base 0 and no profile argument.
    return chunkedRead(link, wire::cmd::ReadDefaultKeymap, destination, link.imageSize(), 0);
}

int cmdReadMacros(KeyboardLink& link, uint8_t* destination, int totalBytes) {
    // Zero is accepted: the chunk loop then runs no round and the result is success without a
    // frame being sent.
    if (totalBytes < 0) {
        return kResultBadArgument;
    }
    return chunkedRead(link, wire::cmd::ReadMacros, destination, totalBytes, 0);
}

int cmdWriteMacros(KeyboardLink& link, const uint8_t* source, int totalBytes) {
    if (totalBytes < 0) {
        return kResultBadArgument;
    }
    return chunkedWrite(link, wire::cmd::WriteMacros, source, totalBytes, 0);
}

int cmdReadKeyColours(KeyboardLink& link, uint8_t* destination, int n, int keyIndex, int profile) {
    if (!validLength(n)) {
        return kResultBadArgument;
    }
    uint8_t answer[wire::kFrameSize] = {};
    // Key 10 of profile 1 lies at 512 + 30 = 542. Only n is checked here, so profile and keyIndex
    // have to be valid already.
    uint32_t offset = static_cast<uint32_t>(profile) * wire::kKeyColourProfileStride +
                      static_cast<uint32_t>(keyIndex) * 3;
    int r = transact(
        link, CommandFrame::build(wire::cmd::ReadKeyColours, static_cast<uint8_t>(n), offset),
        answer);
    if (r == kResultOk) {
        std::memcpy(destination, answer + wire::kOffPayload, wire::kPayloadSize);
    }
    return r;
}

int cmdWriteKeyColours(KeyboardLink& link, const uint8_t* source, int n, int keyIndex) {
    if (!validLength(n)) {
        return kResultBadArgument;
    }
    uint8_t answer[wire::kFrameSize] = {};
    // The target is the profile shown in the main window, not the cached active one, so
    // setCurrentProfile has to be up to date before colours are written.
    uint32_t offset = static_cast<uint32_t>(link.currentProfile()) * wire::kKeyColourProfileStride +
                      static_cast<uint32_t>(keyIndex) * 3;
    return transact(link,
                    CommandFrame::build(wire::cmd::WriteKeyColours, static_cast<uint8_t>(n), offset,
                                        source, static_cast<size_t>(n)),
                    answer);
}

int cmdTest(KeyboardLink& link) {
    return simple(link, wire::cmd::Test);
}

// Filled by hand because CommandFrame::build would seal the frame with a checksum. Success means
// only that the write went through.
int cmdEnterBoot(KeyboardLink& link) {
    // Bytes 3 and 4 both carry the code; the checksum is left empty on purpose.
    uint8_t frame[wire::kFrameSize] = {};
    frame[wire::kOffReportId] = wire::kReportId;
    frame[wire::kOffCommand] = wire::cmd::EnterBoot;
    frame[wire::kOffLength] = wire::cmd::EnterBoot;
    return link.sendOnly(frame, sizeof frame);
}

int getActiveProfile(KeyboardLink& link) {
    // A cached profile costs no traffic. A failed read is not cached, so the next call asks the
    // keyboard again.
    int cached = link.activeProfileCache();
    if (cached != -1) {
        return cached;
    }
    DeviceInfoBlock block;
    if (cmdReadInfo(link, block) != kResultOk) {
        return -1;
    }
    link.setActiveProfileCache(block.activeProfile());
    return block.activeProfile();
}

int setActiveProfile(KeyboardLink& link, int p) {
    if (!validProfile(p)) {
        return kResultBadArgument;
    }
    // Read, change, write back: nobody else may write the block in between.
    KeyboardLink::Transfer transfer(link);
    if (!transfer.held()) {
        return kResultBusy;
    }
    DeviceInfoBlock block;
    // The whole block is read first because it is written back whole; the other bytes have to
    // return as they came.
    int r = cmdReadInfo(link, block);
    if (r != kResultOk) {
        return r;
    }
    block.setActiveProfile(p);
    r = cmdWriteInfo(link, block);
    // After a failed write it is unknown which profile the keyboard holds, so the cache is emptied
    // and the next getActiveProfile reads it. A failed read returns earlier and leaves the cache
    // alone.
    link.setActiveProfileCache(r == kResultOk ? p : -1);
    return r;
}

}  // namespace qm::protocol
