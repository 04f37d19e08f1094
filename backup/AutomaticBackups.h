// The automatic backups taken before anything replaces what the keyboard
// holds (an import, a restore, restoring the defaults): one file per backup in
// a folder of their own, named by local date and time
// ("2026-12-15_22-15-59.json", "..._2.json" for a second one in the same
// second), so that names sort by age. The newest ten are kept. "Undo the last
// change" imports the newest.
//
// Files are written atomically and never over another one. Only files named
// this way are counted or removed; anything else in the folder is left alone.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::backup {

class AutomaticBackups {
  public:
    static constexpr size_t kKept = 10;
    using Clock = std::function<std::time_t()>;

    // The folder is created (0700) on the first save. clock: the time a backup
    // is named by (the system clock when empty).
    explicit AutomaticBackups(std::string folder, Clock clock = {});

    const std::string& folder() const { return folder_; }

    // Saves the text as the newest backup and removes the oldest beyond ten.
    // Its path, or nothing (with *error saying why) when it could not be saved;
    // the older backups are then untouched.
    std::optional<std::string> save(std::string_view text, std::string* error = nullptr);

    // Paths of the backups, oldest first.
    std::vector<std::string> list() const;
    std::optional<std::string> newest() const;

  private:
    std::string folder_;
    Clock clock_;
};

}  // namespace qm::backup
