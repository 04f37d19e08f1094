// What the configuration logic asks of the main window. The Qt main window
// implements it; quillmap-cli uses HeadlessConfigWindow; tests record.
#pragma once

namespace qm::config {

class ConfigWindow {
  public:
    virtual ~ConfigWindow() = default;

    // Redraws the key buttons and their tooltips from the master for a profile.
    virtual void refreshKeyView(int profile) = 0;
    // The main window's Apply button, which also marks unapplied changes.
    virtual bool applyEnabled() const = 0;
    virtual void setApplyEnabled(bool enabled) = 0;
    // The busy indicator shown while Apply runs.
    virtual void showBusyIndicator() = 0;
    virtual void hideBusyIndicator() = 0;

    // Profile switching.
    virtual bool keyDialogOpen() const = 0;
    virtual bool profileManagerHasUnappliedChanges() const = 0;
    // The main window's Apply command (control 1006): saves and sends pending edits.
    virtual void sendApplyCommand() = 0;
    // When the profile manager is open: check its row and disable its Apply.
    virtual void profileManagerSelect(int index) = 0;
    virtual void refreshProfileButton() = 0;

    // Restore defaults: the lighting side of one profile, then the first profile button.
    virtual void resetProfileLighting(int profile) = 0;
    virtual void selectFirstProfile() = 0;

    // Asked after the user agreed to replace what the keyboard holds (restore
    // defaults, restore a profile file) and before anything is written: keeps
    // the current state so that it can be put back. False (the window has said
    // why) means nothing may be replaced.
    virtual bool keepStateBeforeReplacing() = 0;
};

// No window: keeps the Apply state, everything else does nothing.
class HeadlessConfigWindow : public ConfigWindow {
  public:
    void refreshKeyView(int) override {}
    bool applyEnabled() const override { return applyEnabled_; }
    void setApplyEnabled(bool enabled) override { applyEnabled_ = enabled; }
    void showBusyIndicator() override {}
    void hideBusyIndicator() override {}
    bool keyDialogOpen() const override { return false; }
    bool profileManagerHasUnappliedChanges() const override { return false; }
    void sendApplyCommand() override {}
    void profileManagerSelect(int) override {}
    void refreshProfileButton() override {}
    void resetProfileLighting(int) override {}
    void selectFirstProfile() override {}
    // quillmap-cli keeps nothing here; its import keeps an automatic backup itself.
    bool keepStateBeforeReplacing() override { return true; }

  private:
    bool applyEnabled_ = false;
};

}  // namespace qm::config
