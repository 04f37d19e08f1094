// The one description of the keyboard and of every skinned window: key
// positions and legends, and the rectangle, control id and look of every
// control. The skin INI files, the state pictures and the colour template are
// all drawn from these tables, so a key cap always sits exactly where its
// layout entry puts the key button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm::tools {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

// How a control appears in the whole-window state pictures.
enum class Look {
    KeyCap,       // a key of the keyboard picture (key buttons, G keys, Fn)
    Button,       // push button whose caption the program draws: plain face
    LabelButton,  // push button that carries its own label in the pictures
    IconButton,   // title-bar style button with an icon
    Tab,          // page tab of a dialog (caption drawn by the program)
    Radio,        // owner-drawn choice box: empty when normal, filled when down
    Logo,         // the product logo (site link)
    Led,          // lock indicator: dark when normal, lit when down
    Flip,         // small page/profile indicator bar
    Arrow,        // arrow button cut from Arrow.jpg at its BUTTONINFO2 point
    Field,        // plain control (list, combo, edit): a recessed well behind it
    Plain,        // plain control that comes and goes with a mode: nothing behind it
    Text,         // static text drawn by the program: nothing in the pictures
    Picture,      // a control that shows a whole BMP of its own size
    Swatch,       // colour button drawn by the program
    Page,         // the page picture of the key dialog (CONTROL_MASK)
    Hidden,       // read from the skin but never shown
};

enum class Icon {
    None,
    Help,
    Menu,
    Minimize,
    Close,
    Plus,
    Minus,
    Keyboard,
    Eraser,
    Folder,
    Record
};

struct Control {
    std::string key;  // layout key in section BUTTONINFO
    int controlId = 0;
    Rect rect;
    Look look = Look::Text;
    std::string label;  // only for LabelButton / Led
    Icon icon = Icon::None;
};

// One key button of the main window's keyboard picture.
struct KeyCap {
    int position = -1;  // KeyView position 0..105, -1 for Fn and the G keys
    int controlId = 0;
    uint16_t keyCode = 0;   // 0 for Fn
    int colourSlot = 0;     // slot in the 6 x 21 lighting grid
    std::string layoutKey;  // KEY_%03X, FUNC_G%d or KEY_FN
    Rect rect;              // the button rectangle (one key pitch, gap included)
    std::string top;        // legend; a second line only for shifted symbols
    std::string bottom;
    bool small = false;  // word legends use a smaller face
};

struct ArrowPoint {
    std::string key;  // BUTTONINFO2 key, e.g. UP_ARROW_LEFT1
    int x = 0;
    int y = 0;
};

// A skinned window: its size, its skin file and pictures, and its controls.
struct Window {
    std::string name;        // e.g. "Main"
    std::string iniFile;     // e.g. "Main.ini"
    std::string background;  // SCREEN/Main
    std::string mask;        // SCREEN/Mask
    int width = 0;
    int height = 0;
    std::vector<Control> controls;
};

inline constexpr int kKeyPitch = 40;  // one key unit in pixels
inline constexpr int kCapInset = 3;   // gap between the cap and its button edge

// The 106 key buttons, Fn and G1..G9 in that order.
const std::vector<KeyCap>& mainKeys();
// The keyboard plate drawn behind the keys.
Rect keyboardPlate();
// The lighting panel card.
Rect lightingCard();

const Window& mainWindow();
const Window& compositeWindow();
const Window& profileWindow();
const Window& updateWindow();
const Window& aboutWindow();
const Window& autoSwitchWindow();

// Where the arrow buttons' looks sit in Arrow.jpg (the BUTTONINFO2 points) and
// the size of that picture.
const std::vector<ArrowPoint>& arrowPoints();
int arrowSheetWidth();
int arrowSheetHeight();

// The control of a window by layout key; throws std::out_of_range when absent.
const Control& controlOf(const Window& window, const std::string& key);

}  // namespace qm::tools
