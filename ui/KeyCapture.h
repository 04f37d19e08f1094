// The stand-in for the two Windows keyboard hooks: an application-wide event
// filter that turns each key event into the hooks' data (platform/KeyTranslate)
// and offers it first to the low-level handler, then to the thread handler. An
// event either handler takes is consumed; any other goes on. Only keys
// delivered to this program's own windows are seen.
#pragma once

#include <QObject>
#include <functional>

#include "platform/KeyTranslate.h"

class QKeyEvent;

namespace qm::ui {

class KeyCapture : public QObject {
    Q_OBJECT
  public:
    // (code, message, virtual-key code) and (code, virtual-key code, lParam);
    // true consumes the event.
    using LowLevelHandler = std::function<bool(int, uint32_t, uint32_t)>;
    using ThreadHandler = std::function<bool(int, uint32_t, uint32_t)>;

    KeyCapture(LowLevelHandler lowLevel, ThreadHandler thread, QObject* parent = nullptr);
    ~KeyCapture() override;

    void install();
    void remove();
    bool installed() const { return installed_; }

    // The hook data of a key event as the toolkit delivered it.
    static platform::HookKeyEvent translate(const QKeyEvent& event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    LowLevelHandler lowLevel_;
    ThreadHandler thread_;
    bool installed_ = false;
};

}  // namespace qm::ui
