// Control ids and command numbers of the main window, its tray menu and its
// button menu. Ids are the dialog's own numbering, kept so that logs and the
// skin description speak of the same controls.
#pragma once

namespace qm::ui::ids {

// Buttons of the main panel.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kApply = 1006;
inline constexpr int kMacroEdit = 1007;
inline constexpr int kTest = 1008;
inline constexpr int kProfileMenuButton = 1005;
inline constexpr int kLink = 1121;
inline constexpr int kHelp = 1122;
inline constexpr int kMinimize = 1123;
inline constexpr int kClose = 1124;
inline constexpr int kProfile1 = 1135;
inline constexpr int kProfile2 = 1136;
inline constexpr int kProfile3 = 1137;
inline constexpr int kRestoreDefaults = 1138;
inline constexpr int kMenuButton = 1139;
inline constexpr int kSwitch = 1144;
inline constexpr int kModeList = 1146;
inline constexpr int kBusyIndicator = 1211;
inline constexpr int kFn = 1174;

// Commands of the tray menu (140) and the button menu (144).
inline constexpr int kCmdOpen = 32771;
inline constexpr int kCmdAbout = 32773;
inline constexpr int kCmdExit = 32774;
inline constexpr int kCmdRestore = 32776;
inline constexpr int kCmdBackup = 32777;
inline constexpr int kCmdMenuExit = 32779;
inline constexpr int kCmdUpdate = 32780;
inline constexpr int kCmdExportAll = 32781;
inline constexpr int kCmdImportAll = 32782;
inline constexpr int kCmdUndo = 32783;
inline constexpr int kCmdAutoSwitch = 32784;
inline constexpr int kCmdDefaultProfile = 9000;

// Tray icon resources.
inline constexpr int kIconApp = 128;
inline constexpr int kIconDevice = 141;
inline constexpr int kIconEvent = 142;

}  // namespace qm::ui::ids
