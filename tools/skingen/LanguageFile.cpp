/*
 * Builds the program's English language file from tables of keys and texts. The tables are made
 * once, on first use, and handed out by reference through textSection(), lightSection() and
 * modeSection(). writeLanguageFile() checks them one after the other, turns them into the lines of
 * an INI file and writes these in one go at the end. A repeated key or an overlong text throws
 * before anything is written, while the result of the write itself is returned as a bool.
 */
#include "LanguageFile.h"

#include <cstdio>
#include <set>
#include <stdexcept>

#include "TextFile.h"

namespace qm::tools {

namespace {

// Puts the TEXT section together in four steps: the hand-written window texts, the numbered
// keyboard functions, the names of keys and media functions, and the F keys. The order of the
// entries is the order of the lines in the file. Nothing is checked here; checkSection() later
// looks at the joined list, so a key that occurs in two of the steps is found as well.
TextEntries buildText() {
    // The keys are an interface: the program looks texts up by them, so they keep their spelling,
    // PROFILE_CANCLE and PROFILE_SEELCT_PROMPT2 included. The values may be reworded, but their
    // placeholders have to keep their kind: UNKNOWN_KEY turns 0x1A into "Key 0x01A". Escaped
    // quotes at both ends of a value are written to the file and enclose blanks at its edges, as
    // in PROFILE_TIP. Some wordings are compared literally by UpdateDialogTest, among them the
    // start of UPDATE_BACKUP_FAILED. A value must stay on one line, because each entry becomes one
    // line of the file.
    TextEntries t = {
        // Main window.
        {"MAIN_CAPTION", "quillmap - M88-RGB Keyboard"},
        {"MAIN_HELP_PROMPT", "Help"},
        {"MAIN_MENU_PROMPT", "Menu"},
        {"MAIN_MINIMIZE_PROMPT", "Minimize"},
        {"MAIN_CLOSE_PROMPT", "Close the window (quillmap keeps running in the tray)"},
        {"MAIN_ACC_PREVIOUS_PROFILE", "Previous profile"},
        {"MAIN_ACC_NEXT_PROFILE", "Next profile"},
        {"MAIN_ACC_NUM_LOCK", "Num Lock"},
        {"MAIN_ACC_CAPS_LOCK", "Caps Lock"},
        {"MAIN_ACC_SCROLL_LOCK", "Scroll Lock"},
        {"MAIN_ACC_LOCK_ON", "On"},
        {"MAIN_ACC_LOCK_OFF", "Off"},
        {"MAIN_ACC_LOCK_UNKNOWN", "Not known on this desktop"},
        {"MAIN_ACC_SITE", "quillmap"},
        {"LIGHT_ACC_EFFECT", "Lighting effect"},
        {"LIGHT_ACC_USER_MODE", "Name of the user lighting mode"},
        {"LIGHT_ACC_LEFT", "Left"},
        {"LIGHT_ACC_RIGHT", "Right"},
        {"LIGHT_ACC_UP", "Up"},
        {"LIGHT_ACC_DOWN", "Down"},
        {"LIGHT_ACC_OUTWARD", "Outward"},
        {"LIGHT_ACC_INWARD", "Inward"},
        {"LIGHT_ACC_TOOL_PAINT", "Paint keys with the colour"},
        {"LIGHT_ACC_TOOL_BASE", "Paint keys with the base colour"},
        {"LIGHT_ACC_RED", "Red"},
        {"LIGHT_ACC_YELLOW", "Yellow"},
        {"LIGHT_ACC_GREEN", "Green"},
        {"LIGHT_ACC_BLUE", "Blue"},
        {"LIGHT_ACC_COLOUR", "Colour"},
        {"LIGHT_ACC_PICTURE", "Lighting option"},
        {"LIGHT_ACC_CHOSEN", "Chosen"},
        {"LIGHT_ACC_NOT_CHOSEN", "Not chosen"},
        {"HEADER_KEYBOARD", "M88-RGB Keyboard, variant %s"},
        {"HEADER_FIRMWARE", "firmware %s"},
        {"HEADER_NO_KEYBOARD", "No keyboard"},
        {"MAIN_NO_DEVICE_PROMPT",
         "No M88-RGB keyboard was found. Plug the keyboard in. If it is plugged in, check that "
         "you may use it: install the udev rule 70-quillmap.rules (see Help)."},
        {"MAIN_DEFAULT_MATRIX_PROMPT",
         "The keyboard's factory key layout could not be read. Unplug the keyboard, plug it in "
         "again and retry."},
        {"MAIN_PROMPT_DEFAULT",
         "Restore the factory key assignments and lighting of all three profiles? Your own "
         "assignments and colours will be lost."},
        {"MAIN_PROMPT_INPORT", "The profile file could not be loaded. Nothing was changed."},
        {"MAIN_SWITCH_COLOR_TEXT", "Mode: Mark"},
        {"MAIN_SWITCH_FUNCTION_TEXT", "Mode: Assign"},
        {"KEYBOARD_TRAY_DESC", "M88-RGB Keyboard"},
        {"MENU_1", "Restore from file..."},
        {"MENU_2", "Back up to file..."},
        {"MENU_3", "About quillmap"},
        {"MENU_4", "Exit"},
        {"MENU_5", "Firmware update..."},
        {"MENU_11", "Open"},
        {"MENU_22", "About"},
        {"MENU_33", "Exit"},
        // Linux: access to the keyboard, the tray, autostart.
        {"MAIN_NO_ACCESS_PROMPT",
         "An M88-RGB keyboard is connected, but you are not allowed to use it. Install the udev "
         "rule 70-quillmap.rules (to /usr/lib/udev/rules.d or /etc/udev/rules.d), then unplug "
         "the keyboard and plug it in again."},
        {"KEYBOARD_TRAY_NO_ACCESS",
         "M88-RGB Keyboard: no permission to use it - install the udev rule 70-quillmap.rules"},
        {"MAIN_NO_TRAY_PROMPT",
         "This desktop has no system tray, so quillmap shows its window instead. Closing the "
         "window keeps quillmap running; start quillmap again to show it, or run quillmap --kill "
         "to end it."},
        {"MENU_AUTOSTART", "Start with the desktop session"},
        {"EXIT_UNAPPLIED_ASK",
         "Some key changes are not on the keyboard yet. Apply them before quillmap exits, or "
         "discard them?"},
        {"KEPT_EDITS_DELETE_ASK",
         "quillmap was ended last time with key changes that were not on the keyboard yet. Delete "
         "them? (No shows them in the window again, and Apply sends them.)"},
        {"KEPT_EDITS_UNREADABLE",
         "The key changes kept from last time could not be read. They were removed; the window "
         "shows what the keyboard holds."},
        {"AUTOSTART_FAILED", "The autostart entry could not be changed."},
        {"PROFILE_1", "Profile 1"},
        {"PROFILE_2", "Profile 2"},
        {"PROFILE_3", "Profile 3"},
        {"PROFILE_MACRO", "Macros"},
        {"PROFILE_DEFAULT", "Restore defaults"},
        {"PROFILE_OK", "OK"},
        {"PROFILE_CANCLE", "Cancel"},
        {"PROFILE_APPLY", "Apply"},
        // About.
        {"LANG_ABOUT_TITLE", "About quillmap"},
        {"LANG_ABOUT_OK", "OK"},
        {"GUANYU_JIESHAO",
         "quillmap configures the Vantorex M88-RGB gaming keyboard: key assignments, macros, "
         "lighting, onboard profiles and the report rate."},
        {"GUANYU_BANQUAN",
         "Copyright (C) the quillmap authors. This program comes with NO WARRANTY."},
        // Profiles.
        {"DEFAULT_PROFILE_NAME", "Default profile"},
        {"PROFILE_TIP", "\"Profile: \""},
        {"PROFILE_NEW", "/New profile.qmp"},
        {"PROFILE_FORMAT_ERROR", "%s is not a valid profile file."},
        {"PROFILE_LOAD_PROMPT", "Load the chosen profile? Changes not applied yet are lost."},
        {"PROFILE_SELECT_PROMPT",
         "Some changes are not on the keyboard yet. Apply them to the current profile before "
         "switching? (No drops them.)"},
        {"LIGHTING_ON_PENDING_PROMPT",
         "Some key changes are not on the keyboard yet. Apply them before the lighting panel "
         "opens? (No discards them; the panel opens either way.)"},
        {"PROFILE_RELOAD_PENDING_PROMPT",
         "Some changes are not on the keyboard yet. Apply them before the profile is read "
         "again from the keyboard? (No drops them.)"},
        {"KEYBOARD_RESET_PENDING_PROMPT",
         "The keyboard went back to its factory key assignments. Save and send them, with any "
         "other changes not applied yet? (No shows the assignments saved before the reset "
         "again, and Apply sends them back.)"},
        {"LIGHTING_KEYS_HINT",
         "The lighting panel is on: keys show the lighting. Turn the lighting switch off to "
         "change what a key does."},
        {"PROFILE_SEELCT_PROMPT2", "Close the key settings window before switching profiles."},
        // Profile manager window.
        {"PROFILE_MANAGER_TITLE", "Profiles"},
        {"PROFILE_COLUMN_ACTIVE", "Active"},
        {"PROFILE_COLUMN_NAME", "Name"},
        {"PROFILE_COLUMN_ON_APPLY", "Apply does"},
        {"PROFILE_COLUMN_FOLDER", "Folder"},
        {"PROFILE_ON_KEYBOARD", "On the keyboard"},
        {"PROFILE_ROW_MAKES_ACTIVE", "Makes it the active profile"},
        {"PROFILE_ROW_REPLACES_ALL", "Replaces all three onboard profiles"},
        {"PROFILE_ACC_NEW", "New profile file"},
        {"PROFILE_ACC_OPEN", "Add a profile file to the list"},
        {"PROFILE_ACC_REMOVE", "Remove the selected file from the list"},
        // The file dialogs' filters.
        {"FILTER_PROFILE_FILES", "quillmap profiles"},
        {"FILTER_ALL_FILES", "All files"},
        {"FILTER_BACKUP_FILES", "quillmap complete backups"},
        // The complete backup from the main menu, and the automatic backups.
        {"MENU_EXPORT", "Export everything..."},
        {"MENU_IMPORT", "Import everything..."},
        {"EXPORT_DONE", "Everything the keyboard and quillmap hold was saved to %s."},
        {"EXPORT_FAILED", "Nothing was exported: %s"},
        {"BACKUP_NO_KEYBOARD", "no keyboard is connected"},
        {"BACKUP_NOTES", "Notes:"},
        {"BACKUP_LIST_MORE", "... and %d more"},
        {"IMPORT_REFUSED", "Nothing was changed. This file cannot be imported: %s"},
        {"IMPORT_NOTHING_TO_CHANGE", "The keyboard already holds %s. Nothing was changed."},
        {"IMPORT_ASK",
         "Replace the key assignments, macros, lighting, report rate and colour layouts of all "
         "three onboard profiles with %s?"},
        {"IMPORT_DROPS_EDITS", "Your changes that are not applied yet will be discarded."},
        {"IMPORT_CHANGES", "What changes:"},
        {"IMPORT_NOT_APPLIED", "Not applied (this keyboard cannot take it):"},
        {"IMPORT_FAILED", "The import stopped: %s."},
        {"IMPORT_DONE", "Imported %s."},
        {"MENU_UNDO", "Undo last change to the keyboard"},
        {"UNDO_ASK",
         "Put back what the keyboard held before the last change (kept in %s)? This replaces the "
         "key assignments, macros, lighting, report rate and colour layouts of all three onboard "
         "profiles."},
        {"UNDO_DONE", "The keyboard holds again what %s kept."},
        {"UNDO_NOTHING", "There is no automatic backup to go back to. Nothing was changed."},
        {"BACKUP_DONE", "The key assignments and macros were saved to %s."},
        {"BACKUP_FAILED", "Nothing was saved: %s. Choose another folder and retry."},
        {"RESTORE_DONE",
         "All three onboard profiles now hold the key assignments and macros of %s."},
        {"RESTORE_NOT_SENT",
         "%s was loaded, but the keyboard did not take all of it. Press Apply to send it again."},
        {"HELP_MISSING", "The help page %s is missing. Reinstall quillmap to get it back."},
        {"HELP_NO_OPENER",
         "The help page %s could not be opened: xdg-open (package xdg-utils) was not found."},
        {"OSK_FAILED",
         "The on-screen keyboard \"%s\" could not be started. Install it (for example the "
         "package onboard), or name another program as osk in section [Settings] of quillmap's "
         "settings."},
        {"RESTORE_FILE_ASK",
         "Replace the key assignments and macros of all three onboard profiles with %s? The "
         "lighting stays as it is."},
        {"AUTO_BACKUP_FAILED",
         "Nothing was changed: the current state could not be saved first (%s)."},
        {"AUTO_BACKUP_SAVED",
         "What the keyboard held before was saved as %s. \"Undo last change to the keyboard\" "
         "in the menu puts it back."},
        {"EXTRA_MACRO_TOO_LONG",
         "The macros do not fit into the keyboard's memory. Shorten or delete some macros and "
         "apply again. Nothing was sent."},
        {"EXTRA_PROFILE_SPACE_TIGHT",
         "The keyboard's macro memory is almost full, so the macros were stored without their "
         "names. They work as before."},
        // Key settings dialog.
        {"KEY_SETTING_TISHI", "Key settings"},
        {"KEY_SETTING_TITLE", "Key settings \u2014 %s"},
        {"MACRO_EDIT_TISHI", "Edit macros"},
        {"SINGLE_KEY", "Single key"},
        {"MULTI_MEDIA", "Multimedia"},
        {"FUNCTION_KEY", "Function"},
        {"MACRO_SETTING", "Macro"},
        {"MACRO_OK", "OK"},
        {"MACRO_CANCLE", "Cancel"},
        {"SINGLE_STATIC",
         "Press the key that this key should send, or choose a mouse function below."},
        {"SINGLE_EXIT_HINT", "Tab and Esc count as keys here. Ctrl+Enter: OK, Ctrl+Esc: Cancel."},
        {"IDS_MACRO_KB_KEY", "Keyboard key"},
        {"IDS_MACRO_MOU_KEY", "Mouse function"},
        {"MEDIA_EDIT_TISHI", "Choose the multimedia function that this key starts."},
        {"FUNCTION_TISHI", "Choose the keyboard function that this key runs."},
        {"COMPOSITE_PROMPT_OSK", "Open the on-screen keyboard"},
        {"KEY_PROMPT_SET", ": reassigned"},
        {"KEY_PROMPT_SINGLE", "\" (key: \""},
        {"KEY_PROMPT_MACRO", "\" (macro: \""},
        {"KEY_PROMPT_MEDIA", "\" (multimedia: \""},
        {"KEY_PROMPT_FUNCTION", "\" (function: \""},
        {"UNKNOWN_KEY", "Key 0x%03X"},
        // The note on a remapped key's cap.
        {"KEY_CAP_DISABLED", "Disabled"},
        {"KEY_CAP_PROGRAM", "Program"},
        {"KEY_CAP_MACRO", "Macro: %s"},
        {"KEY_CAP_STOP_MACRO", "Stop macro"},
        {"KEY_CAP_TEXT", "Text"},
        // Macro editor.
        {"MACRO_NAME_SETTING", "Macro"},
        {"MACRO_CYCLES", "Repeat count"},
        {"RECORD_DELAY", "Record delays"},
        {"MACRO_NEW_PREFIX", "\"Macro \""},
        {"MACRO_DEFAULT_NAME", "Macro"},
        {"MACRO_KEYS_TISHI", "Key"},
        {"MACRO_ACTION_TISHI", "Action"},
        {"MACRO_DELAY_MS", "Delay (ms)"},
        {"MACRO_ACTION_RECORD", "Record"},
        {"MACRO_ACTION_STOP_RECORD", "Stop recording"},
        // Used as a settings value name: letters only.
        {"MACRO_ACTION_RECORD_DELAY", "RecordDelay"},
        {"A_RECORD", "Record keystrokes"},
        {"MACRO_ACC_ADD", "New macro"},
        {"MACRO_ACC_DELETE", "Delete this macro"},
        {"A_TOP", "To top"},
        {"A_UP", "Up"},
        {"A_DOWN", "Down"},
        {"A_BOTTOM", "To bottom"},
        {"A_DELETE", "Delete"},
        {"A_CLEAR", "Clear"},
        {"MACRO_ERR_MAX", "You can keep at most %d macros."},
        {"MACRO_ERR_SAME", "Another macro already has this name."},
        {"MACRO_ERR_NAME_SYSTEM", "This name cannot be used for a macro."},
        {"MACRO_ACTION_ERR_DELAY_MAX", "A delay can be at most %d ms."},
        {"MACRO_ACTION_ERR_MODIFY",
         "Only the key, the direction (press or release) and the delay of an action can be "
         "changed."},
        {"MACRO_ACTION_ERR_KEYS_PROMPT", "This macro is full: no more actions can be added."},
        {"MACRO_ACTION_ERR_KEYS_PROMPT2",
         "Recording stopped: the macro reached its largest number of actions."},
        {"MACRO_ACTION_CLEAR_CONFIRM", "Remove all actions of this macro?"},
        {"MACRO_DELETE_CONFIRM_OF_KEYS",
         "Keys are assigned to this macro. Delete it anyway? Those keys return to their "
         "factory function."},
        // Firmware update dialog.
        {"UPDATE_STATIC", "Firmware updater program:"},
        {"UPDATE_CHOOSE_FILE", "Choose the firmware updater program first (Browse)."},
        {"UPDATE_NO_BOOT",
         "The keyboard did not enter its update mode. Nothing was started; unplug the keyboard, "
         "plug it in again and retry."},
        {"UPDATE_CANNOT_RUN",
         "The chosen updater program could not be started. Check that it is a program you may "
         "run."},
        {"UPDATE_BACKUP_DONE", "The backup was saved to %s."},
        {"UPDATE_BACKUP_FAILED",
         "The backup could not be saved: %s. Choose another file and retry."},
        {"UPDATE_ACC_BROWSE", "Choose the updater program"},
        {"UPDATE_ACC_UPDATE", "Update the firmware"},
        {"UPDATE_ACC_CANCEL", "Cancel the update"},
        {"UPDATE_ACC_BACKUP", "Back up the key settings to a file"},
        // Automatic profile switching.
        {"MENU_AUTOSWITCH", "Automatic profile switching..."},
        {"AUTOSWITCH_TITLE", "Automatic profile switching"},
        {"AUTOSWITCH_ENABLED", "Switch the onboard profile by the application in front"},
        {"AUTOSWITCH_BACKEND", "The window in front is learnt from: %s"},
        {"AUTOSWITCH_NO_BACKEND",
         "Nothing switches on this desktop: %s. The rules are kept for another session."},
        {"AUTOSWITCH_DEFAULT", "Every other application:"},
        {"AUTOSWITCH_LEAVE", "Leave the profile as it is"},
        {"AUTOSWITCH_COLUMN_APPLICATION", "Application"},
        {"AUTOSWITCH_COLUMN_PROFILE", "Profile"},
        {"AUTOSWITCH_RULES", "Rules"},
        {"AUTOSWITCH_RULE_PROFILE", "Profile for %s"},
        {"AUTOSWITCH_NAME", "Application: WM_CLASS, app_id or program file name"},
        {"AUTOSWITCH_HINT_PICK",
         "Type an application name, or pick one of the open windows from the list."},
        {"AUTOSWITCH_HINT_TYPE",
         "Type an application name: this desktop does not list its "
         "open windows."},
        {"AUTOSWITCH_ACC_ADD", "Add a rule for this application"},
        {"AUTOSWITCH_ACC_REMOVE", "Remove the selected rule"},
        {"AUTOSWITCH_ACC_CLOSE", "Close"},
        {"AUTOSWITCH_BAD_NAME", "This name cannot be a rule: %s."},
        {"AUTOSWITCH_SAVE_FAILED", "The rules could not be saved to %s. Nothing was changed."},
        {"AUTOSWITCH_PAUSED",
         "Automatic profile switching waits until the changes are applied "
         "and quillmap's dialogs are closed."},
        // Lighting panel colour picker.
        {"COLOUR_AUTOMATIC", "Automatic"},
        {"COLOUR_OTHER", "Other colour..."},
    };
    // The position decides the key: the first text becomes FUNC_KEY_DESC1 and the last
    // FUNC_KEY_DESC11. Inserting or moving a text therefore renames the functions after it. The
    // size is given in full, so a twelfth text does not compile, but with a text too few the last
    // pointer would be null and must not reach the loop below. A change in the number of functions
    // needs both the array size and the loop limit.
    const char* functions[11] = {
        "Lighting: next effect",      "Lighting: previous effect", "Lighting: brighter",
        "Lighting: dimmer",           "Lighting: faster",          "Lighting: slower",
        "Lighting: change direction", "Lighting: on/off",          "Windows key lock on/off",
        "Next onboard profile",       "Report rate: next step",
    };
    for (int i = 0; i < 11; ++i) {
        // The array counts from 0 and the keys from 1: i = 0 gives FUNC_KEY_DESC1 with "Lighting:
        // next effect", i = 10 gives FUNC_KEY_DESC11 with "Report rate: next step".
        t.push_back({"FUNC_KEY_DESC" + std::to_string(i + 1), functions[i]});
    }
    // Names shown for single keys, mouse functions and media functions. The keys with
    // IDS_KEYBOARD_S_ are mostly those of the numeric pad, and their texts begin with "Num" so
    // that they can be told from the main keys: IDS_KEYBOARD_1 is "1", IDS_KEYBOARD_S_1 is "Num
    // 1". Keys with two characters show both, as in "- _". The media keys carry a running number
    // from 1 to 18 as part of their name; it is typed by hand, so a new row does not renumber the
    // others.
    const TextEntries names = {
        {"IDS_KEYBOARD_A", "A"},
        {"IDS_KEYBOARD_B", "B"},
        {"IDS_KEYBOARD_C", "C"},
        {"IDS_KEYBOARD_D", "D"},
        {"IDS_KEYBOARD_E", "E"},
        {"IDS_KEYBOARD_F", "F"},
        {"IDS_KEYBOARD_G", "G"},
        {"IDS_KEYBOARD_H", "H"},
        {"IDS_KEYBOARD_I", "I"},
        {"IDS_KEYBOARD_J", "J"},
        {"IDS_KEYBOARD_K", "K"},
        {"IDS_KEYBOARD_L", "L"},
        {"IDS_KEYBOARD_M", "M"},
        {"IDS_KEYBOARD_N", "N"},
        {"IDS_KEYBOARD_O", "O"},
        {"IDS_KEYBOARD_P", "P"},
        {"IDS_KEYBOARD_Q", "Q"},
        {"IDS_KEYBOARD_R", "R"},
        {"IDS_KEYBOARD_S", "S"},
        {"IDS_KEYBOARD_T", "T"},
        {"IDS_KEYBOARD_U", "U"},
        {"IDS_KEYBOARD_V", "V"},
        {"IDS_KEYBOARD_W", "W"},
        {"IDS_KEYBOARD_X", "X"},
        {"IDS_KEYBOARD_Y", "Y"},
        {"IDS_KEYBOARD_Z", "Z"},
        {"IDS_KEYBOARD_1", "1"},
        {"IDS_KEYBOARD_2", "2"},
        {"IDS_KEYBOARD_3", "3"},
        {"IDS_KEYBOARD_4", "4"},
        {"IDS_KEYBOARD_5", "5"},
        {"IDS_KEYBOARD_6", "6"},
        {"IDS_KEYBOARD_7", "7"},
        {"IDS_KEYBOARD_8", "8"},
        {"IDS_KEYBOARD_9", "9"},
        {"IDS_KEYBOARD_0", "0"},
        {"IDS_KEYBOARD_ENTER", "Enter"},
        {"IDS_KEYBOARD_ESC", "Esc"},
        {"IDS_KEYBOARD_BS", "Backspace"},
        {"IDS_KEYBOARD_TAB", "Tab"},
        {"IDS_KEYBOARD_SPACE", "Space"},
        {"IDS_KEYBOARD_MINUS", "- _"},
        {"IDS_KEYBOARD_EQU", "= +"},
        {"IDS_KEYBOARD_SB1", "[ {"},
        {"IDS_KEYBOARD_SB2", "] }"},
        {"IDS_KEYBOARD_AV", "\\ |"},
        {"IDS_KEYBOARD_SEM", "; :"},
        {"IDS_KEYBOARD_QUOT", "' \""},
        {"IDS_KEYBOARD_AID1", "` ~"},
        {"IDS_KEYBOARD_COMMA", ", <"},
        {"IDS_KEYBOARD_PER", ". >"},
        {"IDS_KEYBOARD_VIR", "/ ?"},
        {"IDS_KEYBOARD_PRINT", "Print Screen"},
        {"IDS_KEYBOARD_PAUSE", "Pause"},
        {"IDS_KEYBOARD_BREAK", "Break"},
        {"IDS_KEYBOARD_INSERT", "Insert"},
        {"IDS_KEYBOARD_DELETE", "Delete"},
        {"IDS_KEYBOARD_HOME", "Home"},
        {"IDS_KEYBOARD_END", "End"},
        {"IDS_KEYBOARD_PAGE_UP", "Page Up"},
        {"IDS_KEYBOARD_PAGE_DOWN", "Page Down"},
        {"IDS_KEYBOARD_UP", "Up"},
        {"IDS_KEYBOARD_DOWN", "Down"},
        {"IDS_KEYBOARD_LEFT", "Left"},
        {"IDS_KEYBOARD_RIGHT", "Right"},
        {"IDS_KEYBOARD_SCROLL", "Scroll Lock"},
        {"IDS_KEYBOARD_CAPS", "Caps Lock"},
        {"IDS_KEYBOARD_NUM", "Num Lock"},
        {"IDS_KEYBOARD_S_VIR", "Num /"},
        {"IDS_KEYBOARD_S_AST", "Num *"},
        {"IDS_KEYBOARD_S_MINUS", "Num -"},
        {"IDS_KEYBOARD_S_PLUS", "Num +"},
        {"IDS_KEYBOARD_S_ENTER", "Num Enter"},
        {"IDS_KEYBOARD_S_1", "Num 1"},
        {"IDS_KEYBOARD_S_2", "Num 2"},
        {"IDS_KEYBOARD_S_3", "Num 3"},
        {"IDS_KEYBOARD_S_4", "Num 4"},
        {"IDS_KEYBOARD_S_5", "Num 5"},
        {"IDS_KEYBOARD_S_6", "Num 6"},
        {"IDS_KEYBOARD_S_7", "Num 7"},
        {"IDS_KEYBOARD_S_8", "Num 8"},
        {"IDS_KEYBOARD_S_9", "Num 9"},
        {"IDS_KEYBOARD_S_0", "Num 0"},
        {"IDS_KEYBOARD_S_DEL", "Num ."},
        {"IDS_KEYBOARD_K45", "< > (ISO key)"},
        {"IDS_KEYBOARD_APP", "Menu"},
        {"IDS_KEYBOARD_LCTRL", "Left Ctrl"},
        {"IDS_KEYBOARD_LSHIFT", "Left Shift"},
        {"IDS_KEYBOARD_LALT", "Left Alt"},
        {"IDS_KEYBOARD_LWIN", "Left Win"},
        {"IDS_KEYBOARD_RCTRL", "Right Ctrl"},
        {"IDS_KEYBOARD_RSHIFT", "Right Shift"},
        {"IDS_KEYBOARD_RALT", "Right Alt"},
        {"IDS_KEYBOARD_RWIN", "Right Win"},
        {"IDS_KEYBOARD_MOU_LEFT", "Left mouse button"},
        {"IDS_KEYBOARD_MOU_RIGHT", "Right mouse button"},
        {"IDS_KEYBOARD_MOU_MIDDLE", "Middle mouse button"},
        {"IDS_KEYBOARD_ROLL_UP", "Wheel up"},
        {"IDS_KEYBOARD_ROLL_DOWN", "Wheel down"},
        {"IDS_KEYBOARD_POWER", "Power"},
        {"IDS_KEYBOARD_SLEEP", "Sleep"},
        {"IDS_KEYBOARD_WAKE", "Wake"},
        {"IDS_KEYBOARD_MOU_DBCLICK", "Double click"},
        {"IDS_KEYBOARD_MOU_PANLEFT", "Pan left"},
        {"IDS_KEYBOARD_MOU_PANRIGHT", "Pan right"},
        {"IDS_KEYBOARD_FUNC_ZOOMOUT", "Zoom out"},
        {"IDS_KEYBOARD_FUNC_ZOOMIN", "Zoom in"},
        {"IDS_KEYBOARD_FUNC_COPY", "Copy"},
        {"IDS_KEYBOARD_FUNC_CUT", "Cut"},
        {"IDS_KEYBOARD_FUNC_PASTE", "Paste"},
        {"IDS_KEYBOARD_FUNC_MINI", "Minimize window"},
        {"IDS_KEYBOARD_FUNC_MAXI", "Maximize window"},
        {"IDS_KEYBOARD_FUNC_WORD", "Word processor"},
        {"IDS_KEYBOARD_FUNC_EXCEL", "Spreadsheet"},
        {"IDS_KEYBOARD_FUNC_POWERPOINT", "Presentation"},
        {"IDS_KEYBOARD_FUNC_CALENDAR", "Calendar"},
        {"IDS_KEYBOARD_SYSREQ", "SysRq"},
        {"IDS_KEYBOARD_K14", "Yen (K14)"},
        {"IDS_KEYBOARD_K56", "Ro (K56)"},
        {"IDS_KEYBOARD_K107", "K107"},
        {"IDS_KEYBOARD_N_CHG", "Muhenkan"},
        {"IDS_KEYBOARD_CHG", "Henkan"},
        {"IDS_KEYBOARD_ROMA", "Katakana/Hiragana"},
        {"IDS_KEYBOARD_KL", "Hangul/English"},
        {"IDS_KEYBOARD_KR", "Hanja"},
        {"MEDIA_PALYER_1", "Media player"},
        {"MEDIA_PALY_PAUSE_2", "Play/Pause"},
        {"MEDIA_STOP_PALY_3", "Stop"},
        {"MEDIA_PREV_TRACK_4", "Previous track"},
        {"MEDIA_Next_TRACK_5", "Next track"},
        {"MEDIA_V_LOW_6", "Volume down"},
        {"MEDIA_V_ADD_7", "Volume up"},
        {"MEDIA_MUTE_8", "Mute"},
        {"MEDIA_WWW_HOME_9", "Web home"},
        {"MEDIA_WWW_REFRESH_10", "Web refresh"},
        {"MEDIA_WWW_STOP_11", "Web stop"},
        {"MEDIA_WWW_BACK_12", "Web back"},
        {"MEDIA_WWW_FORWARD_13", "Web forward"},
        {"MEDIA_WWW_FAVORITE_14", "Web favorites"},
        {"MEDIA_WWW_SEARCH_15", "Web search"},
        {"MEDIA_MY_PC_16", "File manager"},
        {"MEDIA_CALC_17", "Calculator"},
        {"MEDIA_MAIL_18", "E-mail"},
    };
    // The names are copied behind the entries already there, which keeps the order of both lists.
    // They must be added to t before it is returned, since checkSection() and the file see only
    // that list.
    t.insert(t.end(), names.begin(), names.end());
    // F1 to F12 follow one pattern and are therefore generated. Adding one of them to the table
    // above as well would give the same key twice and stop writeLanguageFile() with an exception.
    for (int f = 1; f <= 12; ++f) {
        // f = 1 gives IDS_KEYBOARD_F1 with the text "F1", f = 12 gives IDS_KEYBOARD_F12 with
        // "F12". The letter F has its own key, IDS_KEYBOARD_F, and does not collide with these.
        t.push_back({"IDS_KEYBOARD_F" + std::to_string(f), "F" + std::to_string(f)});
    }
    return t;
}

// Guards the tables against slips made while editing them. It throws std::logic_error and returns
// nothing, because a bad entry is a mistake in this source and not a condition a caller could
// handle by trying again. The name is needed only for the message. An empty section passes.
void checkSection(const char* name, const TextEntries& entries) {
    // A fresh set for each call, so a key has to be unique only within its own section; the same
    // key may stand in TEXT and in LIGHT.
    std::set<std::string> seen;
    for (const auto& [key, value] : entries) {
        // insert() reports in second whether the key was new. The first repetition ends the check,
        // so of several duplicates only one is named at a time: a second IDS_KEYBOARD_F1 gives
        // "text key twice in TEXT: IDS_KEYBOARD_F1".
        if (!seen.insert(key).second) {
            throw std::logic_error(std::string("text key twice in ") + name + ": " + key);
        }
        // size() counts bytes, not characters: 258 bytes pass and 259 throw. In UTF-8 the dash in
        // KEY_SETTING_TITLE takes three bytes, so that text has 17 characters but counts as 19.
        // The placeholder is counted as written, not with the text put in later. Only the value is
        // measured; the key and the equals sign do not count.
        if (value.size() > 258) {
            throw std::logic_error("text too long for the readers: " + key);
        }
    }
}

}  // namespace

// The table is built on the first call and kept until the program ends, so callers may hold on to
// the reference and to pointers into it. Later calls cost nothing and return the same object. It
// is const, so no caller can change the texts for another.
const TextEntries& textSection() {
    static const TextEntries t = buildText();
    return t;
}

// Captions of the lighting panel. The keys are short words instead of the long names used in TEXT,
// and their spelling, capitals included, is what ends up in the file. Key and caption can differ
// widely, as with "FX", which is shown as "Direction", so the caption and not the key tells what
// the user sees.
const TextEntries& lightSection() {
    static const TextEntries t = {
        {"Usb", "Report rate (Hz)"}, {"Deng", "Lighting"}, {"Light", "Brightness"},
        {"FX", "Direction"},         {"Speed", "Speed"},   {"Color", "Color"},
        {"JColor", "Base color"},    {"DC", "Multicolor"}, {"Tool", "Paint with"},
    };
    return t;
}

// Names of the lighting effects, keyed by effect number written as text. The number is part of the
// row and does not come from its position, so a row can be moved without giving another effect its
// name. The numbers run from 1 to 18 and then go on with 20; code that walks through the effects
// must not expect an entry for 19. The last name, "Custom (per key)", is also used in the help
// page.
const TextEntries& modeSection() {
    static const TextEntries t = {
        {"1", "Wave"},
        {"2", "Tide"},
        {"3", "Spiral"},
        {"4", "Spectrum cycle"},
        {"5", "Breathing"},
        {"6", "Static"},
        {"7", "Reactive"},
        {"8", "Shockwave"},
        {"9", "Crosshair"},
        {"10", "Starlight"},
        {"11", "Neon flow"},
        {"12", "Rainbow rows"},
        {"13", "Ripple"},
        {"14", "Key trail"},
        {"15", "Raindrops"},
        {"16", "Sweep"},
        {"17", "Highlight"},
        {"18", "Radiate"},
        {"20", "Custom (per key)"},
    };
    return t;
}

// Collects the complete file in memory and writes it only once all sections have passed their
// check. An exception from checkSection() therefore leaves a file already at the path as it was.
// There are two ways to fail and a caller has to expect both: std::logic_error for a mistake in
// the tables, and the returned bool for the write.
bool writeLanguageFile(const std::string& path) {
    std::vector<std::string> lines;
    // A line beginning with a semicolon is a comment in an INI file. It comes first, before any
    // section, where someone who opens the file will see it.
    lines.push_back("; quillmap texts (English). Generated by skingen; edit the generator.");
    // Sets the order of the sections in the file. The pointers refer to the static tables behind
    // the three functions, so nothing is copied and they stay valid throughout the loop. A new
    // section needs only a row here to be checked and written.
    const std::pair<const char*, const TextEntries*> sections[] = {
        {"TEXT", &textSection()}, {"LIGHT", &lightSection()}, {"MODE", &modeSection()}};
    for (const auto& [name, entries] : sections) {
        // Comes before the section's lines are added, so a faulty table stops the run with its
        // section named and without any output.
        checkSection(name, *entries);
        // The first operand has to be a std::string, because name is a plain pointer and two of
        // those cannot be joined with a plus sign.
        lines.push_back(std::string("[") + name + "]");
        for (const auto& [key, value] : *entries) {
            // The value is written as it is, without escaping: the report rate caption becomes
            // "Usb=Report rate (Hz)". A value may contain an equals sign itself, as
            // IDS_KEYBOARD_EQU does, whose line has two in a row; the first one ends the key, so a
            // key must not contain one.
            lines.push_back(key + "=" + value);
        }
        // An empty line closes each section, the last one included, and keeps the headings apart
        // for a human reader.
        lines.push_back("");
    }
    // The only access to the disk in this function; its result is passed on unchanged and nothing
    // is tried again here.
    return writeLines(path, lines);
}

}  // namespace qm::tools
