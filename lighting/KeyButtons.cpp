/*
 * Finds the lighting slot and the preview frame index of a button from its control id. The
 * constant arrays are spread once into two tables indexed by the id minus 1000, so slotOfButton
 * and tintIndexOf need just a range test and one read. A new button must be in the source arrays
 * and inside the id range to be found.
 */
#include "lighting/KeyButtons.h"

#include <algorithm>

namespace qm::lighting {

// The row number is also the button's frame index, and it differs from the slot because the slots
// have gaps: control 1091 is row 13 but slot 14.
constexpr std::array<KeyButtonSlot, 106> kKeyButtonSlots = {{
    {1022, 0},   {1010, 1},   {1011, 2},   {1012, 3},   {1013, 4},   {1014, 5},   {1015, 6},
    {1023, 7},   {1024, 8},   {1025, 9},   {1026, 10},  {1027, 11},  {1028, 12},  {1091, 14},
    {1092, 15},  {1093, 16},  {1029, 21},  {1030, 22},  {1031, 23},  {1032, 24},  {1033, 25},
    {1034, 26},  {1035, 27},  {1036, 28},  {1037, 29},  {1038, 30},  {1039, 31},  {1040, 32},
    {1041, 33},  {1043, 34},  {1094, 35},  {1095, 36},  {1096, 37},  {1104, 38},  {1105, 39},
    {1106, 40},  {1107, 41},  {1056, 42},  {1044, 43},  {1045, 44},  {1046, 45},  {1047, 46},
    {1048, 47},  {1049, 48},  {1050, 49},  {1051, 50},  {1052, 51},  {1053, 52},  {1054, 53},
    {1055, 54},  {1097, 56},  {1098, 57},  {1099, 58},  {1108, 59},  {1109, 60},  {1110, 61},
    {1111, 62},  {1069, 63},  {1058, 64},  {1059, 65},  {1060, 66},  {1061, 67},  {1062, 68},
    {1063, 69},  {1064, 70},  {1065, 71},  {1066, 72},  {1067, 73},  {1068, 74},  {1042, 75},
    {1070, 76},  {1112, 80},  {1113, 81},  {1114, 82},  {1082, 84},  {1199, 85},  {1071, 86},
    {1072, 87},  {1073, 88},  {1074, 89},  {1075, 90},  {1076, 91},  {1077, 92},  {1078, 93},
    {1079, 94},  {1080, 95},  {1200, 96},  {1081, 97},  {1103, 99},  {1115, 101}, {1116, 102},
    {1117, 103}, {1118, 104}, {1083, 105}, {1084, 106}, {1085, 107}, {1090, 108}, {1086, 109},
    {1088, 111}, {1087, 112}, {1089, 113}, {1100, 119}, {1101, 120}, {1102, 121}, {1120, 123},
    {1119, 124},
}};

namespace {

// The three groups must add up to kTintableCount. One id too many fails to compile; one too few
// would leave an id of 0, for which Lookup would write at index -1000.
constexpr std::array<int, kTintableCount> buildTintable() {
    std::array<int, kTintableCount> ids{};
    size_t n = 0;
    for (const auto& k : kKeyButtonSlots)
        ids[n++] = k.controlId;
    ids[n++] = kFnButton;
    for (int g : kGKeyButtons)
        ids[n++] = g;
    return ids;
}

// Control ids of the key buttons lie in 1000..1200; a direct table keeps the
// lookups out of the preview's inner loops.
constexpr int kFirstId = 1000;
// Covers 1000 to 1200 inclusive. Lookup writes without a range check, so a higher id needs a
// larger span first.
constexpr int kIdSpan = 201;

struct Lookup {
    std::array<int16_t, kIdSpan> slot{};
    std::array<int16_t, kIdSpan> index{};
    Lookup() {
        // 0 is also the real slot of control 1022, so a slot alone cannot tell an unknown id; the
        // index table uses -1 for that.
        slot.fill(0);
        index.fill(-1);
        for (const auto& k : kKeyButtonSlots)
            slot[k.controlId - kFirstId] = int16_t(k.slot);
        slot[kFnButton - kFirstId] = kFnSlot;
        for (int g : kGKeyButtons)
            slot[g - kFirstId] = kGKeySlot;
        for (size_t i = 0; i < kTintableCount; ++i) {
            index[kTintableButtons[i] - kFirstId] = int16_t(i);
        }
    }
};

// Built on the first call and constant from then on.
const Lookup& lookup() {
    static const Lookup table;
    return table;
}

}  // namespace

// The header's extern declaration gives this constant external linkage, which constexpr alone
// would not.
constexpr std::array<int, kTintableCount> kTintableButtons = buildTintable();

int slotOfButton(int controlId) {
    if (controlId < kFirstId || controlId >= kFirstId + kIdSpan)
        return 0;
    return lookup().slot[controlId - kFirstId];
}

// For example, Fn (1174) gives 106, G1 (1000) gives 107 and G9 (1143) gives 115.
std::optional<size_t> tintIndexOf(int controlId) {
    if (controlId < kFirstId || controlId >= kFirstId + kIdSpan)
        return std::nullopt;
    int i = lookup().index[controlId - kFirstId];
    if (i < 0)
        return std::nullopt;
    return static_cast<size_t>(i);
}

bool isGKeyButton(int controlId) {
    return std::find(kGKeyButtons.begin(), kGKeyButtons.end(), controlId) != kGKeyButtons.end();
}

}  // namespace qm::lighting
