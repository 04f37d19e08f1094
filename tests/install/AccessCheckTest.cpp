// A supported keyboard whose hidraw nodes refuse us must be told apart from a
// missing keyboard. The nodes live in a fixture sysfs tree; the backend's open
// function stands in for the kernel's (tests run as root, so real permission
// bits would not refuse anything).
#include "device/AccessCheck.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <vector>

#include "platform/hid/HidrawBackend.h"
#include "tests/platform/ScratchFolder.h"

namespace qm::device {
namespace {

namespace fs = std::filesystem;

// Vendor command interface (usage page 0xFF1C, usage 0x92, report id 4) and the
// consumer-page event interface.
// Written as byte lists: the descriptors hold zero bytes.
std::string bytes(std::initializer_list<unsigned char> list) {
    return std::string(list.begin(), list.end());
}
const std::string kCommandDescriptor =
    bytes({0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x85, 0x04, 0x09, 0x01, 0x15, 0x00, 0x26, 0xFF,
           0x00, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02, 0x09, 0x02, 0x95, 0x3F, 0x91, 0x02, 0xC0});
const std::string kEventDescriptor =
    bytes({0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x19, 0x00, 0x2A, 0x3C, 0x02, 0x15,
           0x00, 0x26, 0x3C, 0x02, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0});

struct Node {
    std::string name;  // hidrawN
    std::string vendor, product;
    int interfaceNumber;
    std::string descriptor;
};

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// sys/class/hidraw/hidrawN -> ../../devices/usb/<hid>/hidraw/hidrawN, whose
// "device" link leads back to the HID device folder with uevent and descriptor;
// dev/hidrawN is the node.
class FixtureTree {
  public:
    std::string sysfs() const { return scratch_ / "sys"; }
    std::string dev() const { return scratch_ / "dev"; }

    void add(const Node& n) {
        const std::string hidName = "0003:" + upper(n.vendor) + ":" + upper(n.product) + "." +
                                    std::to_string(1000 + ++count_);
        const fs::path hid = fs::path(sysfs()) / "devices/usb" / hidName;
        writeFile(hid / "uevent", "DRIVER=hid-generic\nHID_ID=0003:0000" + upper(n.vendor) +
                                      ":0000" + upper(n.product) +
                                      "\nHID_NAME=Keyboard\nHID_PHYS=usb-0000:00:14.0-1/input" +
                                      std::to_string(n.interfaceNumber) + "\n");
        writeFile(hid / "report_descriptor", n.descriptor);
        const fs::path classDir = hid / "hidraw" / n.name;
        fs::create_directories(classDir);
        fs::create_directory_symlink("../..", classDir / "device");
        fs::create_directories(fs::path(sysfs()) / "class/hidraw");
        fs::create_directory_symlink("../../devices/usb/" + hidName + "/hidraw/" + n.name,
                                     fs::path(sysfs()) / "class/hidraw" / n.name);
        writeFile(fs::path(dev()) / n.name, "");
    }

  private:
    static std::string upper(std::string s) {
        for (char& c : s) {
            c = char(std::toupper(static_cast<unsigned char>(c)));
        }
        return s;
    }
    test::ScratchFolder scratch_;
    int count_ = 0;
};

// Each node answers its open with the errno given for it, or with one end of a
// socket pair standing in for an opened node.
class NodeOpener {
  public:
    ~NodeOpener() {
        for (int fd : kept_) {
            ::close(fd);
        }
    }
    std::map<std::string, int> errors;  // node name -> errno
    std::vector<std::string> opened;

    int open(const std::string& path, int) {
        const std::string name = fs::path(path).filename().string();
        opened.push_back(name);
        auto it = errors.find(name);
        if (it != errors.end() && it->second != 0) {
            errno = it->second;
            return -1;
        }
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
            return -1;
        }
        kept_.push_back(sv[1]);
        return sv[0];
    }

  private:
    std::vector<int> kept_;
};

const Node kCommandA{"hidraw1", "0c45", "5004", 1, kCommandDescriptor};
const Node kEventA{"hidraw2", "0c45", "5004", 2, kEventDescriptor};
const Node kCommandB{"hidraw3", "320f", "5000", 1, kCommandDescriptor};
const Node kOtherDevice{"hidraw4", "1234", "5678", 0, kEventDescriptor};
const Node kOtherModel{"hidraw5", "0c45", "5000", 1, kCommandDescriptor};

struct Case {
    const char* what;
    std::vector<Node> nodes;
    std::map<std::string, int> errors;
    KeyboardAccess expected;
};

TEST(AccessCheck, TellsARefusedKeyboardFromAMissingOne) {
    const std::vector<Case> cases = {
        {"nothing plugged in", {}, {}, KeyboardAccess::NotPresent},
        {"model A, every node refused",
         {kCommandA, kEventA},
         {{"hidraw1", EACCES}, {"hidraw2", EACCES}},
         KeyboardAccess::NoPermission},
        {"model B refused with EPERM",
         {kCommandB},
         {{"hidraw3", EPERM}},
         KeyboardAccess::NoPermission},
        {"model A usable", {kCommandA, kEventA}, {}, KeyboardAccess::Usable},
        {"one interface opens",
         {kCommandA, kEventA},
         {{"hidraw1", EACCES}},
         KeyboardAccess::Usable},
        {"only a foreign device refuses",
         {kOtherDevice, kOtherModel},
         {{"hidraw4", EACCES}, {"hidraw5", EACCES}},
         KeyboardAccess::NotPresent},
        {"the keyboard left between listing and open",
         {kCommandA},
         {{"hidraw1", ENOENT}},
         KeyboardAccess::NotPresent},
        {"refused beside another failure",
         {kCommandA, kEventA},
         {{"hidraw1", EACCES}, {"hidraw2", EIO}},
         KeyboardAccess::NoPermission},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureTree tree;
        for (const Node& n : c.nodes) {
            tree.add(n);
        }
        NodeOpener opener;
        opener.errors = c.errors;
        platform::HidrawBackend backend(platform::HidrawBackend::Options{
            tree.sysfs(),
            tree.dev(),
            [&opener](const std::string& path, int flags) { return opener.open(path, flags); },
            {}});
        EXPECT_EQ(checkKeyboardAccess(backend), c.expected);
        // Foreign devices are never opened.
        for (const std::string& name : opener.opened) {
            EXPECT_NE(name, "hidraw4");
            EXPECT_NE(name, "hidraw5");
        }
    }
}

TEST(AccessCheck, ExplanationComesFromTheLanguageFileOrTheFallback) {
    FixtureTree tree;
    tree.add(kCommandA);
    tree.add(kEventA);
    NodeOpener opener;
    opener.errors = {{"hidraw1", EACCES}, {"hidraw2", EACCES}};
    platform::HidrawBackend backend(platform::HidrawBackend::Options{
        tree.sysfs(),
        tree.dev(),
        [&opener](const std::string& path, int flags) { return opener.open(path, flags); },
        {}});

    std::vector<std::string> asked;
    const std::string text = noAccessExplanation(backend, [&asked](std::string_view key) {
        asked.emplace_back(key);
        return std::string("Install 70-quillmap.rules, please.");
    });
    EXPECT_EQ(text, "Install 70-quillmap.rules, please.");
    EXPECT_EQ(asked, std::vector<std::string>{"MAIN_NO_ACCESS_PROMPT"});

    // A language file without the text still names the rule.
    for (const char* missing : {"#Error", "", "MAIN_NO_ACCESS_PROMPT"}) {
        const std::string fallback =
            noAccessExplanation(backend, [missing](std::string_view) { return missing; });
        EXPECT_EQ(fallback, kNoAccessFallback);
        EXPECT_NE(fallback.find("70-quillmap.rules"), std::string::npos);
    }
    EXPECT_EQ(noAccessExplanation(backend, nullptr), kNoAccessFallback);

    // Once the rule is in place the explanation goes away.
    opener.errors.clear();
    EXPECT_EQ(noAccessExplanation(backend, [](std::string_view) { return "x"; }), "");
}

}  // namespace
}  // namespace qm::device
