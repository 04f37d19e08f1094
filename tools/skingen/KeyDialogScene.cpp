/*
 * Paints the whole key settings window for one page and one control state. The window description
 * lists the controls of all pages together; pageControls() tells which belong to a page, and
 * paintKeyDialogScene() leaves out those that belong only to other pages. Controls named in no
 * page set, such as the tabs, are painted on every page. Drawing runs from back to front: frame,
 * card, divider, then the controls.
 */
#include <set>
#include <string>

#include "SceneArt.h"
#include "Theme.h"

namespace qm::tools {

namespace {

constexpr int kTitleHeight = 42;

// Returns a reference to a static set, built on the first call and valid until the program ends.
// The strings must equal the control keys of the window description: a page control missing here
// would appear on every page.
const std::set<std::string>& pageControls(KeyPage page) {
    static const std::set<std::string> key = {
        "TISHI_SINGLE_STATIC",       "KEY_SETTING",      "FUNC_KEY_RADIO_KB",
        "FUNC_KEY_RADIO_KB_STATIC",  "FUNC_KEY_INPUT",   "FUNC_KEY_RADIO_MOU",
        "FUNC_KEY_RADIO_MOU_STATIC", "FUNC_MOUSE_SELECT"};
    static const std::set<std::string> macro = {
        "MARCO_NAME_SETTING",       "FUNC_MACRO_LIST",
        "FUNC_MACRO_ADD",           "FUNC_MACRO_DELETE",
        "FUNC_MACRO_LIST2",         "FUNC_MACRO_RECORD",
        "FUNC_MACRO_UP_TOP",        "FUNC_MACRO_UP",
        "FUNC_MACRO_DOWN",          "FUNC_MACRO_DOWN_BOTTOM",
        "FUNC_MACRO_DELETE2",       "FUNC_MACRO_CLEAR",
        "FUNC_MACRO_RECORD_DELAY",  "FUNC_MACRO_RECORD_DELAY2",
        "FUNC_MACRO_CYCLES_PROMPT", "FUNC_MACRO_CYCLES"};
    static const std::set<std::string> media = {"MEDIA_SETTING_TISHI", "FUNC_MEDIA_SELECT"};
    static const std::set<std::string> function = {"FUNCTION_KEY_SETTING_TISHI",
                                                   "FUNC_FUNCTION_SELECT"};
    switch (page) {
        case KeyPage::Key:
            return key;
        case KeyPage::Macro:
        // Editing macros uses the same controls as the macro page; only the tabs differ, and
        // paintKeyDialogScene() handles those.
        case KeyPage::MacroEdit:
            return macro;
        case KeyPage::Media:
            return media;
        // Leaves the switch so that the return below serves this page and also ends the function
        // on every path.
        case KeyPage::Function:
            break;
    }
    return function;
}

bool isPageControl(const std::string& key) {
    // MacroEdit is left out because it shares its set with Macro.
    for (KeyPage page : {KeyPage::Key, KeyPage::Macro, KeyPage::Media, KeyPage::Function}) {
        if (pageControls(page).count(key) != 0) {
            return true;
        }
    }
    return false;
}

// The record button shows a red dot; while recording ("other") it glows red.
void paintRecordButton(QPainter& p, const Control& c, State state) {
    const QRect r = toQRect(c.rect);
    if (state == State::Other) {
        p.setBrush(QColor(0x5a, 0x16, 0x12));
        p.setPen(QPen(QColor(0xe5, 0x48, 0x3b), 1));
        // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp and
        // inside the control.
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    } else {
        paintControl(p, c, state);
    }
    const QColor dot =
        state == State::Disabled ? QColor(0x5a, 0x30, 0x2c) : QColor(0xe5, 0x48, 0x3b);
    // A 14 pixel square, 8 pixels in from the left and centred on the button's height: a button
    // starting at x = 32 has its dot from 40 to 54.
    paintIcon(p, QRectF(r.left() + 8, r.center().y() - 7, 14, 14), Icon::Record, dot);
}

}  // namespace

void paintKeyDialogScene(QPainter& p, KeyPage page, State state) {
    const Window& w = compositeWindow();
    paintWindowFrame(p, w.width, w.height, kTitleHeight);
    paintCard(p, toQRect(controlOf(w, "CONTROL_MASK").rect));
    if (page == KeyPage::Key) {
        // Separates the keyboard-key choice from the mouse choice.
        p.fillRect(QRectF(32, 232, 456, 1), theme::kHairline);
    }
    const auto& mine = pageControls(page);
    for (const Control& c : w.controls) {
        // On the Media page FUNC_KEY_INPUT is in the key set but not in the media set, so it is
        // skipped; CONTROL_KEY is in no set and is painted.
        if (isPageControl(c.key) && mine.count(c.key) == 0) {
            continue;
        }
        State s = state;
        // While macros are edited on their own there is no key to give another function, so the
        // other tabs and the clear button are shown disabled whatever state was asked for.
        const bool shutTab =
            page == KeyPage::MacroEdit && (c.key == "CONTROL_KEY" || c.key == "CONTROL_MEDIA" ||
                                           c.key == "CONTROL_FUNCTION" || c.key == "CONTROL_CLEAR");
        if (shutTab) {
            s = State::Disabled;
        }
        if (c.key == "FUNC_MACRO_RECORD") {
            paintRecordButton(p, c, s);
        } else {
            paintControl(p, c, s);
        }
    }
}

}  // namespace qm::tools
