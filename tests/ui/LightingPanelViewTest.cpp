// The lighting panel on the main window, driven through its widgets against the
// emulated keyboard: what shows for a mode, what reaches the keyboard's memories
// (byte for byte), painting in the user mode, the preview tints and the
// keyboard's own lighting changes.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <fstream>
#include <iterator>
#include <set>

#include "lighting/KeyButtons.h"
#include "lighting/PanelControls.h"
#include "platform/IniFile.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/BitmapSlider.h"
#include "ui/ColourPickerButton.h"
#include "ui/LightingPanelView.h"
#include "ui/MainWindowIds.h"
#include "ui/PanelPicture.h"
#include "ui/WinColour.h"

using namespace qm;
using namespace qm::ui;
using namespace qm::ui::testing;
namespace ctl = qm::lighting::control;

namespace {

constexpr int kKeyA = 1058;  // KEY_01E, colour slot 64

// Every panel control that can show or hide.
const std::vector<int> kPanelControls = {
    1146, 1172, 1178, 1166, 1179, 1148, 1149, 1150, 1151, 1152, 1175, 1176, 1154, 1155,
    1156, 1173, 1194, 1195, 1196, 1197, 1159, 1160, 1161, 1162, 1163, 1164, 1165, 1198,
    1208, 1209, 1210, 1207, 1211, 1212, 1213, 1214, 1215, 1216, 1217, 1218};

// Copies out the matching frames in the order the emulated keyboard got them, so a test can index
// them as first, second, third write. It sees whatever the log holds, which is why tests call
// clearLog() just before the action they examine.
std::vector<sim::Frame> commandFrames(const sim::SimKeyboard& kb, uint8_t command) {
    std::vector<sim::Frame> out;
    for (const sim::Frame& f : kb.framesReceived()) {
        if (f[wire::kOffCommand] == command) {
            out.push_back(f);
        }
    }
    return out;
}

// Command, length, address and payload of a request as the keyboard received it.
std::vector<uint8_t> request(const sim::Frame& f) {
    // The result is sized by the length the frame declares, not by the frame itself. A one-byte
    // write gives five bytes: command, 1, address low, address high, value.
    const size_t length = f[wire::kOffLength];
    std::vector<uint8_t> r(4 + length);
    r[0] = f[wire::kOffCommand];
    r[1] = f[wire::kOffLength];
    r[2] = f[wire::kOffAddressLo];
    r[3] = f[wire::kOffAddressHi];
    // The copy stops at one frame's payload even if the length byte claims more. The remaining
    // bytes stay zero, so an oversized length shows up as a mismatch instead of a read past the
    // payload.
    std::copy_n(f.begin() + wire::kOffPayload, std::min(length, wire::kPayloadSize), r.begin() + 4);
    return r;
}

}  // namespace

// Tests call start() first, since the helpers below rely on view_ and profile_. Expected values
// are taken from the emulated keyboard's own memory and frame log as well as from the widgets, so
// a change that only reaches the screen does not pass.
class LightingPanelViewTest : public MainWindowFixture {
  protected:
    // The window on the keyboard, its arrival handled (mode list filled).
    void start(sim::Variant variant = sim::Variant::A) {
        startWindow(true, variant);
        ASSERT_TRUE(waitFor([&] { return window_->isVisible(); }));
        view_ = window_->findChild<LightingPanelView*>("lightingPanel");
        ASSERT_NE(view_, nullptr);
        // The mode list is filled while the keyboard's arrival is handled, so a non-empty list is
        // the sign that the controller's state can be read. The profile is therefore taken after
        // this wait.
        ASSERT_TRUE(waitFor([&] { return modeList()->count() > 0; }));
        profile_ = window_->controller().lightingParams().state().currentProfile;
    }

    QComboBox* modeList() const { return view_->control<QComboBox>(ctl::ModeList); }
    PanelPicture* picture(int id) const { return view_->control<PanelPicture>(id); }
    // isVisibleTo() asks whether the control would show if the window did, so the answer does not
    // depend on the window itself being on screen.
    bool shown(int id) const { return view_->widget(id)->isVisibleTo(window_.get()); }
    bool panelOn() const { return window_->controller().lightingParams().state().panelActive; }

    // The switch picture toggles, so it is clicked only when the state differs from what is
    // wanted. A second call with the same value changes nothing.
    void switchPanel(bool on) {
        if (panelOn() != on) {
            QTest::mouseClick(picture(ctl::Switch), Qt::LeftButton);
        }
        ASSERT_EQ(panelOn(), on);
    }

    // Mode numbers are not list rows: the mode table maps one to the other, and which modes it
    // holds depends on the keyboard model. A mode without an entry gives -1, which chooseMode()
    // reports as a failure.
    int entryOf(int mode) const {
        for (const auto& e : window_->controller().lightingParams().state().modeTable) {
            if (e.mode == mode) {
                return e.listIndex;
            }
        }
        return -1;
    }

    // As a pick in the drop-down list.
    void chooseMode(int mode) {
        const int entry = entryOf(mode);
        ASSERT_GE(entry, 0) << "mode " << mode;
        // Setting the index from code does not make Qt emit activated(), which is reserved for a
        // user's choice, so the signal is emitted by hand afterwards. The index goes first so that
        // the list already shows the entry when the handlers run.
        modeList()->setCurrentIndex(entry);
        emit modeList()->activated(entry);
    }

    // Opens the button's palette and clicks swatch i; returns its colour.
    QColor pickSwatch(int buttonId, int i) {
        // The swatch is found by object name and the returned colour by the same index in
        // palette(), so this relies on both being numbered alike. The click picks the colour, and
        // its effects can be checked once this returns.
        QFrame* popup = view_->control<ColourPickerButton>(buttonId)->openPalette();
        auto* swatch = popup->findChild<QToolButton*>(QString("swatch%1").arg(i));
        EXPECT_NE(swatch, nullptr);
        swatch->click();
        return ColourPickerButton::palette()[i];
    }

    // Each profile has a block of 42 bytes in the parameter memory. Field 4 of profile 1, for
    // example, is byte 1 * 42 + 4 = 46. The profile is the one current at start(), even if a test
    // switches to another later.
    uint8_t param(int field) const {
        return keyboard_->firmware().memory(sim::Memory::Params)[profile_ * 42 + field];
    }
    // The same sum as in param(), in the 16 bits a request carries. Tests split it low byte first:
    // profile 1, field 4 is 46, sent as 0x2E 0x00.
    uint16_t fieldAddress(int field) const { return uint16_t(profile_ * 42 + field); }

    void clickSlider(int id, int position) {
        auto* slider = view_->control<BitmapSlider>(id);
        // Positions run from 0 to 5 across the slider. Using width - 1 keeps position 5 on the
        // last pixel inside the widget; with a width of 101, position 2 is clicked at x = 40.
        const int x = position * (slider->width() - 1) / 5;
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
    }

    // Returned as a set so that one comparison catches both a control that is missing and one that
    // should have been hidden.
    std::set<int> shownControls() const {
        std::set<int> s;
        for (int id : kPanelControls) {
            if (shown(id)) {
                s.insert(id);
            }
        }
        return s;
    }

    LightingPanelView* view_ = nullptr;
    int profile_ = 0;
};

// The modes are chosen one after another in the same window, so each case also proves that the
// controls of the mode before it were hidden again.
TEST_F(LightingPanelViewTest, ControlsShownForEachMode) {
    start(sim::Variant::B);  // model B offers mode 18 as well
    switchPanel(true);
    const std::set<int> edits = {1208, 1209, 1210};
    struct Case {
        int mode;
        std::set<int> shown;
        const char* captionKey;  // where the direction controls sit
        QString first, second;   // their pictures (direction as read: first chosen)
    };
    const std::vector<Case> cases = {
        {6, {1146, 1172, 1178, 1151, 1152, 1175, 1176}, nullptr, {}, {}},
        {12,
         {1146, 1172, 1178, 1166, 1179, 1148, 1149, 1150},
         "CONTROL_BLFXLStaPic3",
         "updown.bmp",
         "downup.bmp"},
        {17, {1146, 1172, 1178, 1194, 1195, 1196, 1197}, nullptr, {}, {}},
        {18,
         {1146, 1172, 1178, 1148, 1149, 1150},
         "CONTROL_BLFXLStaPic",
         "kuosandown.bmp",
         "julong.bmp"},
        {20, {1146, 1172, 1178, 1159, 1160, 1161, 1162, 1163, 1164, 1165, 1198}, nullptr, {}, {}},
        {1,
         {1146, 1172, 1178, 1166, 1179, 1148, 1149, 1150, 1154, 1155, 1156, 1173},
         "CONTROL_BLFXLStaPic2",
         "leftdown.bmp",
         "rightup.bmp"},
    };
    // The skin file is read here independently of the window, to give the expected positions of
    // the direction pictures.
    const app::SkinLayout skin(context_->paths.mainSkinFile);
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // Written straight into the state before the mode is chosen, so that the expected
        // pictures, which assume the first direction is chosen, do not depend on what the keyboard
        // or the previous case left.
        window_->controller().lightingParams().state().direction = lighting::kDirectionFirst;
        chooseMode(c.mode);
        std::set<int> expected = c.shown;
        // The number boxes come with every colour group.
        if (expected.count(1152) || expected.count(1155) || expected.count(1160)) {
            // Among the cases above this applies to modes 6, 1 and 20; modes 12, 17 and 18 have
            // none of the three colour controls and must stay without number boxes.
            expected.insert(edits.begin(), edits.end());
        }
        EXPECT_EQ(shownControls(), expected);
        EXPECT_EQ(param(0), c.mode);
        if (c.captionKey != nullptr) {
            // One pair of direction pictures serves several modes and is moved to a different
            // place for each, so the position has to be checked per mode along with the picture
            // names.
            const app::ControlPlacement p = skin.positionOnly(c.captionKey);
            EXPECT_EQ(view_->widget(ctl::DirectionFirst)->pos(), QPoint(p.x, p.y));
            EXPECT_EQ(picture(ctl::DirectionFirst)->pictureName(), c.first);
            EXPECT_EQ(picture(ctl::DirectionSecond)->pictureName(), c.second);
        }
    }
    // Switch, its caption and the report rate stay whatever the mode.
    for (int id : {1167, 1171, 1204}) {
        EXPECT_TRUE(shown(id)) << id;
    }
    for (int id : ctl::ReportButtons) {
        EXPECT_TRUE(view_->widget(id)->isVisibleTo(window_.get())) << id;
    }

    // Mode 19 comes from the keyboard itself: the panel hides every lighting
    // control, the mode list included.
    keyboard_->changeLightingOnKeyboard(0, 19);
    // The change starts at the keyboard and reaches the controller through events, so it has to be
    // waited for, unlike the picks made through the widgets above.
    ASSERT_TRUE(waitFor([&] { return window_->controller().lightingParams().state().mode == 19; }));
    EXPECT_EQ(shownControls(), std::set<int>{});
    EXPECT_EQ(modeList()->currentIndex(), -1);
    EXPECT_TRUE(shown(ctl::Switch));
}

TEST_F(LightingPanelViewTest, SlidersDirectionAndColoursWriteTheirFieldsByteForByte) {
    start();
    switchPanel(true);
    chooseMode(1);
    ASSERT_EQ(param(0), 1);

    // Cleared after the mode was chosen, so that the log holds nothing but the slider and
    // direction writes counted below.
    keyboard_->clearLog();
    // Picks 2 or 3, whichever the state does not have, because a slider set to the position it
    // already has writes nothing.
    const int bright = window_->controller().lightingParams().state().brightness == 2 ? 3 : 2;
    clickSlider(ctl::LightSlider, bright);
    EXPECT_EQ(param(1), bright);
    EXPECT_EQ(view_->control<BitmapSlider>(ctl::LightSlider)->position(), bright);
    const int speed = window_->controller().lightingParams().state().speed;
    // The speed slider runs against the stored value: field 2 holds 5 minus the position. Speed 4
    // already sits at position 1, so position 2 is used and 3 is written; for any other speed
    // position 1 writes 4.
    const int position = speed == 4 ? 2 : 1;  // a position the state does not have yet
    clickSlider(ctl::SpeedSlider, position);
    EXPECT_EQ(param(2), 5 - position);
    clickSlider(ctl::SpeedSlider, position);  // the same position writes nothing
    QTest::mouseClick(picture(ctl::DirectionSecond), Qt::LeftButton);
    EXPECT_EQ(param(3), 0x00);
    EXPECT_EQ(picture(ctl::DirectionSecond)->pictureName(), "rightdown.bmp");
    EXPECT_EQ(picture(ctl::DirectionFirst)->pictureName(), "leftup.bmp");
    const auto writes = commandFrames(*keyboard_, wire::cmd::WriteParams);
    const uint16_t a1 = fieldAddress(1), a2 = fieldAddress(2), a3 = fieldAddress(3);
    // Four clicks but three writes: the repeated speed position adds none. Each write carries a
    // single byte to the address of its own field.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(request(writes[0]),
              (std::vector<uint8_t>{0x06, 1, uint8_t(a1), uint8_t(a1 >> 8), uint8_t(bright)}));
    EXPECT_EQ(request(writes[1]), (std::vector<uint8_t>{0x06, 1, uint8_t(a2), uint8_t(a2 >> 8),
                                                        uint8_t(5 - position)}));
    EXPECT_EQ(request(writes[2]),
              (std::vector<uint8_t>{0x06, 1, uint8_t(a3), uint8_t(a3 >> 8), 0x00}));

    // Multicolour on, then a colour pick turns it off before the colour goes out.
    if (!window_->controller().lightingParams().state().multicolour) {
        // Clicked only if it is off, since the click toggles. The colour pick below needs it on,
        // otherwise there would be nothing to turn off and fewer frames.
        QTest::mouseClick(picture(ctl::MainMulticolour), Qt::LeftButton);
    }
    ASSERT_EQ(param(4), 1);
    EXPECT_EQ(picture(ctl::MainMulticolour)->pictureName(), "sjsdown.bmp");
    keyboard_->clearLog();
    const QColor c = pickSwatch(ctl::MainColourButton, 21);
    // All frames are taken here, not just the parameter writes, because the order of the whole
    // exchange matters: Begin, multicolour off, the three colour bytes from field 5 on, End.
    const auto frames = keyboard_->framesReceived();
    ASSERT_EQ(frames.size(), 4u);
    const uint16_t a4 = fieldAddress(4), a5 = fieldAddress(5);
    EXPECT_EQ(frames[0][wire::kOffCommand], wire::cmd::Begin);
    EXPECT_EQ(request(frames[1]),
              (std::vector<uint8_t>{0x06, 1, uint8_t(a4), uint8_t(a4 >> 8), 0}));
    EXPECT_EQ(request(frames[2]),
              (std::vector<uint8_t>{0x06, 3, uint8_t(a5), uint8_t(a5 >> 8), uint8_t(c.red()),
                                    uint8_t(c.green()), uint8_t(c.blue())}));
    EXPECT_EQ(frames[3][wire::kOffCommand], wire::cmd::End);
    EXPECT_EQ(picture(ctl::MainMulticolour)->pictureName(), "sjsup.bmp");
    // The colour was picked with the main button, yet the second colour button and the number
    // boxes must follow it, as they show the same stored colour.
    EXPECT_EQ(view_->control<ColourPickerButton>(ctl::SecondColourButton)->colour().rgb(), c.rgb());
    EXPECT_EQ(view_->control<QLineEdit>(ctl::EditRed)->text(), QString::number(c.red()));

    // The mode-17 colours.
    chooseMode(17);
    QTest::mouseClick(picture(ctl::Mode17Green), Qt::LeftButton);
    // Field 17 holds which of the mode-17 colours is chosen; green is stored as 2. Choosing it
    // must also put the red picture back to its unselected form.
    EXPECT_EQ(param(17), 2);
    EXPECT_EQ(picture(ctl::Mode17Green)->pictureName(), "lvok.bmp");
    EXPECT_EQ(picture(ctl::Mode17Red)->pictureName(), "hong.bmp");
}

TEST_F(LightingPanelViewTest, ReportRateWorksWithThePanelOff) {
    start();
    switchPanel(false);
    keyboard_->clearLog();
    auto* report3 = view_->control<SkinButton>(1169);
    report3->click();
    report3->click();  // the chosen one again writes again
    // Field 15 holds the report rate as a number from 0: button 1169 writes 2, while 1147 stands
    // for 0 and 1170 for 3 in the tests below.
    EXPECT_EQ(param(15), 2);
    const auto writes = commandFrames(*keyboard_, wire::cmd::WriteParams);
    ASSERT_EQ(writes.size(), 2u);
    const uint16_t a = fieldAddress(15);
    EXPECT_EQ(request(writes[1]), (std::vector<uint8_t>{0x06, 1, uint8_t(a), uint8_t(a >> 8), 2}));
    EXPECT_TRUE(report3->isSelected());
    EXPECT_FALSE(view_->control<SkinButton>(1147)->isSelected());
    EXPECT_EQ(shownControls(), std::set<int>{});
    EXPECT_EQ(picture(ctl::Switch)->pictureName(), "dengup.bmp");
}

// A key click in mode 20 has to arrive in four places: the keyboard's colour memory, the request
// sent, the profile's user file and the tint on the key button. Each is checked against the one
// picked colour.
TEST_F(LightingPanelViewTest, PaintingInTheUserModeWritesTheFileAndTheKeyColours) {
    start();
    switchPanel(true);
    chooseMode(20);
    QTest::mouseClick(picture(ctl::UserToolPaint), Qt::LeftButton);
    EXPECT_EQ(picture(ctl::UserToolPaint)->pictureName(), "user1down.bmp");
    EXPECT_EQ(picture(ctl::UserToolBase)->pictureName(), "user2up.bmp");
    const QColor paint = pickSwatch(ctl::UserPaintButton, 35);

    keyboard_->clearLog();
    named(window_.get(), "KEY_01E")->click();
    const int slot = lighting::slotOfButton(kKeyA);
    ASSERT_EQ(slot, 64);
    const std::vector<uint8_t> colours = keyboard_->firmware().memory(sim::Memory::KeyColours);
    // Each profile has 512 bytes of key colours, three per slot in the order red, green, blue.
    // Slot 64 of profile 1 starts at 512 + 192 = 704, which the request carries as 0xC0 0x02.
    const size_t at = size_t(profile_) * 512 + size_t(slot) * 3;
    EXPECT_EQ((std::vector<uint8_t>(colours.begin() + at, colours.begin() + at + 3)),
              (std::vector<uint8_t>{uint8_t(paint.red()), uint8_t(paint.green()),
                                    uint8_t(paint.blue())}));
    const auto writes = commandFrames(*keyboard_, wire::cmd::WriteKeyColours);
    // Painting one key sends just its three bytes, not the whole colour table.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(request(writes[0]),
              (std::vector<uint8_t>{0x11, 3, uint8_t(at), uint8_t(at >> 8), uint8_t(paint.red()),
                                    uint8_t(paint.green()), uint8_t(paint.blue())}));
    const int userMode = window_->controller().userLighting().userModeIndex();
    // The user file has a section per user mode, named by its index, with the colour slot as the
    // key. The value is the three colour parts in decimal and a fourth figure, 0 for a key painted
    // with the paint colour.
    EXPECT_EQ(
        platform::IniFile(window_->controller().userLighting().userFilePath(profile_))
            .getString("Mode" + std::to_string(userMode), "64", ""),
        QString("%1,%2,%3,0").arg(paint.red()).arg(paint.green()).arg(paint.blue()).toStdString());
    EXPECT_EQ(named(window_.get(), "KEY_01E")->overlay().value_or(QColor()).rgb(), paint.rgb());

    // Painted with the base colour, a key follows later base colour changes.
    QTest::mouseClick(picture(ctl::UserToolBase), Qt::LeftButton);
    named(window_.get(), "KEY_01F")->click();  // S, slot 65
    // The base colour is picked after S was painted, so S must change along with it, while A,
    // painted with its own colour, must keep that.
    const QColor base = pickSwatch(ctl::UserBaseButton, 14);
    EXPECT_EQ(named(window_.get(), "KEY_01F")->overlay().value_or(QColor()).rgb(), base.rgb());
    EXPECT_EQ(named(window_.get(), "KEY_01E")->overlay().value_or(QColor()).rgb(), paint.rgb());
    const size_t atS = size_t(profile_) * 512 + 65 * 3;
    // Only the red byte is compared here, as a sign that the new base colour reached the keyboard
    // too; the full colour was compared on the button.
    EXPECT_EQ(keyboard_->firmware().memory(sim::Memory::KeyColours)[atS], base.red());

    // G keys never paint: they open key assignment.
    std::vector<int> opened;
    // The hook is replaced so that the click is recorded here instead of opening a dialog. The
    // list ends up holding exactly one id, which also shows that the G key click asked just once.
    window_->hooks().openKeyDialog = [&](int id) { opened.push_back(id); };
    named(window_.get(), "FUNC_G1")->click();
    EXPECT_EQ(opened, std::vector<int>{1000});
}

TEST_F(LightingPanelViewTest, UserModeListSelectsAndRenamesInPlace) {
    start();
    switchPanel(true);
    chooseMode(20);
    auto* list = view_->control<QComboBox>(ctl::UserModeList);
    ASSERT_EQ(list->count(), 3);
    const std::string path = window_->controller().userLighting().userFilePath(profile_);
    // Read before anything changes, to prove later that renaming entry 1 left the name of entry 0
    // alone.
    const std::string name0 = platform::IniFile(path).getString("MODENAME", "0", "");

    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_EQ(window_->controller().userLighting().userModeIndex(), 1);
    EXPECT_EQ(platform::IniFile(path).getString("PRESENTMODE", "mode", ""), "1");

    list->lineEdit()->setFocus();
    // Selecting everything makes the first typed letter replace the old name; otherwise the new
    // text would be added to it.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), "Night");
    // The name is in the file without Enter and without the box losing the focus, so it is saved
    // as it is typed.
    EXPECT_EQ(platform::IniFile(path).getString("MODENAME", "1", ""), "Night");
    EXPECT_EQ(platform::IniFile(path).getString("MODENAME", "0", ""), name0);
    EXPECT_EQ(list->itemText(1), "Night");
    EXPECT_EQ(list->lineEdit()->text(), "Night");
}

TEST_F(LightingPanelViewTest, PreviewTintsOnlyWhileThePanelIsOnAndTheWindowShows) {
    start();
    switchPanel(false);
    SkinButton* a = named(window_.get(), "KEY_01E");
    // That nothing happens cannot be waited for as a condition, so the test lets a fixed time pass
    // in which tints would have appeared.
    QTest::qWait(300);  // several ticks
    for (const auto& [id, b] : window_->keyView().buttons()) {
        ASSERT_FALSE(b->overlay().has_value()) << id;
    }

    switchPanel(true);
    chooseMode(4);  // one wheel colour for every key, stepping each tick
    ASSERT_TRUE(waitFor([&] { return a->overlay().has_value(); }));
    const QColor first = *a->overlay();
    ASSERT_TRUE(waitFor([&] { return a->overlay() != first; }));

    // Hidden: no steps.
    window_->hide();
    // A short pause lets a step already under way finish before the tint is noted. Without it,
    // that last step could look like one made while hidden.
    QTest::qWait(60);
    const auto hidden = a->overlay();
    QTest::qWait(300);
    EXPECT_EQ(a->overlay(), hidden);
    // Minimised: no steps either; shown again, the next tick draws.
    window_->showMinimized();
    QTest::qWait(60);
    const auto minimised = a->overlay();
    QTest::qWait(300);
    EXPECT_EQ(a->overlay(), minimised);
    window_->showNormal();
    EXPECT_TRUE(waitFor([&] { return a->overlay() != minimised; }));

    // Off: every tint goes and none comes back.
    switchPanel(false);
    // Time for a late tick to arrive, so that a tint drawn again after the panel went off would be
    // caught.
    QTest::qWait(150);
    for (const auto& [id, b] : window_->keyView().buttons()) {
        EXPECT_FALSE(b->overlay().has_value()) << id;
    }
}

TEST_F(LightingPanelViewTest, KeyboardSideChangesRedrawThePanel) {
    start();
    switchPanel(true);
    chooseMode(1);
    // The arguments are a field number and its new value: field 1 is the brightness, field 0 the
    // mode and field 15 the report rate.
    keyboard_->changeLightingOnKeyboard(1, 3);
    ASSERT_TRUE(
        waitFor([&] { return view_->control<BitmapSlider>(ctl::LightSlider)->position() == 3; }));
    keyboard_->changeLightingOnKeyboard(0, 6);
    ASSERT_TRUE(waitFor([&] { return modeList()->currentIndex() == entryOf(6); }));
    // Mode 6 has a second colour button but no speed slider, the reverse of what a mere change of
    // the list entry would leave after mode 1, so the controls must have been redrawn as well.
    EXPECT_TRUE(shown(ctl::SecondColourButton));
    EXPECT_FALSE(shown(ctl::SpeedSlider));
    keyboard_->changeLightingOnKeyboard(15, 3);
    ASSERT_TRUE(waitFor([&] { return view_->control<SkinButton>(1170)->isSelected(); }));
}

TEST_F(LightingPanelViewTest, ArrowKeysStepOnlyTheModeList) {
    start();
    switchPanel(true);
    chooseMode(2);
    modeList()->setFocus();
    QTest::keyClick(modeList(), Qt::Key_Down);
    // The mode goes 2, 3, 4 with Down and Right, then back through 3 to 2 with Left and Up. Left
    // and Right thus act on the list as Up and Down do, and each step is written to the keyboard
    // at once.
    EXPECT_EQ(param(0), 3);
    QTest::keyClick(modeList(), Qt::Key_Right);
    EXPECT_EQ(param(0), 4);
    QTest::keyClick(modeList(), Qt::Key_Left);
    QTest::keyClick(modeList(), Qt::Key_Up);
    EXPECT_EQ(param(0), 2);
    EXPECT_EQ(modeList()->currentIndex(), entryOf(2));

    // Elsewhere arrows do nothing.
    auto* slider = view_->control<BitmapSlider>(ctl::LightSlider);
    const int position = slider->position();
    slider->setFocus();
    // The log stays uncleared until the check after the wheel event, so that one check covers both
    // the arrows on the slider and the wheel over the unfocused list.
    keyboard_->clearLog();
    for (auto key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        QTest::keyClick(slider, key);
    }
    EXPECT_EQ(slider->position(), position);
    // Nor does the wheel move the list while it lacks the focus.
    const QPointF at(modeList()->width() / 2.0, modeList()->height() / 2.0);
    // An angle of -120 is one notch towards the user, which would move the list one entry down.
    // The slider still has the focus when it is first sent.
    QWheelEvent wheel(at, modeList()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(modeList(), &wheel);
    EXPECT_EQ(modeList()->currentIndex(), entryOf(2));
    EXPECT_TRUE(keyboard_->framesReceived().empty());
    // With the focus it steps as the arrows do.
    modeList()->setFocus();
    QApplication::sendEvent(modeList(), &wheel);
    EXPECT_EQ(param(0), 3);
}

TEST_F(LightingPanelViewTest, NumberBoxesTakeDigitsAndCapAt255) {
    start();
    switchPanel(true);
    chooseMode(1);
    auto* red = view_->control<QLineEdit>(ctl::EditRed);
    EXPECT_EQ(red->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    keyboard_->clearLog();
    const struct {
        const char* typed;
        const char* shows;
    } cases[] = {{"300", "255"}, {"12", "12"}, {"1a2", "12"}, {"256", "255"}, {"255", "255"}};
    // The box corrects itself during typing: "300" is fine up to "30" and becomes 255 with the
    // last digit, while "1a2" loses the letter and leaves 12. 255 itself is still accepted.
    for (const auto& c : cases) {
        red->clear();
        red->setFocus();
        QTest::keyClicks(red, c.typed);
        EXPECT_EQ(red->text().toStdString(), c.shows) << c.typed;
    }
    // Typing in the boxes alone sends nothing to the keyboard; the log has been collecting since
    // before the first case.
    EXPECT_TRUE(keyboard_->framesReceived().empty());
}

TEST_F(LightingPanelViewTest, CaptionsComeFromTheLanguageFile) {
    start();
    const struct {
        int id;
        const char* key;
    } cases[] = {{1171, "Deng"},   {1172, "Light"}, {1166, "Speed"}, {1148, "FX"}, {1154, "Color"},
                 {1161, "JColor"}, {1173, "DC"},    {1163, "Tool"},  {1204, "Usb"}};
    for (const auto& c : cases) {
        EXPECT_EQ(view_->control<QLabel>(c.id)->text().toStdString(), language_->light(c.key))
            << c.id;
    }
    EXPECT_EQ(view_->control<QLabel>(1207)->text(), "RGB");
    // The first list entry is mode 1, and its text comes from the language file's mode names
    // rather than from the panel captions.
    EXPECT_EQ(modeList()->itemText(0).toStdString(), language_->mode("1"));
    QFrame* popup = view_->control<ColourPickerButton>(ctl::MainColourButton)->openPalette();
    EXPECT_EQ(popup->findChild<QToolButton*>("automatic")->text(), "Automatic");
    EXPECT_EQ(popup->findChild<QToolButton*>("other")->text(), "Other colour...");
    popup->close();
}

TEST_F(LightingPanelViewTest, ProfileButtonLeavesThePanel) {
    start();
    switchPanel(true);
    chooseMode(20);
    EXPECT_EQ(platform::IniFile(window_->controller().lightingParams().wskbIniPath())
                  .getString("KEYCOLOR", "DengCheck", ""),
              "1");
    // The next of the three profiles, wrapping round: from profile 2 it is 0. It is never the
    // current one, so the click is a real change of profile.
    const int other = (profile_ + 1) % 3;
    named(window_.get(), profileButtonKey(other))->click();
    EXPECT_FALSE(panelOn());
    EXPECT_EQ(window_->controller().lightingParams().state().currentProfile, other);
    EXPECT_EQ(shownControls(), std::set<int>{});
    EXPECT_EQ(picture(ctl::Switch)->pictureName(), "dengup.bmp");
    // The panel's on/off state is also kept in the ini file, so leaving the panel has to turn the
    // stored 1 into 0 and not just change the picture.
    EXPECT_EQ(platform::IniFile(window_->controller().lightingParams().wskbIniPath())
                  .getString("KEYCOLOR", "DengCheck", ""),
              "0");
    for (const auto& [id, b] : window_->keyView().buttons()) {
        EXPECT_FALSE(b->overlay().has_value()) << id;
    }
}

TEST_F(LightingPanelViewTest, RestoreDefaultsResetsUserFilesBeforeTheDefaultBytes) {
    start();
    switchPanel(true);
    chooseMode(20);
    named(window_.get(), "KEY_01E")->click();  // something to undo in the user file
    clickSlider(ctl::LightSlider, 1);
    answerYes_ = true;
    keyboard_->clearLog();
    named(window_.get(), "FUNC_DEFAULT")->click();

    // Per profile: the user colours go out, then the 35 default bytes.
    const auto frames = keyboard_->framesReceived();
    int profile = 0;
    // Set by a key colour write and cleared after each block of defaults, so that every profile
    // needs its own colour write ahead of its defaults; one at the very start would not do for all
    // three.
    bool coloursSent = false;
    for (const sim::Frame& f : frames) {
        if (f[wire::kOffCommand] == wire::cmd::WriteKeyColours) {
            coloursSent = true;
        }
        // The length tells the block of defaults apart from parameter writes of single fields,
        // which use the same command.
        if (f[wire::kOffCommand] == wire::cmd::WriteParams && f[wire::kOffLength] == 35) {
            EXPECT_TRUE(coloursSent) << "profile " << profile;
            const uint16_t at = uint16_t(profile * 42);
            // The address moves on by 42 per profile: 0, 42, 84. The first four data bytes are
            // mode 1, brightness 5, speed 3 and direction 0.
            std::vector<uint8_t> expected = {0x06, 35,   uint8_t(at), uint8_t(at >> 8),
                                             0x01, 0x05, 0x03,        0x00,
                                             0xFF, 0xFF, 0xFF,        0xFF};
            // Pads the 12 bytes listed to the 4 of the header plus 35 of data, so fields 8 to 34
            // are expected to be zero. Field 15 is among them, hence report button 1147 selected
            // at the end.
            expected.resize(4 + 35, 0);
            EXPECT_EQ(request(f), expected);
            coloursSent = false;
            ++profile;
        }
    }
    EXPECT_EQ(profile, 3);
    const std::string path = window_->controller().userLighting().userFilePath(profile_);
    // Both files are opened in binary so that the comparison covers line endings too: the restored
    // user file must match the template byte for byte.
    std::ifstream a(path, std::ios::binary),
        b(window_->controller().userLighting().templatePath(), std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(a)), {});
    const std::string want((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(got, want);
    // The panel shows the defaults.
    EXPECT_EQ(modeList()->currentIndex(), entryOf(1));
    EXPECT_EQ(view_->control<BitmapSlider>(ctl::LightSlider)->position(), 5);
    EXPECT_TRUE(view_->control<SkinButton>(1147)->isSelected());
}

TEST_F(LightingPanelViewTest, KeyboardResetLeavesThePanelAndReinstallsTheUserFiles) {
    start();
    switchPanel(true);
    chooseMode(20);
    QTest::mouseClick(picture(ctl::UserToolPaint), Qt::LeftButton);
    pickSwatch(ctl::UserPaintButton, 35);
    named(window_.get(), "KEY_FN")->click();  // Fn paints as well, slot 110
    const std::string path = window_->controller().userLighting().userFilePath(profile_);
    const std::string section =
        "Mode" + std::to_string(window_->controller().userLighting().userModeIndex());
    // Makes sure the painted key did reach the file; otherwise the later comparison with the
    // template could pass without anything having been undone.
    ASSERT_FALSE(platform::IniFile(path).getString(section, "110", "").empty());
    std::ifstream t(window_->controller().userLighting().templatePath(), std::ios::binary);
    const std::string want((std::istreambuf_iterator<char>(t)), {});
    const std::string before = platform::IniFile(path).getString(section, "110", "");

    keyboard_->factoryResetOnKeyboard();
    ASSERT_TRUE(waitFor([&] { return !panelOn(); }));
    // The file is read again on each try, because the reset is reported by the keyboard and the
    // user files are put back some time after it. A half-written file simply does not match yet.
    ASSERT_TRUE(waitFor([&] {
        std::ifstream f(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {}) == want;
    }));
    // Shows that the painted value differed from the template's, so the reset really replaced it.
    EXPECT_NE(platform::IniFile(path).getString(section, "110", ""), before);
    EXPECT_EQ(shownControls(), std::set<int>{});
    EXPECT_EQ(picture(ctl::Switch)->pictureName(), "dengup.bmp");
    for (const auto& [id, b] : window_->keyView().buttons()) {
        EXPECT_FALSE(b->overlay().has_value()) << id;
    }
}
