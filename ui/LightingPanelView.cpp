/*
 * Puts the lighting controls on the main window and keeps them in step with the panel object that
 * holds the lighting state. Control ids lead to widgets through widgets_, which creation fills and
 * the later steps read. A user action calls a panel method, and refresh then copies the panel's
 * whole view back into the widgets. While that happens refreshing_ is set, so signals raised by
 * the update are not taken for user input. Texts are set separately by refreshTexts, which
 * attachLightingPanel hooks to the window's text refresh.
 */
#include "ui/LightingPanelView.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QWheelEvent>

#include "app/SkinLayout.h"
#include "lighting/PanelControls.h"
#include "ui/BitmapSlider.h"
#include "ui/ColourLabel.h"
#include "ui/ColourPickerButton.h"
#include "ui/MainWindow.h"
#include "ui/PanelPicture.h"
#include "ui/SkinButton.h"
#include "ui/SkinPictureFile.h"
#include "ui/WinColour.h"

namespace qm::ui {

namespace ctl = lighting::control;

namespace {

// Captions: control id, layout key, LIGHT key ("" for a fixed text).
struct Caption {
    int id;
    const char* layoutKey;
    const char* textKey;
};
constexpr Caption kCaptions[] = {
    {ctl::DengStatic, "CONTROL_DengStatic", "Deng"},
    {ctl::LightStatic, "CONTROL_LightStatic", "Light"},
    {ctl::SpeedStatic, "CONTROL_SpeedStatic", "Speed"},
    {ctl::SecondColourStatic, "CONTROL_FYYSStatic", "Color"},
    {ctl::SecondMulticolourStatic, "CONTROL_FYSJSStatic", "DC"},
    {ctl::MainColourStatic, "CONTROL_HXysStatic", "Color"},
    {ctl::MainMulticolourStatic, "CONTROL_HXsjsStatic", "DC"},
    {ctl::UserPaintStatic, "CONTROL_USERysStatic", "Color"},
    {ctl::UserBaseStatic, "CONTROL_USERjsStatic", "JColor"},
    {ctl::UserToolStatic, "CONTROL_USERgjStatic", "Tool"},
    {ctl::UsbStatic, "CONTROL_UsbStatic", "Usb"},
};

struct Placed {
    int id;
    const char* layoutKey;
};
// The two direction pictures are not listed, because layoutControls places them from a direction
// triple and placeDirection moves them later.
constexpr Placed kPictures[] = {
    {ctl::Switch, "CONTROL_DengStaPic"},           {ctl::SecondMulticolour, "CONTROL_FYSJSStaPic"},
    {ctl::MainMulticolour, "CONTROL_HXsjsStaPic"}, {ctl::Mode17Red, "CONTROL_HONGPIC"},
    {ctl::Mode17Yellow, "CONTROL_HUANGPIC"},       {ctl::Mode17Green, "CONTROL_LVPIC"},
    {ctl::Mode17Blue, "CONTROL_LANPIC"},           {ctl::UserToolPaint, "CONTROL_USERgjStaPic1"},
    {ctl::UserToolBase, "CONTROL_USERgjStaPic2"},
};
constexpr Placed kColourButtons[] = {
    {ctl::SecondColourButton, "CONTROL_FYYSButton"},
    {ctl::MainColourButton, "CONTROL_HXysButton"},
    {ctl::UserPaintButton, "CONTROL_USERysButton"},
    {ctl::UserBaseButton, "CONTROL_USERjsButton"},
};
// nameControls repeats these ids to attach the rates, and connectControls and refresh reach the
// buttons through ctl::ReportButtons, so the ids have to agree in all these places.
constexpr Placed kReportButtons[] = {
    {1147, "FUNC_REPORT1"},
    {1168, "FUNC_REPORT2"},
    {1169, "FUNC_REPORT3"},
    {1170, "FUNC_REPORT4"},
};
// The order matters: showColourNumbers writes red, green and blue into these boxes by index.
constexpr Placed kEdits[] = {
    {ctl::EditRed, "COLOR_R"},
    {ctl::EditGreen, "COLOR_G"},
    {ctl::EditBlue, "COLOR_B"},
};
// Controls the dialog carries but never shows: the "RGB" caption and the eight
// colour pictures. Placed all the same, so the skin's keys keep their meaning.
constexpr int kRgbStatic = 1207;
// The eight pictures take consecutive ids, 1211 to 1218, for Color1.bmp to Color8.bmp.
constexpr int kFirstColourPicture = 1211;

constexpr uint32_t kCaptionColour = 0xE4E4E4;

const char* const kFieldStyle =
    "QComboBox, QLineEdit {"
    " background: #16181c; color: #e4e4e4; border: 1px solid #3d424c;"
    " border-radius: 4px; padding: 1px 6px; selection-background-color: #ff8200;"
    " selection-color: #101010; }"
    "QComboBox:focus, QLineEdit:focus { border-color: #ff8200; }"
    "QComboBox QAbstractItemView { background: #1d2025; color: #e4e4e4;"
    " border: 1px solid #3d424c; selection-background-color: #ff8200;"
    " selection-color: #101010; outline: 0; }";

// Up and Down would change the user mode behind the user's back; only the
// mode list steps with arrow keys. Left and Right stay with text editing.
class ArrowGuard : public QObject {
  public:
    // With verticalOnly true, Left and Right still reach the watched widget, as the editable list
    // needs; with false all four arrows are swallowed, as on the sliders.
    ArrowGuard(bool verticalOnly, QObject* parent) : QObject(parent), verticalOnly_(verticalOnly) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
            const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
            if (vertical || (horizontal && !verticalOnly_)) {
                // Returning true stops the event before the watched widget sees it. Releases are
                // stopped as well as presses, so the widget never gets a release without its
                // press.
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool verticalOnly_;
};

}  // namespace

void ModeListCombo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // Left steps to the previous entry and Right to the next, by handing the base class a copy
        // of the event with the key replaced by Up or Down.
        QKeyEvent mapped(event->type(), event->key() == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down,
                         event->modifiers());
        QComboBox::keyPressEvent(&mapped);
        // The base class saw only the copy, so the original is accepted here to keep it from
        // travelling on to the parent.
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void ModeListCombo::wheelEvent(QWheelEvent* event) {
    // Turning the wheel over a list without the focus must not change the lighting mode. Ignoring
    // the event lets the parent have it.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

LightingPanelView::LightingPanelView(MainWindow& window)
    : QObject(&window),
      window_(window),
      panel_(window.lightingPanel()),
      skinFile_(window.context().paths.mainSkinFile) {
    setObjectName("lightingPanel");
    // The order is fixed: createControls hands out loaded pictures, layoutControls and
    // connectControls need the widgets it made, and refresh shows the first state.
    loadPictures();
    createControls();
    layoutControls();
    connectControls();
    refresh();
}

QWidget* LightingPanelView::widget(int controlId) const {
    auto it = widgets_.find(controlId);
    return it == widgets_.end() ? nullptr : it->second;
}

// An unknown or unloaded name gives a null pixmap, not an error.
QPixmap LightingPanelView::picture(const std::string& name) const {
    return pictures_.value(QString::fromStdString(name));
}

void LightingPanelView::loadPictures() {
    // Loaded once, as the window opens; a missing file simply shows nothing.
    QStringList names = {"dengup.bmp",  "dengdown.bmp",   "leftup.bmp",  "leftdown.bmp",
                         "rightup.bmp", "rightdown.bmp",  "upup.bmp",    "updown.bmp",
                         "downup.bmp",  "downdown.bmp",   "kuosan.bmp",  "kuosandown.bmp",
                         "julong.bmp",  "julongdown.bmp", "hong.bmp",    "hongok.bmp",
                         "huang.bmp",   "huangok.bmp",    "lv.bmp",      "lvok.bmp",
                         "lan.bmp",     "lanok.bmp",      "sjsup.bmp",   "sjsdown.bmp",
                         "user1up.bmp", "user1down.bmp",  "user2up.bmp", "user2down.bmp"};
    for (int i = 0; i <= 25; ++i) {
        names << QString("%1.bmp").arg(i);
    }
    for (int i = 1; i <= 8; ++i) {
        names << QString("Color%1.bmp").arg(i);
    }
    // On a scaled screen the twins with twice the pixels, drawn at the same size.
    const qreal ratio = skinPixelRatio();
    // The file name with its extension is the key, and it stays the plain name even if the larger
    // twin was loaded, so lookups do not depend on the screen's scale.
    for (const QString& name : names) {
        QPixmap p;
        if (loadSkinPixmapForRatio(window_.skinFile(name), p, ratio, "BMP")) {
            pictures_.insert(name, p);
        }
    }
}

void LightingPanelView::createControls() {
    QWidget* parent = &window_;
    // The helper registers each label in widgets_ as it makes it. The window is the parent and
    // owns the widgets; the map holds plain pointers.
    auto caption = [&](int id) {
        auto* label = new ColourLabel(parent);
        label->setTextColour(kCaptionColour);
        label->setFontSize(9);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        widgets_[id] = label;
        return label;
    };
    for (const Caption& c : kCaptions) {
        caption(c.id);
    }
    caption(ctl::DirectionStatic);
    caption(kRgbStatic)->hide();

    auto picture = [&](int id) {
        auto* p = new PanelPicture(id, parent);
        widgets_[id] = p;
        return p;
    };
    for (const Placed& p : kPictures) {
        picture(p.id);
    }
    picture(ctl::DirectionFirst);
    picture(ctl::DirectionSecond);
    for (int i = 0; i < 8; ++i) {
        PanelPicture* p = picture(kFirstColourPicture + i);
        p->setPicture(pictures_.value(QString("Color%1.bmp").arg(i + 1)),
                      QString("Color%1.bmp").arg(i + 1));
        p->hide();
    }

    auto* modes = new ModeListCombo(parent);
    modes->setStyleSheet(kFieldStyle);
    modes->setFocusPolicy(Qt::StrongFocus);
    modes->setMaxVisibleItems(20);
    widgets_[ctl::ModeList] = modes;

    auto* userModes = new QComboBox(parent);
    userModes->setEditable(true);
    // Typing in this box renames the current user mode, so pressing Enter must not add the text as
    // a new entry.
    userModes->setInsertPolicy(QComboBox::NoInsert);
    userModes->setStyleSheet(kFieldStyle);
    // The guard is a child of the widget it filters and is deleted with it.
    userModes->installEventFilter(new ArrowGuard(true, userModes));
    widgets_[ctl::UserModeList] = userModes;

    // Each slider has six pictures, one per position: 0.bmp to 5.bmp for the light and 6.bmp to
    // 11.bmp for the speed.
    const int sliderFirst[2] = {0, 6};
    const int sliderIds[2] = {ctl::LightSlider, ctl::SpeedSlider};
    for (int s = 0; s < 2; ++s) {
        auto* slider = new BitmapSlider(sliderIds[s], parent);
        QVector<QPixmap> positions;
        for (int i = 0; i < 6; ++i) {
            positions.append(pictures_.value(QString("%1.bmp").arg(sliderFirst[s] + i)));
        }
        slider->setPictures(positions);
        slider->setCursor(Qt::PointingHandCursor);
        slider->installEventFilter(new ArrowGuard(false, slider));
        widgets_[sliderIds[s]] = slider;
    }

    for (const Placed& b : kColourButtons) {
        auto* button = new ColourPickerButton(b.id, parent);
        button->setCursor(Qt::PointingHandCursor);
        widgets_[b.id] = button;
    }

    const MainSurfaces& s = window_.surfaces();
    for (const Placed& b : kReportButtons) {
        auto* button = new SkinButton(parent);
        button->setObjectName(b.layoutKey);
        // The look of the chosen rate is not set here; refresh gives each button its normal and
        // down pictures as a selection pair.
        button->setSurfaces({&s.normal, &s.over, &s.down, &s.disabled, nullptr});
        widgets_[b.id] = button;
    }

    // One validator serves all three boxes. It admits digits of any length and an empty text;
    // colourNumberEdited deals with what was typed beyond that.
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    for (const Placed& e : kEdits) {
        auto* box = new QLineEdit(parent);
        box->setAlignment(Qt::AlignCenter);
        box->setValidator(digits);
        box->setStyleSheet(kFieldStyle);
        widgets_[e.id] = box;
    }
}

void LightingPanelView::layoutControls() {
    const app::SkinLayout skin(skinFile_);
    // Each control is named by the key that places it first; the direction
    // controls keep that name when a mode moves them.
    auto place = [&](int id, const char* key) {
        const app::ControlPlacement p = skin.plainControl(key);
        // The index operator would insert a null for an id that was never created, and the next
        // line would use it, so each id placed here must come from createControls.
        QWidget* w = widgets_[id];
        w->setGeometry(p.x, p.y, p.w, p.h);
        if (w->objectName().isEmpty()) {
            w->setObjectName(key);
        }
    };
    for (const Caption& c : kCaptions) {
        place(c.id, c.layoutKey);
    }
    for (const Placed& p : kPictures) {
        place(p.id, p.layoutKey);
    }
    for (const Placed& p : kColourButtons) {
        place(p.id, p.layoutKey);
    }
    for (const Placed& p : kEdits) {
        place(p.id, p.layoutKey);
    }
    place(ctl::ModeList, "CONTROL_XGcombox");
    place(ctl::UserModeList, "CONTROL_umCombo");
    place(ctl::LightSlider, "CONTROL_LightSlider");
    place(ctl::SpeedSlider, "CONTROL_SpeedSlider");
    // The direction controls take their size from the common triple; a mode
    // only moves them.
    const lighting::DirectionLayout common = lighting::directionLayoutFor(0);
    place(ctl::DirectionStatic, common.caption);
    place(ctl::DirectionFirst, common.first);
    place(ctl::DirectionSecond, common.second);
    place(kRgbStatic, "CONTROL_RGBStatic");
    for (int i = 0; i < 8; ++i) {
        // The joined string lives until the call returns, and that is long enough because
        // setObjectName makes its own QString from the key.
        place(kFirstColourPicture + i, ("CONTROL_Color" + std::to_string(i + 1)).c_str());
    }
    // These buttons also need the origin of their cut-out in the large picture and the enabled
    // state, so they do not go through the place helper.
    for (const Placed& b : kReportButtons) {
        const app::ControlPlacement p = skin.skinnedButton(b.layoutKey);
        auto* button = static_cast<SkinButton*>(widgets_[b.id]);
        button->setGeometry(p.x, p.y, p.w, p.h);
        button->setPictureOrigin(QPoint(p.pictureX, p.pictureY));
        button->setEnabled(p.enabled);
    }
}

void LightingPanelView::placeDirection(const lighting::DirectionLayout& layout) {
    const app::SkinLayout skin(skinFile_);
    const struct {
        int id;
        const char* key;
    } moves[] = {{ctl::DirectionStatic, layout.caption},
                 {ctl::DirectionFirst, layout.first},
                 {ctl::DirectionSecond, layout.second}};
    for (const auto& m : moves) {
        const app::ControlPlacement p = skin.positionOnly(m.key);
        QWidget* w = widgets_[m.id];
        // refresh runs this after each wrapped user action, and in the same mode the places do not
        // change, so widgets already in position are left alone.
        if (w->pos() != QPoint(p.x, p.y)) {
            w->move(p.x, p.y);
        }
    }
}

void LightingPanelView::connectControls() {
    // Wraps an action so that it is dropped while refresh is filling the widgets, and otherwise is
    // followed by a refresh. The generic arguments let one wrapper fit signals of different
    // signatures. Without the check, a widget that signals when refresh sets it would feed that
    // value back into the panel as a user's choice.
    auto after = [this](auto action) {
        return [this, action](auto... args) {
            if (refreshing_) {
                return;
            }
            action(args...);
            refresh();
        };
    };
    auto* sw = control<PanelPicture>(ctl::Switch);
    connect(sw, &PanelPicture::clicked, this, after([this](int) { panel_.switchClicked(); }));

    auto* modes = control<QComboBox>(ctl::ModeList);
    // Qt emits activated only when the user picks an entry, also when it is the one already
    // chosen, and not when setCurrentIndex is called.
    connect(modes, &QComboBox::activated, this,
            after([this](int entry) { panel_.modeEntryChosen(entry); }));

    for (int id : {ctl::LightSlider, ctl::SpeedSlider}) {
        connect(control<BitmapSlider>(id), &BitmapSlider::positionChanged, this,
                after([this](int controlId, int position) {
                    panel_.sliderMoved(controlId, position);
                }));
    }
    for (int id : {ctl::DirectionFirst, ctl::DirectionSecond}) {
        connect(control<PanelPicture>(id), &PanelPicture::clicked, this,
                after([this](int controlId) { panel_.directionClicked(controlId); }));
    }
    for (int id : {ctl::MainColourButton, ctl::SecondColourButton}) {
        connect(control<ColourPickerButton>(id), &ColourPickerButton::colourPicked, this,
                after([this](int controlId, const QColor& c) {
                    panel_.colourPicked(controlId, toColourRef(c));
                }));
    }
    // Both pictures stand for the same setting: either click makes the same call, and refresh
    // gives both the same picture.
    for (int id : {ctl::MainMulticolour, ctl::SecondMulticolour}) {
        connect(control<PanelPicture>(id), &PanelPicture::clicked, this,
                after([this](int) { panel_.multicolourClicked(); }));
    }
    // The loop counts through the ids from red to blue, so they must stay consecutive; refresh
    // relies on the same order when it adds an index to Mode17Red.
    for (int id = ctl::Mode17Red; id <= ctl::Mode17Blue; ++id) {
        connect(control<PanelPicture>(id), &PanelPicture::clicked, this,
                after([this](int controlId) { panel_.mode17Clicked(controlId); }));
    }
    // The panel gets the index 0 to 3 of the button, not its control id.
    for (int i = 0; i < 4; ++i) {
        connect(control<SkinButton>(ctl::ReportButtons[i]), &QAbstractButton::clicked, this,
                after([this, i](bool) { panel_.reportClicked(i); }));
    }
    // These are connected without the wrapper, so typing a digit starts no refresh. textEdited
    // fires only for the user's edits, so the corrected text set by the handler does not call it
    // again.
    for (const Placed& e : kEdits) {
        auto* box = control<QLineEdit>(e.id);
        connect(box, &QLineEdit::textEdited, this,
                [this, box](const QString& text) { colourNumberEdited(box, text); });
    }

    auto* userModes = control<QComboBox>(ctl::UserModeList);
    connect(userModes, &QComboBox::activated, this,
            after([this](int index) { panel_.userModeChosen(index); }));
    // Renaming skips the wrapper too, since a full refresh on each letter is not needed; the
    // handler updates the one list entry itself.
    connect(userModes->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { userModeTextEdited(text); });
    for (int id : {ctl::UserToolPaint, ctl::UserToolBase}) {
        connect(control<PanelPicture>(id), &PanelPicture::clicked, this,
                after([this](int controlId) { panel_.toolClicked(controlId); }));
    }
    connect(control<ColourPickerButton>(ctl::UserPaintButton), &ColourPickerButton::colourPicked,
            this,
            after([this](int, const QColor& c) { panel_.paintColourPicked(toColourRef(c)); }));
    connect(control<ColourPickerButton>(ctl::UserBaseButton), &ColourPickerButton::colourPicked,
            this, after([this](int, const QColor& c) { panel_.baseColourPicked(toColourRef(c)); }));
}

void LightingPanelView::colourNumberEdited(QLineEdit* box, const QString& text) {
    // An empty result means the text can stay. Otherwise it is replaced, which also puts the
    // cursor at the end.
    if (auto corrected = lighting::LightingPanel::colourEditCorrection(text.toStdString())) {
        box->setText(QString::fromStdString(*corrected));
    }
}

void LightingPanelView::userModeTextEdited(const QString& text) {
    if (refreshing_ || !panel_.userModeRenamed(text.toStdString())) {
        return;
    }
    // The entry of the current user mode takes the new name; the text being
    // typed (and its cursor) stays as it is.
    auto* combo = control<QComboBox>(ctl::UserModeList);
    const int index = panel_.view().userModeIndex;
    // The index comes from the panel and the count from the widget, so it is checked against both
    // ends before use. An entry that already has this text needs no change.
    if (index >= 0 && index < combo->count() && combo->itemText(index) != text) {
        QLineEdit* edit = combo->lineEdit();
        const int cursor = edit->cursorPosition();
        // In an editable combo box, changing the current entry's text also rewrites the edit field
        // and moves the cursor. The flag silences handlers during that, and the saved position is
        // put back: after a letter is typed at position 2 of a longer name, the cursor stays at 3
        // and does not jump to the end.
        refreshing_ = true;
        combo->setItemText(index, text);
        if (edit->text() != text) {
            edit->setText(text);
        }
        edit->setCursorPosition(cursor);
        refreshing_ = false;
    }
}

void LightingPanelView::refreshTexts() {
    const app::Language& language = window_.context().language;
    for (const Caption& c : kCaptions) {
        static_cast<ColourLabel*>(widgets_[c.id])
            ->setText(QString::fromStdString(language.light(c.textKey)));
    }
    static_cast<ColourLabel*>(widgets_[ctl::DirectionStatic])
        ->setText(QString::fromStdString(language.light("FX")));
    static_cast<ColourLabel*>(widgets_[kRgbStatic])->setText("RGB");
    for (const Placed& b : kColourButtons) {
        control<ColourPickerButton>(b.id)->setTexts(
            QString::fromStdString(language.text("COLOUR_AUTOMATIC")),
            QString::fromStdString(language.text("COLOUR_OTHER")));
    }
    // This has to come after the captions are set, because it reads their texts back as the names
    // of sliders and buttons.
    nameControls();
    // The mode names are texts of the language file as well.
    panel_.redraw();
    // The lists are filled from the panel's view, so this follows redraw.
    refresh();
}

QString LightingPanelView::text(const char* key) const {
    return QString::fromStdString(window_.context().language.text(key));
}

// Gives the controls names for screen readers. Those with a caption beside them borrow its text,
// the others have their own language keys. It must run again after each language change, since the
// texts are copied.
void LightingPanelView::nameControls() {
    auto captionOf = [&](int captionId) {
        return static_cast<ColourLabel*>(widgets_[captionId])->text();
    };
    widgets_[ctl::ModeList]->setAccessibleName(text("LIGHT_ACC_EFFECT"));
    widgets_[ctl::UserModeList]->setAccessibleName(text("LIGHT_ACC_USER_MODE"));
    widgets_[ctl::LightSlider]->setAccessibleName(captionOf(ctl::LightStatic));
    widgets_[ctl::SpeedSlider]->setAccessibleName(captionOf(ctl::SpeedStatic));
    const std::pair<int, int> captioned[] = {
        {ctl::SecondColourButton, ctl::SecondColourStatic},
        {ctl::MainColourButton, ctl::MainColourStatic},
        {ctl::UserPaintButton, ctl::UserPaintStatic},
        {ctl::UserBaseButton, ctl::UserBaseStatic},
    };
    for (const auto& [id, caption] : captioned) {
        widgets_[id]->setAccessibleName(captionOf(caption));
    }
    const std::pair<int, const char*> edits[] = {
        {ctl::EditRed, "LIGHT_ACC_RED"},
        {ctl::EditGreen, "LIGHT_ACC_GREEN"},
        {ctl::EditBlue, "LIGHT_ACC_BLUE"},
    };
    for (const auto& [id, key] : edits) {
        widgets_[id]->setAccessibleName(text(key));
    }
    // The rates are printed on the buttons' pictures.
    const std::pair<int, const char*> rates[] = {
        {1147, "1000"}, {1168, "500"}, {1169, "250"}, {1170, "125"}};
    for (const auto& [id, rate] : rates) {
        // The rate follows the caption, so with the caption "USB" the first button is named "USB:
        // 1000 Hz".
        static_cast<SkinButton*>(widgets_[id])
            ->setName(captionOf(ctl::UsbStatic) + ": " + QString::fromLatin1(rate) + " Hz");
    }
    // The pictures are described again here because their names and descriptions come from the
    // language too, even if the picture itself did not change.
    for (auto& [id, widget] : widgets_) {
        if (auto* picture = qobject_cast<PanelPicture*>(widget)) {
            describePicture(picture);
        }
    }
}

void LightingPanelView::describePicture(PanelPicture* picture) {
    // What a picture shows, by the start of its file name; the chosen look
    // ends in "down" or "ok" (the switch and the multicolour pictures: on).
    static const std::pair<const char*, const char*> meanings[] = {
        {"deng", nullptr},
        {"sjs", nullptr},
        {"left", "LIGHT_ACC_LEFT"},
        {"right", "LIGHT_ACC_RIGHT"},
        {"up", "LIGHT_ACC_UP"},
        {"down", "LIGHT_ACC_DOWN"},
        {"kuosan", "LIGHT_ACC_OUTWARD"},
        {"julong", "LIGHT_ACC_INWARD"},
        {"user1", "LIGHT_ACC_TOOL_PAINT"},
        {"user2", "LIGHT_ACC_TOOL_BASE"},
        {"hong", "LIGHT_ACC_RED"},
        {"huang", "LIGHT_ACC_YELLOW"},
        {"lv", "LIGHT_ACC_GREEN"},
        {"lan", "LIGHT_ACC_BLUE"},
        {"Color", "LIGHT_ACC_COLOUR"},
    };
    const QString file = picture->pictureName();
    QString name;
    // The first matching start wins, and case counts. For example "updown.bmp" matches "up" and
    // not "down", which stands at the end there, while "downup.bmp" matches "down".
    for (const auto& [start, key] : meanings) {
        if (file.startsWith(QLatin1String(start))) {
            if (key != nullptr) {
                name = text(key);
            }
            break;
        }
    }
    const int id = picture->controlId();
    // The control id overrides the file name for the switch and the multicolour pictures, whose
    // entries in the table have no key of their own.
    if (id == ctl::Switch) {
        name = static_cast<ColourLabel*>(widgets_[ctl::DengStatic])->text();
    } else if (id == ctl::SecondMulticolour || id == ctl::MainMulticolour) {
        name = static_cast<ColourLabel*>(
                   widgets_[id == ctl::MainMulticolour ? ctl::MainMulticolourStatic
                                                       : ctl::SecondMulticolourStatic])
                   ->text();
    }
    // The name is still empty if no start matched, or if a borrowed caption has no text yet, as
    // during the first refresh in the constructor.
    if (name.isEmpty()) {
        name = text("LIGHT_ACC_PICTURE");
    }
    picture->setAccessibleName(name);
    const QString base = file.section('.', 0, 0);
    // Only the part before the first dot is tested: "hongok" and "leftdown" count as chosen,
    // "hong" and "downup" do not.
    const bool chosen = base.endsWith(QLatin1String("down")) || base.endsWith(QLatin1String("ok"));
    picture->setAccessibleDescription(text(chosen ? "LIGHT_ACC_CHOSEN" : "LIGHT_ACC_NOT_CHOSEN"));
}

void LightingPanelView::showPicture(int controlId, const std::string& name) {
    const QString n = QString::fromStdString(name);
    auto* picture = control<PanelPicture>(controlId);
    // The picture goes in first, because describePicture reads the file name back from the widget.
    picture->setPicture(pictures_.value(n), n);
    describePicture(picture);
}

void LightingPanelView::fillCombo(QComboBox* combo, const std::vector<std::string>& names,
                                  int current) {
    // The entries are compared first and rebuilt only if the count or a text differs, so an
    // ordinary refresh does not disturb the list. The loop stops at the first difference and is
    // not entered when the counts differ, which keeps the index inside names.
    bool same = combo->count() == int(names.size());
    for (int i = 0; same && i < combo->count(); ++i) {
        same = combo->itemText(i).toStdString() == names[i];
    }
    if (!same) {
        combo->clear();
        for (const std::string& n : names) {
            combo->addItem(QString::fromStdString(n));
        }
    }
    // Rebuilding can leave another entry selected, so the wanted one is set afterwards; -1 selects
    // none.
    if (combo->currentIndex() != current) {
        combo->setCurrentIndex(current);
    }
}

void LightingPanelView::showColourNumbers(lighting::Colour colour) {
    // Red is in the lowest byte and blue in the third: 0x0082FF gives red 255, green 130 and blue
    // 0.
    const int parts[3] = {int(colour & 0xFF), int((colour >> 8) & 0xFF),
                          int((colour >> 16) & 0xFF)};
    for (int i = 0; i < 3; ++i) {
        auto* box = control<QLineEdit>(kEdits[i].id);
        // A box with the focus may hold a half-typed number, so it is left as it is.
        if (!box->hasFocus()) {
            box->setText(QString::number(parts[i]));
        }
    }
}

void LightingPanelView::refresh() {
    // The flag stays set until the last line. An early return added in between would leave it on,
    // and every wrapped user action would be ignored from then on.
    refreshing_ = true;
    const lighting::PanelView v = panel_.view();

    showPicture(ctl::Switch, v.switchPicture);
    fillCombo(control<QComboBox>(ctl::ModeList), v.modeNames, v.selectedEntry);
    for (int i = 0; i < 4; ++i) {
        const MainSurfaces& s = window_.surfaces();
        // The pair is set on all four buttons each time, so the mark leaves the old rate as it
        // reaches the new one.
        control<SkinButton>(ctl::ReportButtons[i])
            ->setSelectionPair(&s.normal, &s.down, true, i == v.reportPressed);
    }
    control<BitmapSlider>(ctl::LightSlider)->setPosition(v.brightnessPosition);
    control<BitmapSlider>(ctl::SpeedSlider)->setPosition(v.speedPosition);

    const QColor colour = fromColourRef(v.colour);
    // The panel has one colour for both buttons, of which the mode decides the visible ones.
    control<ColourPickerButton>(ctl::MainColourButton)->setColour(colour);
    control<ColourPickerButton>(ctl::SecondColourButton)->setColour(colour);
    showPicture(ctl::MainMulticolour, v.multicolourPicture);
    showPicture(ctl::SecondMulticolour, v.multicolourPicture);
    for (int i = 0; i < 4; ++i) {
        showPicture(ctl::Mode17Red + i, v.mode17Pictures[i]);
    }
    placeDirection(v.directionLayout);
    showPicture(ctl::DirectionFirst, v.directionFirstPicture);
    showPicture(ctl::DirectionSecond, v.directionSecondPicture);

    auto* userModes = control<QComboBox>(ctl::UserModeList);
    // While the user types a name, the list and the text stay untouched. If the number of user
    // modes changed, the list is filled even so, as its indexes would no longer fit the panel's.
    if (!userModes->lineEdit()->hasFocus() || userModes->count() != int(v.userModeNames.size())) {
        fillCombo(userModes, v.userModeNames, v.userModeIndex);
    }
    control<ColourPickerButton>(ctl::UserPaintButton)->setColour(fromColourRef(v.paintColour));
    control<ColourPickerButton>(ctl::UserBaseButton)->setColour(fromColourRef(v.baseColour));
    showPicture(ctl::UserToolPaint, v.toolPaintPicture);
    showPicture(ctl::UserToolBase, v.toolBasePicture);

    for (int id : ctl::modeDependentControls()) {
        // Each id from modeDependentControls must have a widget, as a missing one would be
        // inserted as null and used at once.
        widgets_[id]->setVisible(v.isVisible(id));
    }
    // The number boxes read out the colour of the colour group on show.
    const bool userGroup = v.isVisible(ctl::UserPaintButton);
    const bool colourGroup =
        userGroup || v.isVisible(ctl::MainColourButton) || v.isVisible(ctl::SecondColourButton);
    for (const Placed& e : kEdits) {
        widgets_[e.id]->setVisible(colourGroup);
    }
    if (colourGroup) {
        showColourNumbers(userGroup ? v.paintColour : v.colour);
    }
    refreshing_ = false;
}

void attachLightingPanel(MainWindow& window) {
    auto* view = new LightingPanelView(window);
    DialogHooks& hooks = window.hooks();
    // The earlier hook is copied before it is replaced, so the new one can call it first. The
    // window is the view's parent and deletes it, so the hooks that hold the plain pointer must
    // not be called after the window is gone.
    auto before = hooks.lightingChanged;
    hooks.lightingChanged = [view, before] {
        if (before) {
            before();
        }
        view->refresh();
    };
    // The constructor leaves the captions empty; their texts arrive when this hook is first run.
    hooks.textsRefreshed.push_back([view] { view->refreshTexts(); });
}

}  // namespace qm::ui
