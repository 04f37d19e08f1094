/*
 * Exercises the hidraw backend without real devices: a scratch folder plays sysfs and /dev, and
 * socket pairs play the opened nodes. The fixture hands both to the backend through its options,
 * so enumerate, probe and open read the fake tree, while a handle's reads and writes end at a
 * socket whose other end the test holds. Tests that need a blocked reader or writer start a
 * thread, watch /proc until it sits in poll, and only then cancel or close. The hotplug tests
 * build their own backend, and the last of them uses the real kernel.
 */
#include "platform/hid/HidrawBackend.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/hid/HidrawPath.h"
#include "tests/platform/ScratchFolder.h"

namespace qm::platform {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Bytes = std::vector<uint8_t>;

// Upper limit for each wait in the helpers below. It has to stay above the time-outs that tests
// pass to reads and writes on helper threads (4000 ms at most), so that such a call ends by itself
// before the test gives up on it.
constexpr auto kBound = std::chrono::seconds(5);

// Turns whitespace-separated hex pairs into bytes, so "05 0C" gives {0x05, 0x0C}. Text that does
// not start with a hex digit makes std::stoul throw, and a value above FF loses its upper bits in
// the cast.
Bytes hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) {
        out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
    }
    return out;
}

// The tests expect reports of this descriptor to carry no ID: two bytes sent by the device are
// read as three, with a zero in front.
const Bytes kC1 = hex("05 0C 09 01 A1 01 19 00 2A 3C 02 15 00 26 3C 02 75 10 95 01 81 00 C0");
// Two top-level collections on one node. The tests expect reports that start with 02 to belong to
// the first and those that start with 03 to the second.
const Bytes kC2 =
    hex("05 01 09 80 A1 01 85 02 19 01 2A B7 00 15 01 26 B7 00 95 01 75 10 81 00 C0 "
        "05 0C 09 01 A1 01 85 03 19 01 2A A0 02 15 01 26 A0 02 95 01 75 10 81 00 C0");
// Has an output report, which the tests expect to be 64 bytes long with its ID 04 included.
const Bytes kV =
    hex("06 1C FF 09 92 A1 01 85 04 09 01 15 00 26 FF 00 75 08 95 3F 81 02 09 02 95 3F 91 02 C0");

// One hidraw node as sysfs shows it.
struct FakeNode {
    std::string node;       // hidrawN
    std::string hidDir;     // BBBB:VVVV:PPPP.NNNN
    std::string hidId;      // HID_ID value
    std::string phys;       // HID_PHYS value
    int usbInterface = -1;  // bInterfaceNumber, -1: parent is not a USB interface
    Bytes descriptor;
    // False leaves the report_descriptor file out altogether, whereas an empty descriptor would
    // still create an empty file.
    bool withDescriptor = true;
};

// Creates missing parent folders first, so callers can add files in any order. An existing file is
// replaced.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A sysfs tree laid out as the kernel lays it out, relative symlinks included:
//   sys/class/hidraw/hidrawN -> ../../devices/.../<hid>/hidraw/hidrawN
//   .../hidraw/hidrawN/device -> ../../../<hid>
// under a USB interface folder (bInterfaceNumber) under a USB device folder
// (idVendor, idProduct, bcdDevice); plus dev/hidrawN as the node.
class FakeSysfs {
  public:
    FakeSysfs() : root_(scratch_.path()) {}

    std::string sysfs() const { return root_ + "sys"; }
    std::string dev() const { return root_ + "dev"; }

    // Builds the parent folder, the links and the dev node. The parent is returned so that a test
    // can call plug() again under it and imitate a re-plug.
    fs::path add(const FakeNode& n) {
        fs::path parent;
        if (n.usbInterface >= 0) {
            fs::path usb = fs::path(sysfs()) / "devices/pci0000:00/0000:00:14.0/usb1" /
                           ("1-" + n.node.substr(6));
            // The vendor is cut out of the HID folder name: "0003:0C45:5004.0002" from position 5,
            // four characters long, gives "0C45".
            writeFile(usb / "idVendor", n.hidDir.substr(5, 4) + "\n");
            writeFile(usb / "bcdDevice", "0102\n");
            // The digits after "hidraw" keep the folders of different nodes apart: hidraw3 with
            // interface 1 lands in usb1/1-3/1-3:1.1.
            parent = usb / ("1-" + n.node.substr(6) + ":1." + std::to_string(n.usbInterface));
            char number[8];
            // Two hex digits and a newline, as in "02\n" for interface 2.
            std::snprintf(number, sizeof number, "%02x\n", n.usbInterface);
            writeFile(parent / "bInterfaceNumber", number);
        } else {
            parent = fs::path(sysfs()) / "devices/platform/i2c" / n.node;
        }
        plug(n, parent);
        writeFile(fs::path(dev()) / n.node, "");
        return parent;
    }

    // The device folder the node's links point at: a re-plug makes a new one.
    void plug(const FakeNode& n, const fs::path& parent) {
        // Each call under the same parent needs a hidDir not used there before, because creating
        // the "device" link throws when it already exists.
        fs::path hid = parent / n.hidDir;
        std::string uevent = "DRIVER=hid-generic\nHID_ID=" + n.hidId + "\nHID_NAME=Test\n";
        // An empty phys leaves the line out instead of writing an empty value.
        if (!n.phys.empty()) {
            uevent += "HID_PHYS=" + n.phys + "\n";
        }
        writeFile(hid / "uevent", uevent);
        if (n.withDescriptor) {
            writeFile(hid / "report_descriptor",
                      std::string(n.descriptor.begin(), n.descriptor.end()));
        }
        fs::path classDir = hid / "hidraw" / n.node;
        fs::create_directories(classDir);
        // A relative link is resolved from the folder that holds it, so the target is computed
        // from classDir. For hid/hidraw/hidraw3 it comes out as "../..", which is hid itself.
        fs::create_directory_symlink(fs::relative(hid, classDir), classDir / "device");
        fs::path classLink = fs::path(sysfs()) / "class/hidraw" / n.node;
        fs::create_directories(classLink.parent_path());
        std::error_code ignored;
        // Removes only the link, not what it points at. On a re-plug the old device folder
        // therefore stays on disk, and just the class entry moves to the new one.
        fs::remove(classLink, ignored);
        fs::create_directory_symlink(fs::relative(classDir, classLink.parent_path()), classLink);
    }

  private:
    // Must be declared before root_, whose initializer asks it for the path.
    test::ScratchFolder scratch_;
    std::string root_;
};

const FakeNode kVendorNode{
    "hidraw1", "0003:0C45:5004.0002", "0003:00000C45:00005004", "usb-0000:00:14.0-1/input2", 2, kV};
const FakeNode kTwoCollections{
    "hidraw3", "0003:0C45:5004.0001", "0003:00000C45:00005004", "usb-0000:00:14.0-3/input1", 1,
    kC2};
const FakeNode kI2cNode{
    "hidraw10", "0018:04F3:0C4B.0003", "0018:000004F3:00000C4B", "i2c-ELAN0001:00", -1, kC1};
// Its folder has no bInterfaceNumber, so the only hint at the interface is the "/input3" at the
// end of phys. The listing test expects mi_03 from it.
const FakeNode kPhysOnly{
    "hidraw11", "0003:320F:5000.0004", "0003:0000320F:00005000", "usb-0000:00:14.0-4/input3", -1,
    kC1};
// The descriptor breaks off early. The listing test expects this node to be left out without
// making the enumeration fail.
const FakeNode kBroken{
    "hidraw12", "0003:1234:5678.0005",      "0003:00001234:00005678", "usb-0000:00:14.0-5/input0",
    0,          hex("05 0C 09 01 A1 01 75")};
const FakeNode kNoDescriptor{
    "hidraw13", "0003:1234:5679.0006", "0003:00001234:00005679", "usb-0000:00:14.0-6/input0", 0, {},
    false};

// Stands in for the node: each open gets one end of a SOCK_SEQPACKET pair, so
// reports keep their boundaries as hidraw reports do.
class NodeStandIn {
  public:
    // Closes the ends kept by this object. The descriptor that open() returned is not among them,
    // as it belongs to the caller. Tests that close peer themselves set it to -1, which keeps it
    // from being closed a second time here.
    ~NodeStandIn() {
        for (int fd : kept) {
            ::close(fd);
        }
        for (int fd : {peer, handleSide}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    int open(const std::string& path, int flags) {
        std::lock_guard lock(mutex);
        // Recorded before the failure check, so refused opens are counted too.
        calls.emplace_back(path, flags);
        if (failWith != 0) {
            errno = failWith;
            return -1;
        }
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
            return -1;
        }
        // The pair is created blocking, so the caller's flag has to be applied by hand for the
        // returned end to behave as the caller asked.
        if (flags & O_NONBLOCK) {
            ::fcntl(sv[0], F_SETFL, O_NONBLOCK);
        }
        for (int fd : {peer, handleSide}) {
            if (fd >= 0) {
                kept.push_back(fd);  // an earlier open's ends stay until the end
            }
        }
        peer = sv[1];
        // A duplicate of the end the caller gets. It lets fill() queue data in the same direction
        // as the handle's writes without access to the handle's own descriptor.
        handleSide = ::dup(sv[0]);
        return sv[0];
    }

    // One call is one report, since the socket type keeps message boundaries. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    void send(const Bytes& report) const {
        ASSERT_EQ(::send(peer, report.data(), report.size(), 0),
                  static_cast<ssize_t>(report.size()));
    }

    // Next report the handle wrote, waiting at most kBound.
    Bytes receive() const {
        pollfd p{peer, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kBound).count())) != 1) {
            return {};
        }
        // Larger than the 64-byte reports in use here, because a message longer than the buffer
        // would be cut.
        Bytes data(256);
        ssize_t n = ::recv(peer, data.data(), data.size(), MSG_DONTWAIT);
        // A closed or failing socket gives an empty result, just as the time-out does, so callers
        // compare against the exact bytes they expect.
        data.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return data;
    }

    // Fills the queue towards the peer so the handle's next write has to wait.
    size_t fill() const {
        // The count is returned so that a test can take exactly that many fillers out again. The
        // value EE also tells them apart from the tests' own reports, which start with 04.
        Bytes filler(64, 0xEE);
        size_t count = 0;
        // MSG_DONTWAIT makes the send fail once the queue is full, which ends the loop. The cap
        // stops it if the queue never fills.
        while (count < 100000 &&
               ::send(handleSide, filler.data(), filler.size(), MSG_DONTWAIT) > 0) {
            ++count;
        }
        return count;
    }

    std::mutex mutex;
    std::vector<std::pair<std::string, int>> calls;
    int failWith = 0;
    int peer = -1;  // the device end of the latest open
    int handleSide = -1;
    std::vector<int> kept;
};

class HidrawBackendTest : public ::testing::Test {
  protected:
    HidrawBackendTest() {
        // Both roots and the open function are replaced, so nothing in these tests depends on the
        // machine's own devices.
        HidrawBackend::Options options;
        options.sysfsRoot = sysfs.sysfs();
        options.devRoot = sysfs.dev();
        options.openNode = [this](const std::string& path, int flags) {
            return node.open(path, flags);
        };
        backend = std::make_unique<HidrawBackend>(options);
    }

    std::string path(const std::string& rest) const { return sysfs.dev() + "/" + rest; }

    // A failed open is recorded but does not stop the test, so callers check the handle before
    // using it. The error starts at -1 to show whether the backend set it.
    std::unique_ptr<HidHandle> open(const std::string& rest, bool read = true, bool write = true) {
        int error = -1;
        auto handle = backend->open(path(rest), HidOpenFlags{read, write, true, false}, &error);
        EXPECT_NE(handle, nullptr) << "errno " << error;
        return handle;
    }

    FakeSysfs sysfs;
    NodeStandIn node;
    std::unique_ptr<HidrawBackend> backend;
};

// Runs fn on its own thread and says whether it ended within the bound.
template <typename Fn>
bool endsWithinBound(Fn fn) {
    // Shared, because the detached thread may outlive this call when the bound is exceeded and
    // still needs a valid promise to fulfil.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([fn, done] {
        fn();
        done->set_value();
    }).detach();
    return ended.wait_for(kBound) == std::future_status::ready;
}

// Whether a thread of this process sits in poll(): the reader waiting for a
// report, or the write worker waiting for the node to take one.
bool waitsInPoll(const std::string& tid) {
    // The first field is the number of the system call the thread is blocked in. For a running
    // thread the kernel writes the word "running", which fails to parse as a number and so counts
    // as not waiting.
    std::ifstream in("/proc/self/task/" + tid + "/syscall");
    long number = -1;
    if (!(in >> number)) {
        return false;
    }
    return number == SYS_poll || number == SYS_ppoll;
}

bool waitsInPoll(pid_t tid) {
    return waitsInPoll(std::to_string(tid));
}

// For the write worker, whose thread id the tests do not know. Any thread of the process in poll
// satisfies it, so it tells something only while no other thread is polling.
bool someThreadWaitsInPoll() {
    std::error_code ec;
    // With an error code the loop simply has no entries when /proc is absent. A thread that ends
    // during the scan has no syscall file left and counts as not waiting.
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        if (waitsInPoll(task.path().filename().string())) {
            return true;
        }
    }
    return false;
}

// Waits (bounded) until the condition holds; without /proc it just waits out the bound.
template <typename Condition>
void waitUntil(Condition condition) {
    // Returning does not mean that the condition holds, so the tests check the outcome separately.
    // The steady clock keeps the bound unaffected by changes to the system time.
    auto until = std::chrono::steady_clock::now() + kBound;
    while (!condition() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Joins a thread that ended; one that did not is left behind so the failure is
// reported instead of hanging the suite.
template <typename T>
bool finished(std::thread& thread, std::future<T>& result) {
    // The thread must fulfil the promise behind this future as its last step. Once the future is
    // ready, the join is then brief. The value is left for the caller to get().
    if (result.wait_for(kBound) != std::future_status::ready) {
        thread.detach();
        return false;
    }
    thread.join();
    return true;
}

TEST_F(HidrawBackendTest, ListsOnePathPerTopLevelCollection) {
    for (const FakeNode& n :
         {kTwoCollections, kVendorNode, kI2cNode, kPhysOnly, kBroken, kNoDescriptor}) {
        sysfs.add(n);
    }
    // The old entry shows that enumerate replaces the list instead of adding to it.
    std::vector<std::string> paths = {"stale"};
    ASSERT_TRUE(backend->enumerate(paths));
    // Nodes come in numeric order: hidraw10 follows hidraw3, though plain text order would put it
    // first. The "col" part appears only where a node has several collections, and "mi" only where
    // an interface number is known.
    EXPECT_THAT(paths, ElementsAre(path("hidraw1#vid_0c45&pid_5004&mi_02"),
                                   path("hidraw3#vid_0c45&pid_5004&mi_01&col01"),
                                   path("hidraw3#vid_0c45&pid_5004&mi_01&col02"),
                                   path("hidraw10#vid_04f3&pid_0c4b"),
                                   path("hidraw11#vid_320f&pid_5000&mi_03")));
    // Listing opens no node.
    EXPECT_THAT(node.calls, IsEmpty());
}

// Not even the sys folder is created here, and that still has to count as success with an empty
// list.
TEST(HidrawBackendPlainTest, NoHidrawClassMeansNoDevices) {
    test::ScratchFolder scratch;
    HidrawBackend backend(HidrawBackend::Options{scratch / "sys", scratch / "dev", nullptr, {}});
    std::vector<std::string> paths = {"stale"};
    EXPECT_TRUE(backend.enumerate(paths));
    EXPECT_THAT(paths, IsEmpty());
}

TEST(HidrawPathTest, FormatsAndParsesOnlyNodesUnderTheDevRoot) {
    HidrawPath p{"hidraw3", 0x0C45, 0x5004, 1, 2};
    // The root is given with a trailing slash here and without one below. Both have to work, and
    // no double slash may appear.
    EXPECT_EQ(formatHidrawPath("/dev/", p), "/dev/hidraw3#vid_0c45&pid_5004&mi_01&col02");
    HidrawPath back;
    ASSERT_TRUE(parseHidrawPath("/dev", "/dev/hidraw3#VID_0C45&PID_5004&MI_01&COL02", back));
    EXPECT_EQ(back.nodeName, "hidraw3");
    EXPECT_EQ(back.vendorId, 0x0C45);
    EXPECT_EQ(back.productId, 0x5004);
    EXPECT_EQ(back.interfaceNumber, 1);
    EXPECT_EQ(back.collection, 2);
    // The same object is reused on purpose. It still holds interface 1 and collection 2, so the -1
    // values show that parts absent from the path are reset.
    ASSERT_TRUE(parseHidrawPath("/dev", "/dev/hidraw0#vid_320f&pid_5000", back));
    EXPECT_EQ(back.interfaceNumber, -1);
    EXPECT_EQ(back.collection, -1);

    // Each entry breaks one rule: the ids are required, the node lies directly under the root, its
    // name is "hidraw" plus digits only, ids have four digits, the parts keep their order,
    // collections count from 1, and nothing unknown or empty may follow.
    for (const char* bad :
         {"/dev/hidraw3", "/etc/passwd#vid_0c45&pid_5004", "/dev/../etc/hidraw3#vid_0c45&pid_5004",
          "/dev/sub/hidraw3#vid_0c45&pid_5004", "/dev/hidraw#vid_0c45&pid_5004",
          "/dev/hidraw3x#vid_0c45&pid_5004", "/dev/hidraw3#vid_0c45",
          "/dev/hidraw3#pid_5004&vid_0c45", "/dev/hidraw3#vid_0c4&pid_5004",
          "/dev/hidraw3#vid_0c45&pid_5004&", "/dev/hidraw3#vid_0c45&pid_5004&col00",
          "/dev/hidraw3#vid_0c45&pid_5004&col01&mi_01", "/dev/hidraw3#vid_0c45&pid_5004&x"}) {
        EXPECT_FALSE(parseHidrawPath("/dev", bad, back)) << bad;
    }
}

TEST_F(HidrawBackendTest, OpensWithTheLeastAccessTheFlagsNeed) {
    sysfs.add(kVendorNode);
    const int common = O_CLOEXEC | O_NONBLOCK;
    struct Case {
        bool read;
        bool write;
        int flags;  // -1: the node is not opened
    };
    for (const Case& c : {Case{true, true, O_RDWR | common}, Case{true, false, O_RDONLY | common},
                          Case{false, true, O_WRONLY | common}, Case{false, false, -1}}) {
        SCOPED_TRACE(c.flags);
        node.calls.clear();
        auto handle = open("hidraw1#vid_0c45&pid_5004&mi_02", c.read, c.write);
        ASSERT_NE(handle, nullptr);
        if (c.flags < 0) {
            // With neither read nor write access asked for, the backend must not touch the node at
            // all.
            EXPECT_THAT(node.calls, IsEmpty());
        } else {
            ASSERT_EQ(node.calls.size(), 1u);
            EXPECT_EQ(node.calls[0].first, path("hidraw1"));
            EXPECT_EQ(node.calls[0].second, c.flags);
        }
        HidAttributes a = handle->attributes();
        EXPECT_EQ(a.vendorId, 0x0C45);
        EXPECT_EQ(a.productId, 0x5004);
        // The fake bcdDevice file holds "0102", read as hex. The attributes and the descriptor
        // have to be there in the last case too, where no node was opened.
        EXPECT_EQ(a.version, 0x0102);
        EXPECT_EQ(handle->reportDescriptor(), kV);
        EXPECT_EQ(handle->collectionIndex(), 0);
    }
    // A handle without access can be queried only.
    auto query = open("hidraw1#vid_0c45&pid_5004&mi_02", false, false);
    uint8_t buffer[64];
    // Starts at a non-zero value so that the later check for 0 proves the failed call wrote it.
    size_t n = 7;
    EXPECT_EQ(query->read(buffer, sizeof buffer, &n, 0), HidIoResult::Failed);
    EXPECT_EQ(query->lastError(), EBADF);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(query->write(buffer, sizeof buffer, &n, 0), HidIoResult::Failed);
}

TEST_F(HidrawBackendTest, OpenFailuresCarryTheirErrno) {
    sysfs.add(kTwoCollections);
    struct Case {
        std::string path;
        int openErrno;
        int expected;
    };
    const std::vector<Case> cases = {
        {path("hidraw3#vid_0c45&pid_5004&mi_01&col02"), EACCES, EACCES},
        {path("hidraw3#vid_0c45&pid_5005&mi_01&col02"), 0, ENODEV},  // another device now
        {path("hidraw3#vid_0c45&pid_5004&mi_02&col02"), 0, ENODEV},
        {path("hidraw3#vid_0c45&pid_5004&mi_01"), 0, ENODEV},  // which of two collections?
        {path("hidraw3#vid_0c45&pid_5004&mi_01&col03"), 0, ENODEV},
        {path("hidraw7#vid_0c45&pid_5004&mi_01"), 0, ENODEV},  // no such node
        {"/etc/passwd#vid_0c45&pid_5004", 0, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        node.failWith = c.openErrno;
        int error = 0;
        EXPECT_EQ(backend->open(c.path, HidOpenFlags{true, true, true, false}, &error), nullptr);
        EXPECT_EQ(error, c.expected);
    }
    node.failWith = 0;
    int error = -1;
    auto second = backend->open(path("hidraw3#vid_0c45&pid_5004&mi_01&col02"),
                                HidOpenFlags{true, false, true, false}, &error);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(error, 0);
    // Paths count collections from 1 and the handle counts from 0, so col02 is index 1.
    EXPECT_EQ(second->collectionIndex(), 1);
}

TEST_F(HidrawBackendTest, ProbeSeesRemovalAndReplug) {
    fs::path parent = sysfs.add(kTwoCollections);
    std::vector<std::string> paths;
    ASSERT_TRUE(backend->enumerate(paths));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_TRUE(backend->probe(paths[1]));
    EXPECT_FALSE(backend->probe(path("hidraw3#vid_0c45&pid_9999&mi_01&col02")));
    EXPECT_FALSE(backend->probe("not a path"));

    // Same node name, new HID device folder: another plug-in of the device.
    FakeNode replugged = kTwoCollections;
    // The instance number at the end is not part of the path, so the path text stays the same. The
    // probe must still fail until the next enumerate, which shows that it compares the device with
    // the one last listed.
    replugged.hidDir = "0003:0C45:5004.0007";
    sysfs.plug(replugged, parent);
    EXPECT_FALSE(backend->probe(paths[1]));
    ASSERT_TRUE(backend->enumerate(paths));
    EXPECT_TRUE(backend->probe(paths[1]));

    // Only the dev node goes while the sysfs entry stays, and that alone has to make the probe
    // fail.
    fs::remove(fs::path(sysfs.dev()) / "hidraw3");
    EXPECT_FALSE(backend->probe(paths[1]));
    EXPECT_THAT(node.calls, IsEmpty());
}

TEST_F(HidrawBackendTest, UnnumberedReportsGetTheZeroIdInFront) {
    sysfs.add(kI2cNode);
    auto handle = open("hidraw10#vid_04f3&pid_0c4b", true, false);
    ASSERT_NE(handle, nullptr);
    node.send(hex("E9 00"));
    // The fill value shows which bytes the read leaves alone: with three bytes delivered, the
    // other five must still be AB.
    Bytes buffer(8, 0xAB);
    size_t n = 0;
    ASSERT_EQ(handle->read(buffer.data(), buffer.size(), &n, 1000), HidIoResult::Ok);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(buffer, hex("00 E9 00 AB AB AB AB AB"));

    // A short report is zero-filled to the input report length.
    node.send(hex("CD"));
    ASSERT_EQ(handle->read(buffer.data(), 3, &n, 1000), HidIoResult::Ok);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), hex("00 CD 00"));

    // The buffer must hold a whole report.
    EXPECT_EQ(handle->read(buffer.data(), 2, &n, 0), HidIoResult::Failed);
    EXPECT_EQ(handle->lastError(), EINVAL);
}

TEST_F(HidrawBackendTest, ReportsOfAnotherCollectionAreFilteredOut) {
    sysfs.add(kTwoCollections);
    auto consumer = open("hidraw3#vid_0c45&pid_5004&mi_01&col02", true, false);
    ASSERT_NE(consumer, nullptr);
    // Belongs to the other collection and arrives first. A single read has to skip it and go on to
    // the 03 report instead of returning early.
    node.send(hex("02 81 00"));
    node.send(hex("03 E9 00"));
    Bytes buffer(3);
    size_t n = 0;
    ASSERT_EQ(consumer->read(buffer.data(), buffer.size(), &n, 1000), HidIoResult::Ok);
    EXPECT_EQ(buffer, hex("03 E9 00"));
    // With nothing but a foreign report queued, the read must use up its 50 ms and report no data.
    node.send(hex("02 82 00"));
    EXPECT_EQ(consumer->read(buffer.data(), buffer.size(), &n, 50), HidIoResult::TimedOut);
    EXPECT_EQ(n, 0u);
}

TEST_F(HidrawBackendTest, ReadTimesOutAndCancelWakesAnInfiniteRead) {
    sysfs.add(kI2cNode);
    auto handle = open("hidraw10#vid_04f3&pid_0c4b", true, false);
    ASSERT_NE(handle, nullptr);
    Bytes buffer(3);
    size_t n = 9;
    EXPECT_EQ(handle->read(buffer.data(), buffer.size(), &n, 30), HidIoResult::TimedOut);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(handle->lastError(), ETIMEDOUT);

    std::promise<HidIoResult> result;
    std::future<HidIoResult> ended = result.get_future();
    std::atomic<pid_t> tid{0};
    std::thread reader([&] {
        // The kernel's thread id is needed, since that is what the folders under /proc/self/task
        // are named after. The pthread handle would not do.
        tid = static_cast<pid_t>(::syscall(SYS_gettid));
        Bytes own(3);
        size_t got = 0;
        result.set_value(handle->read(own.data(), own.size(), &got, kHidInfinite));
    });
    // A cancel that comes before the read has begun has no effect on it, as the end of this test
    // shows. Cancelling too soon would leave the infinite read waiting.
    waitUntil([&] { return tid != 0 && waitsInPoll(tid); });
    handle->cancel();
    ASSERT_TRUE(finished(reader, ended));
    EXPECT_EQ(ended.get(), HidIoResult::Cancelled);

    // An earlier cancel does not touch later reads.
    handle->cancel();
    node.send(hex("E2 00"));
    ASSERT_EQ(handle->read(buffer.data(), buffer.size(), &n, 1000), HidIoResult::Ok);
    EXPECT_EQ(buffer, hex("00 E2 00"));
    EXPECT_EQ(handle->read(buffer.data(), buffer.size(), &n, 20), HidIoResult::TimedOut);
}

// Globals, because a signal handler is a plain function and cannot capture the test's locals.
std::atomic<bool> gHold{false};
std::atomic<bool> gHeld{false};

// Runs on the reader's thread. It reports that it has arrived, then sleeps in steps of 1 ms until
// the test releases it, so the interrupted read cannot go on in the meantime.
void holdThread(int) {
    gHeld = true;
    while (gHold.load()) {
        timespec ts{0, 1000000};
        nanosleep(&ts, nullptr);
    }
}

// Holds the reader inside a signal handler while a report and a cancel both
// arrive; when it resumes (its poll interrupted) the cancel must win and the
// report must stay for the next read.
TEST_F(HidrawBackendTest, CancelWinsOverAReadyReportWhichStaysQueued) {
    sysfs.add(kI2cNode);
    auto handle = open("hidraw10#vid_04f3&pid_0c4b", true, false);
    ASSERT_NE(handle, nullptr);

    struct sigaction action {};
    action.sa_handler = holdThread;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    std::atomic<pid_t> tid{0};
    std::promise<HidIoResult> result;
    std::future<HidIoResult> ended = result.get_future();
    std::thread reader([&] {
        tid = static_cast<pid_t>(::syscall(SYS_gettid));
        Bytes own(3);
        size_t got = 0;
        // Shorter than kBound, so if the cancel were lost the read would still end by itself and
        // the test would fail on the result instead of leaving a thread behind.
        result.set_value(handle->read(own.data(), own.size(), &got, 4000));
    });
    waitUntil([&] { return tid != 0 && waitsInPoll(tid); });
    // Both flags are set before the signal is sent. If gHold were still false the handler would
    // return at once, and a later reset of gHeld could wipe out the handler's own store.
    gHold = true;
    gHeld = false;
    pthread_kill(reader.native_handle(), SIGUSR1);
    waitUntil([] { return gHeld.load(); });
    EXPECT_TRUE(gHeld);
    // The reader is held in the handler, so the report and the cancel are both pending before it
    // looks again. Without the hold, the report alone could end the poll first.
    node.send(hex("B5 00"));
    handle->cancel();
    gHold = false;

    bool endedInTime = finished(reader, ended);
    // The old handler is put back before the assertion, which would leave the test early.
    sigaction(SIGUSR1, &previous, nullptr);
    ASSERT_TRUE(endedInTime);
    EXPECT_EQ(ended.get(), HidIoResult::Cancelled);

    Bytes buffer(3);
    size_t n = 0;
    ASSERT_EQ(handle->read(buffer.data(), buffer.size(), &n, 1000), HidIoResult::Ok);
    EXPECT_EQ(buffer, hex("00 B5 00"));
}

TEST_F(HidrawBackendTest, QueuedReportsComeBeforeTheDisconnect) {
    sysfs.add(kI2cNode);
    auto handle = open("hidraw10#vid_04f3&pid_0c4b", true, false);
    ASSERT_NE(handle, nullptr);
    // Data sent before the close stays readable, so the reader finds a report and a hang-up at the
    // same time. It has to deliver the report first.
    node.send(hex("EA 00"));
    ::close(node.peer);
    node.peer = -1;
    Bytes buffer(3);
    size_t n = 0;
    ASSERT_EQ(handle->read(buffer.data(), buffer.size(), &n, 1000), HidIoResult::Ok);
    EXPECT_EQ(buffer, hex("00 EA 00"));
    // Even a read without a time-out has to return once the device is gone and the queue is empty.
    EXPECT_EQ(handle->read(buffer.data(), buffer.size(), &n, kHidInfinite),
              HidIoResult::Disconnected);
    EXPECT_EQ(n, 0u);
}

TEST_F(HidrawBackendTest, WritesArePaddedToTheOutputReportLength) {
    sysfs.add(kVendorNode);
    auto handle = open("hidraw1#vid_0c45&pid_5004&mi_02");
    ASSERT_NE(handle, nullptr);
    const Bytes command = hex("04 01 02 03 04 05 06 07 08 09");
    size_t n = 0;
    ASSERT_EQ(handle->write(command.data(), command.size(), &n, 1000), HidIoResult::Ok);
    // The count is what the caller passed in, 10, although 64 bytes reach the device.
    EXPECT_EQ(n, command.size());
    Bytes expected = command;
    expected.resize(64, 0);
    EXPECT_EQ(node.receive(), expected);

    // One byte more than the output report holds. It has to be refused, not cut.
    Bytes tooLong(65, 0x04);
    EXPECT_EQ(handle->write(tooLong.data(), tooLong.size(), &n, 1000), HidIoResult::Failed);
    EXPECT_EQ(handle->lastError(), EINVAL);
    EXPECT_EQ(n, 0u);

    ::close(node.peer);  // the device went away
    node.peer = -1;
    EXPECT_EQ(handle->write(command.data(), command.size(), &n, 1000), HidIoResult::Disconnected);

    auto readOnly = open("hidraw1#vid_0c45&pid_5004&mi_02", true, false);
    EXPECT_EQ(readOnly->write(command.data(), command.size(), &n, 1000), HidIoResult::Failed);
    EXPECT_EQ(readOnly->lastError(), EBADF);
}

// A write stuck in the kernel: the caller gets its time-out at once and may drop
// its buffer; the worker's copy still goes out. A write queued behind it that
// timed out is never sent.
TEST_F(HidrawBackendTest, TimedOutWriteKeepsItsOwnCopyAndDropsQueuedOnes) {
    sysfs.add(kVendorNode);
    auto handle = open("hidraw1#vid_0c45&pid_5004&mi_02");
    ASSERT_NE(handle, nullptr);
    // The queue has to be full before the first write, otherwise that write would go through at
    // once and nothing would be stuck.
    size_t fillers = node.fill();
    ASSERT_GT(fillers, 0u);

    // The first write waits until the worker holds it inside the (stuck) write.
    auto first = std::make_unique<Bytes>(64, 0x11);
    (*first)[0] = 0x04;
    std::promise<HidIoResult> result;
    std::future<HidIoResult> ended = result.get_future();
    size_t n = 9;
    std::thread writer([&] { result.set_value(handle->write(first->data(), 64, &n, 1000)); });
    // The point to reach is the worker holding the first report. A write that timed out while
    // still queued would be dropped, and the check for its arrival below would fail.
    waitUntil(someThreadWaitsInPoll);
    ASSERT_TRUE(finished(writer, ended));
    EXPECT_EQ(ended.get(), HidIoResult::TimedOut);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(handle->lastError(), ETIMEDOUT);
    // Frees the caller's buffer while the report is still unsent. The bytes received below can
    // then only be relied on if the worker has its own copy.
    first.reset();
    Bytes dropped(64, 0x22);
    dropped[0] = 0x04;
    EXPECT_EQ(handle->write(dropped.data(), dropped.size(), &n, 30), HidIoResult::TimedOut);

    // Taking out exactly the fillers makes room, and the next message must be the first write.
    for (size_t i = 0; i < fillers; ++i) {
        ASSERT_EQ(node.receive(), Bytes(64, 0xEE)) << i;
    }
    Bytes expectedFirst(64, 0x11);
    expectedFirst[0] = 0x04;
    EXPECT_EQ(node.receive(), expectedFirst);

    Bytes next(64, 0x33);
    next[0] = 0x04;
    ASSERT_EQ(handle->write(next.data(), next.size(), &n, 5000), HidIoResult::Ok);
    // Arriving directly after the first report, this one shows that the 0x22 report was not sent
    // in between.
    EXPECT_EQ(node.receive(), next);
}

TEST_F(HidrawBackendTest, CancelAndCloseEndAStuckWrite) {
    sysfs.add(kVendorNode);
    auto handle = open("hidraw1#vid_0c45&pid_5004&mi_02");
    ASSERT_NE(handle, nullptr);
    ASSERT_GT(node.fill(), 0u);

    std::promise<HidIoResult> result;
    std::future<HidIoResult> ended = result.get_future();
    std::thread writer([&] {
        Bytes report(64, 0x44);
        size_t n = 0;
        // No time-out, so only the cancel can end this write.
        result.set_value(handle->write(report.data(), report.size(), &n, kHidInfinite));
    });
    waitUntil(someThreadWaitsInPoll);  // the worker is stuck with the report
    handle->cancel();
    ASSERT_TRUE(finished(writer, ended));
    EXPECT_EQ(ended.get(), HidIoResult::Cancelled);

    // Closing with the worker still waiting on the node does not hang.
    HidHandle* raw = handle.release();
    EXPECT_TRUE(endsWithinBound([raw] { delete raw; }));
}

// Hotplug where no uevents reach the process: no udev daemon, and a user
// namespace other than the first one (a rootless container). The backend gives
// no watch, so discovery polls, and says so once however often it is asked.
TEST(HidrawHotplugTest, WithoutUeventsThereIsNoWatchAndTheUserIsToldOnce) {
    test::ScratchFolder scratch;
    // The map says that id 0 inside is id 100000 outside, which marks a namespace other than the
    // first. The udev folder named below is never created, so no daemon is found either.
    writeFile(fs::path(scratch.path()) / "proc/self/uid_map", "         0     100000      65536\n");
    HidrawBackend::Options options;
    options.sysfsRoot = scratch / "sys";
    options.devRoot = scratch / "dev";
    options.uevents.procRoot = scratch / "proc";
    options.uevents.udevRunDir = scratch / "run/udev";
    HidrawBackend backend(options);
    ::testing::internal::CaptureStderr();
    auto first = backend.watchHotplug([] {});
    auto second = backend.watchHotplug([] {});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_THAT(said, ::testing::StartsWith("quillmap: no hotplug notifications (no udev daemon"));
    // The search starts at position 1 to pass over the message at the very beginning. Finding no
    // second prefix proves that two requests gave one message.
    EXPECT_EQ(said.find("quillmap:", 1), std::string::npos) << said;
}

TEST(HidrawHotplugTest, UserNamespaceIsToldByTheUidMap) {
    struct Case {
        const char* what;
        const char* uidMap;  // null: no map at all
        bool initial;
    };
    const Case cases[] = {
        {"the whole identity range", "         0          0 4294967295\n", true},
        {"a kernel without user namespaces", nullptr, true},
        {"a rootless container", "         0     100000      65536\n", false},
        {"a part of the identity range", "0 0 65536\n", false},
        {"two ranges", "0 0 1000\n1000 1000 4294966295\n", false},
    };
    for (const Case& c : cases) {
        test::ScratchFolder scratch;
        if (c.uidMap) {
            // Here the scratch folder itself takes the place of /proc, so the file lies directly
            // under it. A null map writes no file, which has to be read as a kernel without user
            // namespaces.
            writeFile(fs::path(scratch.path()) / "self/uid_map", c.uidMap);
        }
        EXPECT_EQ(inInitialUserNamespace(scratch.path()), c.initial) << c.what;
    }
}

// The real thing, where the test may raise a uevent itself (root with a writable
// sysfs): the backend's uevent thread, watching the "mem" subsystem instead of
// "hidraw", announces the "change" that writing /sys/.../null/uevent makes the
// kernel send. /dev/null stays as it is.
TEST(HidrawHotplugTest, AKernelUeventWakesTheWatch) {
    const char* trigger = "/sys/devices/virtual/mem/null/uevent";
    if (::geteuid() != 0 || ::access(trigger, W_OK) != 0) {
        GTEST_SKIP() << "raising a uevent needs root and a writable sysfs";
    }
    HidrawBackend::Options options;
    options.uevents.subsystem = "mem";
    HidrawBackend backend(options);
    // Atomic because the callbacks run on the backend's uevent thread while the test reads the
    // counts.
    std::atomic<int> announced{0};
    std::atomic<int> marker{0};
    ::testing::internal::CaptureStderr();
    auto watch = backend.watchHotplug([&] { ++announced; });
    auto markerWatch = backend.watchHotplug([&] { ++marker; });
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Even root may get no uevents, for example in a container. The captured message then serves
    // as the reason for the skip.
    if (!watch) {
        GTEST_SKIP() << "no uevents here: " << said;
    }
    // The temporary stream is flushed and closed at the end of the statement, so the kernel has
    // the text before the wait begins.
    std::ofstream(trigger) << "change";
    waitUntil([&] { return announced.load() > 0; });
    EXPECT_GT(announced.load(), 0);

    // Both watches hear each announcement: once the other one has heard the
    // next uevent, the destroyed one would have too.
    watch.reset();
    // Later compared with this value and not with 1, since the check above only asks for at least
    // one announcement.
    const int before = announced.load();
    const int markerBefore = marker.load();
    std::ofstream(trigger) << "change";
    waitUntil([&] { return marker.load() > markerBefore; });
    EXPECT_GT(marker.load(), markerBefore);
    EXPECT_EQ(announced.load(), before) << "a destroyed watch is not called";
}

}  // namespace
}  // namespace qm::platform
