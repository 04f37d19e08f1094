// How the device threads' events reach the controller's thread: posted, in
// order, never run on the reporting thread, dropped once the receiver closed;
// and handled one at a time even when a handler opens a nested loop.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/PostedKeyboardEvents.h"
#include "app/SerialWork.h"
#include "tests/app/ControllerTestSupport.h"

namespace qm::app {
namespace {

using testing::QueuePoster;

// Records each delivered event as a short string together with the id of the thread that ran it,
// so the tests can compare both order and thread. Events go into PostedKeyboardEvents, wait in the
// QueuePoster and reach the Receiver when the test calls runAll. The Receiver takes no lock, which
// holds up because delivery happens on the test's own thread. The SerialWork test needs neither
// class: it nests run calls and checks the order in which the pieces finish.
class Receiver : public device::KeyboardEvents {
  public:
    void keyboardArrived(const device::KeyboardArrival& a) override {
        add("arrived " + std::to_string(a.keyCount) + (a.factoryKeyMatrixRead ? "" : " unread"));
    }
    void keyboardRemoved() override { add("removed"); }
    void openWindowOnArrival() override { add("open"); }
    void firstDeviceCheckDone() override { add("first check"); }
    void lightingChangedOnKeyboard() override { add("lighting"); }
    void keyboardReset() override { add("reset"); }
    void trayIconChanged(int r) override { add("tray " + std::to_string(r)); }
    // Fixed at false, so the true read back later through PostedKeyboardEvents can only come from
    // that object's own flag, not from a call forwarded here.
    bool windowInitialised() const override { return false; }

    std::vector<std::string> seen;
    std::vector<std::thread::id> threads;

  private:
    void add(std::string s) {
        // Both vectors grow together: threads[i] is the thread that delivered seen[i].
        seen.push_back(std::move(s));
        threads.push_back(std::this_thread::get_id());
    }
};

TEST(PostedKeyboardEvents, EveryEventRunsOnThePostersThreadInOrder) {
    QueuePoster poster;
    Receiver receiver;
    PostedKeyboardEvents events(poster, receiver);
    std::thread device([&] {
        device::KeyboardArrival arrival;
        arrival.keyCount = 126;
        arrival.factoryKeyMatrixRead = false;
        events.keyboardArrived(arrival);
        events.trayIconChanged(141);
        events.openWindowOnArrival();
        events.firstDeviceCheckDone();
        events.lightingChangedOnKeyboard();
        events.keyboardReset();
        events.keyboardRemoved();
    });
    // Joining first means all seven events are already queued, so the empty record shows they were
    // held back and not merely late.
    device.join();
    EXPECT_TRUE(receiver.seen.empty()) << "nothing runs on the reporting thread";
    EXPECT_EQ(poster.runAll(), 7u);
    EXPECT_EQ(receiver.seen,
              (std::vector<std::string>{"arrived 126 unread", "tray 141", "open", "first check",
                                        "lighting", "reset", "removed"}));
    for (std::thread::id id : receiver.threads) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }

    // The initialisation flag is the receiver's to set and any thread's to read.
    EXPECT_FALSE(events.windowInitialised());
    events.setWindowInitialised(true);
    // A plain bool is enough, since join orders the reader's write before the check below.
    bool seenByDevice = false;
    std::thread reader([&] { seenByDevice = events.windowInitialised(); });
    reader.join();
    EXPECT_TRUE(seenByDevice);
}

TEST(PostedKeyboardEvents, ClosedDropsWhatWaitsAndWhatComesLater) {
    QueuePoster poster;
    Receiver receiver;
    PostedKeyboardEvents events(poster, receiver);
    // One event is already queued when close runs and the other is reported afterwards; runAll
    // must deliver neither.
    events.lightingChangedOnKeyboard();
    events.close();
    events.keyboardReset();
    poster.runAll();
    EXPECT_TRUE(receiver.seen.empty());
}

TEST(SerialWork, WorkArrivingDuringAPieceWaitsForIt) {
    SerialWork work;
    std::vector<std::string> order;
    work.run([&] {
        order.push_back("arrival begins");
        // As if a message box's loop delivered two more events meanwhile.
        work.run([&] { order.push_back("tray"); });
        // This piece queues behind "tray". When it runs it adds "tray 128" to the end of the
        // queue, so "removal ends" is still recorded first.
        work.run([&] {
            order.push_back("removal begins");
            work.run([&] { order.push_back("tray 128"); });
            order.push_back("removal ends");
        });
        EXPECT_TRUE(work.busy());
        order.push_back("arrival ends");
    });
    EXPECT_FALSE(work.busy());
    EXPECT_EQ(order, (std::vector<std::string>{"arrival begins", "arrival ends", "tray",
                                               "removal begins", "removal ends", "tray 128"}));

    // The exit path drops what waits.
    order.clear();
    work.run([&] {
        work.run([&] { order.push_back("dropped"); });
        // Clearing removes the waiting piece but does not stop the running one, which still
        // records "last".
        work.clear();
        order.push_back("last");
    });
    EXPECT_EQ(order, std::vector<std::string>{"last"});
}

}  // namespace
}  // namespace qm::app
