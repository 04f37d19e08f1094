// Reads the parameter area into the lighting state and writes single fields
// back, each change in its own CMD_BEGIN ... CMD_END bracket at the current
// profile's block. Write results are not checked: the state keeps what the
// user chose whether or not the keyboard answered.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lighting/LightingPort.h"
#include "lighting/LightingState.h"
#include "lighting/ParamArea.h"
#include "platform/IniFile.h"
#include "protocol/ResultCode.h"

namespace qm::lighting {

// wskb.ini holds a few keys; it lies in the per-user folder, where a save
// never follows a symbolic link.
inline constexpr platform::IniFileOptions kWskbIniOptions{64 * 1024,
                                                          platform::LinkRule::NeverFollow};

class LightingParams {
  public:
    // wskbIniPath: the per-user wskb.ini that remembers whether the panel is on.
    LightingParams(LightingState& state, LightingPort& port, std::string wskbIniPath);

    LightingState& state() { return state_; }
    const LightingState& state() const { return state_; }
    const ParamArea& lastRead() const { return area_; }
    const std::string& wskbIniPath() const { return wskbIni_; }

    void setCurrentProfile(int profile);

    // Reads the information block and the three blocks, decodes the current
    // profile's. 0, or -1 when the information block could not be read (the
    // mode list then stays empty and the rest of the state as it was).
    int read();
    // The variant run when the keyboard has just arrived: the bracket opens
    // right after the information block, onUserMode runs inside it when the
    // keyboard offers the user-defined mode, and the panel's on/off state is
    // taken exactly from wskb.ini.
    int readOnConnect(const std::function<void()>& onUserMode);

    // Decodes one block into the state; fields outside their range are
    // clamped or ignored as the keyboard's own values may be.
    static void decode(const ProfileParamBlock& block, LightingState& state);
    static std::vector<ModeEntry> buildModeTable(const std::array<uint8_t, 32>& supported);

    // --- the user's changes, written exactly as the panel writes them
    // Returns true when something was sent.
    bool chooseMode(int mode);
    bool setBrightnessPosition(int position);
    bool setSpeedPosition(int position);
    bool setDirection(int direction);  // kDirectionFirst or kDirectionSecond
    bool pickColour(Colour colour);
    bool setMulticolour(bool on);
    bool setMode17Colour(int colour);
    bool setReportRate(int index);
    // The 35 factory bytes at profile * 42.
    void restoreDefaults(int profile);

    // Writes the bytes of one field, or two fields in one bracket.
    struct FieldWrite {
        int fieldOffset;
        std::vector<uint8_t> bytes;
    };
    void writeFields(const std::vector<FieldWrite>& writes);

    // For callers that report failures (the command-line tool): the first
    // result other than 1 of the last bracket written, else 1.
    int lastWriteResult() const { return lastWrite_; }
    // Whether the last read got the current profile's block from the keyboard.
    bool lastReadComplete() const { return lastReadComplete_; }

  private:
    int readBlocksAndDecode(const std::function<void()>& insideBracket, bool exactPanelFlag);

    LightingState& state_;
    LightingPort& port_;
    std::string wskbIni_;
    ParamArea area_{};
    int lastWrite_ = 1;
    bool lastReadComplete_ = false;
};

}  // namespace qm::lighting
