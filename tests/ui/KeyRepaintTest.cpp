// A lighting step repaints the key buttons whose colour changed and nothing
// else: not the other keys, not the window beneath them. All keys are painted
// by one widget in one pass, and look as each button paints itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <map>
#include <set>
#include <vector>

#include "lighting/KeyButtons.h"
#include "lighting/PanelControls.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/LightingPanelView.h"

using namespace qm;
using namespace qm::ui;
using namespace qm::ui::testing;

namespace {

// Counts the paint events of the widgets it watches and keeps their regions.
class PaintRecorder : public QObject {
  public:
    void watch(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            regions[watched].push_back(static_cast<QPaintEvent*>(event)->region());
        }
        return false;
    }
    int paints(QObject* w) const {
        auto it = regions.find(w);
        return it == regions.end() ? 0 : int(it->second.size());
    }
    void reset() { regions.clear(); }

    std::map<QObject*, std::vector<QRegion>> regions;
};

// Pause: changed in every step, so that the step's paint can be waited for.
constexpr int kMarkerKey = 1093;

}  // namespace

class KeyRepaintTest : public MainWindowFixture {
  protected:
    void start() {
        ASSERT_NO_FATAL_FAILURE(startShownWindow());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // The arrival handled: the key buttons show their assignments.
        auto* view = window_->findChild<LightingPanelView*>("lightingPanel");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitFor(
            [&] { return view->control<QComboBox>(lighting::control::ModeList)->count() > 0; }));
        // Panel off: the preview leaves the keys to this test.
        ASSERT_FALSE(window_->controller().lightingParams().state().panelActive);
        faces_ = window_->findChild<QWidget*>("keyFaces");
        ASSERT_NE(faces_, nullptr);
        recorder_.watch(window_.get());
        recorder_.watch(faces_);
        for (int id : lighting::kTintableButtons) {
            recorder_.watch(key(id));
        }
    }

    SkinButton* key(int id) const { return window_->keyView().button(id); }

    // Tints every key button: `changed` in one colour, the others in another;
    // returns once the step's paint arrived.
    void step(const std::set<int>& changed, lighting::Colour changedColour,
              lighting::Colour otherColour) {
        const int paints = recorder_.paints(faces_);
        for (int id : lighting::kTintableButtons) {
            window_->keyView().setOverlay(id, changed.count(id) ? changedColour : otherColour);
        }
        ASSERT_TRUE(waitFor([&] { return recorder_.paints(faces_) > paints; }));
    }

    // The keys' rectangles in the painting widget.
    QRegion rectsOf(const std::set<int>& ids) const {
        QRegion region;
        for (int id : ids) {
            region += key(id)->geometry().translated(-faces_->pos());
        }
        return region;
    }

    PaintRecorder recorder_;
    QWidget* faces_ = nullptr;
};

TEST_F(KeyRepaintTest, AStepRepaintsOnlyTheKeysWhoseColourChanged) {
    start();
    std::set<int> everyKey(lighting::kTintableButtons.begin(), lighting::kTintableButtons.end());
    const struct {
        const char* name;
        std::set<int> changed;
    } cases[] = {
        {"no other key", {}},
        {"one key (U)", {1050}},
        {"a column (F1, 2@, W, S, X)", {1010, 1031, 1045, 1059, 1072}},
        {"Fn and a G key", {lighting::kFnButton, 1000}},
        {"every key", everyKey},
    };
    constexpr lighting::Colour kBase = 0x00204060;
    constexpr lighting::Colour kChanged = 0x00FF8000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> changed = c.changed;
        changed.insert(kMarkerKey);
        step({}, kBase, kBase);  // the marker alone repaints: everything settles on kBase
        step({kMarkerKey}, kChanged, kBase);
        recorder_.reset();

        step(changed, kChanged + 1, kBase);
        // One pass over exactly the changed keys' rectangles.
        ASSERT_EQ(recorder_.paints(faces_), 1);
        EXPECT_EQ(recorder_.regions[faces_].front(), rectsOf(changed));
        for (int id : lighting::kTintableButtons) {
            EXPECT_EQ(recorder_.paints(key(id)), 0) << "key " << id << " painted itself";
        }
        EXPECT_EQ(recorder_.paints(window_.get()), 0) << "the window beneath the keys repainted";
    }
}

TEST_F(KeyRepaintTest, KeysLookAsEachButtonPaintsItself) {
    start();
    // Tints of every kind, a key with a note, one hovered, one focused by keyboard.
    int n = 0;
    for (int id : lighting::kTintableButtons) {
        window_->keyView().setOverlay(id, lighting::Colour(0x00102030u * uint32_t(n++ % 9)));
    }
    key(1050)->setCapNote(QStringLiteral("Ctrl+U"));
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(key(1044), &enter);
    key(1010)->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(key(1044)->currentLook(), SkinButton::Look::Over);
    // As painted into the window (its faces written straight into the window's
    // pixels) and as the window renders itself (through a painter).
    ASSERT_TRUE(waitFor([&] { return recorder_.paints(faces_) > 0; }));
    QCoreApplication::processEvents();
    const struct {
        const char* name;
        QImage image;
    } views[] = {
        {"shown", window_->screen()->grabWindow(window_->winId()).toImage()},
        {"rendered", window_->grab().toImage()},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        const QImage window = view.image.convertToFormat(QImage::Format_RGB32);
        for (int id : lighting::kTintableButtons) {
            SkinButton* b = key(id);
            if (b->isHidden()) {
                continue;
            }
            const QImage own = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(window.copy(b->geometry()) == own) << "key " << id;
        }
    }
}

TEST_F(KeyRepaintTest, SameColourAgainPaintsNothing) {
    start();
    step({}, 0x000000FF, 0x000000FF);
    recorder_.reset();
    // Every key told its colour again; only the marker's paint is waited for.
    step({kMarkerKey}, 0x0000FF00, 0x000000FF);
    ASSERT_EQ(recorder_.paints(faces_), 1);
    EXPECT_EQ(recorder_.regions[faces_].front(), rectsOf({kMarkerKey}));
}
