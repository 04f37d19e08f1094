// The about dialog: modeless, hidden (not destroyed) by OK and Cancel; its
// texts follow the language file.
#pragma once

#include <QDialog>
#include <functional>

#include "ui/AutostartToggle.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace qm::ui {

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    using Text = std::function<QString(const char* key)>;

    AboutDialog(Text text, std::function<void()> openHelp, QWidget* parent = nullptr);

    // The language message: title and texts again from the language file.
    void refreshTexts();
    QCheckBox* autostartBox() const { return autostart_; }

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    Text text_;
    std::function<void()> openHelp_;
    QLabel* intro_;
    QLabel* copyright_;
    QPushButton* ok_;
    QCheckBox* autostart_;
    AutostartToggle autostartToggle_;
};

}  // namespace qm::ui
