/*
 * Drives HidDevice through a fake backend whose paths, descriptors and open errors are set up by
 * each test. Enumerating fills a list that is walked path by path; opening a path loads its
 * attributes, caps and report sections from the descriptor, and decoding a report then writes into
 * the items of those sections. The fixture registers five interfaces, two of which cannot be
 * opened, so the tests can move one device between good and failing opens. The last tests block a
 * read on a second thread and end it from the first.
 */
#include "device/HidDevice.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "FakeHid.h"

namespace qm::testing {
namespace {

using device::HidDevice;

TEST(HidDeviceList, NinePathsGrowTheListFromEightToSixteen) {
    FakeHidBackend backend;
    // Nine is the first count that no longer fits in eight slots, so the capacity becomes 16 while
    // the interface count stays at the 9 real entries.
    for (int i = 0; i < 9; ++i) {
        backend.add("fake:" + std::to_string(i), {});
    }
    HidDevice device(backend);
    ASSERT_TRUE(device.enumerate());
    EXPECT_EQ(device.interfaceCount(), 9);
    EXPECT_EQ(device.listCapacity(), 16u);
    for (int i = 0; i < 9; ++i) {
        const char* path = device.nextPath();
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(std::string(path), "fake:" + std::to_string(i));
    }
    // The walk ends with null after the ninth path and does not wrap round.
    EXPECT_EQ(device.nextPath(), nullptr);

    // A new enumeration starts at the first path again; freeing empties the list.
    ASSERT_TRUE(device.enumerate());
    EXPECT_STREQ(device.nextPath(), "fake:0");
    device.freeList();
    EXPECT_EQ(device.interfaceCount(), 0);
    EXPECT_EQ(device.nextPath(), nullptr);
}

TEST(HidDeviceList, FailedEnumerationLeavesAnEmptyList) {
    FakeHidBackend backend;
    backend.add("fake:0", {});
    HidDevice device(backend);
    // The first enumeration succeeds so that there is an entry to lose. If the failing one kept
    // it, nextPath() would still hand out a path from the earlier scan.
    ASSERT_TRUE(device.enumerate());
    backend.enumerateFails = true;
    EXPECT_FALSE(device.enumerate());
    EXPECT_EQ(device.interfaceCount(), 0);
    EXPECT_EQ(device.nextPath(), nullptr);
}

class OpenedConsumer : public ::testing::Test {
  protected:
    void SetUp() override {
        backend.add("fake:consumer", {{0x0C45, 0x5004, 0x0100}, kConsumerDescriptor, 0, 0});
        // The number after the descriptor is a zero-based collection index: 1 picks the second
        // collection, whose reports carry ID 3 in the decode test below. The last number is the
        // error that opening gives, 0 for none.
        backend.add("fake:two#col02", {{0x0C45, 0x5004, 0}, kTwoCollectionDescriptor, 1, 0});
        backend.add("fake:vendor", {{0x0C45, 0x5004, 0}, kVendorDescriptor, 0, 0});
        backend.add("fake:denied", {{}, {}, 0, EACCES});
        // The open itself reports no error here. The failure has to come from the descriptor,
        // which breaks off in the middle of an item.
        backend.add("fake:garbage", {{}, {0x05, 0x0C, 0x09}, 0, 0});
    }
    FakeHidBackend backend;
    // Built from backend, so it must be declared after it. Members are destroyed in reverse order,
    // which also ends the device before its backend.
    HidDevice device{backend};
};

TEST_F(OpenedConsumer, OpenPassesTheFourFlags) {
    // The flags are read, write, overlapped and exclusive, in that order. The last three flip
    // between the two calls, so a value that was fixed instead of passed on would show. The second
    // call also opens again without a close() in between.
    ASSERT_TRUE(device.open("fake:consumer", true, false, true, false));
    ASSERT_TRUE(device.open("fake:consumer", true, true, false, true));
    ASSERT_EQ(backend.opens.size(), 2u);
    EXPECT_TRUE(backend.opens[0].read);
    EXPECT_FALSE(backend.opens[0].write);
    EXPECT_TRUE(backend.opens[0].overlapped);
    EXPECT_FALSE(backend.opens[0].exclusive);
    EXPECT_TRUE(backend.opens[1].write);
    EXPECT_FALSE(backend.opens[1].overlapped);
    EXPECT_TRUE(backend.opens[1].exclusive);
}

TEST_F(OpenedConsumer, CapsAttributesAndSectionsComeFromTheDescriptor) {
    ASSERT_TRUE(device.open("fake:consumer", true, false, true, false));
    EXPECT_EQ(device.attributes().vendorId, 0x0C45);
    EXPECT_EQ(device.attributes().version, 0x0100);
    EXPECT_EQ(device.caps().usagePage, 0x000C);
    EXPECT_EQ(device.caps().usage, 0x0001);
    // The length counts the report ID byte: one byte of ID and two bytes of usage make 3. The
    // section's buffer gets the same size, filled with zeros.
    EXPECT_EQ(device.caps().inputReportByteLength, 3);
    EXPECT_EQ(device.inputSection().reportBuffer, std::vector<uint8_t>(3, 0));
    ASSERT_EQ(device.inputSection().dataItems.size(), 1u);
    const auto& item = device.inputSection().dataItems[0];
    EXPECT_TRUE(item.isButtonData);
    EXPECT_EQ(item.usagePage, 0x000C);
    // One array field carries a single usage number from 0 to 0x23C, so the item covers the whole
    // range but needs only one place in its usage list.
    EXPECT_EQ(item.usageMin, 0u);
    EXPECT_EQ(item.usageMax, 0x23Cu);
    EXPECT_EQ(item.maxUsageListLength, 1u);
    EXPECT_TRUE(device.outputSection().dataItems.empty());
    EXPECT_TRUE(device.outputSection().reportBuffer.empty());
}

TEST_F(OpenedConsumer, VendorInterfaceHasOneValueItemEachWay) {
    ASSERT_TRUE(device.open("fake:vendor", true, true, true, false));
    EXPECT_EQ(device.caps().usagePage, 0xFF1C);
    EXPECT_EQ(device.caps().usage, 0x92);
    EXPECT_EQ(device.caps().inputReportByteLength, 64);
    EXPECT_EQ(device.caps().outputReportByteLength, 64);
    ASSERT_EQ(device.inputSection().dataItems.size(), 1u);
    // The vendor reports carry plain data, not usages, so the item is a value item. It has a
    // report ID, 4, which takes the first of the 64 bytes and leaves 63 for data.
    EXPECT_FALSE(device.inputSection().dataItems[0].isButtonData);
    EXPECT_EQ(device.inputSection().dataItems[0].reportId, 4u);
    EXPECT_EQ(device.outputSection().dataItems.size(), 1u);
}

TEST_F(OpenedConsumer, DecodeKeepsTheUsageAndEndsTheListWithZero) {
    ASSERT_TRUE(device.open("fake:consumer", true, false, true, false));
    // Byte 0 is the report ID, 0 for a device without numbered reports. The usage follows with its
    // low byte first, so E9 00 reads as 0x00E9.
    const uint8_t pressed[3] = {0x00, 0xE9, 0x00};
    ASSERT_TRUE(device.decodeInputReport(pressed, 3));
    const auto& item = device.inputSection().dataItems[0];
    EXPECT_TRUE(item.isDataSet);
    EXPECT_EQ(item.status, platform::hidstatus::Success);
    EXPECT_EQ(item.usageList[0], 0x00E9);

    const uint8_t released[3] = {0x00, 0x00, 0x00};
    ASSERT_TRUE(device.decodeInputReport(released, 3));
    // The release report must overwrite the 0x00E9 left by the previous decode, or the key would
    // seem to be held still.
    EXPECT_EQ(device.inputSection().dataItems[0].usageList[0], 0);
}

TEST_F(OpenedConsumer, DecodeOnlyTouchesItemsOfTheReportsId) {
    ASSERT_TRUE(device.open("fake:two#col02", true, false, true, false));
    EXPECT_EQ(device.caps().usagePage, 0x000C);
    const uint8_t other[3] = {0x02, 0xE9, 0x00};
    // A report with an ID that this collection does not use still decodes with success; it just
    // leaves the item unset. Callers must look at isDataSet, not only at the return value.
    ASSERT_TRUE(device.decodeInputReport(other, 3));
    EXPECT_FALSE(device.inputSection().dataItems[0].isDataSet);
    const uint8_t own[3] = {0x03, 0xE9, 0x00};
    ASSERT_TRUE(device.decodeInputReport(own, 3));
    EXPECT_TRUE(device.inputSection().dataItems[0].isDataSet);
    EXPECT_EQ(device.inputSection().dataItems[0].usageList[0], 0x00E9);
}

TEST_F(OpenedConsumer, FailedOpensLeaveNothingOpen) {
    // A good open comes first, so that the failed one has caps and items of an earlier interface
    // to clear away.
    ASSERT_TRUE(device.open("fake:consumer", true, false, true, false));
    EXPECT_FALSE(device.open("fake:denied", true, true, true, false));
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.lastOpenError(), EACCES);
    EXPECT_EQ(device.caps().usagePage, 0) << "nothing of the previous open remains";
    EXPECT_TRUE(device.inputSection().dataItems.empty());

    EXPECT_FALSE(device.open("fake:garbage", true, false, true, false))
        << "a descriptor that does not parse";
    EXPECT_FALSE(device.isOpen());
    EXPECT_FALSE(device.open(std::string(300, 'x'), true, false, true, false));
    uint8_t buffer[3];
    // Starting from 7 shows that readReport() itself writes the zero, even when no device is open.
    size_t got = 7;
    EXPECT_FALSE(device.readReport(buffer, 3, &got, 0));
    EXPECT_EQ(got, 0u);
}

TEST_F(OpenedConsumer, ReadTimesOutWithNothingTransferred) {
    ASSERT_TRUE(device.open("fake:consumer", true, false, true, false));
    uint8_t buffer[3];
    size_t got = 7;
    EXPECT_FALSE(device.readReport(buffer, 3, &got, 30));
    EXPECT_EQ(got, 0u);
    // The timeout did not close the device: the same open then reads this report in full.
    backend.deliver({0x00, 0xCD, 0x00});
    EXPECT_TRUE(device.readReport(buffer, 3, &got, 30));
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(buffer[1], 0xCD);
}

TEST_F(OpenedConsumer, CloseFromAnotherThreadEndsAnEndlessRead) {
    ASSERT_TRUE(device.open("fake:consumer", true, false, true, false));
    auto reader = std::async(std::launch::async, [&] {
        uint8_t buffer[3];
        size_t got = 7;
        bool ok = device.readReport(buffer, 3, &got, platform::kHidInfinite);
        return std::make_pair(ok, got);
    });
    // Whether close() comes before or during the read, the read must end.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    device.close();
    // The wait is limited before get() is called, because get() itself would wait without limit.
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    auto [ok, got] = reader.get();
    EXPECT_FALSE(ok);
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(device.isOpen());
}

TEST_F(OpenedConsumer, InterruptEndsTheReadUntilTheNextOpen) {
    ASSERT_TRUE(device.open("fake:consumer", true, false, true, false));
    auto reader = std::async(std::launch::async, [&] {
        uint8_t buffer[3];
        // The byte count is optional, so null is allowed here.
        return device.readReport(buffer, 3, nullptr, platform::kHidInfinite);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    device.interrupt();
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(reader.get());
    EXPECT_TRUE(device.isOpen()) << "the sections stay for a decode in progress";
    // The device still counts as open, but reads stay ended even with a report waiting. The report
    // is not lost: the read after the next open() gets it, with nothing delivered in between.
    backend.deliver({0x00, 0xCD, 0x00});
    uint8_t buffer[3];
    EXPECT_FALSE(device.readReport(buffer, 3, nullptr, 10));
    ASSERT_TRUE(device.open("fake:consumer", true, false, true, false));
    EXPECT_TRUE(device.readReport(buffer, 3, nullptr, 10));
}

}  // namespace
}  // namespace qm::testing
