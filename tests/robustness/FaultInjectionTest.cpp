// Fault injection through the emulated keyboard: one table of faults met by a
// single command, the apply sequence, the read-back of the keyboard and a
// lighting write. Every row checks the result and the frames on the wire, and
// the invariants that hold whatever goes wrong: the call returns within what
// the exchange's time-outs allow, the configuration document is never left
// empty, the per-user profile file holds either its old or its new bytes, and
// once the fault is gone the link answers each command with its own answer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FaultInjectionSupport.h"
#include "config/ConfigActions.h"
#include "config/KeyboardReadBack.h"
#include "keys/KeyMatrixImage.h"
#include "macros/MacroAreaImage.h"

namespace qm::robustness_test {
namespace {

using config_test::readFile;
using namespace std::chrono_literals;

enum class Op { Exchange, Apply, ReadBack, LightingWrite };

struct Scenario {
    const char* name;
    Op op;
    // The fault, armed once the host has written armAfter frames of the operation.
    int armAfter;
    std::function<void(sim::SimKeyboard&)> fault;
    int result;
    // The frames the keyboard receives, as positions in the operation's
    // fault-free sequence; byte for byte.
    std::vector<int> wire;
    // The longest the exchange's time-outs let the operation take.
    int designMs;
    // Lighting rows: whether the keyboard's parameter memory took the value.
    bool stored = false;
};

std::ostream& operator<<(std::ostream& out, const Scenario& s) {
    return out << s.name;
}

std::vector<int> upTo(int last) {
    std::vector<int> v;
    for (int i = 0; i <= last; ++i) {
        v.push_back(i);
    }
    return v;
}
std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) {
        v.insert(v.end(), p.begin(), p.end());
    }
    return v;
}
std::vector<int> times(int index, int n) {
    return std::vector<int>(static_cast<size_t>(n), index);
}
std::vector<int> range(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i) {
        v.push_back(i);
    }
    return v;
}

auto noFault() {
    return [](sim::SimKeyboard&) {};
}
auto dropAll() {
    return [](sim::SimKeyboard& k) { k.dropAnswers(1000); };
}
auto onlyWrite(int n) {
    return [n](sim::SimKeyboard& k) { k.answerOnlyWrite(n); };
}
auto stall(int n) {
    return [n](sim::SimKeyboard& k) { k.stallWrites(n); };
}
auto failWrite() {
    return [](sim::SimKeyboard& k) { k.failWrites(1); };
}
auto reject(uint8_t status) {
    return [status](sim::SimKeyboard& k) { k.rejectNext(1, status); };
}
auto unplugAfter(int frames) {
    return [frames](sim::SimKeyboard& k) { k.unplugAfterFrames(frames); };
}
// The answer to the next frame comes 350 ms late; with 100 ms per report it
// arrives while the second attempt waits (from 500 ms), before that attempt's
// own answer (600 ms), and 150 ms after the first attempt gave up.
auto lateIntoNextAttempt() {
    return [](sim::SimKeyboard& k) {
        k.setReportDelay(100ms);
        k.answerLate(350ms, 1);
    };
}

// Variant A: the apply sends CMD_BEGIN (0), one CMD_WRITE_MACROS frame (1), seven
// CMD_WRITE_KEYMAP frames (2..8) and CMD_END (9). The read-back sends
// CMD_READ_INFO (0), 3 x 7 CMD_READ_KEYMAP frames (1..21) and CMD_READ_MACROS (22).
// The lighting write is CMD_BEGIN (0), CMD_WRITE_PARAMS (1), CMD_END (2).
constexpr int A = kAnsweredMs;
const Scenario kScenarios[] = {
    // ---- one command (CMD_READ_INFO)
    {"Exchange_Answered", Op::Exchange, 0, noFault(), 1, {0}, A},
    {"Exchange_NoAnswer_FourWritesThenZero", Op::Exchange, 0, dropAll(), 0, times(0, 4),
     kUnansweredMs},
    {"Exchange_AnswerOnlySecondWrite", Op::Exchange, 0, onlyWrite(2), 1, times(0, 2), 2 * A},
    {"Exchange_AnswerOnlyFourthWrite", Op::Exchange, 0, onlyWrite(4), 1, times(0, 4),
     kUnansweredMs},
    {"Exchange_AnswerOnlyFifthWrite_NoAnswer", Op::Exchange, 0, onlyWrite(5), 0, times(0, 4),
     kUnansweredMs},
    {"Exchange_LateAnswerDuringNextAttempt", Op::Exchange, 0, lateIntoNextAttempt(), 1, times(0, 2),
     2 * A},
    {"Exchange_StalledWrite_FailsOnce", Op::Exchange, 0, stall(1), -1, {}, kStalledMs},
    {"Exchange_FailedWrite_NotRetried", Op::Exchange, 0, failWrite(), -1, {}, A},
    {"Exchange_Status255", Op::Exchange, 0, reject(255), -102, {0}, A},
    {"Exchange_Status254", Op::Exchange, 0, reject(254), -103, {0}, A},

    // ---- the apply sequence (active profile 0)
    {"Apply_Succeeds", Op::Apply, 0, noFault(), 1, upTo(9), 10 * A + kEndPauseMs},
    {"Apply_NoAnswer_EveryCommandOnceAndTheBracketClosed", Op::Apply, 0, dropAll(), 0,
     join({times(0, 4), times(1, 4), times(2, 4), times(9, 4)}), 4 * kUnansweredMs + kEndPauseMs},
    {"Apply_KeymapChunkAnsweredOnlyOnFourthWrite", Op::Apply, 3, onlyWrite(4), 1,
     join({upTo(3), times(3, 3), range(4, 9)}), 9 * A + kUnansweredMs + kEndPauseMs},
    {"Apply_LateAnswerDuringNextAttempt", Op::Apply, 0, lateIntoNextAttempt(), 1,
     join({times(0, 2), range(1, 9)}), 11 * A + kEndPauseMs},
    {"Apply_StalledKeymapWrite_StopsTheImageAndClosesTheBracket",
     Op::Apply,
     2,
     stall(1),
     0,
     {0, 1, 9},
     3 * A + kStalledMs + kEndPauseMs},
    {"Apply_Status255MidImage_StopsTheImageAndClosesTheBracket", Op::Apply, 4, reject(255), 0,
     join({upTo(4), {9}}), 6 * A + kEndPauseMs},
    {"Apply_Status254OnMacroArea_IsAFailureThoughTheImagesWent", Op::Apply, 1, reject(254), 0,
     upTo(9), 10 * A + kEndPauseMs},
    {"Apply_UnpluggedMidImage", Op::Apply, 0, unplugAfter(3), 0, upTo(2),
     3 * A + 2 * kAnsweredMs + kEndPauseMs},

    // ---- reading the keyboard back into the document
    {"ReadBack_Succeeds", Op::ReadBack, 0, noFault(), 1, upTo(22), 23 * A},
    {"ReadBack_NoAnswer_LeavesTheOldFile", Op::ReadBack, 0, dropAll(), 0, times(0, 4),
     kUnansweredMs},
    {"ReadBack_NoAnswerMidway", Op::ReadBack, 8, dropAll(), 0, join({upTo(7), times(8, 4)}),
     8 * A + kUnansweredMs},
    {"ReadBack_KeymapChunkAnsweredOnlyOnThirdWrite", Op::ReadBack, 12, onlyWrite(3), 1,
     join({upTo(12), times(12, 2), range(13, 22)}), 22 * A + kUnansweredMs},
    {"ReadBack_LateAnswerDuringNextAttempt", Op::ReadBack, 0, lateIntoNextAttempt(), 1,
     join({times(0, 2), range(1, 22)}), 24 * A},
    {"ReadBack_StalledWriteMidway", Op::ReadBack, 5, stall(1), 0, upTo(4), 5 * A + kStalledMs},
    {"ReadBack_Status254MidKeymap", Op::ReadBack, 9, reject(254), 0, upTo(9), 10 * A},
    {"ReadBack_Status255OnMacroArea", Op::ReadBack, 22, reject(255), 0, upTo(22), 23 * A},
    {"ReadBack_UnpluggedMidKeymap", Op::ReadBack, 0, unplugAfter(10), 0, upTo(9), 11 * A},

    // ---- a lighting write (brightness)
    {"Lighting_Succeeds", Op::LightingWrite, 0, noFault(), 1, upTo(2), 3 * A + kEndPauseMs, true},
    {"Lighting_NoAnswer_CarriedOutUnanswered", Op::LightingWrite, 0, dropAll(), 0,
     join({times(0, 4), times(1, 4), times(2, 4)}), 3 * kUnansweredMs + kEndPauseMs, true},
    {"Lighting_StalledWrites",
     Op::LightingWrite,
     0,
     stall(-1),
     -1,
     {},
     3 * kStalledMs + kEndPauseMs,
     false},
    {"Lighting_Status255OnTheField_BracketClosed", Op::LightingWrite, 1, reject(255), -102, upTo(2),
     3 * A + kEndPauseMs, false},
    {"Lighting_UnpluggedAfterBegin",
     Op::LightingWrite,
     0,
     unplugAfter(1),
     -1,
     {0},
     A + 2 * kAnsweredMs + kEndPauseMs,
     false},
};

class FaultInjectionTest : public ::testing::TestWithParam<Scenario> {
  protected:
    static constexpr keys::KeyCode kKeyA = 0x01E;

    void SetUp() override {
        ASSERT_TRUE(rig.kb.connected);
        const Scenario& s = GetParam();
        // The document: a disabled key in profile 0 and a program path in profile 1.
        {
            std::lock_guard lock(rig.kb.doc.masterLock());
            rig.kb.doc.master().keyBlock->setEntry(0, keys::keyIndexFromCode(kKeyA),
                                                   {keys::kTypeDisabled, 0, 0, 0, 0});
            rig.kb.doc.master().keyBlock->setEntry(1, 0x10, {keys::kTypeRunProgram, 0, 0, 0, 0});
            rig.kb.doc.setEntryText(keys::globalEntryNumber(1, 0x10), u"/usr/bin/true");
        }
        ASSERT_TRUE(rig.kb.doc.takeWorkingCopy());
        // The per-user file as the last apply or read-back left it: blank before an
        // apply, this document before a read-back.
        if (s.op == Op::ReadBack) {
            ASSERT_EQ(config::exportProfileFile(rig.kb.doc, true, rig.kb.profilePath),
                      config::kDone);
        } else {
            ASSERT_EQ(config::writeBlankProfileFile(rig.kb.profilePath, 0), config::kDone);
        }
        oldFile = readFile(rig.kb.profilePath);
        masterBefore = master();
        workingBefore = working();

        ASSERT_EQ(rig.params.read(), 0);
        brightnessBefore = rig.state.brightness;
        if (s.op == Op::ReadBack) {
            rig.kb.link.setActiveProfileCache(-1);  // as after an arrival
        } else {
            ASSERT_EQ(protocol::getActiveProfile(rig.kb.link), 0);
        }
        rig.kb.window.apply = true;
        reference = referenceFrames(s.op);
        rig.kb.keyboard->clearLog();
    }

    // The fault-free frames of an operation, as the protocol lays them out.
    std::vector<sim::Frame> referenceFrames(Op op) {
        const int imageSize = rig.kb.model().imageSize;
        switch (op) {
            case Op::Exchange:
                return {request(wire::cmd::ReadInfo, 44, 0)};
            case Op::Apply: {
                std::vector<sim::Frame> f{lighting::testing::beginFrame()};
                const std::vector<macros::MacroRecord> none;
                const size_t macroSize = macros::macroImageSizes(none).withNames;
                Bytes area(macroSize);
                macros::buildMacroAreaImage(none, area.data(), macroSize, true);
                auto m =
                    chunked(wire::cmd::WriteMacros, static_cast<int>(macroSize), 0, area.data());
                f.insert(f.end(), m.begin(), m.end());
                Bytes image = rig.kb.memory(sim::Memory::DefaultKeymap);
                keys::setImageEntry(image.data(), 99, keys::imageEntryAt(image.data(), 106));
                keys::setImageEntry(image.data(), rig.kb.positionOf(kKeyA), {0, 0, 0});
                expectedImage = image;
                auto k = chunked(wire::cmd::WriteKeymap, imageSize, 0, image.data());
                f.insert(f.end(), k.begin(), k.end());
                f.push_back(lighting::testing::endFrame());
                return f;
            }
            case Op::ReadBack: {
                std::vector<sim::Frame> f{request(wire::cmd::ReadInfo, 44, 0)};
                for (int p = 0; p < 3; ++p) {
                    auto k = chunked(wire::cmd::ReadKeymap, imageSize, p * imageSize);
                    f.insert(f.end(), k.begin(), k.end());
                }
                f.push_back(request(wire::cmd::ReadMacros, 16, 0));
                return f;
            }
            case Op::LightingWrite:
                return lighting::testing::bracket(
                    {lighting::testing::writeParams(1, {static_cast<uint8_t>(newBrightness())})});
        }
        return {};
    }
    int newBrightness() const { return brightnessBefore == 5 ? 2 : 5; }

    int run(Op op) {
        switch (op) {
            case Op::Exchange: {
                protocol::DeviceInfoBlock info;
                const int r = protocol::cmdReadInfo(rig.kb.link, info);
                if (r == protocol::kResultOk) {
                    const Bytes expected = rig.kb.memory(sim::Memory::Info);
                    EXPECT_EQ(Bytes(info.bytes.begin(), info.bytes.end()), expected);
                }
                return r;
            }
            case Op::Apply:
                return config::applyAction(rig.kb.session);
            case Op::ReadBack:
                return config::reloadFromKeyboard(rig.kb.session, false);
            case Op::LightingWrite:
                EXPECT_TRUE(rig.params.setBrightnessPosition(newBrightness()));
                return rig.params.lastWriteResult();
        }
        return -999;
    }

    // The master as the profile file would hold it.
    Bytes master() {
        std::lock_guard lock(rig.kb.doc.masterLock());
        if (!rig.kb.doc.master().keyBlock) {
            return {};
        }
        return config::serializeMaster(rig.kb.doc.master());
    }
    // The working copy laid out as a profile file.
    Bytes working() {
        std::lock_guard lock(rig.kb.doc.workingLock());
        const config::WorkingCopy& w = rig.kb.doc.working();
        if (!w.keyBlock) {
            return {};
        }
        Bytes b(w.keyBlock->bytes.begin(), w.keyBlock->bytes.end());
        const auto* m = reinterpret_cast<const uint8_t*>(w.macros.data());
        b.insert(b.end(), m, m + w.macros.size() * keys::kMacroRecordSize);
        b.insert(b.end(), w.stringArea.begin(), w.stringArea.end());
        return b;
    }
    // What a fault-free read-back of a keyboard in its factory state writes.
    Bytes factoryReadBackFile() {
        FaultRig clean;
        EXPECT_TRUE(clean.kb.connected);
        EXPECT_EQ(config::readKeyboardIntoFile(clean.kb.session, clean.kb.profilePath),
                  config::kDone);
        return readFile(clean.kb.profilePath);
    }
    Bytes blankFile() {
        const std::string path = rig.kb.folder.file("blank.qmp");
        EXPECT_EQ(config::writeBlankProfileFile(path, 0), config::kDone);
        return readFile(path);
    }

    FaultRig rig;
    std::vector<sim::Frame> reference;
    Bytes oldFile, masterBefore, workingBefore, expectedImage;
    int brightnessBefore = 0;
};

TEST_P(FaultInjectionTest, ResultWireAndInvariants) {
    const Scenario& s = GetParam();
    rig.armAfter(s.armAfter, s.fault);

    const auto started = std::chrono::steady_clock::now();
    const int result = run(s.op);
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
    rig.disarm();
    rig.kb.keyboard->setReportDelay(0us);

    EXPECT_EQ(result, s.result);
    // A bound, not a speed: twice what the time-outs allow, plus two seconds.
    EXPECT_LE(tookMs, 2 * s.designMs + 2000) << "designed worst case " << s.designMs << " ms";

    std::vector<sim::Frame> expectedWire;
    for (int i : s.wire) {
        ASSERT_LT(static_cast<size_t>(i), reference.size());
        expectedWire.push_back(reference[static_cast<size_t>(i)]);
    }
    const std::vector<sim::Frame> wire = rig.kb.keyboard->framesReceived();
    EXPECT_EQ(wire.size(), expectedWire.size());
    EXPECT_EQ(wire, expectedWire);

    // The commands and these operations tell the user nothing; a failed
    // lighting write in particular is not reported.
    EXPECT_TRUE(rig.kb.prompt.messages.empty());
    EXPECT_TRUE(rig.kb.prompt.topmost.empty());

    // The document and the per-user file.
    const Bytes file = readFile(rig.kb.profilePath);
    const Bytes masterAfter = master();
    ASSERT_FALSE(masterAfter.empty());
    switch (s.op) {
        case Op::Exchange:
        case Op::LightingWrite:
            EXPECT_EQ(file, oldFile);
            EXPECT_EQ(masterAfter, masterBefore);
            EXPECT_EQ(working(), workingBefore);
            break;
        case Op::Apply:
            // Saved before it is sent: the file is new whatever the keyboard did.
            EXPECT_EQ(file, masterBefore);
            EXPECT_EQ(masterAfter, masterBefore);
            EXPECT_EQ(working(), masterBefore);
            EXPECT_EQ(rig.kb.window.apply, result != 1);
            if (result == 1) {
                EXPECT_EQ(rig.kb.keymap(0), expectedImage);
            }
            break;
        case Op::ReadBack:
            EXPECT_EQ(working(), workingBefore);
            EXPECT_FALSE(rig.kb.window.apply);
            if (result == 1) {
                const Bytes fresh = factoryReadBackFile();
                EXPECT_EQ(file, fresh);
                EXPECT_EQ(masterAfter, fresh);
            } else {
                // The keyboard could not be read: the old file stays, the master
                // becomes a blank document (never an empty one).
                EXPECT_EQ(file, oldFile);
                EXPECT_EQ(masterAfter, blankFile());
            }
            break;
    }
    if (s.op == Op::LightingWrite) {
        // The state keeps what the user chose, whatever the keyboard did.
        EXPECT_EQ(rig.state.brightness, newBrightness());
        const Bytes params = rig.kb.memory(sim::Memory::Params);
        EXPECT_EQ(params[1], s.stored ? newBrightness() : brightnessBefore);
    }

    // With the fault gone (and the keyboard back), every command gets its own answer.
    if (!rig.kb.keyboard->plugged()) {
        rig.kb.keyboard->plug();
        ASSERT_TRUE(device::connectKeyboardOnce(
            rig.kb.link, rig.kb.prompt, [](std::string_view key) { return std::string(key); }));
    }
    // Some idle time, as between two actions of the user.
    std::this_thread::sleep_for(100ms);
    for (int offset : {0, 42, 84}) {
        uint8_t answer[56] = {};
        ASSERT_EQ(protocol::cmdReadParams(rig.kb.link, answer, 56, offset), protocol::kResultOk)
            << offset;
        const Bytes params = rig.kb.memory(sim::Memory::Params);
        EXPECT_EQ(Bytes(answer, answer + 42),
                  Bytes(params.begin() + offset, params.begin() + offset + 42))
            << "answer to the read at " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultInjectionTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace qm::robustness_test
