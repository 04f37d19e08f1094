// The lighting panel of the main window as widgets: the switch, the mode list,
// the brightness and speed sliders, direction, colour and mode-17 pictures, the
// user-mode controls, the report-rate buttons and the red, green and blue
// boxes. It shows lighting::LightingPanel::view() and forwards every click to
// that model; the model writes to the keyboard and tints the key buttons.
#pragma once

#include <QComboBox>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <map>
#include <string>

#include "lighting/LightingPanel.h"

class QLineEdit;
class QWidget;

namespace qm::ui {

class BitmapSlider;
class SkinButton;
class MainWindow;
class ColourPickerButton;
class ColourLabel;
class PanelPicture;

// The mode list: like a Windows drop-down list, Left and Right step through
// the entries as Up and Down do (the main window swallows arrows elsewhere).
class ModeListCombo : public QComboBox {
    Q_OBJECT
  public:
    using QComboBox::QComboBox;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Scrolling past the list must not change the keyboard's mode: the wheel
    // only steps it while it has the focus.
    void wheelEvent(QWheelEvent* event) override;
};

class LightingPanelView : public QObject {
    Q_OBJECT
  public:
    explicit LightingPanelView(MainWindow& window);

    // The widget of a panel control id (1146, 1178, 1208, ...), or null.
    QWidget* widget(int controlId) const;
    template <class T>
    T* control(int controlId) const {
        return qobject_cast<T*>(widget(controlId));
    }
    // A skin picture by file name ("dengdown.bmp"); null when it was missing.
    QPixmap picture(const std::string& name) const;

    // Captions from section LIGHT; the mode names follow the language too.
    void refreshTexts();
    // Everything from the model: selections, pictures, colours, visibility.
    void refresh();

  private:
    void createControls();
    void layoutControls();
    void loadPictures();
    void connectControls();
    void placeDirection(const lighting::DirectionLayout& layout);
    void showPicture(int controlId, const std::string& name);
    // Names every control for screen readers (its caption, or what it shows).
    void nameControls();
    // A picture control's name and description from the picture it shows.
    void describePicture(PanelPicture* picture);
    QString text(const char* key) const;
    void fillCombo(QComboBox* combo, const std::vector<std::string>& names, int current);
    void showColourNumbers(lighting::Colour colour);
    void colourNumberEdited(QLineEdit* box, const QString& text);
    void userModeTextEdited(const QString& text);

    MainWindow& window_;
    lighting::LightingPanel& panel_;
    std::map<int, QWidget*> widgets_;
    QMap<QString, QPixmap> pictures_;
    std::string skinFile_;
    bool refreshing_ = false;
};

// Creates the panel on the main window and installs its hooks: the redraw
// after reads, profile switches and resets, and the language refresh.
void attachLightingPanel(MainWindow& window);

}  // namespace qm::ui
