/*
 * Turns the bytes of a HID report descriptor into per-collection tables of button and value
 * fields, then answers usage and value queries against raw reports. The parser walks the items
 * once: global state lasts until changed, local state lasts until the next Main item, and each
 * Input, Output or Feature item reserves bits and appends caps to the open top-level collection.
 * When that collection closes, its lengths and counts are computed and its tables become
 * read-only, shared by copies of the collection object. Queries check the report length, compare
 * the leading id byte with each field's report id, and read the bits at the offsets recorded while
 * parsing.
 */
#include "platform/hid/HidReportDescriptor.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>

// Choices where the USB HID standard leaves room and the Windows parser is the
// model:
// - Logical Maximum is read signed like every other signed item, as Windows does:
//   `15 00 25 FF` gives 0..-1, so HidP_GetScaledUsageValue answers
//   BAD_LOG_PHY_VALUES for such a field (Linux would read 0..255). Array elements
//   are matched against the usage list instead of the logical range, so an array
//   declared that way still yields its usages.
// - A 1- or 2-byte Usage takes the Usage Page in force at the Main item (HID 1.11,
//   6.2.2.8); a 4-byte Usage carries its own page.
// - Caps of one Main item are listed last usage first, the order the Windows
//   parser gives; a Variable item with fewer usages than Report count gives the
//   extra fields to its last usage (a value array when Report Size > 1), extra
//   usages beyond Report count are dropped.
// - Every depth-0 collection is a top-level collection, whatever its type.
// - Within a Delimiter set only the first usage counts (aliases are not kept).
// - Usage Minimum without Usage Maximum (or the reverse) stands for a range of one.
// - Constant items, as the Windows parser treats them (checked against its
//   preparsed data of real devices): a Constant Array item gives no caps; a
//   Constant Variable item gives no caps for usage 0 and keeps the caps of a
//   real usage (Windows lists it as padding). Their bits count either way.

namespace qm::platform {

namespace {

// Must equal the number of HidReportKind enumerators, because the enum value directly indexes the
// per-kind arrays.
constexpr size_t kKindCount = 3;
// Counts entries, not usages: a whole range takes one entry.
constexpr size_t kMaxUsagesPerItem = 1024;
constexpr size_t kMaxGlobalStack = 64;
constexpr size_t kMaxCollectionDepth = 64;
// Report byte lengths are 16-bit in the caps, one byte of which is the id.
constexpr uint64_t kMaxReportBits = (0xFFFFull - 1) * 8;

// Bits of the data value of an Input, Output or Feature item: 0x02 alone is a data variable, 0x03
// a constant variable, 0x00 a data array.
constexpr uint32_t kFlagConstant = 0x01;
constexpr uint32_t kFlagVariable = 0x02;
constexpr uint32_t kFlagNullState = 0x40;

// An enum can hold a value cast from any integer. A negative one becomes huge as size_t, so this
// one comparison rejects both ends before the value is used as an index.
bool validKind(HidReportKind kind) {
    auto k = static_cast<size_t>(kind);
    return k < kKindCount;
}

// Little-endian bit field of up to 32 bits; bits outside the report read as 0.
uint32_t readBits(const uint8_t* report, size_t length, uint64_t bitOffset, unsigned bits) {
    uint32_t value = 0;
    // Keeps the shift by i below 32, which would be undefined for a uint32_t.
    bits = std::min(bits, 32u);
    for (unsigned i = 0; i < bits; ++i) {
        uint64_t bit = bitOffset + i;
        uint64_t byte = bit / 8;
        if (byte >= length) {
            break;
        }
        // Bits are numbered from the least significant bit of each byte. With report {0x01, 0xB4},
        // offset 10 and 3 bits, bits 2, 3 and 4 of 0xB4 are 1, 0, 1, so the result is 5.
        if (report[byte] & (1u << (bit % 8))) {
            value |= 1u << i;
        }
    }
    return value;
}

// Reads the low bits as two's complement: 0xFF with 8 bits is 255 - 256 = -1, while 0x7F stays
// 127. The raw value must have no bits set above the given width.
int32_t signExtend(uint32_t raw, unsigned bits) {
    // Zero bits comes from items without data, and 32 already has its sign in place; either would
    // make one of the shifts below meaningless.
    if (bits == 0 || bits >= 32) {
        return static_cast<int32_t>(raw);
    }
    uint32_t sign = 1u << (bits - 1);
    if (raw & sign) {
        return static_cast<int32_t>(static_cast<int64_t>(raw) - (int64_t{1} << bits));
    }
    return static_cast<int32_t>(raw);
}

}  // namespace

// The parsed layout of one top-level collection. It is filled through CollectionBuild and
// afterwards reached only as const, so copies of a HidCollection can share it.
struct HidCollection::Detail {
    // Where the controls of one button caps sit in a report.
    struct ButtonLoc {
        uint64_t bitOffset = 0;  // from the start of the report, id byte included
        uint16_t bitSize = 0;
        uint16_t count = 0;  // array elements, or bitmap bits
        bool isArray = false;
        int32_t logicalMin = 0;
        uint32_t indexStart = 0;  // arrays: first index (value - Logical Min) of these usages
    };
    // Position of the first field of one value caps; the fields of the following usages come after
    // it in steps of the caps' bitSize.
    struct ValueLoc {
        uint64_t bitOffset = 0;
        bool hasNullState = false;
    };
    // Caps and locations are parallel vectors: buttonLocs[i] belongs to buttonCaps[i], and
    // valueLocs[i] to valueCaps[i]. Any reordering must be done to both.
    struct Kind {
        std::vector<HidButtonCaps> buttonCaps;
        std::vector<ButtonLoc> buttonLocs;
        std::vector<HidValueCaps> valueCaps;
        std::vector<ValueLoc> valueLocs;
        // In ascending order, without id 0, which stands for unnumbered reports.
        std::vector<uint8_t> reportIds;
        // Length of the longest report of this kind with its id byte, or 0 when the collection has
        // no item of this kind.
        uint16_t byteLength = 0;
    };

    HidCaps caps;
    std::array<Kind, kKindCount> kinds;
};

namespace {

using Detail = HidCollection::Detail;

// Static empty results, so that accessors returning references have something to refer to when
// there is no detail or the kind is out of range.
const HidCaps kNoCaps{};
const std::vector<HidButtonCaps> kNoButtonCaps;
const std::vector<HidValueCaps> kNoValueCaps;
const std::vector<uint8_t> kNoReportIds;

// Item state that carries over from one Main item to the next, even across top-level collections.
// Push and Pop save and restore it as a whole, including the report id.
struct Globals {
    uint16_t usagePage = 0;
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;
    int32_t physicalMin = 0;
    int32_t physicalMax = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

// A usage as written: the page is known only for 4-byte usages until the Main item.
struct RawUsage {
    // For an extended usage the upper 16 bits are the page and the lower 16 the usage: 0x00090001
    // is usage 1 on page 9.
    uint32_t value = 0;
    bool extended = false;
};

// A single usage is stored with min equal to max, so later code can treat it like a range.
struct UsageEntry {
    RawUsage min;
    RawUsage max;
    bool isRange = false;
};

struct ResolvedUsage {
    uint16_t page = 0;
    uint16_t min = 0;
    uint16_t max = 0;
    bool isRange = false;
    // Requires max >= min, which resolveUsages ensures. The result is 32-bit because 0..0xFFFF
    // holds 65536 usages.
    uint32_t size() const { return static_cast<uint32_t>(max) - min + 1; }
};

// State that applies to the next Main item only. At most one of the pending bounds is set between
// items, since completeRange consumes a pair as soon as both are there.
struct Locals {
    std::vector<UsageEntry> usages;
    bool hasMin = false;
    bool hasMax = false;
    RawUsage pendingMin;
    RawUsage pendingMax;
    bool inDelimiter = false;
    // Size of the usage list when the delimiter set opened; growth beyond it shows that the set
    // already has its usage.
    size_t usagesAtDelimiter = 0;

    void clear() { *this = Locals{}; }

    // Once true, further usages and bounds are ignored until the set is closed. A pending bound
    // does not count yet, so its partner is still accepted.
    bool delimiterFull() const { return inDelimiter && usages.size() > usagesAtDelimiter; }

    // Called when no partner can come any more: at a Main item, or when the same bound is given
    // again.
    void flushLoneBound() {
        if (hasMin != hasMax) {
            RawUsage only = hasMin ? pendingMin : pendingMax;
            usages.push_back(UsageEntry{only, only, true});
        }
        hasMin = hasMax = false;
    }

    // Called after either bound, so minimum and maximum may come in either order.
    void completeRange() {
        if (hasMin && hasMax) {
            usages.push_back(UsageEntry{pendingMin, pendingMax, true});
            hasMin = hasMax = false;
        }
    }
};

// Working state of the top-level collection being parsed. The bit counts leave out the id byte,
// and the ordered map is what makes reportIds come out ascending.
struct CollectionBuild {
    std::shared_ptr<Detail> detail = std::make_shared<Detail>();
    std::array<std::map<uint8_t, uint64_t>, kKindCount> bits;  // per report id
    // Set by any item of the kind, even pure padding, so that a report without caps still gets a
    // length.
    std::array<bool, kKindCount> present{};
};

// Single-pass parser: create it, call run() once, take the result. It keeps only a pointer to the
// descriptor, so the bytes must outlive it.
class Parser {
  public:
    Parser(const uint8_t* data, size_t length) : data_(data), length_(length) {}

    HidDescriptorParseResult run();

  private:
    // Returns false so that handlers can write `return fail(...)`, which makes run() stop at that
    // item. The offset is the byte position of the item's prefix.
    bool fail(size_t offset, const std::string& what) {
        result_.ok = false;
        result_.error = what + " at offset " + std::to_string(offset);
        return false;
    }

    bool global(uint8_t tag, uint32_t value, int32_t svalue, size_t offset);
    bool local(uint8_t tag, uint32_t value, unsigned dataSize, size_t offset);
    bool mainItem(uint8_t tag, uint32_t value, size_t offset);
    bool field(HidReportKind kind, uint32_t flags, size_t offset);
    std::vector<ResolvedUsage> resolveUsages() const;
    ResolvedUsage resolve(const UsageEntry& entry) const;
    void finishCollection();

    const uint8_t* data_;
    size_t length_;
    HidDescriptorParseResult result_;
    Globals globals_;
    std::vector<Globals> globalStack_;
    Locals locals_;
    // Counts open collections of every level. current_ is set exactly while this is above zero.
    size_t depth_ = 0;
    std::unique_ptr<CollectionBuild> current_;
};

// Must run at the Main item, because a short usage takes whatever page is in force then, even one
// set after the usage was written.
ResolvedUsage Parser::resolve(const UsageEntry& entry) const {
    auto pageOf = [this](const RawUsage& u) {
        return u.extended ? static_cast<uint16_t>(u.value >> 16) : globals_.usagePage;
    };
    ResolvedUsage r;
    r.isRange = entry.isRange;
    // A range has one page. The minimum's page wins unless only the maximum was written with its
    // own page.
    r.page = entry.min.extended || !entry.max.extended ? pageOf(entry.min) : pageOf(entry.max);
    r.min = static_cast<uint16_t>(entry.min.value & 0xFFFF);
    r.max = static_cast<uint16_t>(entry.max.value & 0xFFFF);
    return r;
}

std::vector<ResolvedUsage> Parser::resolveUsages() const {
    std::vector<ResolvedUsage> out;
    out.reserve(locals_.usages.size());
    for (const UsageEntry& e : locals_.usages) {
        ResolvedUsage r = resolve(e);
        // Dropping these also protects size(): 5..3 would give 3 - 5 + 1, which wraps to
        // 0xFFFFFFFF.
        if (r.max < r.min) {
            continue;  // a reversed range names no usage
        }
        out.push_back(r);
    }
    return out;
}

// The tag still holds the type bits but not the size bits, so case 0x04 matches the prefixes 0x05,
// 0x06 and 0x07 alike. Only the four limits use the sign-extended value.
bool Parser::global(uint8_t tag, uint32_t value, int32_t svalue, size_t offset) {
    switch (tag) {
        case 0x04:
            globals_.usagePage = static_cast<uint16_t>(value & 0xFFFF);
            break;
        case 0x14:
            globals_.logicalMin = svalue;
            break;
        case 0x24:
            globals_.logicalMax = svalue;
            break;
        case 0x34:
            globals_.physicalMin = svalue;
            break;
        case 0x44:
            globals_.physicalMax = svalue;
            break;
        case 0x74:
            // Together with the same limit on Report Count, this makes the 16-bit casts in field()
            // lossless and keeps its size times count product far inside 64 bits.
            if (value > 0xFFFF) {
                return fail(offset, "Report Size too large");
            }
            globals_.reportSize = value;
            break;
        case 0x84:
            // Zero is kept to mean "no Report ID item so far", and the id must fit the single
            // leading byte of a report.
            if (value == 0 || value > 0xFF) {
                return fail(offset, "invalid Report ID " + std::to_string(value));
            }
            globals_.reportId = static_cast<uint8_t>(value);
            // Describes the whole descriptor, so it lies outside Globals and a later Pop does not
            // undo it.
            result_.reportIdsUsed = true;
            break;
        case 0x94:
            if (value > 0xFFFF) {
                return fail(offset, "Report Count too large");
            }
            globals_.reportCount = value;
            break;
        case 0xA4:
            if (globalStack_.size() >= kMaxGlobalStack) {
                return fail(offset, "Push nested too deeply");
            }
            globalStack_.push_back(globals_);
            break;
        case 0xB4:
            if (globalStack_.empty()) {
                return fail(offset, "Pop without Push");
            }
            // Everything set since the matching Push is lost, including the usage page and the
            // report id.
            globals_ = globalStack_.back();
            globalStack_.pop_back();
            break;
        default:
            break;  // units and reserved tags do not affect the caps
    }
    return true;
}

bool Parser::local(uint8_t tag, uint32_t value, unsigned dataSize, size_t offset) {
    // The data size has to be passed in, because the value alone cannot tell a 4-byte usage on
    // page 0 from a short one.
    RawUsage usage{value, dataSize == 4};
    switch (tag) {
        case 0x08:
            if (locals_.delimiterFull()) {
                break;
            }
            locals_.usages.push_back(UsageEntry{usage, usage, false});
            break;
        case 0x18:
            if (locals_.delimiterFull()) {
                break;
            }
            // A second minimum before any maximum closes the first one. `19 01 19 05 29 08` gives
            // the entries 1..1 and 5..8.
            if (locals_.hasMin) {
                locals_.flushLoneBound();
            }
            locals_.pendingMin = usage;
            locals_.hasMin = true;
            locals_.completeRange();
            break;
        case 0x28:
            if (locals_.delimiterFull()) {
                break;
            }
            if (locals_.hasMax) {
                locals_.flushLoneBound();
            }
            locals_.pendingMax = usage;
            locals_.hasMax = true;
            locals_.completeRange();
            break;
        case 0xA8:
            // The value 1 opens a set; any other value closes it.
            if (value == 1) {
                locals_.inDelimiter = true;
                locals_.usagesAtDelimiter = locals_.usages.size();
            } else {
                locals_.inDelimiter = false;
            }
            break;
        default:
            break;  // designators and strings do not affect the caps
    }
    if (locals_.usages.size() > kMaxUsagesPerItem) {
        return fail(offset, "too many usages for one item");
    }
    return true;
}

// Dispatches one Main item and ends the life of the local items before it. A false result stops
// the parse, so the early returns need not clear the locals.
bool Parser::mainItem(uint8_t tag, uint32_t value, size_t offset) {
    // Has to come before field() and resolveUsages(), which read only the finished entries and
    // would miss a pending bound.
    locals_.flushLoneBound();
    bool ok = true;
    switch (tag) {
        case 0x80:
            ok = field(HidReportKind::Input, value, offset);
            break;
        case 0x90:
            ok = field(HidReportKind::Output, value, offset);
            break;
        case 0xB0:
            ok = field(HidReportKind::Feature, value, offset);
            break;
        case 0xA0: {
            // Nested collections only raise the depth. Their own usages are discarded, and their
            // fields go to the enclosing top-level collection.
            if (depth_ >= kMaxCollectionDepth) {
                return fail(offset, "collections nested too deeply");
            }
            if (depth_ == 0) {
                current_ = std::make_unique<CollectionBuild>();
                HidCaps& caps = current_->detail->caps;
                std::vector<ResolvedUsage> usages = resolveUsages();
                // Without a usage the collection keeps usage 0 on the current page; with several,
                // the first one written names it.
                if (usages.empty()) {
                    caps.usagePage = globals_.usagePage;
                } else {
                    caps.usagePage = usages.front().page;
                    caps.usage = usages.front().min;
                }
            }
            ++depth_;
            break;
        }
        case 0xC0:
            if (depth_ == 0) {
                return fail(offset, "End Collection without Collection");
            }
            // Only the outermost End Collection publishes the result.
            if (--depth_ == 0) {
                finishCollection();
            }
            break;
        default:
            break;  // reserved main items
    }
    // Done for every kind of Main item, reserved ones too, so usages never leak into the next
    // item.
    locals_.clear();
    return ok;
}

// Adds one Input, Output or Feature item: reserves its bits in the report, splits them among the
// usages, and appends the resulting caps. Caps are collected in local vectors first so that their
// order can be reversed within this item alone.
bool Parser::field(HidReportKind kind, uint32_t flags, size_t offset) {
    if (!current_) {
        return true;  // outside every collection: belongs to no top-level collection
    }
    auto k = static_cast<size_t>(kind);
    Detail::Kind& out = current_->detail->kinds[k];
    const uint8_t rid = globals_.reportId;
    // Bits are counted per kind and report id, so items of different ids may alternate and each
    // report still has contiguous offsets. The first access creates the entry, which also makes
    // the id appear in reportIds.
    uint64_t& used = current_->bits[k][rid];
    // The first 8 bits are the id byte, reserved even when the descriptor has no ids. Eight 1-bit
    // buttons thus start at bit 8, and the next field at bit 16.
    const uint64_t fieldStart = 8 + used;
    // Advanced before any early return below, because padding must still shift the fields after
    // it.
    used += uint64_t{globals_.reportSize} * globals_.reportCount;
    if (used > kMaxReportBits) {
        return fail(offset, "report too long");
    }
    current_->present[k] = true;

    const auto size = static_cast<uint16_t>(globals_.reportSize);
    const auto count = static_cast<uint16_t>(globals_.reportCount);
    std::vector<ResolvedUsage> usages = resolveUsages();
    if (count == 0 || size == 0 || usages.empty()) {
        return true;  // padding: counted in the length, no caps
    }

    std::vector<HidButtonCaps> buttons;
    std::vector<Detail::ButtonLoc> buttonLocs;
    std::vector<HidValueCaps> values;
    std::vector<Detail::ValueLoc> valueLocs;

    const bool constant = (flags & kFlagConstant) != 0;
    // An array element holds an index into the usages of the item joined end to end. Every entry
    // gets its own caps over the same bits, told apart by indexStart: for 0x04..0x06 followed by
    // 0x10, the starts are 0 and 3.
    if (!(flags & kFlagVariable)) {
        if (constant) {
            return true;  // a constant array: padding, whatever its usages
        }
        uint32_t indexStart = 0;
        for (const ResolvedUsage& u : usages) {
            buttons.push_back(
                HidButtonCaps{u.page, rid, u.isRange, u.min, u.max, count, /*isArray=*/true});
            buttonLocs.push_back(
                Detail::ButtonLoc{fieldStart, size, count, true, globals_.logicalMin, indexStart});
            indexStart += u.size();
        }
    } else {
        // In a variable item each field belongs to one usage, handed out in the order written; bit
        // follows the start of the next field.
        uint32_t remaining = count;
        uint64_t bit = fieldStart;
        for (size_t i = 0; i < usages.size() && remaining > 0; ++i) {
            ResolvedUsage u = usages[i];
            bool last = i + 1 == usages.size();
            // With count 8 and two single usages, the first takes one field and the last takes the
            // remaining seven.
            uint32_t take = last ? remaining : std::min(u.size(), remaining);
            // Trims a range to the fields left: 1..16 with eight fields becomes 1..8.
            if (u.size() > take) {
                u.max = static_cast<uint16_t>(u.min + take - 1);
            }
            if (constant && u.min == 0 && u.max == 0) {
                // Padding without a usage: its fields are skipped, no caps.
            } else if (size == 1) {
                buttons.push_back(HidButtonCaps{u.page, rid, u.isRange, u.min, u.max,
                                                static_cast<uint16_t>(take), false});
                buttonLocs.push_back(
                    Detail::ButtonLoc{bit, 1, static_cast<uint16_t>(take), false, 0, 0});
            } else {
                values.push_back(HidValueCaps{u.page, rid, u.isRange, u.min, u.max, size,
                                              static_cast<uint16_t>(take), globals_.logicalMin,
                                              globals_.logicalMax, globals_.physicalMin,
                                              globals_.physicalMax});
                valueLocs.push_back(Detail::ValueLoc{bit, (flags & kFlagNullState) != 0});
            }
            // Runs for skipped padding too, so the usages after it keep their true position.
            bit += uint64_t{take} * size;
            remaining -= take;
        }
    }
    // Reversed within this item only; items themselves stay in descriptor order. Usages 0x30 and
    // 0x31 of one item are listed as 0x31, 0x30. Caps and locations are reversed alike to keep
    // their indexes paired.
    out.buttonCaps.insert(out.buttonCaps.end(), buttons.rbegin(), buttons.rend());
    out.buttonLocs.insert(out.buttonLocs.end(), buttonLocs.rbegin(), buttonLocs.rend());
    out.valueCaps.insert(out.valueCaps.end(), values.rbegin(), values.rend());
    out.valueLocs.insert(out.valueLocs.end(), valueLocs.rbegin(), valueLocs.rend());
    return true;
}

// Computes the report lengths and the summary counts, then hands the collection over to the
// result. It needs all fields of the collection, so it runs only at depth 0.
void Parser::finishCollection() {
    Detail& d = *current_->detail;
    HidCaps& caps = d.caps;
    for (size_t k = 0; k < kKindCount; ++k) {
        Detail::Kind& kind = d.kinds[k];
        uint64_t maxBytes = 0;
        for (const auto& [rid, bits] : current_->bits[k]) {
            // All report ids of a kind share the length of the longest. With 10 bits for id 1 and
            // 24 for id 2, that is 3 data bytes, 4 with the id.
            maxBytes = std::max<uint64_t>(maxBytes, (bits + 7) / 8);
            if (rid != 0) {
                kind.reportIds.push_back(rid);
            }
        }
        kind.byteLength = current_->present[k] ? static_cast<uint16_t>(1 + maxBytes) : 0;

        // One data index per usage: a range counts each of its usages, while a single usage counts
        // once however many fields it has.
        uint32_t indices = 0;
        for (const HidButtonCaps& b : kind.buttonCaps) {
            indices += b.isRange ? uint32_t{b.usageMax} - b.usageMin + 1 : 1;
        }
        for (const HidValueCaps& v : kind.valueCaps) {
            indices += v.isRange ? uint32_t{v.usageMax} - v.usageMin + 1 : 1;
        }
        // Counts too large for the 16-bit caps stop at 0xFFFF instead of wrapping to a small
        // number.
        auto clamp16 = [](size_t n) { return static_cast<uint16_t>(std::min<size_t>(n, 0xFFFF)); };
        uint16_t buttons = clamp16(kind.buttonCaps.size());
        uint16_t values = clamp16(kind.valueCaps.size());
        uint16_t dataIndices = clamp16(indices);
        switch (static_cast<HidReportKind>(k)) {
            case HidReportKind::Input:
                caps.inputReportByteLength = kind.byteLength;
                caps.numberInputButtonCaps = buttons;
                caps.numberInputValueCaps = values;
                caps.numberInputDataIndices = dataIndices;
                break;
            case HidReportKind::Output:
                caps.outputReportByteLength = kind.byteLength;
                caps.numberOutputButtonCaps = buttons;
                caps.numberOutputValueCaps = values;
                caps.numberOutputDataIndices = dataIndices;
                break;
            case HidReportKind::Feature:
                caps.featureReportByteLength = kind.byteLength;
                caps.numberFeatureButtonCaps = buttons;
                caps.numberFeatureValueCaps = values;
                caps.numberFeatureDataIndices = dataIndices;
                break;
        }
    }
    // The collection shares ownership of the detail, so it stays alive when the build state is
    // dropped on the next line.
    result_.collections.emplace_back(std::shared_ptr<const Detail>(current_->detail));
    current_.reset();
}

// Reads items until the end or the first error. Collections finished before an error are still in
// the result here; parseReportDescriptor removes them.
HidDescriptorParseResult Parser::run() {
    result_.ok = true;
    size_t pos = 0;
    while (pos < length_) {
        const size_t offset = pos;
        const uint8_t prefix = data_[pos];
        // Tested before the normal decoding, where this prefix would look like a reserved item
        // with two data bytes.
        if (prefix == 0xFE) {  // long item: no long items are defined, skip it
            // Prefix, size byte and tag byte must be present before the size can be read.
            if (length_ - pos < 3) {
                fail(offset, "truncated long item");
                return result_;
            }
            size_t dataSize = data_[pos + 1];
            // Subtracting from the length, which the check above keeps from going negative, avoids
            // any overflow in the bounds test.
            if (length_ - pos - 3 < dataSize) {
                fail(offset, "truncated long item");
                return result_;
            }
            pos += 3 + dataSize;
            continue;
        }
        const unsigned sizeCode = prefix & 0x03;
        // Size codes 0, 1 and 2 are byte counts, but code 3 means four bytes.
        const unsigned dataSize = sizeCode == 3 ? 4 : sizeCode;
        if (length_ - pos - 1 < dataSize) {
            fail(offset, "truncated item");
            return result_;
        }
        uint32_t value = 0;
        for (unsigned i = 0; i < dataSize; ++i) {
            value |= uint32_t{data_[pos + 1 + i]} << (8 * i);
        }
        // Both readings are kept: `26 FF 00` gives 255 either way, while a single byte FF is 255
        // unsigned and -1 signed.
        const int32_t svalue = signExtend(value, dataSize * 8);
        pos += 1 + dataSize;

        // Drops only the two size bits; the type bits stay in the tag, which is why the handlers'
        // case labels include them.
        const uint8_t tag = prefix & 0xFC;
        bool ok = true;
        switch ((prefix >> 2) & 0x03) {
            case 0:
                ok = mainItem(tag, value, offset);
                break;
            case 1:
                ok = global(tag, value, svalue, offset);
                break;
            case 2:
                ok = local(tag, value, dataSize, offset);
                break;
            default:
                break;  // reserved item type
        }
        if (!ok) {
            return result_;
        }
    }
    if (depth_ != 0) {
        fail(length_, "collection not closed");
        return result_;
    }
    return result_;
}

}  // namespace

// Parses all or nothing: the result holds either every top-level collection or none and an error
// text. An empty descriptor succeeds with no collections, and a null pointer is accepted for
// length 0 because nothing is read.
HidDescriptorParseResult parseReportDescriptor(const uint8_t* data, size_t length) {
    if (!data && length != 0) {
        HidDescriptorParseResult r;
        r.error = "no descriptor";
        return r;
    }
    HidDescriptorParseResult result = Parser(data, length).run();
    if (!result.ok) {
        result.collections.clear();
    }
    return result;
}

// A null detail is allowed: the accessors then return empty results and the report queries return
// InvalidPreparsedData.
HidCollection::HidCollection(std::shared_ptr<const Detail> detail) : detail_(std::move(detail)) {}

const HidCaps& HidCollection::caps() const {
    return detail_ ? detail_->caps : kNoCaps;
}

// The reference points into the shared detail, so it stays valid only while some copy of this
// collection exists.
const std::vector<HidButtonCaps>& HidCollection::buttonCaps(HidReportKind kind) const {
    if (!detail_ || !validKind(kind)) {
        return kNoButtonCaps;
    }
    return detail_->kinds[static_cast<size_t>(kind)].buttonCaps;
}

const std::vector<HidValueCaps>& HidCollection::valueCaps(HidReportKind kind) const {
    if (!detail_ || !validKind(kind)) {
        return kNoValueCaps;
    }
    return detail_->kinds[static_cast<size_t>(kind)].valueCaps;
}

const std::vector<uint8_t>& HidCollection::reportIds(HidReportKind kind) const {
    if (!detail_ || !validKind(kind)) {
        return kNoReportIds;
    }
    return detail_->kinds[static_cast<size_t>(kind)].reportIds;
}

// Adds up the fields of all report ids, and counts an array once for each of its caps. For a given
// page this is an upper bound on what getUsages can find, hence enough room for its buffer.
uint32_t HidCollection::maxUsageListLength(HidReportKind kind, uint16_t usagePage) const {
    uint32_t total = 0;
    for (const HidButtonCaps& b : buttonCaps(kind)) {
        if (usagePage == 0 || b.usagePage == usagePage) {
            total += b.reportCount;
        }
    }
    return total;
}

uint32_t HidCollection::getUsages(HidReportKind kind, uint16_t usagePage, uint16_t* usages,
                                  uint32_t room, uint32_t* usageCount, const uint8_t* report,
                                  size_t reportLength) const {
    if (usageCount) {
        *usageCount = 0;
    }
    if (!detail_) {
        return hidstatus::InvalidPreparsedData;
    }
    if (!validKind(kind)) {
        return hidstatus::InvalidReportType;
    }
    const Detail::Kind& k = detail_->kinds[static_cast<size_t>(kind)];
    // The length must match exactly, so a shorter report has to be padded to the longest report of
    // its kind. A kind without fields has length 0 and rejects every report.
    if (!report || reportLength == 0 || reportLength != k.byteLength) {
        return hidstatus::InvalidReportLength;
    }
    // Without a buffer nothing is stored, and the call ends in BufferTooSmall as soon as one usage
    // is found.
    if (!usages) {
        room = 0;
    }

    uint64_t found = 0;
    // Keeps counting past the end of the buffer so that the shortage can be reported. The same
    // usage in two array elements is stored twice.
    auto emit = [&](uint32_t usage) {
        if (found < room) {
            usages[found] = static_cast<uint16_t>(usage);
        }
        ++found;
    };
    bool matched = false;
    bool otherReport = false;
    for (size_t i = 0; i < k.buttonCaps.size(); ++i) {
        const HidButtonCaps& caps = k.buttonCaps[i];
        const Detail::ButtonLoc& loc = k.buttonLocs[i];
        // Compared literally: page 0 is no wildcard here, unlike in maxUsageListLength.
        if (caps.usagePage != usagePage) {
            continue;
        }
        // Unnumbered fields have id 0, so their reports must start with a zero byte. A mismatch is
        // remembered to choose the right status at the end.
        if (caps.reportId != report[0]) {
            otherReport = true;
            continue;
        }
        matched = true;
        const uint32_t usageCountInCaps = uint32_t{caps.usageMax} - caps.usageMin + 1;
        if (loc.isArray) {
            for (uint32_t e = 0; e < loc.count; ++e) {
                uint32_t raw = readBits(report, reportLength,
                                        loc.bitOffset + uint64_t{e} * loc.bitSize, loc.bitSize);
                if (raw == 0) {
                    continue;  // no control active in this element
                }
                int64_t element =
                    loc.logicalMin < 0 ? signExtend(raw, loc.bitSize) : static_cast<int64_t>(raw);
                // With Logical Minimum 1 and usages 0xE0..0xE7 at indexStart 0, the element 3 has
                // index 2 and means 0xE2. Caps of the same array starting at index 8 skip it. The
                // subtraction is 64-bit so that extreme limits cannot overflow.
                int64_t index = element - loc.logicalMin;
                if (index < loc.indexStart || index >= int64_t{loc.indexStart} + usageCountInCaps) {
                    continue;  // null value or another usage of the same array
                }
                emit(caps.usageMin + static_cast<uint32_t>(index - loc.indexStart));
            }
        } else {
            // A single usage that was given several bits has only its first bit tested here.
            uint32_t bits = std::min<uint32_t>(usageCountInCaps, loc.count);
            for (uint32_t b = 0; b < bits; ++b) {
                if (readBits(report, reportLength, loc.bitOffset + b, 1)) {
                    emit(caps.usageMin + b);
                }
            }
        }
    }
    if (!matched) {
        return otherReport ? hidstatus::IncompatibleReportId : hidstatus::UsageNotFound;
    }
    // The first `room` usages are already in the buffer at this point.
    if (found > room) {
        if (usageCount) {
            *usageCount = room;
        }
        return hidstatus::BufferTooSmall;
    }
    if (usageCount) {
        *usageCount = static_cast<uint32_t>(found);
    }
    return hidstatus::Success;
}

namespace {

// caps is null unless status is Success and points into the detail, so it must not outlive it. raw
// holds the bits without sign extension.
struct ValueLookup {
    uint32_t status = hidstatus::UsageNotFound;
    const HidValueCaps* caps = nullptr;
    uint32_t raw = 0;
};

// Finds the first value caps that matches page, usage and report id. As the caps of one item are
// listed in reverse, a usage repeated within an item resolves to the one written last.
// hasNullState is written only on success.
ValueLookup findValue(const Detail* detail, HidReportKind kind, uint16_t usagePage, uint16_t usage,
                      const uint8_t* report, size_t reportLength, bool* hasNullState) {
    ValueLookup r;
    if (!detail) {
        r.status = hidstatus::InvalidPreparsedData;
        return r;
    }
    if (!validKind(kind)) {
        r.status = hidstatus::InvalidReportType;
        return r;
    }
    const Detail::Kind& k = detail->kinds[static_cast<size_t>(kind)];
    if (!report || reportLength == 0 || reportLength != k.byteLength) {
        r.status = hidstatus::InvalidReportLength;
        return r;
    }
    bool otherReport = false;
    for (size_t i = 0; i < k.valueCaps.size(); ++i) {
        const HidValueCaps& caps = k.valueCaps[i];
        if (caps.usagePage != usagePage || usage < caps.usageMin || usage > caps.usageMax) {
            continue;
        }
        if (caps.reportId != report[0]) {
            otherReport = true;
            continue;
        }
        // The raw value has room for 32 bits, so a wider field is refused rather than cut off.
        if (caps.bitSize > 32) {
            r.status = hidstatus::BufferTooSmall;
            return r;
        }
        // A value array answers with its first field, a range with the field of the usage.
        uint64_t bit =
            k.valueLocs[i].bitOffset + static_cast<uint64_t>(usage - caps.usageMin) * caps.bitSize;
        // For usages 0x30..0x32 with 16-bit fields starting at bit 8, usage 0x32 is read from bit
        // 8 + 2 * 16 = 40.
        r.raw = readBits(report, reportLength, bit, caps.bitSize);
        r.caps = &caps;
        r.status = hidstatus::Success;
        if (hasNullState) {
            *hasNullState = k.valueLocs[i].hasNullState;
        }
        return r;
    }
    r.status = otherReport ? hidstatus::IncompatibleReportId : hidstatus::UsageNotFound;
    return r;
}

}  // namespace

// Returns the bits as they are, so a negative value comes back without its sign. On failure *value
// is left untouched, unlike in getScaledUsageValue, which sets it to 0 first.
uint32_t HidCollection::getUsageValue(HidReportKind kind, uint16_t usagePage, uint16_t usage,
                                      uint32_t* value, const uint8_t* report,
                                      size_t reportLength) const {
    ValueLookup found =
        findValue(detail_.get(), kind, usagePage, usage, report, reportLength, nullptr);
    if (found.status == hidstatus::Success && value) {
        *value = found.raw;
    }
    return found.status;
}

uint32_t HidCollection::getScaledUsageValue(HidReportKind kind, uint16_t usagePage, uint16_t usage,
                                            int32_t* value, const uint8_t* report,
                                            size_t reportLength) const {
    if (value) {
        *value = 0;
    }
    bool hasNullState = false;
    ValueLookup found =
        findValue(detail_.get(), kind, usagePage, usage, report, reportLength, &hasNullState);
    if (found.status != hidstatus::Success) {
        return found.status;
    }
    const HidValueCaps& caps = *found.caps;
    // Widened because the difference of two 32-bit limits can need 33 bits.
    const int64_t lmin = caps.logicalMin;
    const int64_t lmax = caps.logicalMax;
    const int64_t pmin = caps.physicalMin;
    const int64_t pmax = caps.physicalMax;
    // Both physical limits at 0 means none were given; the logical value is then returned
    // unscaled.
    const bool hasPhysical = pmin != 0 || pmax != 0;
    // Equal logical limits matter only when scaling, where they would make the divisor 0. Equal
    // physical limits pass, and every value maps to that limit.
    if (lmin > lmax || (hasPhysical && (lmin == lmax || pmin > pmax))) {
        return hidstatus::BadLogPhyValues;
    }
    // A negative Logical Minimum marks the field as signed: the 8-bit value 0xFB in -127..127 is
    // -5.
    const int64_t logical =
        lmin < 0 ? signExtend(found.raw, caps.bitSize) : static_cast<int64_t>(found.raw);
    if (logical < lmin || logical > lmax) {
        return hasNullState ? hidstatus::Null : hidstatus::ValueOutOfRange;
    }
    int64_t scaled = logical;
    if (hasPhysical) {
        // Linear map, rounded to nearest like the MulDiv the Windows parser uses.
        const int64_t num = (logical - lmin) * (pmax - pmin);
        // Both differences are non-negative here, so adding half the divisor rounds to nearest.
        // With logical 0..255 and physical 0..100, the value 129 gives (2 * 12900 + 255) / 510 =
        // 51, where plain division would give 50.
        const int64_t den = lmax - lmin;
        scaled = pmin + (2 * num + den) / (2 * den);
    }
    if (value) {
        *value = static_cast<int32_t>(std::clamp<int64_t>(
            scaled, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
    return hidstatus::Success;
}

}  // namespace qm::platform
