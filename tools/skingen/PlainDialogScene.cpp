/*
 * Paints the simple dialogs: the window frame, the title, an optional logo or note, and then the
 * controls in the requested state. The fixed texts are chosen by window name, while the controls
 * come from the window's own list.
 */
#include "SceneArt.h"
#include "Theme.h"

namespace qm::tools {

namespace {

constexpr int kTitleHeight = 42;

// The pointers refer to string literals, so they stay valid. An empty note means that none is
// drawn, and noteY is then unused.
struct Wording {
    const char* title;
    const char* note;
    int noteY;
};

Wording wordingOf(const Window& w) {
    if (w.name == "Profile") {
        return {"Profiles", "", 0};
    }
    if (w.name == "UpdateDlg") {
        return {"Firmware update",
                "Back up your configuration first. The keyboard restarts in its boot loader "
                "and the chosen updater takes over.",
                118};
    }
    if (w.name == "AutoSwitch") {
        return {"Automatic profile switching", "", 0};
    }
    // Any unlisted name gets this title, but the logo is drawn only for the exact name "About".
    return {"About", "", 0};
}

}  // namespace

void paintPlainDialogScene(QPainter& p, const Window& window, State state) {
    paintWindowFrame(p, window.width, window.height, kTitleHeight);
    const Wording words = wordingOf(window);
    p.setPen(theme::kText);
    p.setFont(theme::font(14, true));
    p.drawText(QRectF(20, 0, window.width - 40, kTitleHeight), Qt::AlignVCenter | Qt::AlignLeft,
               QString::fromUtf8(words.title));
    if (window.name == "About") {
        paintLogo(p, QRect(24, 54, 200, 34), State::Normal);
        p.setPen(theme::kTextDim);
        p.setFont(theme::font(12));
        p.drawText(QRectF(230, 54, 150, 34), Qt::AlignVCenter | Qt::AlignRight,
                   QStringLiteral("M88-RGB"));
    }
    if (*words.note != '\0') {
        p.setPen(theme::kTextDim);
        p.setFont(theme::font(11));
        p.drawText(QRectF(24, words.noteY, window.width - 48, 48),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromUtf8(words.note));
    }
    // Controls go last so that they cover the frame and the texts where they overlap.
    for (const Control& c : window.controls) {
        paintControl(p, c, state);
    }
}

}  // namespace qm::tools
