// Which interfaces are taken: the path markers, the fixed pairs, the attributes
// and the usages, on the emulated bus and on described fakes; and the diagnosis
// that explains every path.
#include <gtest/gtest.h>

#include "FakeHid.h"
#include "device/DeviceDiagnosis.h"
#include "device/InterfaceRecognition.h"
#include "sim/SimBackend.h"

namespace qm::testing {
namespace {

using device::InterfaceRole;
using device::Recognition;

// A path with the numbers expected after its two markers; 0 stands for a marker that is absent or
// has no hex digits after it.
struct MarkerCase {
    const char* path;
    uint16_t vendor;
    uint16_t product;
};

class PathMarkers : public ::testing::TestWithParam<MarkerCase> {};

// The marker is given in lower case but matches in any case, and digits are read as hex up to the
// first character that is not one: "VID_320F&PID" gives 0x320F. A 0x prefix is skipped, and
// "pid_zz" has no digit to read, so it gives 0.
TEST_P(PathMarkers, ReadLikePercentXAfterTheMarker) {
    EXPECT_EQ(device::pathMarkerValue(GetParam().path, "vid_"), GetParam().vendor);
    EXPECT_EQ(device::pathMarkerValue(GetParam().path, "pid_"), GetParam().product);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathMarkers,
    ::testing::Values(
        MarkerCase{"sim:A#vid_0c45&pid_5004&mi_01", 0x0C45, 0x5004},
        MarkerCase{"\\\\?\\hid#VID_320F&PID_5000&MI_01&Col02#7&1a2b&0&0001", 0x320F, 0x5000},
        MarkerCase{"/dev/hidraw3#Vid_0C45&pId_5004", 0x0C45, 0x5004},
        MarkerCase{"/dev/hidraw0", 0, 0}, MarkerCase{"vid_&pid_zz", 0, 0},
        MarkerCase{"vid_10c45&pid_5004", 0x0C45, 0x5004},  // only the low 16 bits count
        MarkerCase{"vid_0x0c45&pid_0X5004", 0x0C45, 0x5004}));

// The numbers count only as pairs. The last two checks cross a known vendor with the other one's
// product, which must fail although each number is known by itself.
TEST(SupportedPairs, OnlyTheTwoFixedPairs) {
    EXPECT_TRUE(device::isSupportedPair(0x0C45, 0x5004));
    EXPECT_TRUE(device::isSupportedPair(0x320F, 0x5000));
    EXPECT_FALSE(device::isSupportedPair(0x0C45, 0x5000));
    EXPECT_FALSE(device::isSupportedPair(0x320F, 0x5004));
}

// One interface of the emulated keyboard, the role it is tried in and the expected verdict.
struct SimCase {
    sim::SimInterface kind;
    InterfaceRole role;
    Recognition outcome;
};

class SimInterfaces : public ::testing::TestWithParam<SimCase> {};

TEST_P(SimInterfaces, OnlyCommandAndEventInterfacesAreAccepted) {
    sim::SimBackend bus;
    auto kb = bus.addKeyboard(sim::Variant::A);
    device::HidDevice device(bus);
    EXPECT_EQ(device::recognizeInterface(device, kb->path(GetParam().kind), GetParam().role),
              GetParam().outcome);
    // An accepted interface is left open for the caller to use; a rejected one must not be, or the
    // next attempt would start with a stale device.
    EXPECT_EQ(device.isOpen(), GetParam().outcome == Recognition::Accepted);
}

// The command and event interfaces appear in both roles, which shows that the usage is compared
// with the role asked for and not just with a list of known usages.
INSTANTIATE_TEST_SUITE_P(
    AllInterfaces, SimInterfaces,
    ::testing::Values(
        SimCase{sim::SimInterface::Command, InterfaceRole::Command, Recognition::Accepted},
        SimCase{sim::SimInterface::Event, InterfaceRole::Event, Recognition::Accepted},
        SimCase{sim::SimInterface::Event, InterfaceRole::Command, Recognition::WrongUsage},
        SimCase{sim::SimInterface::Command, InterfaceRole::Event, Recognition::WrongUsage},
        SimCase{sim::SimInterface::Vendor91, InterfaceRole::Command, Recognition::WrongUsage},
        SimCase{sim::SimInterface::BootKeyboard, InterfaceRole::Command, Recognition::WrongUsage},
        SimCase{sim::SimInterface::BootKeyboard, InterfaceRole::Event, Recognition::WrongUsage}));

// The decoy's path carries 0c45:5000, a supported vendor with the product of the other pair, so
// the path alone is enough to turn it down.
TEST(Recognition, DecoyIsNeverOpened) {
    sim::SimBackend bus;
    device::HidDevice device(bus);
    EXPECT_EQ(
        device::recognizeInterface(device, sim::SimBackend::kDecoyPath, InterfaceRole::Command),
        Recognition::NotSupportedPair);
}

TEST(Recognition, AttributesMustRepeatASupportedPair) {
    FakeHidBackend backend;
    // The path names 0c45:5004 and passes the marker check, while the attributes say 0x5000. The
    // mismatch shows only once the interface is open, so recognition has to close it again.
    backend.add("fake#vid_0c45&pid_5004&mi_01", {{0x0C45, 0x5000, 0}, kVendorDescriptor, 0, 0});
    device::HidDevice device(backend);
    EXPECT_EQ(
        device::recognizeInterface(device, "fake#vid_0c45&pid_5004&mi_01", InterfaceRole::Command),
        Recognition::AttributesDiffer);
    EXPECT_FALSE(device.isOpen());
}

TEST(Recognition, EventInterfaceOpensForReadingOnly) {
    FakeHidBackend backend;
    backend.add("fake#vid_0c45&pid_5004&mi_02", {{0x0C45, 0x5004, 0}, kConsumerDescriptor, 0, 0});
    device::HidDevice device(backend);
    ASSERT_EQ(
        device::recognizeInterface(device, "fake#vid_0c45&pid_5004&mi_02", InterfaceRole::Event),
        Recognition::Accepted);
    // Exactly one open is expected: no attempt with write access comes before the read-only one.
    ASSERT_EQ(backend.opens.size(), 1u);
    EXPECT_TRUE(backend.opens[0].read);
    EXPECT_FALSE(backend.opens[0].write);
    EXPECT_TRUE(backend.opens[0].overlapped);
    EXPECT_FALSE(backend.opens[0].exclusive);
}

TEST(Diagnosis, EveryPathOfTheEmulatedBusIsExplained) {
    sim::SimBackend bus;
    bus.addKeyboard(sim::Variant::B);
    device::DiagnosisReport report = device::diagnoseDevices(bus);
    ASSERT_TRUE(report.enumerated);
    EXPECT_TRUE(report.hasCommandInterface());
    EXPECT_TRUE(report.hasEventInterface());
    std::map<std::string, std::string> explained;
    for (const auto& p : report.paths) {
        explained[p.path] = p.explain();
    }
    // Four interfaces of the keyboard, mi_00 to mi_03, and the decoy make five. The count is taken
    // before the lookups because operator[] adds an empty entry for a path that is not there.
    EXPECT_EQ(explained.size(), 5u);
    EXPECT_EQ(explained[sim::SimBackend::kDecoyPath],
              "ignored: 0c45:5000 is not a supported keyboard");
    EXPECT_EQ(explained["sim:B#vid_320f&pid_5000&mi_01"], "accepted as the command interface");
    EXPECT_EQ(explained["sim:B#vid_320f&pid_5000&mi_02"], "accepted as the event interface");
    // A wrong usage is explained with the usage that was found, so only that part of the text is
    // compared.
    EXPECT_NE(explained["sim:B#vid_320f&pid_5000&mi_03"].find("usage page 0xff1c usage 0x0091"),
              std::string::npos);
    EXPECT_NE(explained["sim:B#vid_320f&pid_5000&mi_00"].find("usage page 0x0001 usage 0x0006"),
              std::string::npos);
}

TEST(Diagnosis, PermissionAndAttributeProblemsAreNamed) {
    FakeHidBackend backend;
    // The report keeps the order in which the paths were added, which the indexes below rely on.
    // EACCES gets wording of its own, ENODEV the general text for a failed open, and the middle
    // entry opens but reports other numbers than its path.
    backend.add("fake#vid_0c45&pid_5004&mi_01", {{}, {}, 0, EACCES});
    backend.add("fake#vid_320f&pid_5000&mi_01", {{0x1234, 0x5678, 0}, kVendorDescriptor, 0, 0});
    backend.add("fake#vid_320f&pid_5000&mi_02", {{}, {}, 0, ENODEV});
    device::DiagnosisReport report = device::diagnoseDevices(backend);
    ASSERT_EQ(report.paths.size(), 3u);
    EXPECT_EQ(report.paths[0].outcome, Recognition::OpenFailed);
    EXPECT_EQ(report.paths[0].openError, EACCES);
    EXPECT_NE(report.paths[0].explain().find("permission denied"), std::string::npos);
    EXPECT_NE(report.paths[1].explain().find("reports 1234:5678"), std::string::npos);
    EXPECT_EQ(report.paths[2].openError, ENODEV);
    EXPECT_NE(report.paths[2].explain().find("open failed"), std::string::npos);
    EXPECT_FALSE(report.hasCommandInterface());
}

TEST(Diagnosis, ReadableButNotWritableCommandInterfaceIsAPermissionProblem) {
    // The read-only open (as for the event interface) works, the read-write one does not.
    class ReadOnlyBackend : public FakeHidBackend {
      public:
        // Only the write flag decides: with it the open is refused as a missing permission would
        // refuse it, without it the base class opens as usual.
        std::unique_ptr<platform::HidHandle> open(const std::string& path,
                                                  const platform::HidOpenFlags& flags,
                                                  int* error) override {
            if (flags.write) {
                // The error pointer may be null, so it is checked before the code is stored.
                if (error) {
                    *error = EACCES;
                }
                return nullptr;
            }
            return FakeHidBackend::open(path, flags, error);
        }
    } backend;
    backend.add("fake#vid_0c45&pid_5004&mi_01", {{0x0C45, 0x5004, 0}, kVendorDescriptor, 0, 0});
    device::DiagnosisReport report = device::diagnoseDevices(backend);
    ASSERT_EQ(report.paths.size(), 1u);
    // A diagnosis that tried the path only for reading would find the right usage and call it
    // accepted. OpenFailed shows that the command role is tried with write access.
    EXPECT_EQ(report.paths[0].outcome, Recognition::OpenFailed);
    EXPECT_NE(report.paths[0].explain().find("permission denied"), std::string::npos);
}

}  // namespace
}  // namespace qm::testing
