// The profile manager without widgets: the list of profiles (the keyboard's
// three onboard profiles, then profile files the user added), its single check
// mark, the changed state that drives the dialog's Apply button, and Apply.
//
// The first three rows are always the onboard profiles 0, 1 and 2, in that
// order, and cannot be removed, so a row's position below three is its profile
// number. Rows from position 3 on are profile files: checking one and applying
// loads that file into the document and sends it to all three onboard profiles
// (the restore command's road, which asks first); the keyboard's active profile
// stays where it is and the check mark stays on the file's row. No number above
// 2 is ever sent as a profile.
//
// The list is kept in the framework settings, section "PROFILES": "PROFILE00"
// holds the number of rows, "PROFILE01", "PROFILE02", ... each row's file path.
// Opening the dialog shows the onboard rows and the stored file rows again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "config/ConfigSession.h"
#include "platform/SettingsStore.h"

namespace qm::profiles {

inline constexpr const char* kProfilesSection = "PROFILES";
inline constexpr int kOnboardRows = 3;
// A corrupt count must not make the list read thousands of values.
inline constexpr int kMaxStoredRows = 200;

// "PROFILE%02d" of the number.
std::string profileValueName(int number);

struct ProfileRow {
    int onboardProfile = -1;  // 0..2 for the keyboard's profiles, -1 for a profile file
    std::string path;         // the file's full path

    // The file name without folder and extension.
    std::string name() const;
    // The folder with a trailing '/'.
    std::string folder() const;
};

class ProfileManager {
  public:
    ProfileManager(config::ConfigSession& session, const platform::SettingsStore& settings);

    // Called after every change of rows, check mark, selection or changed state.
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }
    // What Apply runs to rebuild the document from the keyboard; by default
    // reloadFromKeyboard. The main window passes its profile notification, which
    // also updates its profile buttons and lighting.
    void setReload(std::function<void()> reload) { reload_ = std::move(reload); }

    // Opening: the open counter goes up and the list is filled from scratch.
    void open();
    // OK: Apply, then close. Cancel: close only.
    int ok();
    void cancel();
    bool isOpen() const { return openCount_ > 0; }
    int openCount() const { return openCount_; }

    const std::vector<ProfileRow>& rows() const { return rows_; }
    int checkedRow() const { return checked_; }
    int selectedRow() const { return selected_; }
    bool changed() const { return changed_; }
    bool hasUnappliedChanges() const { return isOpen() && changed_; }

    // Where the dialogs start: the per-user folder followed by "PROFILE_NEW", and
    // the per-user folder's "*.qmp".
    std::string newProfileInitialPath() const;
    std::string loadInitialPath() const;

    // Add: a blank profile file at the path and a row for it (appended even when
    // the file could not be written). Returns the write's result; an empty path
    // (dialog cancelled) does nothing and returns 0.
    int add(const std::string& path);
    // Load: a row for an existing file; the file is not read. False for an empty path.
    bool load(const std::string& path);
    // Delete: removes the selected row when it is a file row and selects its
    // neighbour. The file is not touched.
    bool canRemove(int row) const;
    bool remove();

    // What a row shows: "Profile 1".."Profile 3" for the onboard rows, the file
    // name for a file row; and what Apply does with it when it is checked.
    std::string label(int row) const;
    std::string applyEffect(int row) const;

    void select(int row);
    // A check mark set or cleared by the user.
    void check(int row, bool checked);
    // A profile switch made elsewhere while the dialog is open: its row is
    // checked and nothing is pending any more.
    void selectProfile(int index);

    // Apply: stores the list, makes the checked onboard profile active and
    // rebuilds the document from the keyboard, or loads the checked profile
    // file; refreshes the profile button and clears the changed state. Unapplied
    // edits of the main window are not dropped without asking first
    // ("PROFILE_SELECT_PROMPT" when the active profile changes,
    // "PROFILE_RELOAD_PENDING_PROMPT" when it is only read again). 1 when
    // everything succeeded.
    int apply();

  private:
    void fill();
    std::string userFolder() const;
    void notify();

    config::ConfigSession& session_;
    const platform::SettingsStore& settings_;
    std::function<void()> listener_;
    std::function<void()> reload_;
    std::vector<ProfileRow> rows_;
    int checked_ = -1;
    int selected_ = -1;
    bool changed_ = false;
    int openCount_ = 0;
};

}  // namespace qm::profiles
