// Control ids of the lighting panel on the main window (dialog 102) and which
// of them each mode shows.
#pragma once

#include <array>
#include <vector>

namespace qm::lighting::control {

inline constexpr int DengStatic = 1171;
inline constexpr int Switch = 1167;
inline constexpr int ModeList = 1146;
inline constexpr int LightStatic = 1172;
inline constexpr int LightSlider = 1178;
inline constexpr int SpeedStatic = 1166;
inline constexpr int SpeedSlider = 1179;
inline constexpr int DirectionStatic = 1148;
inline constexpr int DirectionFirst = 1149;
inline constexpr int DirectionSecond = 1150;
inline constexpr int SecondColourStatic = 1151;
inline constexpr int SecondColourButton = 1152;
inline constexpr int SecondMulticolour = 1175;
inline constexpr int SecondMulticolourStatic = 1176;
inline constexpr int MainColourStatic = 1154;
inline constexpr int MainColourButton = 1155;
inline constexpr int MainMulticolour = 1156;
inline constexpr int MainMulticolourStatic = 1173;
inline constexpr int Mode17Red = 1194;
inline constexpr int Mode17Yellow = 1195;
inline constexpr int Mode17Green = 1196;
inline constexpr int Mode17Blue = 1197;
inline constexpr int UserPaintStatic = 1159;
inline constexpr int UserPaintButton = 1160;
inline constexpr int UserBaseStatic = 1161;
inline constexpr int UserBaseButton = 1162;
inline constexpr int UserToolStatic = 1163;
inline constexpr int UserToolPaint = 1164;
inline constexpr int UserToolBase = 1165;
inline constexpr int UserModeList = 1198;
inline constexpr int UsbStatic = 1204;
inline constexpr std::array<int, 4> ReportButtons = {1147, 1168, 1169, 1170};
inline constexpr int EditRed = 1208;
inline constexpr int EditGreen = 1209;
inline constexpr int EditBlue = 1210;

// Message the bitmap sliders send: wParam = control id, lParam = position.
inline constexpr unsigned SliderNotification = 0x28D1;

// Every control whose visibility follows the mode and the panel switch.
const std::vector<int>& modeDependentControls();
// Controls the dialog carries but the panel never shows.
const std::vector<int>& alwaysHiddenControls();
// The controls shown for a mode while the panel is active; empty for a mode
// outside the catalogue (the mode list included).
std::vector<int> controlsShownFor(int mode);
// 0..3 for a report button, -1 otherwise.
int reportIndexOf(int controlId);

}  // namespace qm::lighting::control
