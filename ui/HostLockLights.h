// The host's Num, Caps and Scroll Lock, which the main window's lock lights
// show. On X11 the XKB extension names the server's indicators and reports
// every change of their state (IndicatorStateNotify), so the lights follow
// the keyboard without polling. Elsewhere nothing is read and the lights stay
// unlit: Wayland tells a client the lock state only while one of its own
// surfaces has the keyboard focus (and Qt does not pass it on), and the LED
// state of the input devices needs read access to them, which a desktop user
// normally lacks.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

struct xcb_connection_t;

namespace qm::ui {

struct LockStates {
    bool num = false;
    bool caps = false;
    bool scroll = false;
    bool operator==(const LockStates&) const = default;
};

// Where the server keeps each lock among its 32 indicators; -1 when it has
// no indicator of that name.
struct LockIndicators {
    int num = -1;
    int caps = -1;
    int scroll = -1;
};

// The locks from the server's indicator state (bit n = indicator n lit).
LockStates locksFromIndicatorState(uint32_t state, const LockIndicators& where);

class HostLockLights : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    explicit HostLockLights(QObject* parent = nullptr);
    ~HostLockLights() override;

    // False where the host's locks cannot be read (see above): all unlit.
    bool available() const { return connection_ != nullptr; }
    LockStates states() const { return states_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  signals:
    void changed(qm::ui::LockStates states);

  private:
    void watchX11();
    void take(uint32_t indicatorState);

    xcb_connection_t* connection_ = nullptr;
    uint8_t xkbFirstEvent_ = 0;
    LockIndicators where_;
    LockStates states_;
};

}  // namespace qm::ui
