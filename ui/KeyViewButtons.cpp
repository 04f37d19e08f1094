#include "ui/KeyViewButtons.h"

#include "editing/KeyView.h"
#include "keys/KeyBlock.h"
#include "ui/WinColour.h"

namespace qm::ui {

namespace {

// The skin key that places a key button, which is also its object name.
std::string skinKeyOf(int controlId) {
    const auto target = editing::keyViewTargetOf(controlId);
    return target ? editing::keyButtonSkinKey(*target) : std::string("KEY_FN");
}

}  // namespace

KeyViewButtons::KeyViewButtons(QWidget* parent, const MainSurfaces& surfaces)
    : QObject(parent), surfaces_(surfaces) {
    auto make = [&](int id) {
        auto* b = new SkinButton(parent);
        b->setObjectName(QString::fromStdString(skinKeyOf(id)));
        b->setSurfaces({&surfaces_.normal, &surfaces_.over, &surfaces_.down, &surfaces_.disabled,
                        &surfaces_.down});
        connect(b, &QAbstractButton::clicked, this, [this, id] { emit clicked(id); });
        buttons_[id] = b;
    };
    for (const keys::KeyButton& k : keys::keyButtons()) {
        make(k.controlId);
    }
    for (int id : keys::gButtonIds()) {
        make(id);
    }
    make(keys::kFnButtonId);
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
    if (!target || b == nullptr || !master.keyBlock) {
        return;
    }
    const keys::KeyEntry entry = master.keyBlock->entry(profile, target->slot);
    const editing::KeyButtonLook look =
        editing::keyButtonTooltip(*target, entry.type, entry.value, text, master);
    b->setTooltipText(QString::fromStdString(look.tooltip), true);
    if (!colourMode_) {
        b->setMarked(look.assigned);
    }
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
    if (SkinButton* b = button(controlId)) {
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
