// The sway/i3 IPC client against a scripted server on a Unix socket of the
// test's own: the framing byte for byte, and focus events that arrive split
// across reads.
#include "autoswitch/I3IpcActiveWindow.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/autoswitch/ScriptedCompositor.h"
#include "tests/platform/ScratchFolder.h"

namespace {

using namespace qm::autoswitch;
using qm::test::header;
using qm::test::ScriptedCompositor;

TEST(I3Ipc, FramesAndReadsMessagesWhateverTheirCut) {
    // The payload ["window"] is 10 bytes long, which is the length the header must carry; the 14
    // header bytes themselves are not counted.
    EXPECT_EQ(i3ipc::frame(2, R"(["window"])"), header(10, 2) + R"(["window"])");
    EXPECT_EQ(i3ipc::frame(4, ""), header(0, 4));

    // Three frames of 14 + 16, 14 + 18 and 14 + 0 bytes make 76 in all. The last has no payload,
    // so the reader must deliver it as soon as its header is complete.
    const std::string stream = i3ipc::frame(2, R"({"success":true})") +
                               i3ipc::frame(0x80000003, R"({"change":"focus"})") +
                               i3ipc::frame(4, "");
    // Piece sizes run from single bytes up to the whole stream at once, so a cut falls at every
    // offset in some round.
    for (size_t cut = 1; cut <= stream.size(); ++cut) {
        i3ipc::MessageReader reader;
        std::vector<i3ipc::Message> got;
        for (size_t at = 0; at < stream.size(); at += cut) {
            reader.append(stream.data() + at, std::min(cut, stream.size() - at));
            i3ipc::Message m;
            // One piece can complete several messages, so the reader is drained after each append;
            // false with an unbroken reader means that more bytes are needed.
            while (reader.next(&m)) {
                got.push_back(m);
            }
        }
        ASSERT_EQ(got.size(), 3u) << "pieces of " << cut;
        EXPECT_EQ(got[0].payload, R"({"success":true})");
        EXPECT_EQ(got[1].type, 0x80000003u);
        EXPECT_EQ(got[2].type, 4u);
        EXPECT_EQ(got[2].payload, "");
    }

    i3ipc::MessageReader badMagic;
    // The length is given because the eight zero bytes would end a C string early. The header is
    // complete, so only the wrong sixth letter can be the cause of the refusal.
    badMagic.append("i3-ipX\0\0\0\0\0\0\0\0", 14);
    i3ipc::Message m;
    EXPECT_FALSE(badMagic.next(&m));
    EXPECT_TRUE(badMagic.broken());
    i3ipc::MessageReader tooLong;
    // Only a header is supplied: a length one above the limit must be refused at once, without
    // waiting for the payload.
    const std::string huge = header(i3ipc::kMaxPayload + 1, 4);
    tooLong.append(huge.data(), huge.size());
    EXPECT_FALSE(tooLong.next(&m));
    EXPECT_TRUE(tooLong.broken());
}

TEST(I3Ipc, WindowsFromEventsAndTrees) {
    struct Case {
        std::string json;
        bool focus;
        ActiveWindow window;
    };
    // A window is named by app_id or, where that is null, by window_properties. A negative pid
    // becomes 0 and the focus still counts, while a container with neither kind of name, wrongly
    // typed fields or bad JSON gives false.
    const Case cases[] = {
        {R"({"change":"focus","container":{"app_id":"foot","pid":321,"window_properties":null}})",
         true,
         {"", "", "foot", 321}},
        {R"({"change":"focus","container":{"app_id":null,"pid":99,)"
         R"("window_properties":{"class":"Steam","instance":"steamwebhelper"}}})",
         true,
         {"steamwebhelper", "Steam", "", 99}},
        {R"({"change":"title","container":{"app_id":"foot","pid":321}})", false, {}},
        {R"({"change":"focus","container":{"type":"workspace","nodes":[]}})", false, {}},
        {R"({"change":"focus","container":{"app_id":"x","pid":-5}})", true, {"", "", "x", 0}},
        {R"({"change":"focus","container":{"app_id":7,"pid":"12"}})", false, {}},
        {"not json", false, {}},
        {"[]", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ActiveWindow window;
        EXPECT_EQ(i3ipc::focusChange(c.json, &window), c.focus);
        if (c.focus) {
            EXPECT_EQ(window, c.window);
        }
    }

    // The windows sit three levels down, one of them under floating_nodes and without a "focused"
    // field. The list must hold the tiled windows before the floating one and leave out the output
    // and the workspace.
    const std::string tree =
        R"({"type":"root","nodes":[{"type":"output","nodes":[{"type":"workspace","nodes":[)"
        R"({"app_id":"one","pid":10,"focused":false,"nodes":[]},)"
        R"({"app_id":null,"pid":11,"focused":true,"nodes":[],)"
        R"("window_properties":{"class":"Two","instance":"two"}}],)"
        R"("floating_nodes":[{"app_id":"three","pid":12,"nodes":[]}]}]}]})";
    ActiveWindow focused;
    ASSERT_TRUE(i3ipc::focusedInTree(tree, &focused));
    EXPECT_EQ(focused, (ActiveWindow{"two", "Two", "", 11}));
    const std::vector<ActiveWindow> expected{
        {"", "", "one", 10}, {"two", "Two", "", 11}, {"", "", "three", 12}};
    EXPECT_EQ(i3ipc::windowsInTree(tree), expected);
}

// Waits (bounded) until the source's socket has something, then reads it.
void readWhenReady(ActiveWindowSource& source) {
    // A closed peer also makes the descriptor ready, so this helper serves for the hang-up too. A
    // result of 0 would mean that five seconds passed with nothing to read.
    pollfd p{source.eventFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    source.readEvents();
}

TEST(I3Ipc, ReportsTheWindowInFrontThenEveryFocusChange) {
    qm::test::ScratchFolder folder;
    const std::string path = folder / "sway.sock";
    ScriptedCompositor compositor(path);
    // The server answers on its own thread, which has to be running before connect is called on
    // this one.
    compositor.serveHandshake(
        R"({"nodes":[{"app_id":"start","pid":5,"focused":true,"nodes":[]}]})");
    std::vector<ActiveWindow> seen;
    std::string error;
    // The callback writes into seen, which is declared before source and therefore outlives it.
    auto source = I3IpcActiveWindow::connect(
        path, "sway", [&](const ActiveWindow& w) { seen.push_back(w); }, &error);
    ASSERT_NE(source, nullptr) << error;
    // handshake() joins the server thread, so it must come before the test's own sends: from here
    // on only this thread uses the client socket.
    EXPECT_EQ(compositor.handshake(), i3ipc::frame(2, R"(["window"])") + i3ipc::frame(4, ""));
    EXPECT_EQ(source->name(), "sway");

    while (seen.empty()) {
        readWhenReady(*source);
    }
    const std::string focusGame =
        i3ipc::frame(0x80000003, R"({"change":"focus","container":{"app_id":"game","pid":6}})");
    const std::string title =
        i3ipc::frame(0x80000003, R"({"change":"title","container":{"app_id":"game","pid":6}})");
    // Split inside the header and inside the payload.
    compositor.send(focusGame.substr(0, 9));
    readWhenReady(*source);
    EXPECT_EQ(seen.size(), 1u);
    // The first 9 bytes held the magic and three of the four length bytes. These 20 finish the
    // header with 5 bytes and bring 15 of the 56 payload bytes, so there is still nothing to
    // report.
    compositor.send(focusGame.substr(9, 20));
    readWhenReady(*source);
    compositor.send(focusGame.substr(29) + title + focusGame);  // the same again: no change
    while (seen.size() < 2) {
        readWhenReady(*source);
    }
    const std::vector<ActiveWindow> expected{{"", "", "start", 5}, {"", "", "game", 6}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(source->connected());

    compositor.hangUp();
    while (source->connected()) {
        readWhenReady(*source);
    }
    // Bytes sent before the hang-up are read before the end of the stream, so this second
    // comparison also covers a title event or repeated focus that was still unread above.
    EXPECT_EQ(seen, expected);
}

TEST(I3Ipc, ASocketThatDoesNotAnswerIsNoBackend) {
    qm::test::ScratchFolder folder;
    std::string error;
    // Nothing listens at this path, so connect must return null and fill in the error.
    EXPECT_EQ(I3IpcActiveWindow::connect(folder / "missing.sock", "i3", {}, &error), nullptr);
    EXPECT_NE(error.find("cannot connect to "), std::string::npos) << error;
}

}  // namespace
