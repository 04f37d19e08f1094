// The key panel of the main window as widgets: 106 key buttons, G1..G9 and Fn,
// placed from the skin, showing their assignment (function mode) or their
// selection mark (colour mode), and carrying the lighting overlays.
#pragma once

#include <QObject>
#include <QWidget>
#include <array>
#include <map>

#include "app/SkinLayout.h"
#include "config/ConfigDocument.h"
#include "lighting/KeyButtons.h"
#include "lighting/KeyOverlaySink.h"
#include "platform/TextLookup.h"
#include "ui/SkinButton.h"

namespace qm::ui {

struct MainSurfaces {
    SkinSurface normal, over, down, disabled, colour0, colour1;
};

class KeyViewButtons : public QObject, public lighting::KeyOverlaySink {
    Q_OBJECT
  public:
    KeyViewButtons(QWidget* parent, const MainSurfaces& surfaces);

    // Places every button from the skin's layout entries.
    void layout(const app::SkinLayout& skin);

    SkinButton* button(int controlId) const;
    const std::map<int, SkinButton*>& buttons() const { return buttons_; }

    // Function mode: assigned look and tooltips from the master for a profile
    // (the caller holds masterLock or passes a copy it owns).
    void refresh(const config::MasterCopy& master, int profile, const platform::TextLookup& text);
    // Only the nine G buttons (the redraw message).
    void refreshGKeys(const config::MasterCopy& master, int profile,
                      const platform::TextLookup& text);
    // Colour mode shows the selection marks with the colour pictures.
    void setColourMode(bool on, const config::MasterCopy& master, int profile);
    bool colourMode() const { return colourMode_; }
    // Redraws one button's mark in colour mode.
    void showMark(int controlId, bool marked);

    // lighting::KeyOverlaySink
    void clearOverlays() override;
    void setOverlay(int controlId, lighting::Colour colour) override;
    void showKeyFunctions() override;

    // The key button an arrow key moves the focus to from `from`: the nearest
    // one whose centre lies in that direction (rows weigh more than columns
    // for Left/Right, columns more than rows for Up/Down); null at the edge.
    SkinButton* neighbour(const SkinButton* from, Qt::Key arrow) const;

  signals:
    void clicked(int controlId);

  protected:
    // The arrow keys move the focus across the keyboard picture.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refreshOne(int controlId, const config::MasterCopy& master, int profile,
                    const platform::TextLookup& text);

    const MainSurfaces& surfaces_;
    std::map<int, SkinButton*> buttons_;
    // The buttons in the order of lighting::kTintableButtons.
    std::array<SkinButton*, lighting::kTintableCount> tintable_{};
    bool colourMode_ = false;
};

}  // namespace qm::ui
