/*
 * Keeps the list of profiles a user can apply: the onboard rows first, then profile files, with at
 * most one row checked and one selected. open rebuilds the list from the settings store and the
 * keyboard's active profile. Later edits to the list stay in memory until apply stores it and acts
 * on the checked row: a file replaces the configuration, while an onboard row becomes the active
 * profile and the document is reread. Changes to rows, check or selection end in notify, so a
 * listener can redraw from the current state.
 */
#include "profiles/ProfileManager.h"

#include <cstdio>
#include <filesystem>

#include "config/ConfigActions.h"
#include "config/KeyboardReadBack.h"
#include "config/ProfileFile.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"

namespace qm::profiles {

// Two digits at least: 0 gives "PROFILE00", which holds the row count, and 1 gives "PROFILE01",
// the first row.
std::string profileValueName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", "PROFILE", number);
    return name;
}

std::string ProfileRow::name() const {
    return std::filesystem::path(path).stem().string();
}

// The result ends in exactly one slash: "/p/Game.qmp" gives "/p/", and a file in the root gives
// "/" without doubling it.
std::string ProfileRow::folder() const {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

ProfileManager::ProfileManager(config::ConfigSession& session,
                               const platform::SettingsStore& settings)
    : session_(session), settings_(settings) {}

void ProfileManager::notify() {
    if (listener_) {
        listener_();
    }
}

// With no profileFilePath callback set, the folder is empty.
std::string ProfileManager::userFolder() const {
    const std::string file = session_.profileFilePath ? session_.profileFilePath() : std::string();
    return std::filesystem::path(file).parent_path().string();
}

std::string ProfileManager::newProfileInitialPath() const {
    // The language text brings its own separator ("/New profile.qmp").
    return userFolder() + session_.textOf("PROFILE_NEW");
}

std::string ProfileManager::loadInitialPath() const {
    return userFolder() + "/*.qmp";
}

// Opens are counted, so each one needs its own ok or cancel. Refilling drops list edits that were
// not applied.
void ProfileManager::open() {
    ++openCount_;
    fill();
}

void ProfileManager::fill() {
    rows_.clear();
    const std::string perUser =
        session_.profileFilePath ? session_.profileFilePath() : std::string();
    // Onboard rows all carry the same per-user path and differ only in their profile number.
    // Coming first, each has a row index equal to that number, which selectProfile and the check
    // set below rely on.
    for (int p = 0; p < kOnboardRows; ++p) {
        rows_.push_back({p, perUser});
    }
    // The profile files of the last Apply follow the onboard rows.
    const int stored =
        std::min(settings_.getProfileInt(kProfilesSection, profileValueName(0), 0), kMaxStoredRows);
    // Stored numbers start at 1 and cover the onboard rows too, so with three of those the files
    // begin at PROFILE04. The cap above bounds the loop whatever count is stored, and an empty
    // entry is skipped, which moves later files up a row.
    for (int n = kOnboardRows + 1; n <= stored; ++n) {
        std::string path = settings_.getProfileString(kProfilesSection, profileValueName(n));
        if (!path.empty()) {
            rows_.push_back({-1, std::move(path)});
        }
    }
    const int active = config::currentProfile(session_);
    // An active profile outside the onboard range, or a negative result, leaves no row checked.
    checked_ = (active >= 0 && active < kOnboardRows) ? active : -1;
    selected_ = -1;
    changed_ = false;
    notify();
}

// The open count drops even when apply did not succeed; the result is the caller's only sign of
// that.
int ProfileManager::ok() {
    const int result = apply();
    cancel();
    return result;
}

void ProfileManager::cancel() {
    if (openCount_ > 0) {
        --openCount_;
    }
}

int ProfileManager::add(const std::string& path) {
    if (path.empty()) {
        return 0;
    }
    const int written = config::writeBlankProfileFile(path, 0);
    rows_.push_back({-1, path});
    changed_ = true;
    notify();
    return written;
}

bool ProfileManager::load(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // The file is only listed here; it is not read until apply restores from it.
    rows_.push_back({-1, path});
    changed_ = true;
    notify();
    return true;
}

bool ProfileManager::canRemove(int row) const {
    // Onboard rows cannot be removed, which keeps row index and onboard profile number equal.
    return row >= 0 && row < static_cast<int>(rows_.size()) && rows_[row].onboardProfile < 0;
}

bool ProfileManager::remove() {
    const int row = selected_;
    if (!canRemove(row)) {
        return false;
    }
    rows_.erase(rows_.begin() + row);
    // The check follows its row: with row 5 checked, removing row 3 moves the check to 4. Removing
    // the checked row itself leaves nothing checked.
    if (checked_ == row) {
        checked_ = -1;
    } else if (checked_ > row) {
        --checked_;
    }
    // The selection passes to the row that moved into the gap, or to the new last row: removing
    // row 4 of five selects row 3.
    selected_ = std::min(row, static_cast<int>(rows_.size()) - 1);
    changed_ = true;
    notify();
    return true;
}

std::string ProfileManager::label(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return {};
    }
    const int onboard = rows_[row].onboardProfile;
    // Text keys count from 1 without padding, so onboard profile 0 is "PROFILE_1", unlike the
    // stored "PROFILE01".
    return onboard >= 0 ? session_.textOf("PROFILE_" + std::to_string(onboard + 1))
                        : rows_[row].name();
}

std::string ProfileManager::applyEffect(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return {};
    }
    return session_.textOf(rows_[row].onboardProfile >= 0 ? "PROFILE_ROW_MAKES_ACTIVE"
                                                          : "PROFILE_ROW_REPLACES_ALL");
}

void ProfileManager::select(int row) {
    selected_ = (row >= 0 && row < static_cast<int>(rows_.size())) ? row : -1;
    notify();
}

void ProfileManager::check(int row, bool checked) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return;
    }
    if (checked) {
        checked_ = row;
    } else if (checked_ == row) {
        checked_ = -1;
    }
    changed_ = true;
    notify();
}

// Moves the check without marking the list as changed. The index serves directly as a row because
// onboard rows come first.
void ProfileManager::selectProfile(int index) {
    if (!isOpen() || index < 0 || index >= kOnboardRows) {
        return;
    }
    checked_ = index;
    changed_ = false;
    notify();
}

int ProfileManager::apply() {
    // The list is stored before anything is applied, so it is kept even if the keyboard or the
    // user refuses. Five rows give PROFILE01 to PROFILE05 and a count of 5; fill stops at that
    // count, so entries left from a longer list are not read.
    for (size_t r = 0; r < rows_.size(); ++r) {
        settings_.writeProfileString(kProfilesSection, profileValueName(static_cast<int>(r) + 1),
                                     rows_[r].path);
    }
    settings_.writeProfileString(kProfilesSection, profileValueName(0),
                                 std::to_string(rows_.size()));

    int result = config::kDone;
    // checked_ may be -1, so it is tested before it is used as an index.
    const bool fileRow = checked_ >= 0 && rows_[checked_].onboardProfile < 0;
    if (fileRow) {
        // The file replaces the document and goes to all three onboard profiles.
        // The check stays where the user put it: it names what was applied.
        result = config::restoreFromFile(session_, rows_[checked_].path);
    } else {
        // Rebuilding from the keyboard drops edits it has not received yet: ask
        // first, worded for a reread alone when the checked profile is already active.
        if (session_.window.applyEnabled() && !session_.askingToSwitch) {
            // With nothing checked there is no switch, only a reread, and the prompt is worded for
            // that.
            const bool switches = checked_ >= 0 && rows_[checked_].onboardProfile !=
                                                       protocol::getActiveProfile(session_.link);
            // Set only while the question is open, so that an apply arriving in the meantime does
            // not ask a second time.
            session_.askingToSwitch = true;
            const bool applyFirst = session_.prompt.askYesNo(session_.textOf(
                switches ? "PROFILE_SELECT_PROMPT" : "PROFILE_RELOAD_PENDING_PROMPT"));
            session_.askingToSwitch = false;
            // Pending edits are sent before the switch below, while the previous profile is still
            // the active one.
            if (applyFirst) {
                session_.window.sendApplyCommand();
            }
        }
        // With no row checked the active profile stays as it is and the result remains kDone, but
        // the document is still reread.
        if (checked_ >= 0) {
            const int set =
                protocol::setActiveProfile(session_.link, rows_[checked_].onboardProfile);
            result = set == protocol::kResultOk ? config::kDone : config::kNotDone;
        }
        // A reload_ that has been set replaces the default reread. Either way it runs even if the
        // switch failed.
        if (reload_) {
            reload_();
        } else {
            config::reloadFromKeyboard(session_, false);
        }
        // The document has just been reread, so there are no pending edits left for Apply to send.
        session_.window.setApplyEnabled(false);
    }
    session_.window.refreshProfileButton();
    // A file the user declined or the keyboard did not take is still to be
    // applied: Apply stays on for another try.
    changed_ = fileRow && result != config::kDone;
    notify();
    return result;
}

}  // namespace qm::profiles
