// HID report descriptor parsing with the results the Windows HID parser gives:
// one HidCollection per top-level collection ("preparsed data"), its caps with
// report byte lengths counted the Windows way, button caps, value caps, and the
// usage and value extraction from a report.
//
// Written by hand: Debian 12 has no library that parses report descriptors into
// this model (hidapi 0.13 only exposes the raw bytes, and the kernel's parser is
// not reachable from user space).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm::platform {

enum class HidReportKind { Input, Output, Feature };

// NTSTATUS values of the Windows HID parser.
namespace hidstatus {
inline constexpr uint32_t Success = 0x00110000;
inline constexpr uint32_t Null = 0x80110001;
inline constexpr uint32_t InvalidPreparsedData = 0xC0110001;
inline constexpr uint32_t InvalidReportType = 0xC0110002;
inline constexpr uint32_t InvalidReportLength = 0xC0110003;
inline constexpr uint32_t UsageNotFound = 0xC0110004;
inline constexpr uint32_t ValueOutOfRange = 0xC0110005;
inline constexpr uint32_t BadLogPhyValues = 0xC0110006;
inline constexpr uint32_t BufferTooSmall = 0xC0110007;
inline constexpr uint32_t IncompatibleReportId = 0xC011000A;
inline constexpr uint32_t NotValueArray = 0xC011000B;
inline constexpr uint32_t ButtonNotPressed = 0xC011000F;
inline constexpr uint32_t ReportDoesNotExist = 0xC0110010;
}  // namespace hidstatus

struct HidCaps {
    uint16_t usage = 0;
    uint16_t usagePage = 0;
    uint16_t inputReportByteLength = 0;
    uint16_t outputReportByteLength = 0;
    uint16_t featureReportByteLength = 0;
    uint16_t numberInputButtonCaps = 0;
    uint16_t numberInputValueCaps = 0;
    uint16_t numberInputDataIndices = 0;
    uint16_t numberOutputButtonCaps = 0;
    uint16_t numberOutputValueCaps = 0;
    uint16_t numberOutputDataIndices = 0;
    uint16_t numberFeatureButtonCaps = 0;
    uint16_t numberFeatureValueCaps = 0;
    uint16_t numberFeatureDataIndices = 0;
};

struct HidButtonCaps {
    uint16_t usagePage = 0;
    uint8_t reportId = 0;
    bool isRange = false;
    uint16_t usageMin = 0;  // the single usage when !isRange
    uint16_t usageMax = 0;
    uint16_t reportCount = 0;
    bool isArray = false;  // array field (else a bitmap of 1-bit variables)
};

struct HidValueCaps {
    uint16_t usagePage = 0;
    uint8_t reportId = 0;
    bool isRange = false;
    uint16_t usageMin = 0;  // the single usage when !isRange
    uint16_t usageMax = 0;
    uint16_t bitSize = 0;
    uint16_t reportCount = 0;
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;
    int32_t physicalMin = 0;
    int32_t physicalMax = 0;
};

class HidCollection {
  public:
    const HidCaps& caps() const;
    const std::vector<HidButtonCaps>& buttonCaps(HidReportKind kind) const;
    const std::vector<HidValueCaps>& valueCaps(HidReportKind kind) const;

    // HidP_MaxUsageListLength: usagePage 0 means every page.
    uint32_t maxUsageListLength(HidReportKind kind, uint16_t usagePage) const;

    // HidP_GetUsages: the usages on the page set in the report (bitmap bits and
    // non-null array elements). usages is filled up to its capacity `room`;
    // usageCount receives the number found (at most `room`: with BufferTooSmall it
    // is the number stored). report[0] is the report id.
    uint32_t getUsages(HidReportKind kind, uint16_t usagePage, uint16_t* usages, uint32_t room,
                       uint32_t* usageCount, const uint8_t* report, size_t reportLength) const;

    // HidP_GetUsageValue / HidP_GetScaledUsageValue.
    uint32_t getUsageValue(HidReportKind kind, uint16_t usagePage, uint16_t usage, uint32_t* value,
                           const uint8_t* report, size_t reportLength) const;
    uint32_t getScaledUsageValue(HidReportKind kind, uint16_t usagePage, uint16_t usage,
                                 int32_t* value, const uint8_t* report, size_t reportLength) const;

    // Report ids this collection uses for a kind (empty when reports are unnumbered).
    const std::vector<uint8_t>& reportIds(HidReportKind kind) const;

    struct Detail;  // the parsed fields, private to the parser
    explicit HidCollection(std::shared_ptr<const Detail> detail);

  private:
    std::shared_ptr<const Detail> detail_;
};

struct HidDescriptorParseResult {
    bool ok = false;
    std::string error;  // what was wrong, for diagnosis
    std::vector<HidCollection> collections;
    // A Report ID item appeared: every report of the interface starts with its id.
    bool reportIdsUsed = false;
};

HidDescriptorParseResult parseReportDescriptor(const uint8_t* data, size_t length);

}  // namespace qm::platform
