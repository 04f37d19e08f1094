// The report descriptors the emulated keyboard hands out, read back through
// the HID parser the host uses: the caps a Windows host would see.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "platform/hid/HidReportDescriptor.h"

namespace qm::sim::test {
namespace {

using platform::HidReportKind;

// One row of expected caps. The lengths count the report id byte even where the descriptor has no
// ids, as Windows does: the event report is 1 + 2 = 3 bytes, a command report 1 + 63 = 64. An
// output length of 0 means the interface takes no output reports.
struct Expected {
    SimInterface kind;
    uint16_t usagePage;
    uint16_t usage;
    uint16_t inputLength;
    uint16_t outputLength;
};

TEST(SimDescriptors, ParseToTheCapsOfEachInterface) {
    const std::vector<Expected> table{
        {SimInterface::BootKeyboard, 0x0001, 0x06, 9, 2},
        {SimInterface::Command, 0xFF1C, 0x92, 64, 64},
        {SimInterface::Event, 0x000C, 0x01, 3, 0},
        {SimInterface::Vendor91, 0xFF1C, 0x91, 64, 64},
    };
    for (const Expected& e : table) {
        const auto& d = simInterface(e.kind).descriptor;
        const auto parsed = platform::parseReportDescriptor(d.data(), d.size());
        ASSERT_TRUE(parsed.ok) << parsed.error;
        ASSERT_EQ(parsed.collections.size(), 1u);
        const auto& caps = parsed.collections[0].caps();
        EXPECT_EQ(caps.usagePage, e.usagePage);
        EXPECT_EQ(caps.usage, e.usage);
        EXPECT_EQ(caps.inputReportByteLength, e.inputLength);
        EXPECT_EQ(caps.outputReportByteLength, e.outputLength);
        EXPECT_EQ(caps.featureReportByteLength, 0);
        // The simulator also states these lengths beside the descriptor, so they are checked
        // against the same row to keep the two from drifting apart.
        EXPECT_EQ(simInterface(e.kind).inputReportLength, e.inputLength);
        EXPECT_EQ(simInterface(e.kind).outputReportLength, e.outputLength);
    }
}

TEST(SimDescriptors, EventReportsDecodeToTheEventCode) {
    SimBackend bus;
    auto kb = bus.addKeyboard(Variant::B);
    kb->setReportDelay(std::chrono::microseconds(0));
    auto ev = bus.open(kb->path(SimInterface::Event), {.read = true});
    ASSERT_NE(ev, nullptr);
    const auto parsed = platform::parseReportDescriptor(ev->reportDescriptor().data(),
                                                        ev->reportDescriptor().size());
    ASSERT_TRUE(parsed.ok);
    const platform::HidCollection& c = parsed.collections[0];
    // The descriptor has a single array element, so a report can carry one usage at most.
    EXPECT_EQ(c.maxUsageListLength(HidReportKind::Input, 0x000C), 1u);

    // The usage range starts at zero, so the 16-bit value is itself the usage: code 0x0401 arrives
    // as 00 01 04 and decodes to usage 0x0401.
    for (uint16_t code : {uint16_t{0x0401}, uint16_t{0x0402}, uint16_t{0x1811}, uint16_t{0x1810}}) {
        kb->sendEvent(code);
        std::array<uint8_t, 3> report{};
        size_t n = 0;
        ASSERT_EQ(ev->read(report.data(), report.size(), &n, 5000), platform::HidIoResult::Ok);
        uint16_t usages[4] = {};
        uint32_t count = 0;
        EXPECT_EQ(c.getUsages(HidReportKind::Input, 0x000C, usages, 4, &count, report.data(), n),
                  platform::hidstatus::Success);
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(usages[0], code);
        // The release that follows carries no usage.
        ASSERT_EQ(ev->read(report.data(), report.size(), &n, 5000), platform::HidIoResult::Ok);
        // The release has to be read within the same round, or the next code would meet it first.
        // Its value is zero, which the parser does not list as a pressed usage.
        EXPECT_EQ(c.getUsages(HidReportKind::Input, 0x000C, usages, 4, &count, report.data(), n),
                  platform::hidstatus::Success);
        EXPECT_EQ(count, 0u);
    }
}

}  // namespace
}  // namespace qm::sim::test
