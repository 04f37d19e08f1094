// Two programs on one keyboard: each holds the keyboard's lock file for a whole
// transfer, so their command sequences never interleave, and one that waits
// longer than a transfer can take gives up, says whom it waited for, and sends
// nothing. Two KeyboardLinks in one process stand for the two programs: each
// opens the lock file itself, and flock keeps two opens apart as it keeps two
// processes apart.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LinkTestSupport.h"
#include "device/InterfaceRecognition.h"
#include "device/KeyboardArrival.h"
#include "platform/FileLock.h"
#include "platform/ScratchFolder.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"

namespace qm::testing {
namespace {

using protocol::KeyboardLink;

// Two links open on the same emulated keyboard and sharing one lock folder. The bus and the folder
// are declared before the links, so they are still there when the links are destroyed.
class TransferLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        keyboard = bus.addKeyboard(sim::Variant::A);
        keyboard->setReportDelay(std::chrono::microseconds(0));
        // The order matters: the attributes can be read only once the command interface is open,
        // and the model values are chosen from them. Both links need the same folder, since they
        // exclude each other through a file in it.
        for (KeyboardLink* link : {&first, &second}) {
            ASSERT_TRUE(device::openCommandInterface(*link, nullptr));
            const auto& a = link->commandDevice().attributes();
            device::applyModelValues(*link, a.vendorId, a.productId);
            link->setDevicePresent(true);
            link->setTransferLockFolder(folder.path());
        }
        // Only the second link gets the short limit, as it is the one that has to wait in vain;
        // 150 ms keeps each refused case quick.
        second.setTransferWaitLimit(std::chrono::milliseconds(150));
        second.setBusyNotice([this](const std::string& text) { notices.push_back(text); });
        // Drops the frames of the set-up, so the logs hold only what a test sends.
        keyboard->clearLog();
    }

    sim::SimBackend bus;
    std::shared_ptr<sim::SimKeyboard> keyboard;
    test::ScratchFolder folder;
    KeyboardLink first{bus};
    KeyboardLink second{bus};
    std::vector<std::string> notices;
};

TEST_F(TransferLockTest, WhileOneProgramIsInABracketTheOtherSendsNothingAndSaysWhy) {
    uint8_t image[512] = {};
    protocol::DeviceInfoBlock info;
    struct Case {
        const char* what;
        std::function<int()> run;
    };
    const std::vector<Case> cases = {
        {"a single command", [&] { return protocol::cmdReadInfo(second, info); }},
        {"a chunked read", [&] { return protocol::cmdReadKeymap(second, image, 1); }},
        {"a profile switch (read, change, write)",
         [&] { return protocol::setActiveProfile(second, 2); }},
        {"a begin",
         [&] {
             // After a refused begin, the write and the end must be refused too, or they would
             // land inside the other link's bracket. The 1 returned when either of the first two
             // was not busy differs from the expected busy code and fails the case.
             const int begin = protocol::cmdBegin(second);
             const int write = protocol::cmdWriteKeymap(second, image, 0);
             const int end = protocol::cmdEnd(second);
             return begin == protocol::kResultBusy && write == protocol::kResultBusy ? end : 1;
         }},
    };
    // The first link takes the lock with its begin and holds it until cmdEnd() below, across all
    // the cases.
    ASSERT_EQ(protocol::cmdBegin(first), protocol::kResultOk);
    // Counted after the begin, so any growth from here on would come from the second link.
    const size_t framesHeld = keyboard->framesReceived().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        EXPECT_EQ(c.run(), protocol::kResultBusy);
        EXPECT_EQ(keyboard->framesReceived().size(), framesHeld) << "nothing reached the keyboard";
        ASSERT_EQ(notices.size(), 1u) << "one notice, even for a whole refused bracket";
        // The notice quotes the note of the lock's holder. Both links live in this process, so
        // that is this process's own note.
        EXPECT_NE(notices[0].find(platform::FileLock::noteForThisProcess()), std::string::npos)
            << notices[0];
    }
    ASSERT_EQ(protocol::cmdEnd(first), protocol::kResultOk);

    // The keyboard is free again: everything goes through.
    notices.clear();
    for (const Case& c : cases) {
        // The bracket is left to the direct checks below, because its function returns 1 for
        // anything but busy and so would hide another error.
        if (std::string(c.what) != "a begin") {
            EXPECT_EQ(c.run(), protocol::kResultOk) << c.what;
        }
    }
    EXPECT_EQ(protocol::cmdBegin(second), protocol::kResultOk);
    EXPECT_EQ(protocol::cmdEnd(second), protocol::kResultOk);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(protocol::resultText(protocol::kResultBusy),
              "the keyboard is in use by another program (-104)");
    // The lock file stays in the folder after both links have released it.
    EXPECT_TRUE(std::filesystem::exists(folder / "keyboard-sim_A.lock"));
}

// Both programs busy at once: every bracket of one reaches the keyboard whole,
// and every read-change-write of the active profile of the other as well.
TEST_F(TransferLockTest, SequencesOfTwoProgramsNeverInterleave) {
    // The 150 ms of the fixture could run out while the other thread keeps taking the lock, so the
    // normal limit is put back.
    second.setTransferWaitLimit(KeyboardLink::kTransferWaitLimit);
    constexpr int kRounds = 25;
    std::atomic<int> failures{0};
    std::thread applying([&] {
        uint8_t image[512] = {};
        for (int i = 0; i < kRounds; ++i) {
            image[0] = static_cast<uint8_t>(i);
            // Each comparison adds 0 or 1. The counter is atomic because both threads add to it,
            // while each link is used by one thread only.
            failures += protocol::cmdBegin(first) != protocol::kResultOk;
            failures += protocol::cmdWriteKeymap(first, image, i % 3) != protocol::kResultOk;
            failures += protocol::cmdEnd(first) != protocol::kResultOk;
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        failures += protocol::setActiveProfile(second, i % 3) != protocol::kResultOk;
    }
    applying.join();
    EXPECT_EQ(failures.load(), 0);

    // Both sides have finished, so the log is complete and can be replayed in order. Begin and End
    // must alternate, and the info commands, which come only from the second link, must fall
    // outside the brackets.
    bool inBracket = false;
    uint8_t previous = 0;
    int brackets = 0;
    for (const sim::Frame& f : keyboard->framesReceived()) {
        const uint8_t command = f[wire::kOffCommand];
        if (command == wire::cmd::Begin) {
            EXPECT_FALSE(inBracket);
            inBracket = true;
        } else if (command == wire::cmd::End) {
            EXPECT_TRUE(inBracket);
            inBracket = false;
            ++brackets;
        } else if (command == wire::cmd::ReadInfo || command == wire::cmd::WriteInfo) {
            EXPECT_FALSE(inBracket) << "the other program's command inside a bracket";
        }
        if (command == wire::cmd::WriteInfo) {
            // A profile switch reads the info block and writes it back changed, so the frame just
            // before each write must be its read. A Begin in between would show up here as the
            // previous command.
            EXPECT_EQ(previous, wire::cmd::ReadInfo) << "something between read and write back";
        }
        previous = command;
    }
    // Ensures the checks above did not pass on an empty or shortened log: each of the 25 rounds
    // must have left a closed bracket.
    EXPECT_EQ(brackets, kRounds);
}

// The lock binds only links that were given a folder. This one has none, so its read goes through
// in the middle of the first link's bracket.
TEST_F(TransferLockTest, WithoutALockFolderNothingIsLocked) {
    KeyboardLink plain{bus};
    ASSERT_TRUE(device::openCommandInterface(plain, nullptr));
    plain.setDevicePresent(true);
    ASSERT_EQ(protocol::cmdBegin(first), protocol::kResultOk);
    protocol::DeviceInfoBlock info;
    EXPECT_EQ(protocol::cmdReadInfo(plain, info), protocol::kResultOk);
    EXPECT_EQ(protocol::cmdEnd(first), protocol::kResultOk);
}

}  // namespace
}  // namespace qm::testing
