// Tells when any dialog of the program is shown or hidden: message boxes, file
// choosers and the secondary windows alike. Automatic switching waits while
// one is open and must hear at once when the last one closes, without asking
// again and again.
#pragma once

#include <QObject>

namespace qm::ui {

class DialogVisibilityWatch : public QObject {
    Q_OBJECT
  public:
    // Watches every widget of the application from now on.
    explicit DialogVisibilityWatch(QObject* parent = nullptr);
    ~DialogVisibilityWatch() override;

  Q_SIGNALS:
    // Sent after the event that showed or hid the dialog has been handled, so
    // that whoever listens sees the new state.
    void dialogShownOrHidden();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qm::ui
