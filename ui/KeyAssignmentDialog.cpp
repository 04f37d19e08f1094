/*
 * Presents an editing::KeyDialogModel as a skinned window for assigning one key. openFor() loads
 * the pictures and places the controls on first use, opens the model for the key and shows the
 * window. Button clicks then go through command(), list choices through their own handlers and
 * captured keys through capture_; they change the model, and showState() brings the widgets into
 * line with it and switches the capture on or off. Closing hides the window and keeps the object
 * for the next key.
 */
#include "ui/KeyAssignmentDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include "app/SkinLayout.h"
#include "editing/KeyDialogOnScreenKeyboard.h"
#include "editing/KeyDialogPlacement.h"
#include "editing/KeyView.h"
#include "keys/KeyCatalogue.h"
#include "platform/TextFormat.h"
#include "ui/MainWindow.h"

namespace qm::ui {

namespace {

namespace dlg = editing::dlg;

constexpr uint32_t kLabelColour = 0xE4E4E4;

constexpr const char* kFieldStyle =
    "QLineEdit, QComboBox { background: #101114; color: #f0f0f0; border: 1px solid #2c2f36;"
    " border-radius: 4px; padding: 0 8px; }"
    "QLineEdit:disabled, QComboBox:disabled { color: #5d6068; }"
    "QComboBox QAbstractItemView { background: #16181c; color: #e4e4e4;"
    " selection-background-color: #3a2a18; border: 1px solid #2c2f36; }";
constexpr const char* kListStyle =
    "QListWidget { background: #101114; color: #e4e4e4; border: none; outline: none; }"
    "QListWidget::item { padding: 3px 8px; border: none; }"
    "QListWidget::item:selected { padding: 3px 8px; background: #3a2a18; color: #ffb066; }"
    "QScrollBar:vertical { background: #101114; width: 10px; }"
    "QScrollBar::handle:vertical { background: #3a3d45; border-radius: 4px; min-height: 20px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }";

struct FrameButton {
    int id;
    const char* layoutKey;
};
// createControls() makes and connects one button per row, and layoutControls() places it by the
// same key, so a new row also needs its place in the skin's layout.
constexpr FrameButton kFrameButtons[] = {
    {dlg::kOnScreenKeyboard, "CONTROL_OSK"},
    {dlg::kClear, "CONTROL_CLEAR"},
    {dlg::kTabMultimedia, "CONTROL_MEDIA"},
    {dlg::kTabMacro, "CONTROL_MACRO"},
    {dlg::kTabSingleKey, "CONTROL_KEY"},
    {dlg::kTabFunction, "CONTROL_FUNCTION"},
    {dlg::kOk, "CONTROL_OK"},
    {dlg::kCancel, "CONTROL_CANCEL"},
    {dlg::kApply, "CONTROL2_APPLY"},
    {dlg::kSourceKeyboard, "FUNC_KEY_RADIO_KB"},
    {dlg::kSourceMouse, "FUNC_KEY_RADIO_MOU"},
};

struct Label {
    int id;
    const char* layoutKey;
    const char* textKey;
};
// The rows supply the labels that other methods look up in labels_ by id. Removing a row would
// leave those methods with a label that was never created.
constexpr Label kLabels[] = {
    {KeyAssignmentDialog::kKeyboardLabel, "FUNC_KEY_RADIO_KB_STATIC", "IDS_MACRO_KB_KEY"},
    {KeyAssignmentDialog::kMouseLabel, "FUNC_KEY_RADIO_MOU_STATIC", "IDS_MACRO_MOU_KEY"},
    {KeyAssignmentDialog::kSingleKeyText, "TISHI_SINGLE_STATIC", "SINGLE_STATIC"},
    {KeyAssignmentDialog::kMultimediaText, "MEDIA_SETTING_TISHI", "MEDIA_EDIT_TISHI"},
    {KeyAssignmentDialog::kFunctionText, "FUNCTION_KEY_SETTING_TISHI", "FUNCTION_TISHI"},
};

// Treats the ids from kTabSingleKey to kTabFunction as one unbroken range. The four tab ids must
// lie inside it, and no other frame button may have an id there.
bool isTab(int id) {
    return id >= dlg::kTabSingleKey && id <= dlg::kTabFunction;
}

}  // namespace

// model_ is built from editor_, and members are initialised in the order of their declaration, so
// editor_ has to be declared before model_ in the class.
KeyAssignmentDialog::KeyAssignmentDialog(MainWindow& window, platform::TickClock& clock)
    : SkinnedDialog(kResourceId, &window,
                    QString::fromStdString(window.context().paths.compositeSkinFile),
                    QString::fromStdString(window.context().paths.skinFolder)),
      window_(window),
      editor_(window.session(), clock, &window.context().settings),
      model_(window.session(), editor_),
      // The capture changes the model: show it after each consumed event.
      capture_(
          [this](int code, uint32_t msg, uint32_t vk) {
              // The model decides whether it takes the key. Its answer is returned to capture_
              // unchanged, and a key it does not take leaves the widgets as they are.
              const bool consumed = model_.captureLowLevelHook(code, msg, vk);
              if (consumed) {
                  showState();
              }
              return consumed;
          },
          [this](int code, uint32_t vk, uint32_t lParam) {
              const bool consumed = model_.captureThreadHook(code, vk, lParam);
              if (consumed) {
                  showState();
              }
              // Checked after each call of this hook, consumed or not, because the model keeps a
              // request to leave the page apart from its answer about the key.
              leaveCaptureOnRequest();
              return consumed;
          }) {
    setObjectName("keyDialog");
    // Every change of the macro page enables the dialog's Apply.
    editor_.setDialogApplyCallback([this](bool on) {
        // The model has to remember the state as well: showState() sets the button from
        // model_.applyEnabled() and would otherwise undo a change made to the button alone.
        // control() can give null here, as the buttons are created after this callback is set.
        model_.setApplyEnabled(on);
        if (auto* apply = control(dlg::kApply)) {
            apply->setEnabled(on);
        }
    });
    setWindowTitle(text("KEY_SETTING_TISHI"));
    createControls();
}

// The capture goes first, so that no further key calls into a dialog that is being destroyed. The
// macro page goes next, while the editor and the parent it was built with still exist.
KeyAssignmentDialog::~KeyAssignmentDialog() {
    capture_.remove();
    macroPage_.reset();
}

QString KeyAssignmentDialog::text(const char* key) const {
    return QString::fromStdString(window_.session().textOf(key));
}

// Looks among the frame buttons first and then on the macro page, so a frame button wins if both
// use an id. Gives null for an unknown id or while there is no macro page yet.
SkinButton* KeyAssignmentDialog::control(int id) const {
    auto it = buttons_.find(id);
    if (it != buttons_.end()) {
        return it->second;
    }
    return macroPage_ ? macroPage_->button(id) : nullptr;
}

void KeyAssignmentDialog::createControls() {
    // A button used as the picture behind the page. It lets the mouse through and takes no focus,
    // so it cannot be operated.
    page_ = new SkinButton(this);
    page_->setObjectName("CONTROL_MASK");
    page_->setAttribute(Qt::WA_TransparentForMouseEvents);
    page_->setFocusPolicy(Qt::NoFocus);
    for (const FrameButton& b : kFrameButtons) {
        auto* button = new SkinButton(this);
        button->setObjectName(b.layoutKey);
        connect(button, &QAbstractButton::clicked, this, [this, id = b.id] { command(id); });
        buttons_[b.id] = button;
    }
    title_ = new ColourLabel(this);
    title_->setObjectName("CONTROL_TITLE");
    title_->setTextColour(0xFFFFFF);
    QFont titleFont(SkinButton::kCaptionFace, 12);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    for (const Label& l : kLabels) {
        auto* label = new ColourLabel(this);
        label->setObjectName(l.layoutKey);
        label->setTextColour(kLabelColour);
        label->setWordWrap(true);
        labels_[l.id] = label;
    }
    // The single-key page takes every key, Tab and Esc included: say how to leave it.
    exitHint_ = new ColourLabel(this);
    exitHint_->setObjectName("singleKeyExitHint");
    exitHint_->setTextColour(0x66B8FF);
    exitHint_->setWordWrap(true);
    keyEdit_ = new QLineEdit(this);
    keyEdit_->setObjectName("FUNC_KEY_INPUT");
    keyEdit_->setReadOnly(true);
    keyEdit_->setFocusPolicy(Qt::NoFocus);
    keyEdit_->setStyleSheet(kFieldStyle);
    mouseList_ = new QComboBox(this);
    mouseList_->setObjectName("FUNC_MOUSE_SELECT");
    mouseList_->setStyleSheet(kFieldStyle);
    connect(mouseList_, &QComboBox::currentIndexChanged, this, [this](int item) {
        // showState() also moves the selection. Without this test its own change would be taken
        // for the user's choice and would call showState() again from inside itself. The two lists
        // below do the same.
        if (!updating_) {
            model_.selectMouseItem(item);
            showState();
        }
    });
    mediaList_ = new QListWidget(this);
    mediaList_->setObjectName("FUNC_MEDIA_SELECT");
    functionList_ = new QListWidget(this);
    functionList_->setObjectName("FUNC_FUNCTION_SELECT");
    for (QListWidget* list : {mediaList_, functionList_}) {
        list->setStyleSheet(kListStyle);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    connect(mediaList_, &QListWidget::currentRowChanged, this, [this](int item) {
        if (!updating_) {
            model_.selectMultimediaItem(item);
            showState();
        }
    });
    connect(functionList_, &QListWidget::currentRowChanged, this, [this](int item) {
        if (!updating_) {
            model_.selectFunctionItem(item);
            showState();
        }
    });
    macroPage_ = std::make_unique<MacroPage>(this, editor_, window_.session().text);
    // The labels of the two sources select them too.
    for (int id : {kKeyboardLabel, kMouseLabel}) {
        labels_[id]->installEventFilter(this);
    }
}

// Fills one set of pictures per page, plus a second macro set for macro-edit mode. They are loaded
// with the size the dialog has at this moment, and a later resize does not load them again.
void KeyAssignmentDialog::loadPictures() {
    const QSize client = size();
    const struct {
        SkinSurface* surface;
        const char* file;
    } pictures[] = {
        {&key_.normal, "key_normal.jpg"},
        {&key_.over, "key_over.jpg"},
        {&key_.down, "key_down.jpg"},
        {&macro_.normal, "macro_normal.jpg"},
        {&macro_.over, "macro_over.jpg"},
        {&macro_.down, "macro_down.jpg"},
        {&macro_.disabled, "macro_disable.jpg"},
        {&macro2_.normal, "macro2_normal.jpg"},
        {&macro2_.over, "macro2_over.jpg"},
        {&macro2_.down, "macro2_down.jpg"},
        {&macro2_.disabled, "macro2_disable.jpg"},
        {&media_.normal, "media_normal.jpg"},
        {&media_.over, "media_over.jpg"},
        {&media_.down, "media_down.jpg"},
        {&function_.normal, "function_normal.jpg"},
        {&function_.over, "function_over.jpg"},
        {&function_.down, "function_down.jpg"},
    };
    // A picture in the table is required, unlike the recording picture further down, which has a
    // substitute.
    for (const auto& picture : pictures) {
        if (!picture.surface->load(skinFile(picture.file), client)) {
            exitForMissingSkin(skinFile(picture.file));
        }
    }
    // The key, media and function normal pictures are also their disabled looks.
    key_.disabled.load(skinFile("key_normal.jpg"), client);
    media_.disabled.load(skinFile("media_normal.jpg"), client);
    function_.disabled.load(skinFile("function_normal.jpg"), client);
    // The record button's look while recording; without it the normal look is kept.
    if (!recording_.load(skinFile("macro_other.jpg"), client)) {
        // Copies the macro page's pressed picture, which the loop above has already loaded.
        recording_ = macro_.down;
    }
    picturesLoaded_ = true;
}

// Runs once, at the first opening. Skinned buttons get a rectangle and the origin of their part of
// the picture; the other controls get a rectangle alone.
void KeyAssignmentDialog::layoutControls() {
    const app::SkinLayout skin(skinIni().toStdString());
    for (const FrameButton& b : kFrameButtons) {
        const app::ControlPlacement p = skin.skinnedButton(b.layoutKey);
        SkinButton* button = buttons_[b.id];
        button->setGeometry(p.x, p.y, p.w, p.h);
        button->setPictureOrigin(QPoint(p.pictureX, p.pictureY));
    }
    const app::ControlPlacement pagePlace = skin.skinnedButton("CONTROL_MASK");
    page_->setGeometry(pagePlace.x, pagePlace.y, pagePlace.w, pagePlace.h);
    page_->setPictureOrigin(QPoint(pagePlace.pictureX, pagePlace.pictureY));
    // Puts the background below its sibling widgets, so that it does not paint over them.
    page_->lower();
    const auto place = [&](QWidget* w, const char* key) {
        const app::ControlPlacement p = skin.plainControl(key);
        w->setGeometry(p.x, p.y, p.w, p.h);
    };
    place(title_, "CONTROL_TITLE");
    for (const Label& l : kLabels) {
        place(labels_[l.id], l.layoutKey);
    }
    place(keyEdit_, "FUNC_KEY_INPUT");
    place(mouseList_, "FUNC_MOUSE_SELECT");
    // Under the mouse list, as wide as the page's text.
    const QRect text = labels_[kSingleKeyText]->geometry();
    // QRect::bottom() is y + height - 1. A mouse list at y 200 with height 30 ends at 229, so the
    // hint starts at 237; with a page bottom of 399 it gets 399 - 4 - 237 = 158 pixels. If no room
    // is left the height becomes 0 and not negative. The text label, mouse list and page must have
    // been placed before this.
    const int hintTop = mouseList_->geometry().bottom() + 8;
    exitHint_->setGeometry(text.x(), hintTop, text.width(),
                           std::max(0, page_->geometry().bottom() - 4 - hintTop));
    // The lists sit inside the wells the page pictures draw around them.
    place(mediaList_, "FUNC_MEDIA_SELECT");
    place(functionList_, "FUNC_FUNCTION_SELECT");
    for (QWidget* list :
         {static_cast<QWidget*>(mediaList_), static_cast<QWidget*>(functionList_)}) {
        // Takes 2 pixels off each side: a well of 200 by 100 holds a list of 196 by 96.
        list->setGeometry(list->geometry().adjusted(2, 2, -2, -2));
    }
    macroPage_->layout(skin);
    laidOut_ = true;
}

void KeyAssignmentDialog::fillLists() {
    // Clearing and filling can change the current item, for instance when a combo box gets its
    // first one. With the signals blocked, this does not reach the model as a choice.
    const QSignalBlocker b1(mouseList_), b2(mediaList_), b3(functionList_);
    mouseList_->clear();
    // The row number is what selectMouseItem() receives, so this order has to agree with the
    // model's numbering of the mouse items.
    for (const char* key :
         {"IDS_KEYBOARD_MOU_LEFT", "IDS_KEYBOARD_MOU_RIGHT", "IDS_KEYBOARD_MOU_MIDDLE",
          "IDS_KEYBOARD_ROLL_UP", "IDS_KEYBOARD_ROLL_DOWN"}) {
        mouseList_->addItem(text(key));
    }
    mediaList_->clear();
    for (keys::KeyCode code : keys::multimediaKeyCodes()) {
        mediaList_->addItem(QString::fromStdString(keys::keyNameOf(code, window_.session().text)));
    }
    functionList_->clear();
    // The text keys count from 1 and the rows from 0: row 0 shows FUNC_KEY_DESC1.
    for (int i = 1; i <= editing::kKeyboardFunctionCount; ++i) {
        functionList_->addItem(
            QString::fromStdString(window_.session().textOf("FUNC_KEY_DESC" + std::to_string(i))));
    }
}

void KeyAssignmentDialog::openFor(int controlId) {
    // While a key is being edited, a request for another one only brings the window forward;
    // controlId is ignored and the edit goes on.
    if (model_.isOpen()) {
        raise();
        activateWindow();
        return;
    }
    // The pictures are loaded once; a missing one ends the program.
    if (!picturesLoaded_) {
        if (!initSkin()) {
            exitForMissingSkin(skinError());
        }
        loadPictures();
    }
    if (!laidOut_) {
        layoutControls();
    }
    // The lists are filled before showState(), because a row can only be selected once it exists.
    // Doing it at each opening also renews their texts.
    fillLists();
    // The model can refuse to open, and then the window is not shown.
    if (!model_.open(controlId, window_.controller().currentProfile())) {
        return;
    }
    // The state, the title and the position depend on the model's key and mode, so these three
    // calls follow model_.open() and are done before the window appears.
    showState();
    refreshTexts();
    placeWindow();
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void KeyAssignmentDialog::placeWindow() {
    QScreen* screen = window_.screen();
    SkinButton* button = window_.control(model_.button());
    if (screen == nullptr) {
        return;
    }
    const QRect g = screen->geometry();
    editing::ScreenPoint at;
    // Centres the window in macro-edit mode, which is not tied to a place on the keyboard picture,
    // and when the main window has no button for the id.
    if (model_.macroEditMode() || button == nullptr) {
        at = editing::centreOnScreen(width(), height(), g.width(), g.height());
    } else {
        // The placement works relative to the screen's own corner. On a screen that starts at x
        // 1920, a button at global x 2000 counts as 80; the corner is added back in move().
        const QPoint topLeft = button->mapToGlobal(QPoint(0, 0)) - g.topLeft();
        // Right and bottom lie one past the last pixel: a button at 80 with width 40 gives a right
        // edge of 120.
        const editing::ScreenRect r{topLeft.x(), topLeft.y(), topLeft.x() + button->width(),
                                    topLeft.y() + button->height()};
        at = editing::placeBesideButton(r, width(), height(), g.width(), g.height());
    }
    move(g.topLeft() + QPoint(at.x, at.y));
}

// Chooses the picture set for the model's page and mode. The result refers to a member, so
// pointers to its pictures stay valid as long as the dialog does.
const KeyAssignmentDialog::PageSurfaces& KeyAssignmentDialog::pageSurfaces() const {
    switch (model_.page()) {
        case editing::KeyDialogPage::Macro:
            return model_.macroEditMode() ? macro2_ : macro_;
        case editing::KeyDialogPage::Multimedia:
            return media_;
        case editing::KeyDialogPage::KeyboardFunction:
            return function_;
        case editing::KeyDialogPage::SingleKey:
            break;
    }
    return key_;
}

// Copies the model's whole state to the widgets and may be called again at any time. It does
// nothing before the pictures are loaded, because the buttons are given pointers to them.
void KeyAssignmentDialog::showState() {
    if (!picturesLoaded_) {
        return;
    }
    // Holds back the list handlers while the selections are set below. It is cleared in the last
    // line, so an early return in between would leave the lists deaf to the user.
    updating_ = true;
    const PageSurfaces& s = pageSurfaces();
    const editing::KeyDialogPage page = model_.page();
    const bool single = page == editing::KeyDialogPage::SingleKey;
    const bool macroEdit = model_.macroEditMode();
    page_->setSurfaces({&s.normal, &s.normal, &s.normal, &s.normal, nullptr});
    const int shownTab = single                                       ? dlg::kTabSingleKey
                         : page == editing::KeyDialogPage::Macro      ? dlg::kTabMacro
                         : page == editing::KeyDialogPage::Multimedia ? dlg::kTabMultimedia
                                                                      : dlg::kTabFunction;
    for (auto& [id, button] : buttons_) {
        button->setSurfaces({&s.normal, &s.over, &s.down, &s.disabled, nullptr});
        if (isTab(id)) {
            button->setSelectionPair(&s.normal, &s.down, id == shownTab, id == shownTab);
        }
    }
    for (auto& [id, button] : macroPage_->buttons()) {
        // The fifth surface is for the record button alone; the others get null there.
        button->setSurfaces({&s.normal, &s.over, &s.down, &s.disabled,
                             id == MacroPage::kRecord ? &recording_ : nullptr});
    }
    // Macro-edit mode: only the macro page.
    for (int id : {dlg::kTabSingleKey, dlg::kTabMultimedia, dlg::kTabFunction, dlg::kClear}) {
        buttons_[id]->setEnabled(!macroEdit);
    }
    // The sources as a pair of radio buttons.
    const bool keyboard = model_.source() == editing::KeySource::Keyboard;
    buttons_[dlg::kSourceKeyboard]->setSelectionPair(&s.normal, &s.down, true, keyboard);
    buttons_[dlg::kSourceMouse]->setSelectionPair(&s.normal, &s.down, true, !keyboard);
    keyEdit_->setEnabled(keyboard);
    mouseList_->setEnabled(!keyboard);
    // Setting a line edit's text moves the cursor and drops the selection even if the text is the
    // same, so it is set only when it differs.
    if (keyEdit_->text() != QString::fromStdString(model_.keyEditText())) {
        keyEdit_->setText(QString::fromStdString(model_.keyEditText()));
    }
    mouseList_->setCurrentIndex(model_.mouseItem());
    mediaList_->setCurrentRow(model_.multimediaItem());
    functionList_->setCurrentRow(model_.functionItem());

    // Visibility by page.
    for (QWidget* w : std::initializer_list<QWidget*>{
             labels_[kSingleKeyText], keyEdit_, labels_[kKeyboardLabel], labels_[kMouseLabel],
             buttons_[dlg::kSourceKeyboard], buttons_[dlg::kSourceMouse], mouseList_, exitHint_}) {
        w->setVisible(single);
    }
    mediaList_->setVisible(page == editing::KeyDialogPage::Multimedia);
    labels_[kMultimediaText]->setVisible(page == editing::KeyDialogPage::Multimedia && !macroEdit);
    functionList_->setVisible(page == editing::KeyDialogPage::KeyboardFunction);
    labels_[kFunctionText]->setVisible(page == editing::KeyDialogPage::KeyboardFunction &&
                                       !macroEdit);
    // Has to follow the loop above, which has just shown both labels if the single-key page is the
    // current one.
    if (macroEdit) {
        labels_[kSingleKeyText]->setVisible(false);
        exitHint_->setVisible(false);
    }
    macroPage_->setVisible(page == editing::KeyDialogPage::Macro);
    buttons_[dlg::kApply]->setEnabled(model_.applyEnabled());

    // The capture stands in for the hooks while the single-key page shows.
    if (model_.captureActive()) {
        capture_.install();
    } else {
        capture_.remove();
    }
    update();
    updating_ = false;
}

// Called from openFor() and not from showState(): the captions depend on the key, the language and
// macro-edit mode, not on the page shown.
void KeyAssignmentDialog::refreshTexts() {
    const bool macroEdit = model_.macroEditMode();
    // The title names the key being edited, so it is clear which key changes.
    const auto target = editing::keyViewTargetOf(model_.button());
    // The general title is used when the id has no key view target, since there is then no key to
    // name.
    if (macroEdit || !target) {
        title_->setText(text(macroEdit ? "MACRO_EDIT_TISHI" : "KEY_SETTING_TISHI"));
    } else {
        title_->setText(QString::fromStdString(editing::keyDialogTitle(
            *target, [this](std::string_view key) { return window_.session().textOf(key); })));
    }
    // Copies the visible title, so it comes after the title has been set.
    setWindowTitle(title_->text());
    for (const Label& l : kLabels) {
        labels_[l.id]->setText(text(l.textKey));
    }
    exitHint_->setText(text("SINGLE_EXIT_HINT"));
    // Names for screen readers: each field and list by the text that labels it.
    buttons_[dlg::kSourceKeyboard]->setName(text("IDS_MACRO_KB_KEY"));
    buttons_[dlg::kSourceMouse]->setName(text("IDS_MACRO_MOU_KEY"));
    keyEdit_->setAccessibleName(text("IDS_MACRO_KB_KEY"));
    // The hint is a separate label on the page; joining it here lets a screen reader give it
    // together with the field.
    keyEdit_->setAccessibleDescription(text("SINGLE_STATIC") + ' ' + text("SINGLE_EXIT_HINT"));
    mouseList_->setAccessibleName(text("IDS_MACRO_MOU_KEY"));
    mediaList_->setAccessibleName(text("MULTI_MEDIA"));
    mediaList_->setAccessibleDescription(text("MEDIA_EDIT_TISHI"));
    functionList_->setAccessibleName(text("FUNCTION_KEY"));
    functionList_->setAccessibleDescription(text("FUNCTION_TISHI"));
    const struct {
        int id;
        const char* key;
        bool hiddenInMacroEdit;
    } captions[] = {{dlg::kTabSingleKey, "SINGLE_KEY", true},
                    {dlg::kTabMultimedia, "MULTI_MEDIA", true},
                    {dlg::kTabFunction, "FUNCTION_KEY", true},
                    {dlg::kTabMacro, "MACRO_SETTING", false},
                    {dlg::kOk, "MACRO_OK", false},
                    {dlg::kCancel, "MACRO_CANCLE", false},
                    {dlg::kApply, "PROFILE_APPLY", false}};
    for (const auto& c : captions) {
        SkinButton* b = buttons_[c.id];
        // The three tabs that showState() disables in macro-edit mode lose their captions as well.
        b->setText(macroEdit && c.hiddenInMacroEdit ? QString() : text(c.key));
        b->setCaptionStyle(10);
    }
    buttons_[dlg::kOnScreenKeyboard]->setTooltipText(text("COMPOSITE_PROMPT_OSK"), true);
    // Clear carries its label in its picture.
    buttons_[dlg::kClear]->setTooltipText(text("A_CLEAR"), true);
    buttons_[dlg::kClear]->setName(text("A_CLEAR"));
    macroPage_->refreshTexts();
}

void KeyAssignmentDialog::leaveCaptureOnRequest() {
    using Exit = editing::KeyDialogModel::CaptureExit;
    // The request is fetched now and kept in the lambda, which runs from the event loop later. If
    // the dialog is destroyed before that, the timer drops the call, because the dialog is its
    // context object.
    const Exit exit = model_.takeCaptureExit();
    if (exit != Exit::None) {
        // After the key event: the capture is an event filter on that event's path.
        QTimer::singleShot(0, this,
                           [this, exit] { command(exit == Exit::Ok ? dlg::kOk : dlg::kCancel); });
    }
}

// Common entry for the frame buttons, the two source labels and the delayed exit from the capture.
// The last can arrive after the dialog has closed, which is why a closed model makes it return at
// once.
void KeyAssignmentDialog::command(int id) {
    if (!model_.isOpen()) {
        return;
    }
    switch (id) {
        case dlg::kOk:
            model_.ok();
            // This path ends without showState(), which otherwise switches the capture off, so it
            // is removed here.
            capture_.remove();
            hide();
            return;
        case dlg::kCancel:
            cancel();
            return;
        case dlg::kApply:
            model_.apply();
            break;
        case dlg::kOnScreenKeyboard: {
            const std::string program =
                editing::onScreenKeyboardProgram(&window_.context().settings);
            // Starting the on-screen keyboard leaves the model as it was, so this case returns
            // without a refresh. A failure is reported with the name of the program that was
            // tried.
            if (editing::startOnScreenKeyboard(program) == editing::OskResult::Failed) {
                window_.prompt().message(platform::formatWithText(
                    window_.context().language.text("OSK_FAILED"), program));
            }
            return;
        }
        default:
            // Tabs, sources and Clear are decided by the model; the refresh below then shows the
            // result.
            model_.command(id);
            break;
    }
    showState();
}

// Closes without applying. closeEvent(), reject() and the removal hook all come here, and a second
// call finds the model closed and returns.
void KeyAssignmentDialog::cancel() {
    if (!model_.isOpen()) {
        return;
    }
    // Removed before the model closes, so that no captured key reaches a closed model.
    capture_.remove();
    model_.close();
    hide();
}

namespace {

// Neither Enter nor Escape closes the dialog, pressed or released.
bool swallowedKey(QKeyEvent* event) {
    // QDialog would reject on Escape and click a default button on Enter. Accepting the event also
    // keeps it from travelling on to the parent widget.
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return false;
}

}  // namespace

void KeyAssignmentDialog::keyPressEvent(QKeyEvent* event) {
    if (!swallowedKey(event)) {
        SkinnedDialog::keyPressEvent(event);
    }
}

void KeyAssignmentDialog::keyReleaseEvent(QKeyEvent* event) {
    if (!swallowedKey(event)) {
        SkinnedDialog::keyReleaseEvent(event);
    }
}

// A press on a source label acts like a click on the radio button beside it. Returning true ends
// the press there; other events go to the base class.
bool KeyAssignmentDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == labels_[kKeyboardLabel]) {
            command(dlg::kSourceKeyboard);
            return true;
        }
        if (watched == labels_[kMouseLabel]) {
            command(dlg::kSourceMouse);
            return true;
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

void KeyAssignmentDialog::closeEvent(QCloseEvent* event) {
    // The model is closed and the capture removed before the event is accepted, so closing the
    // window from its frame counts as Cancel.
    cancel();
    event->accept();
}

// Replaces the base version, so that a dismissal through reject() removes the capture and closes
// the model too.
void KeyAssignmentDialog::reject() {
    cancel();
}

void attachKeyDialog(MainWindow& window) {
    // One dialog is created here and reused for each key. The hooks share the QPointer, so after
    // its destruction opening does nothing and keyDialogOpen answers false.
    QPointer<KeyAssignmentDialog> dialog =
        new KeyAssignmentDialog(window, platform::systemTickClock());
    DialogHooks& hooks = window.hooks();
    hooks.openKeyDialog = [dialog](int controlId) {
        if (dialog) {
            dialog->openFor(controlId);
        }
    };
    hooks.keyDialogOpen = [dialog] { return dialog && dialog->isKeyDialogOpen(); };
    // No visibility test is needed, since cancel() returns at once when nothing is open.
    hooks.closeOnRemoval.push_back([dialog] {
        if (dialog) {
            dialog->cancel();
        }
    });
}

}  // namespace qm::ui
