// A configuration session on the emulated keyboard for the profile manager and
// the update hand-over: per-test folders for the per-user file and the
// framework settings, a prompt and a window stand-in that record.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigSession.h"
#include "device/KeyboardArrival.h"
#include "platform/SettingsStore.h"
#include "platform/UserPrompt.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"
#include "sim/SimKeyboard.h"

namespace qm::profiles_test {

// Creates a unique folder and removes it with all its content on destruction. Errors while
// removing are swallowed through the error code, so the destructor does not throw.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qm-profiles-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, which is why it gets the string's
        // writable buffer. The path is copied out before that string goes away.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// Both kinds of message end up in one list in the order they came, so a test cannot tell them
// apart. Questions are kept separately and get the preset answer, which is no unless a test
// changes it.
class RecordingPrompt : public platform::UserPrompt {
  public:
    void message(const std::string& text) override { messages.push_back(text); }
    void topmostMessage(const std::string& text) override { messages.push_back(text); }
    bool askYesNo(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool answer = false;
};

// Stands in for the main window. The apply flag plays the state of the Apply button and is both
// read and written by the code under test, while the counters only record calls. An apply command
// is counted without being carried out.
class RecordingWindow : public config::ConfigWindow {
  public:
    void refreshKeyView(int profile) override { refreshed.push_back(profile); }
    bool applyEnabled() const override { return apply; }
    void setApplyEnabled(bool enabled) override { apply = enabled; }
    void showBusyIndicator() override {}
    void hideBusyIndicator() override {}
    bool keyDialogOpen() const override { return false; }
    bool profileManagerHasUnappliedChanges() const override { return false; }
    void sendApplyCommand() override { ++applyCommands; }
    void profileManagerSelect(int) override {}
    void refreshProfileButton() override { ++profileButtonRefreshes; }
    void resetProfileLighting(int) override {}
    void selectFirstProfile() override {}
    bool keepStateBeforeReplacing() override {
        ++statesKept;
        return keepState;
    }

    bool apply = false;
    bool keepState = true;
    int statesKept = 0;
    std::vector<int> refreshed;
    int applyCommands = 0;
    int profileButtonRefreshes = 0;
};

// Every key reads "<KEY>", except the few whose real shape matters.
inline platform::TextLookup fakeLanguage() {
    return [](std::string_view key) -> std::string {
        // Built once and shared by all lookups. The transparent comparison lets find() take the
        // string_view directly, without building a string.
        static const std::map<std::string, std::string, std::less<>> known = {
            {"PROFILE_NEW", "/New profile.qmp"},
            {"PROFILE_TIP", "Profile: "},
            {"PROFILE_FORMAT_ERROR", "Bad profile file: %s"},
        };
        auto it = known.find(key);
        return it != known.end() ? it->second : "<" + std::string(key) + ">";
    };
}

// A missing file gives an empty vector, just like an empty file. Tests use this to wait for a file
// that does not exist yet.
inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeText(const std::string& path, const std::string& text) {
    // The stream closes when the function returns, so the content is complete for whoever reads
    // the file next.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Holds a whole configuration session on a simulated keyboard. Tests reach the parts directly to
// prepare the keyboard, answer questions and look at what was sent.
class SessionOnSimKeyboard : public ::testing::Test {
  protected:
    SessionOnSimKeyboard()
        : keyboard(bus.addKeyboard(sim::Variant::A)),
          link(bus),
          settings(folder.file("config")),
          session{doc, link, prompt, fakeLanguage(), window, [this] {
                      // The folder is created only when the session asks for the per-user file,
                      // because the temporary folder starts out empty.
                      std::filesystem::create_directories(userFolder());
                      return userFolder() + "/$Profile0";
                  }} {
        keyboard->setReportDelay(std::chrono::microseconds(0));
    }

    void SetUp() override {
        // Connecting happens here and not in the constructor because a fatal assertion needs a
        // function returning void. If it fails, the test body is not run.
        ASSERT_TRUE(device::connectKeyboardOnce(link, prompt, fakeLanguage()));
    }

    std::string userFolder() const { return folder.file("data/Vantorex M88-RGB Keyboard"); }
    std::string perUserFile() const { return userFolder() + "/$Profile0"; }

    // Byte 10 of the info memory holds the active profile, counted from 0.
    int activeOnKeyboard() const { return keyboard->firmware().memory(sim::Memory::Info)[10]; }
    void setActiveOnKeyboard(int p) {
        keyboard->withFirmware([p](sim::KeyboardFirmware& f) {
            f.poke(sim::Memory::Info, 10, {static_cast<uint8_t>(p)});
        });
        // The byte was changed behind the link's back, so its remembered number is dropped and the
        // next query has to ask the keyboard.
        link.setActiveProfileCache(-1);
    }
    // The command codes (byte 3) of the frames the keyboard received.
    std::vector<uint8_t> commandsSent() const {
        std::vector<uint8_t> codes;
        for (const auto& frame : keyboard->framesReceived()) {
            codes.push_back(frame[3]);
        }
        return codes;
    }
    // Counts since the last clearLog(), so tests clear the log just before the step they want to
    // measure.
    int countSent(uint8_t code) const {
        int n = 0;
        for (uint8_t c : commandsSent()) {
            n += c == code ? 1 : 0;
        }
        return n;
    }

    // The order of these members matters. The settings path comes from the folder, the keyboard
    // and the link need the bus, and the session refers to most of the others, so it is built last
    // and destroyed first.
    TempFolder folder;
    sim::SimBackend bus;
    std::shared_ptr<sim::SimKeyboard> keyboard;
    protocol::KeyboardLink link;
    RecordingPrompt prompt;
    RecordingWindow window;
    config::ConfigDocument doc;
    platform::SettingsStore settings;
    config::ConfigSession session;
};

}  // namespace qm::profiles_test
