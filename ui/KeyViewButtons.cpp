/*
 * Creates one skinned button for each control id of the keyboard picture, keeps them in a map by
 * id, and pushes places, texts, marks and lighting tints into them. The constructor makes the
 * buttons, layout then places them, and refresh or setColourMode fills them from a master copy.
 * Those two share colourMode_, which decides whether the assignment may set a button's mark.
 * Clicks leave as one signal carrying the control id, while arrow keys are caught by an event
 * filter and become focus moves.
 */
#include "ui/KeyViewButtons.h"

#include <QKeyEvent>
#include <cstdlib>

#include "editing/KeyView.h"
#include "keys/KeyBlock.h"
#include "lighting/KeyButtons.h"
#include "ui/WinColour.h"

namespace qm::ui {

namespace {

// The skin key that places a key button, which is also its object name.
std::string skinKeyOf(int controlId) {
    // An id without a target falls back to KEY_FN, so a new id that has none would be placed on
    // top of the Fn key.
    const auto target = editing::keyViewTargetOf(controlId);
    return target ? editing::keyButtonSkinKey(*target) : std::string("KEY_FN");
}

}  // namespace

KeyViewButtons::KeyViewButtons(QWidget* parent, const MainSurfaces& surfaces)
    : QObject(parent), surfaces_(surfaces) {
    auto make = [&](int id) {
        // The button is a child of the parent widget, which deletes it; the map holds plain
        // pointers. surfaces_ is a reference, so the caller's MainSurfaces must outlive this
        // object.
        auto* b = new SkinButton(parent);
        b->setObjectName(QString::fromStdString(skinKeyOf(id)));
        b->setSurfaces({&surfaces_.normal, &surfaces_.over, &surfaces_.down, &surfaces_.disabled,
                        &surfaces_.down});
        connect(b, &QAbstractButton::clicked, this, [this, id] { emit clicked(id); });
        b->installEventFilter(this);
        buttons_[id] = b;
    };
    for (const keys::KeyButton& k : keys::keyButtons()) {
        make(k.controlId);
    }
    for (int id : keys::gButtonIds()) {
        make(id);
    }
    make(keys::kFnButtonId);
    // This must follow the last make call, because button() searches the map and an id not yet
    // made would leave a null here.
    for (size_t i = 0; i < lighting::kTintableCount; ++i) {
        tintable_[i] = button(lighting::kTintableButtons[i]);
    }
    // Fn has no assignment of its own to name it by: it is named by its legend.
    buttons_[keys::kFnButtonId]->setName(QStringLiteral("Fn"));
}

SkinButton* KeyViewButtons::button(int controlId) const {
    auto it = buttons_.find(controlId);
    return it == buttons_.end() ? nullptr : it->second;
}

void KeyViewButtons::layout(const app::SkinLayout& skin) {
    for (auto& [id, b] : buttons_) {
        const app::ControlPlacement p = skin.skinnedButton(skinKeyOf(id));
        b->setGeometry(p.x, p.y, p.w, p.h);
        b->setPictureOrigin(QPoint(p.pictureX, p.pictureY));
        b->setEnabled(p.enabled);
    }
}

void KeyViewButtons::refreshOne(int controlId, const config::MasterCopy& master, int profile,
                                const platform::TextLookup& text) {
    const auto target = editing::keyViewTargetOf(controlId);
    SkinButton* b = button(controlId);
    // Without a target, a button or a key block, the button keeps what it showed before.
    if (!target || b == nullptr || !master.keyBlock) {
        return;
    }
    const keys::KeyEntry entry = master.keyBlock->entry(profile, target->slot);
    const editing::KeyButtonLook look =
        editing::keyButtonTooltip(*target, entry.type, entry.value, text, master);
    b->setName(QString::fromStdString(editing::keyButtonName(*target, text)));
    b->setTooltipText(QString::fromStdString(look.tooltip), true);
    b->setCapNote(QString::fromStdString(look.capNote));
    // Colour mode uses the mark for the selection, so there only the name, tooltip and cap note
    // follow the assignment.
    if (!colourMode_) {
        b->setMarked(look.assigned);
    }
}

SkinButton* KeyViewButtons::neighbour(const SkinButton* from, Qt::Key arrow) const {
    const QPoint origin = from->geometry().center();
    SkinButton* best = nullptr;
    long bestScore = 0;
    for (const auto& [id, b] : buttons_) {
        if (b == from || !b->isVisible() || !b->isEnabled()) {
            continue;
        }
        const QPoint d = b->geometry().center() - origin;
        long along = 0;
        long across = 0;
        switch (arrow) {
            case Qt::Key_Left:
                along = -d.x();
                across = d.y();
                break;
            case Qt::Key_Right:
                along = d.x();
                across = d.y();
                break;
            case Qt::Key_Up:
                along = -d.y();
                across = d.x();
                break;
            case Qt::Key_Down:
                along = d.y();
                across = d.x();
                break;
            default:
                return nullptr;
        }
        // Keys behind, or exactly level with the start in the arrow's direction, are no
        // candidates.
        if (along <= 0) {
            continue;
        }
        // Sideways distance counts four times. For Right, a key 40 along and 10 across scores 80
        // and loses to one 60 along and 0 across, which scores 60. On a tie the lower control id
        // stays, as the map runs in id order.
        const long score = along + 4 * std::abs(across);
        if (best == nullptr || score < bestScore) {
            best = b;
            bestScore = score;
        }
    }
    return best;
}

bool KeyViewButtons::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto* from = qobject_cast<SkinButton*>(watched);
        const auto arrow = static_cast<Qt::Key>(key->key());
        const bool isArrow = arrow == Qt::Key_Left || arrow == Qt::Key_Right ||
                             arrow == Qt::Key_Up || arrow == Qt::Key_Down;
        if (from != nullptr && isArrow && key->modifiers() == Qt::NoModifier) {
            if (SkinButton* next = neighbour(from, arrow)) {
                next->setFocus(Qt::TabFocusReason);
            }
            // The arrow is consumed even at the edge, so Qt's own arrow handling for buttons
            // cannot move the focus elsewhere.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void KeyViewButtons::refresh(const config::MasterCopy& master, int profile,
                             const platform::TextLookup& text) {
    for (const auto& [id, b] : buttons_) {
        refreshOne(id, master, profile, text);
    }
}

void KeyViewButtons::refreshGKeys(const config::MasterCopy& master, int profile,
                                  const platform::TextLookup& text) {
    for (int id : keys::gButtonIds()) {
        refreshOne(id, master, profile, text);
    }
}

void KeyViewButtons::setColourMode(bool on, const config::MasterCopy& master, int profile) {
    colourMode_ = on;
    for (const auto& [id, b] : buttons_) {
        const auto target = editing::keyViewTargetOf(id);
        if (!target) {
            continue;
        }
        // Without a key block every mark is cleared, but the picture pair and the mode are still
        // set.
        bool mark = false;
        if (master.keyBlock) {
            mark =
                master.keyBlock->entry(profile, editing::selectionMarkSlot(*target)).selection != 0;
        }
        b->setSelectionPair(&surfaces_.colour0, &surfaces_.colour1, on, mark);
    }
}

void KeyViewButtons::showMark(int controlId, bool marked) {
    if (SkinButton* b = button(controlId)) {
        b->setSelected(marked);
    }
}

void KeyViewButtons::clearOverlays() {
    for (const auto& [id, b] : buttons_) {
        b->setOverlay(std::nullopt);
    }
}

void KeyViewButtons::setOverlay(int controlId, lighting::Colour colour) {
    // Every preview step tints about a hundred keys: found by index, not by search.
    const auto index = lighting::tintIndexOf(controlId);
    // Ids outside the tint table take the map search, and an unknown id gives null and is ignored.
    SkinButton* b = index ? tintable_[*index] : button(controlId);
    if (b != nullptr) {
        b->setOverlay(fromColourRef(colour));
    }
}

void KeyViewButtons::showKeyFunctions() {
    clearOverlays();
    for (const auto& [id, b] : buttons_) {
        b->update();
    }
}

}  // namespace qm::ui
