// Shared pieces of the configuration tests: a per-test folder, a prompt that
// records, a language stand-in and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/TextLookup.h"
#include "platform/UserPrompt.h"

namespace qm::config_test {

using Bytes = std::vector<uint8_t>;

// Owns one folder for the lifetime of the object. A copy would remove the same folder, so keep a
// single object for each.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the X characters in place and returns the same buffer, so the pattern
        // must be a writable string.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qm-config-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        // The overload with an error code reports a failed removal without throwing, which matters
        // inside a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // Only joins the path; the file need not exist.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class RecordingPrompt : public platform::UserPrompt {
  public:
    void message(const std::string& text) override { messages.push_back(text); }
    void topmostMessage(const std::string& text) override { topmost.push_back(text); }
    bool askYesNo(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    std::vector<std::string> messages;
    std::vector<std::string> topmost;
    std::vector<std::string> questions;
    // Questions are answered No unless the test sets this before the call.
    bool answer = false;
};

// Every key gives "<KEY>"; a few carry formats as a language file would.
inline platform::TextLookup fakeLanguage() {
    return [](std::string_view key) -> std::string {
        static const std::map<std::string, std::string, std::less<>> known = {
            {"PROFILE_FORMAT_ERROR", "Bad profile file: %s"},
            {"UNKNOWN_KEY", "Key %X"},
            {"MACRO_NEW_PREFIX", "Macro"},
        };
        // The map's transparent comparison lets a string_view be searched without building a
        // string first.
        auto it = known.find(key);
        return it != known.end() ? it->second : "<" + std::string(key) + ">";
    };
}

inline Bytes readFile(const std::string& path) {
    // A file that cannot be opened gives an empty result, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    // The stream closes when the function returns, so the bytes can be read straight afterwards.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qm::config_test
