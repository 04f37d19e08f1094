// A configuration session on the emulated keyboard: the bus with one keyboard of
// the chosen model, connected the way the device monitor connects it, and a
// window stand-in that records what the logic asks of it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "config/ConfigSession.h"
#include "config/ProfileFile.h"
#include "device/KeyboardArrival.h"
#include "keys/KeyMatrixImage.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"

namespace qm::config_test {

// Puts an emulated keyboard, its link, a configuration document and a session together, so that a
// test can act on the session and then read both ends of the path. The recording window keeps its
// calls in counters and lists, and answers the session's questions from plain fields a test may
// set. The fixture's constructor connects the keyboard and stores the result in a flag, which a
// test has to check itself. Expected values come from the document's master under its lock, or
// from the emulated firmware's memory and received frames.
class RecordingWindow : public config::ConfigWindow {
  public:
    void refreshKeyView(int profile) override { refreshed.push_back(profile); }
    bool applyEnabled() const override { return apply; }
    void setApplyEnabled(bool enabled) override { apply = enabled; }
    void showBusyIndicator() override { ++busyShown; }
    void hideBusyIndicator() override { ++busyHidden; }
    bool keyDialogOpen() const override { return dialogOpen; }
    bool profileManagerHasUnappliedChanges() const override { return managerPending; }
    void sendApplyCommand() override { ++applyCommands; }
    void profileManagerSelect(int index) override { managerSelected.push_back(index); }
    void refreshProfileButton() override { ++profileButtonRefreshes; }
    void resetProfileLighting(int profile) override { lightingReset.push_back(profile); }
    void selectFirstProfile() override { ++firstProfileSelected; }
    bool keepStateBeforeReplacing() override {
        // Counted before answering, so a refusal (keepState false) is recorded as well.
        ++statesKept;
        return keepState;
    }

    bool apply = false;
    bool keepState = true;
    int statesKept = 0;
    bool dialogOpen = false;
    bool managerPending = false;
    std::vector<int> refreshed, managerSelected, lightingReset;
    int busyShown = 0, busyHidden = 0, applyCommands = 0, profileButtonRefreshes = 0,
        firstProfileSelected = 0;
};

class SimKeyboardFixture {
  public:
    // The path callback captures this and reads profilePath when it is called, so the path may be
    // assigned later, in the body. It also ties the session to this very object.
    explicit SimKeyboardFixture(sim::Variant variant)
        : keyboard(bus.addKeyboard(variant)),
          link(bus),
          session{doc, link, prompt, fakeLanguage(), window, [this] { return profilePath; }} {
        // Set before connecting, so that the connection itself already runs without report delays.
        keyboard->setReportDelay(std::chrono::microseconds(0));
        profilePath = folder.file("$Profile0");
        connected = device::connectKeyboardOnce(link, prompt, fakeLanguage());
    }

    // One entry of the master's key block, under its lock.
    keys::KeyEntry masterEntry(int profile, int slot) {
        // The entry is returned by value, so the caller can use it after the lock is released.
        std::lock_guard lock(doc.masterLock());
        return doc.master().keyBlock->entry(profile, slot);
    }
    void setMasterEntry(int profile, int slot, keys::KeyEntry e) {
        std::lock_guard lock(doc.masterLock());
        doc.master().keyBlock->setEntry(profile, slot, e);
    }

    const sim::KeyboardVariant& model() const { return sim::keyboardVariant(keyboard->variant()); }
    std::vector<uint8_t> memory(sim::Memory which) const {
        return keyboard->firmware().memory(which);
    }
    std::vector<uint8_t> keymap(int profile) const {
        auto all = memory(sim::Memory::Keymaps);
        // The images lie one after another: with size n, profile 2 is the range from 2n up to 3n.
        // Nothing checks the profile, so it must be one the memory holds.
        size_t size = model().imageSize;
        return std::vector<uint8_t>(all.begin() + profile * size,
                                    all.begin() + (profile + 1) * size);
    }
    // The first matrix position whose factory entry names the key; -1 when none.
    int positionOf(keys::KeyCode code) const {
        auto defaults = link.defaultKeyMatrixImage();
        for (int i = 0; i < model().keyCount; ++i) {
            if (keys::keyCodeFromImageEntry(keys::imageEntryAt(defaults.data(), i)) == code) {
                return i;
            }
        }
        return -1;
    }
    std::vector<uint8_t> commandsSent() const {
        std::vector<uint8_t> codes;
        for (const auto& f : keyboard->framesReceived()) {
            // The command code is the fourth byte of a frame, so a received frame must have at
            // least four.
            codes.push_back(f[3]);
        }
        return codes;
    }

    TempFolder folder;
    // Members are built in the order declared here: the bus before the keyboard and link made from
    // it, and the document, link, prompt and window before the session that is given them.
    sim::SimBackend bus;
    std::shared_ptr<sim::SimKeyboard> keyboard;
    protocol::KeyboardLink link;
    RecordingPrompt prompt;
    RecordingWindow window;
    config::ConfigDocument doc;
    std::string profilePath;
    config::ConfigSession session;
    bool connected = false;
};

}  // namespace qm::config_test
