/*
 * Supplies the preview's colours, brightness curves, key layouts and fade steps. Short hand-set
 * ramps are expanded at compile time: the rise and fall ramps form the colour wheel, and the wave
 * ramp serves both the wave and the upper part of the breath curve. The layout tables hold control
 * ids, which the engine resolves to tint indices and slots, with 0 meaning no key. The fade
 * function is the only run-time code here and keeps no state, so callers store the level it
 * returns.
 */
#include "lighting/PreviewTables.h"

namespace qm::lighting::preview {

namespace {

// This ramp opens at 1 and ends at 255, while kFall opens at 248 and ends at 0. Neighbouring
// sixths of the wheel therefore join without showing the same colour twice.
constexpr std::array<uint8_t, 32> kRise = {1,   3,   5,   7,   10,  14,  18,  22,  26,  32,  38,
                                           44,  50,  57,  65,  73,  81,  89,  99,  109, 119, 129,
                                           140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
constexpr std::array<uint8_t, 32> kFall = {248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124,
                                           114, 104, 94,  85,  77,  69,  61,  53,  47,  41,  35,
                                           29,  24,  20,  16,  12,  8,   6,   4,   2,   0};
constexpr std::array<uint8_t, 48> kWaveRise = {
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};
// Leads from 3 up to 20, just under the 22 at which kWaveRise begins, so the two join smoothly in
// the breath curve.
constexpr std::array<uint8_t, 16> kBreathFoot = {3,  3,  4,  5,  6,  7,  8,  9,
                                                 10, 11, 12, 13, 14, 16, 18, 20};

// Six runs of 32 in which one channel moves while the other two stand still: red to yellow, green,
// cyan, blue, magenta and back to red. Entry 31 is (255, 255, 0), entry 32 is (248, 255, 0), and
// the last entry, pure red, leads back to (255, 1, 0).
constexpr std::array<Colour, kWheelSize> buildWheel() {
    std::array<Colour, kWheelSize> w{};
    for (int i = 0; i < 32; ++i) {
        w[i] = rgb(255, kRise[i], 0);
        w[32 + i] = rgb(kFall[i], 255, 0);
        w[64 + i] = rgb(0, 255, kRise[i]);
        w[96 + i] = rgb(0, kFall[i], 255);
        w[128 + i] = rgb(kRise[i], 0, 255);
        w[160 + i] = rgb(255, 0, kFall[i]);
    }
    return w;
}

// Writes the ramp from both ends, so entries 47 and 48 are both 255 and entries 0 and 95 both 22.
// The wrap is seamless and the wave never goes fully dark.
constexpr std::array<uint8_t, kWaveSize> buildWave() {
    std::array<uint8_t, kWaveSize> v{};
    for (int i = 0; i < 48; ++i) {
        v[i] = kWaveRise[i];
        v[95 - i] = kWaveRise[i];
    }
    return v;
}

// The first half is the foot followed by the wave ramp; the last loop mirrors it, which requires
// entries 0..63 to be filled already. Entries 63 and 64 are both 255, entries 0 and 127 both 3.
constexpr std::array<uint8_t, kBreathSize> buildBreath() {
    std::array<uint8_t, kBreathSize> b{};
    for (int i = 0; i < 16; ++i)
        b[i] = kBreathFoot[i];
    for (int i = 0; i < 48; ++i)
        b[16 + i] = kWaveRise[i];
    for (int i = 0; i < 64; ++i)
        b[127 - i] = b[i];
    return b;
}

}  // namespace

// The extern declaration in the header gives this and the other tables external linkage; a
// constexpr variable without it would be local to this source file, and the engine would not link.
constexpr std::array<Colour, kWheelSize> kWheel = buildWheel();

// Lets a hue byte index directly without a range check. Entries from 192 on repeat the start of
// the wheel: hue 200 gives entry 8, (255, 26, 0).
constexpr std::array<Colour, kHueCount> kHueWheel = [] {
    std::array<Colour, kHueCount> h{};
    for (int i = 0; i < kHueCount; ++i)
        h[i] = kWheel[i % kWheelSize];
    return h;
}();

constexpr std::array<uint8_t, kWaveSize> kWave = buildWave();
constexpr std::array<uint8_t, kBreathSize> kBreath = buildBreath();

// clang-format off
constexpr std::array<std::array<int, kGridRows>, kGridColumns> kGrid = {{
    //  row 0   row 1   row 2   row 3   row 4   row 5
    {   0,      0,      0,      0,      1082,   1083 },  // 0  Shift Ctrl
    {   1022,   1029,   1056,   1069,   1199,   1084 },  // 1  Esc ` Tab Caps K45 Win
    {   0,      1030,   1044,   1058,   1071,   1085 },  // 2  1 Q A Z Alt
    {   1010,   1031,   1045,   1059,   1072,   0    },  // 3  F1 2 W S X
    {   1011,   1032,   1046,   1060,   1073,   0    },  // 4  F2 3 E D C
    {   1012,   1033,   1047,   1061,   1074,   0    },  // 5  F3 4 R F V
    {   1013,   1034,   1048,   1062,   1075,   1090 },  // 6  F4 5 T G B space
    {   0,      1035,   1049,   1063,   1076,   0    },  // 7  6 Y H N
    {   1014,   1036,   1050,   1064,   1077,   0    },  // 8  F5 7 U J M
    {   1015,   1037,   1051,   1065,   1078,   0    },  // 9  F6 8 I K ,
    {   1023,   1038,   1052,   1066,   1079,   1086 },  // 10 F7 9 O L . Alt
    {   1024,   1039,   1053,   1067,   1080,   1174 },  // 11 F8 0 P ; / Fn
    {   1025,   1040,   1054,   1068,   0,      1088 },  // 12 F9 - [ ' App
    {   1026,   1041,   1055,   1042,   0,      0    },  // 13 F10 = ] backslash
    {   1027,   0,      0,      1070,   1200,   1089 },  // 14 F11 Enter K56 Ctrl
    {   1028,   1043,   0,      0,      1081,   1089 },  // 15 F12 Backspace Shift Ctrl
    {   1091,   1094,   1097,   0,      0,      1100 },  // 16 Print Insert Delete Left
    {   1092,   1095,   1098,   0,      1103,   1101 },  // 17 Scroll Home End Up Down
    {   1093,   1096,   1099,   0,      0,      1102 },  // 18 Pause PgUp PgDn Right
    {}, {}, {}, {},
}};

// The order matters twice: mode 3 lays its gradient along it, and kRandomOrder refers to places by
// position. Inserting or removing an entry shifts what both of them show.
constexpr std::array<int, kPathSize> kPath = {
    1093, 1092, 1091,                                                // Pause Scroll Print
    1028, 1027, 1026, 1025, 1024, 1023, 1015, 1014, 1013, 1012, 1011, 1010,  // F12..F1
    1022, 1029, 1056, 1069, 1082, 1083, 1084, 1085,                  // Esc ` Tab Caps Shift Ctrl Win Alt
    0, 0, 1090, 0, 0, 0,                                             // space bar
    1086, 1174, 1088, 1089,                                          // Alt Fn App Ctrl
    1100, 1101, 1102, 1099, 1096, 1095, 1094, 1043,                  // Left Down Right PgDn PgUp Home Ins Bksp
    0, 1041, 1040,                                                   // = -
    1039, 1038, 1037, 1036, 1035, 1034, 1033, 1032, 1031, 1030,      // 0..1
    1044, 1058, 0,                                                   // Q A
    1071, 1072, 1073, 1074, 1075, 1076, 1077, 1078, 1079, 1080,      // Z..?
    1200, 1081, 1103, 1098, 1097,                                    // K56 Shift Up End Del
    1042, 1055, 1054, 1053, 1052, 1051, 1050, 1049, 1048, 1047, 1046, 1045,  // \ ] [ P..W
    1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1068,      // S..'
    0, 1070,                                                         // Enter
};

// The longest ring has 12 keys, so the width of 13 leaves room for the terminating 0. Rings may
// hold only tintable keys, because Layout does not check the lookup.
constexpr std::array<std::array<int, 13>, kRingCount> kRings = {{
    {1050},
    {1036, 1049, 1063, 1064, 1051, 1037},
    {1015, 1014, 1035, 1048, 1062, 1075, 1076, 1077, 1065, 1052, 1038, 1023},
    {1013, 1034, 1047, 1061, 1074, 1090, 1078, 1066, 1053, 1039, 1024},
    {1012, 1033, 1046, 1060, 1073, 1086, 1079, 1067, 1054, 1040, 1025},
    {1011, 1032, 1045, 1059, 1072, 1174, 1080, 1068, 1055, 1041, 1026},
    {1010, 1031, 1044, 1058, 1071, 1085, 1088, 1043, 1027},
    {1030, 1056, 1069, 1084, 1089, 1081, 1070, 1042, 1028},
    {1022, 1029, 1082, 1083},
    {1100, 1097, 1094, 1091},
    {1101, 1103, 1098, 1095, 1092},
    {1102, 1099, 1096, 1093},
}};

// A permutation of 0..95: each path place occurs once, so one round of mode 10 visits them all.
// Values must stay below kPathSize, as they index the path directly.
constexpr std::array<uint8_t, kPathSize> kRandomOrder = {
    88, 24, 57, 16, 69, 35, 34, 36, 51, 78, 18, 12, 66, 9,  33, 41, 55, 52, 48, 95,
    77, 70, 10, 23, 39, 3,  17, 65, 22, 31, 4,  85, 76, 15, 60, 54, 21, 83, 94, 6,
    61, 49, 20, 5,  14, 68, 71, 27, 81, 1,  0,  87, 46, 75, 37, 73, 32, 79, 8,  29,
    72, 56, 44, 13, 47, 42, 93, 91, 80, 86, 89, 43, 28, 58, 59, 38, 53, 2,  62, 64,
    90, 74, 92, 40, 25, 26, 7,  30, 50, 84, 45, 67, 19, 82, 11, 63,
};
// clang-format on

int faded(int level, Fade rule) {
    // Rows follow the order of the Fade enumerators, so reordering the enum would swap the rules.
    // Columns are the steps for levels from 128, from 64 and from 32.
    static constexpr int kSteps[3][3] = {{20, 16, 10}, {80, 50, 20}, {30, 20, 10}};
    const int* s = kSteps[static_cast<int>(rule)];
    int d;
    if (level >= 128) {
        d = s[0];
    } else if (level >= 64) {
        d = s[1];
    } else if (level >= 32) {
        d = s[2];
    } else if (level >= 17) {
        // From here down the rules agree: 5 per tick to 17, then 1 per tick, which gives a long
        // dim tail. From 255 to 0 Normal takes 32 ticks, Medium 27 and Fast 21.
        d = 5;
    } else if (level >= 1) {
        d = 1;
    } else {
        return 0;
    }
    // Level 1 with step 1 ends at exactly 0, the value runScript waits for.
    return level > d ? level - d : 0;
}

}  // namespace qm::lighting::preview
