// The keyboard pulled out while a macro is being recorded: the removal closes
// the key dialog as Cancel, which ends the recording and gives the keystrokes
// back; nothing recorded reaches the document or the per-user profile file.
#include <QKeyEvent>
#include <QTest>
#include <fstream>
#include <iterator>

#include "tests/ui/MainWindowFixture.h"
#include "ui/MainWindowIds.h"
#include "ui/Quillmap_DlgComposite.h"

using namespace qm;
using namespace qm::ui;
using qm::ui::testing::MainWindowFixture;
using qm::ui::testing::waitFor;

namespace {

class KeyProbe : public QWidget {
  public:
    int received = 0;

  protected:
    void keyPressEvent(QKeyEvent*) override { ++received; }
    void keyReleaseEvent(QKeyEvent*) override { ++received; }
};

std::vector<char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class RecordingUnplugTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        startWindow(true);
        ASSERT_TRUE(waitFor([&] { return window_->isVisible(); }));
        dialog_ = window_->findChild<Quillmap_DlgComposite*>();
        ASSERT_NE(dialog_, nullptr);
    }
    void click(int id) {
        CPngButton* b = dialog_->control(id);
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isEnabled()) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // A key event as X11 delivers it (native scan code = evdev + 8); true when it
    // went through to the probe rather than being swallowed.
    bool sendKey(QEvent::Type type, int key, int evdev) {
        QKeyEvent e(type, key, Qt::NoModifier, quint32(evdev + 8), 0, 0);
        const int before = probe_.received;
        QCoreApplication::sendEvent(&probe_, &e);
        return probe_.received != before;
    }
    std::vector<uint8_t> master() {
        std::lock_guard lock(document_.MasterLock());
        const keys::MasterCopy& m = document_.master();
        std::vector<uint8_t> b(m.keyBlock->bytes.begin(), m.keyBlock->bytes.end());
        const auto* r = reinterpret_cast<const uint8_t*>(m.macros.data());
        b.insert(b.end(), r, r + m.macros.size() * keys::kMacroRecordSize);
        return b;
    }

    Quillmap_DlgComposite* dialog_ = nullptr;
    KeyProbe probe_;
};

TEST_F(RecordingUnplugTest, UnplugEndsTheRecordingAndKeepsTheDocumentAndFile) {
    const std::string profileFile = window_->session().profileFilePath();
    const std::vector<char> fileBefore = fileBytes(profileFile);
    ASSERT_FALSE(fileBefore.empty());
    const std::vector<uint8_t> masterBefore = master();

    window_->command(ids::kMacroEdit);
    ASSERT_TRUE(dialog_->isVisible());
    MacroPage& page = dialog_->macroPage();
    click(MacroPage::kAdd);
    click(MacroPage::kRecord);
    ASSERT_TRUE(dialog_->editor().recording());
    EXPECT_FALSE(sendKey(QEvent::KeyPress, Qt::Key_A, 30));

    keyboard_->unplug();
    ASSERT_TRUE(waitFor([&] { return !dialog_->isVisible(); }));
    EXPECT_FALSE(dialog_->editor().recording());
    EXPECT_FALSE(page.button(MacroPage::kRecord)->isMarked());
    EXPECT_FALSE(window_->keyDialogOpen());
    // The keystrokes reach the program again.
    EXPECT_TRUE(sendKey(QEvent::KeyRelease, Qt::Key_A, 30));
    EXPECT_TRUE(sendKey(QEvent::KeyPress, Qt::Key_B, 48));
    EXPECT_EQ(master(), masterBefore);
    EXPECT_EQ(fileBytes(profileFile), fileBefore);

    // Back on the bus, the editor opens and records again.
    keyboard_->plug();
    ASSERT_TRUE(waitFor([&] { return link_.devicePresent(); }));
    window_->command(ids::kMacroEdit);
    ASSERT_TRUE(dialog_->isVisible());
    click(MacroPage::kAdd);
    click(MacroPage::kRecord);
    EXPECT_TRUE(dialog_->editor().recording());
    EXPECT_FALSE(sendKey(QEvent::KeyPress, Qt::Key_C, 46));
    click(MacroPage::kRecord);
    EXPECT_FALSE(dialog_->editor().recording());
    EXPECT_TRUE(sendKey(QEvent::KeyRelease, Qt::Key_C, 46));
}

}  // namespace
