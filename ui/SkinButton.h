// The skin button: the picture button every skinned window is made of. Its look in each state is
// a rectangle cut from that state's whole-window picture at the button's picture
// origin; it can instead draw a coloured frame (lighting preview), lay a colour
// overlay over the picture (preview tints and per-key colours), show a marked
// look (a key with an assignment) and draw its own caption.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

#include "ui/SkinSurface.h"
#include "ui/TintLayer.h"

class QPainter;

namespace qm::ui {

class KeyFaces;

// The five state surfaces of a button; pointers into the dialog's shared pictures.
struct StateSurfaces {
    const SkinSurface* normal = nullptr;
    const SkinSurface* over = nullptr;
    const SkinSurface* down = nullptr;
    const SkinSurface* disabled = nullptr;
    const SkinSurface* marked = nullptr;
};

// Windows DrawText format bits the skins use.
namespace drawtext {
inline constexpr unsigned Center = 0x01;
inline constexpr unsigned Right = 0x02;
inline constexpr unsigned VCenter = 0x04;
inline constexpr unsigned Bottom = 0x08;
inline constexpr unsigned WordBreak = 0x10;
inline constexpr unsigned SingleLine = 0x20;
inline constexpr unsigned Default = Center | VCenter | SingleLine;  // 37
}  // namespace drawtext

class SkinButton : public QAbstractButton {
    Q_OBJECT
  public:
    enum class Look { Normal, Over, Down, Disabled, Marked, Selected, Unselected };
    // Text colours in the order normal, over, down, disabled, marked (0x00BBGGRR).
    using TextColours = std::array<uint32_t, 5>;
    // The captions of the skinned buttons: one face, and the text colour per
    // look (normal, hovered, pressed, disabled, marked) as 0x00BBGGRR.
    static constexpr const char* kCaptionFace = "Arial Unicode MS";
    static constexpr TextColours kCaptionColours = {0xFFFFFF, 0x0082FF, 0x049BFF, 0x7F7F7F,
                                                    0xFFFFFF};
    using AfterPaint = std::function<void(SkinButton*, bool usedNormal)>;

    explicit SkinButton(QWidget* parent = nullptr);

    void setSurfaces(const StateSurfaces& surfaces);
    void setSelectionPair(const SkinSurface* unselected, const SkinSurface* selected,
                          bool selectionMode, bool isSelected);
    void setSelected(bool isSelected);
    bool isSelected() const { return selected_; }
    void setPictureOrigin(QPoint origin);
    QPoint pictureOrigin() const { return origin_; }
    void setMarked(bool marked);
    bool isMarked() const { return marked_; }
    void setFrameMode(bool on, QColor colour = QColor());
    void setOverlay(std::optional<QColor> colour);
    std::optional<QColor> overlay() const { return overlay_; }

    void setTextStyle(bool textOn, int pointSize, const QString& face, const TextColours& colours,
                      unsigned format = drawtext::Default);
    // The program's caption style: kCaptionFace in the caption colours.
    void setCaptionStyle(int pointSize) {
        setTextStyle(true, pointSize, kCaptionFace, kCaptionColours);
    }
    void setTextOn(bool on);
    void setPadding(QMargins padding);
    void setAngle(int tenthsOfDegree);
    void setBold(bool bold);
    void setTooltipText(const QString& text, bool active);
    void setAfterPaint(AfterPaint callback) { afterPaint_ = std::move(callback); }
    // A small second line along the bottom of the cap (a remapped key's
    // assignment); empty for none.
    void setCapNote(const QString& note);
    // The name a screen reader says for the button (its caption or tooltip otherwise).
    void setName(const QString& name);
    const QString& capNote() const { return capNote_; }

    // The look the next paint uses, first match wins: disabled, selection pair,
    // pressed, hovered, marked, normal.
    Look currentLook() const;
    // The rectangle of the state pictures this button shows.
    QRect cutRect() const { return SkinSurface::cutRect(origin_, size()); }

    QSize sizeHint() const override;

    // Paints the button's face (picture, tint, note, caption, focus ring) at
    // the painter's origin; true when the normal picture was used.
    bool paintFace(QPainter& painter) const;
    // Hands the painting to `host`, a sibling that paints many buttons in one
    // pass: the button then paints nothing itself and asks the host to
    // repaint its rectangle whenever its face changes. Null paints again.
    void setFaceHost(KeyFaces* host);
    KeyFaces* faceHost() const { return faceHost_; }
    // The host's number for this button.
    void setFaceSlot(int slot) { faceSlot_ = slot; }
    int faceSlot() const { return faceSlot_; }
    // Whether every look's picture covers the whole button, so nothing of
    // the window beneath needs painting first.
    bool coversItself() const { return coversItself_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    struct FaceState {
        Look look;
        bool focusRing;
        bool operator==(const FaceState&) const = default;
    };
    FaceState faceState() const;
    void refreshFace();
    void paintFocusRing(QPainter& painter) const;
    const SkinSurface* surfaceFor(Look look) const;
    void refreshOpacity();
    uint32_t textColourFor(Look look) const;
    void paintCapNote(QPainter& painter) const;

    StateSurfaces surfaces_;
    const SkinSurface* unselectedSurface_ = nullptr;
    const SkinSurface* selectedSurface_ = nullptr;
    bool selectionMode_ = false;
    bool selected_ = false;
    QPoint origin_{1, 1};
    bool marked_ = false;
    bool frameMode_ = false;
    QColor frameColour_;
    std::optional<QColor> overlay_;

    bool textOn_ = false;
    int pointSize_ = 8;
    QString face_ = QStringLiteral("Tahoma Unicode MS");
    TextColours colours_ = kCaptionColours;
    unsigned format_ = drawtext::Default;
    QMargins padding_;
    int angle_ = 0;
    bool bold_ = false;
    QString capNote_;
    bool nameGiven_ = false;
    bool keyboardFocus_ = false;

    bool hovered_ = false;
    QString tooltip_;
    bool tooltipActive_ = false;
    QTimer tooltipTimer_;
    AfterPaint afterPaint_;
    KeyFaces* faceHost_ = nullptr;
    int faceSlot_ = -1;
    // The darkened piece of picture the tint was last laid over.
    mutable TintLayer::Piece tintPiece_;
    bool coversItself_ = false;
};

}  // namespace qm::ui
