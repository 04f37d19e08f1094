// Recording keystrokes into the macro editor: delays with the option on and
// off, auto-repeat, release-only keys, the Windows keys and the limits. Time
// comes from a hand-driven clock.
#include "editing/MacroRecorder.h"

#include <gtest/gtest.h>

#include "config/SimKeyboardFixture.h"
#include "editing/MacroEditor.h"
#include "platform/KeyTranslate.h"

namespace qm::editing {
namespace {

using platform::KeyTransition;
namespace qtkey = platform::qtkey;

// Records into an editor that has a settings store, so the delay option can be written and read
// back. Key events are fed through the recorder's two hooks, and waits are made by advancing the
// clock by hand.
class MacroRecorderTest : public testing::Test {
  protected:
    config_test::SimKeyboardFixture kb{sim::Variant::A};
    platform::ManualTickClock clock{1000};
    platform::SettingsStore settings{kb.folder.file("config")};
    // Uses the session, the clock and the store above, so it must stay declared after them.
    MacroEditor editor{kb.session, clock, &settings};

    void SetUp() override {
        editor.loadMacroList();
        // Gives the recorder a current macro to put its actions in.
        editor.addMacro();
    }
    // The event filter's order: the low-level view, then the thread hook.
    bool key(int evdev, int qtKey, KeyTransition t, uint32_t mods = 0) {
        const platform::HookKeyEvent e =
            platform::translateKeyEvent({evdev, qtKey, mods, platform::NumLockState::On, t});
        if (editor.recorder().lowLevelHook(0, e.llMessage, e.llVk)) {
            return true;
        }
        return editor.recorder().threadHook(0, e.vk, e.lParam);
    }
    std::vector<macros::MacroEvent> rows() {
        std::vector<macros::MacroEvent> rows;
        for (int i = 0; i < editor.actionCount(); ++i) {
            rows.push_back(editor.action(i));
        }
        return rows;
    }
    // The option is stored under its own label in the session's language. The default "missing"
    // tells an option never written from one stored as 0.
    std::string optionValue() {
        return settings.getProfileString("PROFILES", kb.session.textOf("MACRO_ACTION_RECORD_DELAY"),
                                         "missing");
    }
};

TEST_F(MacroRecorderTest, MeasuredDelaysWithTheOptionOn) {
    editor.setRecordDelay(true);
    editor.toggleRecording();
    ASSERT_TRUE(editor.recording());
    clock.advance(3000);  // dropped: nothing before the first row
    EXPECT_TRUE(key(30, 'A', KeyTransition::Press));
    clock.advance(120);
    EXPECT_TRUE(key(30, 'A', KeyTransition::Release));
    // The 120 ms between the two events belong to the press, as the wait after it. The release has
    // no action after it yet and keeps 0.
    EXPECT_EQ(rows(), (std::vector<macros::MacroEvent>{{120, 0x1E, macros::kPress},
                                                       {0, 0x1E, macros::kRelease}}));
    EXPECT_EQ(editor.selectedAction(), 1);
}

TEST_F(MacroRecorderTest, FiftyMillisecondsEachWithTheOptionOffAndRepeatsIgnored) {
    editor.setRecordDelay(false);
    editor.toggleRecording();
    clock.advance(3000);
    EXPECT_TRUE(key(30, 'A', KeyTransition::Press));
    // Auto-repeat arrives as pairs of release and press. They must be swallowed but add no row, or
    // these 20 rounds would leave 40 extra rows.
    for (int i = 0; i < 20; ++i) {  // held for a second
        clock.advance(25);
        EXPECT_TRUE(key(30, 'A', KeyTransition::RepeatRelease));
        clock.advance(25);
        EXPECT_TRUE(key(30, 'A', KeyTransition::RepeatPress));
    }
    EXPECT_TRUE(key(30, 'A', KeyTransition::Release));
    // The held time, 20 x 50 = 1000 ms, does not show: with the option off, a row gets a fixed 50
    // once another action follows it.
    EXPECT_EQ(rows(), (std::vector<macros::MacroEvent>{{50, 0x1E, macros::kPress},
                                                       {0, 0x1E, macros::kRelease}}));
}

TEST_F(MacroRecorderTest, PrintScreenAddsAPressBeforeItsRelease) {
    for (bool option : {true, false}) {
        SCOPED_TRACE(option);
        editor.clearActions();
        // Clearing asks first, so Yes is set to make sure the rows of the previous pass are gone.
        kb.prompt.answer = true;
        editor.clearActions();
        editor.setRecordDelay(option);
        editor.toggleRecording();
        EXPECT_TRUE(key(30, 'A', KeyTransition::Press));
        clock.advance(300);
        EXPECT_TRUE(key(99, qtkey::Print, KeyTransition::Press));  // not recorded
        clock.advance(80);
        // This release adds both Print Screen rows. The press before it left no row and did not
        // restart the measured wait, so the row of A gets 300 + 80 = 380.
        EXPECT_TRUE(key(99, qtkey::Print, KeyTransition::Release));
        // Recording is a toggle: without this stop, the next pass would switch it off instead of
        // on.
        editor.toggleRecording();
        const std::vector<macros::MacroEvent> expected =
            // The 2 ms given to the inserted press is kept by the keyboard (and
            // so shown) as 0: delays are stored in steps of 10 ms.
            option ? std::vector<macros::MacroEvent>{{0, 0x1E, macros::kPress},
                                                     {380, 0x137, macros::kPress},
                                                     {0, 0x137, macros::kRelease}}
                   : std::vector<macros::MacroEvent>{{50, 0x1E, macros::kPress},
                                                     {50, 0x137, macros::kPress},
                                                     {0, 0x137, macros::kRelease}};
        EXPECT_EQ(rows(), expected);
    }
}

TEST_F(MacroRecorderTest, MediaKeysPassAndTheWindowsKeyIsRecordedOnce) {
    editor.setRecordDelay(true);
    editor.toggleRecording();
    // False means the key goes on to the system. Volume keys do so even during recording, and the
    // rows checked below hold no trace of them.
    EXPECT_FALSE(key(115, qtkey::VolumeUp, KeyTransition::Press));
    EXPECT_FALSE(key(115, qtkey::VolumeUp, KeyTransition::Release));
    EXPECT_TRUE(key(125, qtkey::Super_L, KeyTransition::Press));
    clock.advance(40);
    EXPECT_TRUE(key(125, qtkey::Super_L, KeyTransition::RepeatPress));  // swallowed
    clock.advance(60);
    EXPECT_TRUE(key(125, qtkey::Super_L, KeyTransition::Release));
    // The wait runs from the first press, 40 + 60 = 100; the repeat in between adds no row and
    // does not restart it.
    EXPECT_EQ(rows(), (std::vector<macros::MacroEvent>{{100, 0x15B, macros::kPress},
                                                       {0, 0x15B, macros::kRelease}}));
    // Stopped: nothing is swallowed any more.
    editor.toggleRecording();
    EXPECT_FALSE(key(30, 'A', KeyTransition::Press));
    EXPECT_EQ(editor.actionCount(), 2);
}

TEST_F(MacroRecorderTest, LongPausesStopAt40000) {
    editor.setRecordDelay(true);
    editor.toggleRecording();
    key(30, 'A', KeyTransition::Press);
    clock.advance(50000);
    key(30, 'A', KeyTransition::Release);
    // The limit for typed delays holds for measured ones too: the pause of 50000 is cut to 40000.
    EXPECT_EQ(editor.action(0).delay, 40000u);
}

TEST_F(MacroRecorderTest, AFullMacroTakesNoMoreActions) {
    // Adds the rows directly, without recording; the state alternates between 0 and 1 from row to
    // row.
    for (int i = 0; i < macros::MacroRecord::kMaxEvents; ++i) {
        editor.addRecordedAction(10, 0x1E, static_cast<uint16_t>(i % 2));
    }
    ASSERT_EQ(editor.actionCount(), 4000);
    editor.toggleRecording();
    // Whether a key is swallowed depends on recording being on, not on there being room for it: B
    // adds no row, and the last row is still A.
    EXPECT_TRUE(key(48, 'B', KeyTransition::Press));  // still swallowed
    EXPECT_EQ(editor.actionCount(), 4000);
    EXPECT_EQ(editor.action(3999).code, 0x1E);
}

TEST_F(MacroRecorderTest, RecordingStopsForDelayEditsCommitAndClose) {
    editor.toggleRecording();
    editor.beginDelayEdit();
    EXPECT_FALSE(editor.recording());
    // Each stop is followed by a fresh start, so the next call has a running recording to end.
    editor.toggleRecording();
    editor.commitMacroList();
    EXPECT_FALSE(editor.recording());
    editor.toggleRecording();
    editor.closeMacroEditor();
    EXPECT_FALSE(editor.recording());
}

TEST_F(MacroRecorderTest, TheOptionIsKeptInTheFrameworkSettings) {
    // No test has set the option yet: SetUp's loadMacroList found nothing stored and wrote the
    // default.
    EXPECT_EQ(optionValue(), "0");  // written back when the list loaded
    editor.setRecordDelay(true);
    // The change is stored at once, without a commit, so a second editor reads it when it loads
    // its list.
    EXPECT_EQ(optionValue(), "1");
    MacroEditor other{kb.session, clock, &settings};
    other.loadMacroList();
    EXPECT_TRUE(other.recordDelay());
    // Anything but 1 reads as off and is written back as 0.
    settings.writeProfileString("PROFILES", kb.session.textOf("MACRO_ACTION_RECORD_DELAY"), "7");
    other.loadMacroList();
    EXPECT_FALSE(other.recordDelay());
    // Loading replaces the stored 7, so the file again holds one of the two values the editor
    // writes.
    EXPECT_EQ(optionValue(), "0");
}

}  // namespace
}  // namespace qm::editing
