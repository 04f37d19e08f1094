// quillmap-cli's commands run in this process on an emulated keyboard with
// faults that a run of the program cannot provoke: what the user reads when the
// factory key matrix cannot be read, and how --trace shows the stale answers
// the exchange drops.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/CliCommand.h"
#include "cli/CliPrompt.h"
#include "cli/FrameTrace.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"
#include "sim/SimBackend.h"
#include "wire/FrameLayout.h"

namespace qm::cli {
namespace {

TEST(CliInProcess, AFactoryMatrixThatCannotBeReadIsSaidInWords) {
    // The command line has no language file of its own: its lookup gives the key back.
    const platform::TextLookup keysOnly = [](std::string_view key) { return std::string(key); };
    for (sim::Variant variant : {sim::Variant::A, sim::Variant::B}) {
        sim::SimBackend bus;
        auto keyboard = bus.addKeyboard(variant);
        keyboard->setReportDelay(std::chrono::microseconds(0));
        keyboard->rejectCommand(wire::cmd::ReadDefaultKeymap, 255);
        protocol::KeyboardLink link(bus);
        std::ostringstream out, err;
        CliPrompt prompt(err, false);
        CliContext ctx(bus, link, prompt, keysOnly, out, err, false, true);
        EXPECT_TRUE(ctx.connect());
        EXPECT_EQ(err.str(),
                  "warning: the keyboard's factory key matrix could not be read; the layout read "
                  "before (or the built-in one) is used\n");
    }
}

TEST(CliInProcess, TraceShowsDroppedStaleAnswersApart) {
    sim::SimBackend bus;
    auto keyboard = bus.addKeyboard(sim::Variant::A);
    keyboard->setReportDelay(std::chrono::microseconds(0));
    protocol::KeyboardLink link(bus);
    std::ostringstream err;
    CliPrompt prompt(err, false);
    std::ostringstream out, trace;
    CliContext ctx(
        bus, link, prompt, [](std::string_view k) { return std::string(k); }, out, err, false,
        true);
    ASSERT_TRUE(ctx.connect());
    link.setFrameTap([&trace](bool written, const uint8_t* frame, size_t length) {
        writeTraceLine(trace, written ? TraceKind::Written : TraceKind::Read, frame, length);
    });
    link.setDroppedAnswerTap([&trace](const uint8_t* frame, size_t length) {
        writeTraceLine(trace, TraceKind::Dropped, frame, length);
    });
    // The first answer comes after the first attempt gave up (300 ms): the second
    // attempt takes its own answer, and the late one is read and dropped after it.
    keyboard->answerLate(std::chrono::milliseconds(450));
    EXPECT_EQ(protocol::cmdTest(link), protocol::kResultOk);
    std::vector<std::string> prefixes;
    std::istringstream lines(trace.str());
    for (std::string line; std::getline(lines, line);) {
        prefixes.push_back(line.substr(0, 2));
        EXPECT_EQ(line.size(), 2 + 64 * 3 - 1) << line;
    }
    EXPECT_EQ(prefixes, (std::vector<std::string>{"> ", "> ", "< ", "~ "}));
    EXPECT_EQ(formatTraceLine(TraceKind::Dropped, reinterpret_cast<const uint8_t*>("\x01\xab"), 2),
              "~ 01 ab\n");
}

}  // namespace
}  // namespace qm::cli
