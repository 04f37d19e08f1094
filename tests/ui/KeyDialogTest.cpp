// The key dialog driven through the main window on the emulated keyboard:
// clicks on its buttons and key events as X11 delivers them (native scan code =
// evdev + 8), sent with QCoreApplication::sendEvent.
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <fstream>
#include <iterator>

#include "editing/KeyView.h"
#include "keys/KeyCatalogue.h"
#include "platform/TextFormat.h"
#include "sim/KeyboardFirmware.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/KeyAssignmentDialog.h"
#include "ui/MainWindowIds.h"

using namespace qm;
using namespace qm::ui;
using namespace qm::ui::testing;

namespace {

constexpr const char* kButtonA = "KEY_01E";  // the key A

// Where key events are sent: it counts those that reach it, so an event the
// capture consumed is one it never sees.
class KeyProbe : public QWidget {
  public:
    int received = 0;

  protected:
    void keyPressEvent(QKeyEvent*) override { ++received; }
    void keyReleaseEvent(QKeyEvent*) override { ++received; }
};

class KeyDialogTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startShownWindow());
        dialog_ = window_->findChild<KeyAssignmentDialog*>();
        ASSERT_NE(dialog_, nullptr);
    }
    void click(const char* skinKey) {
        SkinButton* b = named(dialog_, skinKey);
        ASSERT_NE(b, nullptr) << skinKey;
        ASSERT_TRUE(b->isEnabled()) << skinKey;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // A key event as X11 delivers it; true when it went through to the probe.
    bool sendKey(QEvent::Type type, int key, Qt::KeyboardModifiers mods, int evdev,
                 bool autorep = false) {
        QKeyEvent e(type, key, mods, quint32(evdev + 8), 0, 0, QString(), autorep);
        const int before = probe_.received;
        QCoreApplication::sendEvent(&probe_, &e);
        return probe_.received != before;
    }
    void typeKey(int key, int evdev) {
        sendKey(QEvent::KeyPress, key, Qt::NoModifier, evdev);
        sendKey(QEvent::KeyRelease, key, Qt::NoModifier, evdev);
    }
    keys::KeyEntry entry(int profile, int slot) {
        std::lock_guard lock(document_.masterLock());
        return document_.master().keyBlock->entry(profile, slot);
    }
    std::string name(keys::KeyCode code) { return keys::keyNameOf(code, window_->session().text); }
    // The master's key block and macro records, to compare before and after.
    std::vector<uint8_t> master() {
        std::lock_guard lock(document_.masterLock());
        const config::MasterCopy& m = document_.master();
        std::vector<uint8_t> b(m.keyBlock->bytes.begin(), m.keyBlock->bytes.end());
        const auto* r = reinterpret_cast<const uint8_t*>(m.macros.data());
        b.insert(b.end(), r, r + m.macros.size() * keys::kMacroRecordSize);
        return b;
    }
    static std::vector<char> fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    KeyAssignmentDialog* dialog_ = nullptr;
    KeyProbe probe_;
};

TEST_F(KeyDialogTest, CapturedKeysShowByNameAndOkStoresTheLastOne) {
    named(window_.get(), kButtonA)->click();
    ASSERT_TRUE(dialog_->isVisible());
    EXPECT_TRUE(window_->keyDialogOpen());
    EXPECT_TRUE(dialog_->keyEdit()->text().isEmpty());
    EXPECT_FALSE(named(dialog_, "CONTROL2_APPLY")->isEnabled());

    // Right Shift: X11 says Key_Shift with keycode 62.
    EXPECT_FALSE(sendKey(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 54));
    EXPECT_EQ(dialog_->keyEdit()->text().toStdString(), name(0x036));
    EXPECT_TRUE(named(dialog_, "CONTROL2_APPLY")->isEnabled());
    // Num 7 with Num Lock off, then the navigation Home key.
    sendKey(QEvent::KeyPress, Qt::Key_Home, Qt::KeypadModifier, 71);
    EXPECT_EQ(dialog_->model().capturedCode(), 0x047);
    sendKey(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier, 102);
    EXPECT_EQ(dialog_->keyEdit()->text().toStdString(), name(0x147));
    // Escape is captured like any key; it does not close the dialog.
    typeKey(Qt::Key_Escape, 1);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(dialog_->model().capturedCode(), 0x001);
    // A volume key is not captured and reaches the widget it was sent to.
    EXPECT_TRUE(sendKey(QEvent::KeyPress, Qt::Key_VolumeUp, Qt::NoModifier, 115));
    EXPECT_EQ(dialog_->model().capturedCode(), 0x001);

    typeKey(Qt::Key_B, 48);
    window_->controller().setApplyEnabled(false);
    click("CONTROL_OK");
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_FALSE(window_->keyDialogOpen());
    EXPECT_EQ(entry(0, 0x1E), (keys::KeyEntry{keys::kTypeSingleKey, 0, 0x030, 0, 0}));
    EXPECT_TRUE(window_->controller().applyEnabled());
    EXPECT_TRUE(named(window_.get(), kButtonA)->isMarked());
    EXPECT_TRUE(named(window_.get(), kButtonA)
                    ->accessibleDescription()
                    .endsWith(QString::fromStdString(name(0x030) + ")")));
    // The capture is gone with the dialog: keys act normally again.
    EXPECT_TRUE(sendKey(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, 46));
    EXPECT_EQ(dialog_->model().capturedCode(), 0x030);
}

TEST_F(KeyDialogTest, MultimediaItemSevenAndCancelKeepsTheDocument) {
    named(window_.get(), kButtonA)->click();
    click("CONTROL_MEDIA");
    EXPECT_TRUE(dialog_->multimediaList()->isVisible());
    EXPECT_FALSE(dialog_->keyEdit()->isVisible());
    EXPECT_TRUE(named(dialog_, "CONTROL2_APPLY")->isEnabled());
    dialog_->multimediaList()->setCurrentRow(7);
    // Keys are no longer captured off the single-key page.
    typeKey(Qt::Key_A, 30);
    EXPECT_EQ(dialog_->model().capturedCode(), 0);
    click("CONTROL_CANCEL");
    EXPECT_EQ(entry(0, 0x1E).type, keys::kTypeDefault);

    named(window_.get(), kButtonA)->click();
    click("CONTROL_MEDIA");
    dialog_->multimediaList()->setCurrentRow(7);
    click("CONTROL_OK");
    EXPECT_EQ(entry(0, 0x1E), (keys::KeyEntry{keys::kTypeMultimedia, 0, 7, 0, 0}));
    EXPECT_TRUE(named(window_.get(), kButtonA)
                    ->accessibleDescription()
                    .endsWith(QString::fromStdString(name(0x120) + ")")));
}

TEST_F(KeyDialogTest, MouseItemThreeOnAGKey) {
    named(window_.get(), "FUNC_G1")->click();
    click("FUNC_KEY_RADIO_MOU");
    EXPECT_TRUE(dialog_->mouseList()->isEnabled());
    EXPECT_FALSE(dialog_->keyEdit()->isEnabled());
    dialog_->mouseList()->setCurrentIndex(3);
    click("CONTROL_OK");
    EXPECT_EQ(entry(0, 256), (keys::KeyEntry{keys::kTypeSingleKey, 0x0301, 0x161, 0, 0}));
}

TEST_F(KeyDialogTest, TheDialogClosesAsCancelWhenTheKeyboardLeaves) {
    named(window_.get(), kButtonA)->click();
    sendKey(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, 48);
    keyboard_->unplug();
    ASSERT_TRUE(waitFor([&] { return !dialog_->isVisible(); }));
    EXPECT_FALSE(window_->keyDialogOpen());
    EXPECT_EQ(entry(0, 0x1E).type, keys::kTypeDefault);
}

// Records a macro from the macro-edit button, applies it with the main
// window's Apply and reads it back from the emulated keyboard's macro memory.
TEST_F(KeyDialogTest, RecordedMacroReachesTheKeyboard) {
    window_->command(ids::kMacroEdit);
    ASSERT_TRUE(dialog_->isVisible());
    EXPECT_TRUE(dialog_->model().macroEditMode());
    EXPECT_EQ(dialog_->model().slot(), 264);
    for (const char* key : {"CONTROL_KEY", "CONTROL_MEDIA", "CONTROL_FUNCTION", "CONTROL_CLEAR"}) {
        EXPECT_FALSE(named(dialog_, key)->isEnabled()) << key;
    }
    const QRect screen = window_->screen()->geometry();
    EXPECT_EQ(dialog_->pos(), screen.topLeft() + QPoint((screen.width() - dialog_->width()) / 2,
                                                        (screen.height() - dialog_->height()) / 2));

    MacroPage& page = dialog_->macroPage();
    EXPECT_FALSE(named(dialog_, "FUNC_MACRO_RECORD")->isEnabled());  // no macro yet
    click("FUNC_MACRO_ADD");
    EXPECT_EQ(page.nameCombo()->currentText().toStdString(), text("MACRO_NEW_PREFIX") + "1");
    if (page.recordDelayBox()->isChecked()) {
        page.recordDelayBox()->click();
    }
    click("FUNC_MACRO_RECORD");
    EXPECT_TRUE(named(dialog_, "FUNC_MACRO_RECORD")->isMarked());
    EXPECT_FALSE(named(dialog_, "FUNC_MACRO_ADD")->isEnabled());
    EXPECT_EQ(named(dialog_, "FUNC_MACRO_RECORD")->text().toStdString(),
              text("MACRO_ACTION_STOP_RECORD"));
    // A held, then released; the auto-repeat pair is swallowed.
    EXPECT_FALSE(sendKey(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 30));
    EXPECT_FALSE(sendKey(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 30, true));
    EXPECT_FALSE(sendKey(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 30, true));
    EXPECT_FALSE(sendKey(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 30));
    // A volume key keeps working.
    EXPECT_TRUE(sendKey(QEvent::KeyPress, Qt::Key_VolumeDown, Qt::NoModifier, 114));
    click("FUNC_MACRO_RECORD");
    EXPECT_FALSE(named(dialog_, "FUNC_MACRO_RECORD")->isMarked());
    ASSERT_EQ(page.actions()->rowCount(), 2);
    EXPECT_EQ(page.actions()->cellText(0, 0).toStdString(), name(0x01E));
    EXPECT_EQ(page.actions()->cellText(0, 1), QString::fromUtf8("\xE2\x86\x93"));
    EXPECT_EQ(page.actions()->cellText(0, 2), "50");
    EXPECT_EQ(page.actions()->cellText(1, 1), QString::fromUtf8("  \xE2\x86\x91"));
    EXPECT_EQ(page.actions()->cellText(1, 2), "0");

    // Rename by typing into the name field.
    page.nameCombo()->lineEdit()->setFocus();
    page.nameCombo()->lineEdit()->selectAll();
    QTest::keyClicks(page.nameCombo()->lineEdit(), "Go");
    EXPECT_EQ(dialog_->editor().macroName(0), "Go");

    click("CONTROL_OK");
    EXPECT_FALSE(dialog_->isVisible());
    const keys::KeyEntry g9 = entry(0, 264);
    EXPECT_EQ(g9.type, keys::kTypePlayMacro);
    EXPECT_EQ(g9.value, 1u);
    EXPECT_EQ(g9.aux, 1u);

    window_->command(ids::kApply);
    EXPECT_FALSE(window_->controller().applyEnabled());
    const std::vector<uint8_t> area = keyboard_->firmware().memory(sim::Memory::Macros);
    // Header, one offset, the block: two events, cycles 1, the name "Go".
    const std::vector<uint8_t> expected = {0xAA, 0x55, 34,   0,    1, 0, 1, 0,
                                           0,    0,    0,    0,    0, 0, 0, 0,  // header
                                           18,   0,                 // offset of the block
                                           2,    0,    1,    2,     // events, cycles, name length
                                           0x05, 0xA0, 0x02, 0x04,  // A pressed, 50 ms
                                           0x00, 0x20, 0x02, 0x04,  // A released
                                           'G',  0,    'o',  0};
    ASSERT_GE(area.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(area.begin(), area.begin() + expected.size()), expected);
}

TEST_F(KeyDialogTest, DelayCellsAreEditedInPlace) {
    window_->command(ids::kMacroEdit);
    click("FUNC_MACRO_ADD");
    dialog_->editor().addRecordedAction(0, 0x1E, 0);
    dialog_->editor().addRecordedAction(0, 0x1E, 1);
    MacroPage& page = dialog_->macroPage();
    page.actions()->selectRow(0);
    page.actions()->editCell(0, 2);
    ASSERT_NE(page.actions()->editField(), nullptr);
    page.actions()->editField()->setText("45000");
    page.actions()->endEdit();
    EXPECT_EQ(page.actions()->cellText(0, 2), "40000");
    ASSERT_EQ(messages_.size(), 1u);
    page.actions()->editCell(0, 2);
    page.actions()->editField()->setText("125");
    page.actions()->endEdit();
    EXPECT_EQ(page.actions()->cellText(0, 2), "120");
    EXPECT_EQ(dialog_->editor().action(0).delay, 120u);

    // The cycles field keeps 1..255 as the user types.
    page.cyclesEdit()->setFocus();
    page.cyclesEdit()->selectAll();
    QTest::keyClicks(page.cyclesEdit(), "300");
    EXPECT_EQ(page.cyclesEdit()->text(), "255");
    // Neither Enter nor Escape closes the dialog.
    QTest::keyClick(dialog_, Qt::Key_Escape);
    QTest::keyClick(dialog_, Qt::Key_Return);
    EXPECT_TRUE(dialog_->isVisible());
    click("CONTROL_CANCEL");
    EXPECT_FALSE(dialog_->isVisible());
}

}  // namespace

namespace {

// Each page shows its own set of pictures, the shown tab in its pressed look.
// With QUILLMAP_KEYDIALOG_SHOTS naming a folder the pages are saved there too.
TEST_F(KeyDialogTest, EachPageShowsItsOwnPictures) {
    const struct {
        const char* tab;  // null: the page the dialog opens on
        const char* pressed;
        const char* shot;
    } pages[] = {{nullptr, "key_down.jpg", "single-key.png"},
                 {"CONTROL_MACRO", "macro_down.jpg", "macro.png"},
                 {"CONTROL_MEDIA", "media_down.jpg", "multimedia.png"},
                 {"CONTROL_FUNCTION", "function_down.jpg", "function.png"}};
    const QString shots = qEnvironmentVariable("QUILLMAP_KEYDIALOG_SHOTS");
    named(window_.get(), kButtonA)->click();
    typeKey(Qt::Key_F5, 63);
    for (const auto& p : pages) {
        SCOPED_TRACE(p.pressed);
        if (p.tab != nullptr) {
            click(p.tab);
        }
        const char* tab = p.tab != nullptr ? p.tab : "CONTROL_KEY";
        const QImage shown = dialog_->grab().toImage();
        const QImage pressed(QString::fromStdString(context_->paths.skinFolder) + p.pressed);
        ASSERT_FALSE(pressed.isNull());
        // A button at x, y shows the picture's pixel (x - 1, y - 1) at its own (x, y).
        const QRect r = named(dialog_, tab)->geometry();
        const QPoint probe(r.left() + 6, r.bottom() - 3);  // the lit bar under the caption
        EXPECT_EQ(shown.pixelColor(probe).name(), pressed.pixelColor(probe - QPoint(1, 1)).name());
        if (!shots.isEmpty()) {
            shown.save(shots + "/" + p.shot);
        }
    }
    click("CONTROL_CANCEL");
    window_->command(ids::kMacroEdit);
    click("FUNC_MACRO_ADD");
    dialog_->editor().addRecordedAction(0, 0x1E, 0);
    dialog_->editor().addRecordedAction(120, 0x1E, 1);
    click("FUNC_MACRO_RECORD");
    if (!shots.isEmpty()) {
        dialog_->grab().save(shots + "/macro-edit-recording.png");
    }
    click("FUNC_MACRO_RECORD");
    click("CONTROL_CANCEL");
}

TEST_F(KeyDialogTest, UnplugEndsTheRecordingAndKeepsTheDocumentAndFile) {
    const std::string profileFile = window_->session().profileFilePath();
    const std::vector<char> fileBefore = fileBytes(profileFile);
    ASSERT_FALSE(fileBefore.empty());
    const std::vector<uint8_t> masterBefore = master();

    window_->command(ids::kMacroEdit);
    ASSERT_TRUE(dialog_->isVisible());
    click("FUNC_MACRO_ADD");
    click("FUNC_MACRO_RECORD");
    ASSERT_TRUE(dialog_->editor().recording());
    EXPECT_FALSE(sendKey(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 30));

    keyboard_->unplug();
    ASSERT_TRUE(waitFor([&] { return !dialog_->isVisible(); }));
    EXPECT_FALSE(dialog_->editor().recording());
    EXPECT_FALSE(named(dialog_, "FUNC_MACRO_RECORD")->isMarked());
    EXPECT_FALSE(window_->keyDialogOpen());
    // The keystrokes reach the program again.
    EXPECT_TRUE(sendKey(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 30));
    EXPECT_TRUE(sendKey(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, 48));
    EXPECT_EQ(master(), masterBefore);
    EXPECT_EQ(fileBytes(profileFile), fileBefore);

    // Back on the bus, the editor opens and records again.
    keyboard_->plug();
    ASSERT_TRUE(waitFor([&] { return link_.devicePresent(); }));
    window_->command(ids::kMacroEdit);
    ASSERT_TRUE(dialog_->isVisible());
    click("FUNC_MACRO_ADD");
    click("FUNC_MACRO_RECORD");
    EXPECT_TRUE(dialog_->editor().recording());
    EXPECT_FALSE(sendKey(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, 46));
    click("FUNC_MACRO_RECORD");
    EXPECT_FALSE(dialog_->editor().recording());
    EXPECT_TRUE(sendKey(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier, 46));
}

}  // namespace

namespace {

TEST_F(KeyDialogTest, TheTitleNamesTheKeyAndTheDialogLeavesTheKeyInSight) {
    const struct {
        const char* button;
        const char* title;
    } cases[] = {{"KEY_03B", "Key settings \xE2\x80\x94 F1"},
                 {kButtonA, "Key settings \xE2\x80\x94 A"},
                 {"FUNC_G1", "Key settings \xE2\x80\x94 G1"},
                 {"KEY_039", "Key settings \xE2\x80\x94 Space"}};
    for (const auto& c : cases) {
        SkinButton* key = named(window_.get(), c.button);
        ASSERT_NE(key, nullptr) << c.button;
        key->click();
        ASSERT_TRUE(dialog_->isVisible()) << c.button;
        EXPECT_EQ(dialog_->windowTitle().toStdString(), c.title);
        const QRect keyOnScreen(key->mapToGlobal(QPoint(0, 0)), key->size());
        EXPECT_FALSE(dialog_->frameGeometry().intersects(keyOnScreen))
            << c.button << " at " << keyOnScreen.x() << "," << keyOnScreen.y();
        click("CONTROL_CANCEL");
    }
}

TEST_F(KeyDialogTest, ARemappedKeyShowsItsAssignmentOnItsCap) {
    SkinButton* a = named(window_.get(), kButtonA);
    EXPECT_TRUE(a->capNote().isEmpty());
    const QImage plain = a->grab().toImage();
    a->click();
    click("CONTROL_MEDIA");
    dialog_->multimediaList()->setCurrentRow(7);
    click("CONTROL_OK");
    EXPECT_EQ(a->capNote(), "Mute");
    // The note is drawn on the cap, not only kept.
    EXPECT_NE(a->grab().toImage(), plain);

    named(window_.get(), "FUNC_G1")->click();
    click("FUNC_KEY_RADIO_MOU");
    dialog_->mouseList()->setCurrentIndex(3);
    click("CONTROL_OK");
    EXPECT_EQ(named(window_.get(), "FUNC_G1")->capNote().toStdString(), name(0x161));
}

TEST_F(KeyDialogTest, AnOnScreenKeyboardThatCannotStartIsSaid) {
    const std::string program = dir_.path().toStdString() + "/no-such-osk";
    settings_->writeProfileString("Settings", "osk", program);
    named(window_.get(), kButtonA)->click();
    ASSERT_TRUE(dialog_->isVisible());
    messages_.clear();
    click("CONTROL_OSK");
    EXPECT_EQ(messages_,
              std::vector<std::string>{platform::formatWithText(text("OSK_FAILED"), program)});
    click("CONTROL_CANCEL");
}

}  // namespace
