/*
 * Keeps a folder of dated backup files. save() picks a free name from the local time, writes the
 * text and then trims the folder by means of list(), which picks out the files whose names fit the
 * pattern and sorts them by age; newest() takes the last of that list. The name is the only record
 * of a backup's age, so isBackupName(), older() and save() must agree on its form.
 */
#include "backup/AutomaticBackups.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/AtomicFile.h"

namespace qm::backup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".json";
constexpr size_t kStampLength = 19;  // YYYY-MM-DD_HH-MM-SS

bool digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYY-MM-DD_HH-MM-SS.json" or "YYYY-MM-DD_HH-MM-SS_N.json".
bool isBackupName(std::string_view name) {
    if (name.size() < kStampLength + kExtension.size() || !name.ends_with(kExtension)) {
        return false;
    }
    const std::string_view stamp = name.substr(0, kStampLength);
    constexpr std::string_view kShape = "0000-00-00_00-00-00";
    for (size_t i = 0; i < kShape.size(); ++i) {
        // A '0' in the shape stands for any digit; every other character must be matched exactly.
        if ((kShape[i] == '0') != (stamp[i] >= '0' && stamp[i] <= '9') ||
            (kShape[i] != '0' && stamp[i] != kShape[i])) {
            return false;
        }
    }
    const std::string_view rest =
        name.substr(kStampLength, name.size() - kStampLength - kExtension.size());
    // At most five characters, "_" and four digits, which covers the "_9999" that save() can reach
    // and keeps std::stoi() in older() within range.
    return rest.empty() || (rest[0] == '_' && digits(rest.substr(1)) && rest.size() <= 5);
}

// Orders "..._2" after the plain name and "..._10" after "..._9".
bool older(const std::string& a, const std::string& b) {
    // Expects names that isBackupName() has accepted, as the lengths are not checked again. The
    // plain name counts as 1, and the suffix is compared as a number because as text "_10" would
    // come before "_9".
    const auto key = [](const std::string& path) {
        const std::string name = fs::path(path).filename().string();
        const std::string stamp = name.substr(0, kStampLength);
        const std::string rest =
            name.substr(kStampLength, name.size() - kStampLength - kExtension.size());
        return std::make_pair(stamp, rest.empty() ? 1 : std::stoi(rest.substr(1)));
    };
    return key(a) < key(b);
}

}  // namespace

AutomaticBackups::AutomaticBackups(std::string folder, Clock clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {}

std::vector<std::string> AutomaticBackups::list() const {
    std::vector<std::string> found;
    std::error_code ec;
    // Errors go to ec instead of being thrown, so a folder that does not exist yet gives an empty
    // list.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isBackupName(name) && it->is_regular_file(ec)) {
            found.push_back(it->path().string());
        }
    }
    std::sort(found.begin(), found.end(), older);
    return found;
}

std::optional<std::string> AutomaticBackups::newest() const {
    auto all = list();
    if (all.empty()) {
        return std::nullopt;
    }
    return all.back();
}

std::optional<std::string> AutomaticBackups::save(std::string_view text, std::string* error) {
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) {
            *error = folder_ + ": " + std::strerror(errno);
        }
        return std::nullopt;
    }
    const std::time_t now = clock_ ? clock_() : std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    std::string path;
    // The first free name is taken: the plain one, then "_2" and so on. lstat() does not follow
    // links, so a dangling link also counts as a taken name.
    for (int n = 1; n < 10000; ++n) {
        const std::string name =
            std::string(stamp) + (n == 1 ? "" : "_" + std::to_string(n)) + std::string(kExtension);
        struct stat st {};
        if (::lstat((folder_ + "/" + name).c_str(), &st) != 0) {
            path = folder_ + "/" + name;
            break;
        }
    }
    int failure = 0;
    if (path.empty() ||
        !platform::writeFileAtomically(path, text, &failure, platform::LinkRule::NeverFollow)) {
        if (error) {
            *error = (path.empty() ? folder_ : path) + ": " +
                     std::strerror(failure != 0 ? failure : EEXIST);
        }
        return std::nullopt;
    }
    auto all = list();
    // Runs only after the new file is written. With 12 backups it removes indexes 0 and 1; the sum
    // on the left avoids size() - kKept, which would wrap around with fewer than ten.
    for (size_t i = 0; i + kKept < all.size(); ++i) {
        std::error_code ignored;
        fs::remove(all[i], ignored);
    }
    return path;
}

}  // namespace qm::backup
