/*
 * Turns Qt key events into keyboard-hook data and lets two callbacks decide whether each event
 * goes any further. Once installed on the application object, the filter sees key events before
 * the widget they are meant for. Each press or release passes through translate(), then the
 * low-level handler, then the thread handler, and the first one to return true ends the event's
 * journey. Nothing is captured between construction and install(), or after remove().
 */
#include "ui/KeyCapture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace qm::ui {

namespace qtkey = platform::qtkey;

// The translation reads Qt's numbers as plain ints.
static_assert(qtkey::Escape == Qt::Key_Escape && qtkey::Home == Qt::Key_Home &&
                  qtkey::Shift == Qt::Key_Shift && qtkey::Super_L == Qt::Key_Super_L &&
                  qtkey::Menu == Qt::Key_Menu && qtkey::F1 == Qt::Key_F1 &&
                  qtkey::F24 == Qt::Key_F24 && qtkey::VolumeMute == Qt::Key_VolumeMute &&
                  qtkey::MediaTogglePlayPause == Qt::Key_MediaTogglePlayPause &&
                  qtkey::Launch0 == Qt::Key_Launch0 && qtkey::Calculator == Qt::Key_Calculator &&
                  qtkey::AltGr == Qt::Key_AltGr && qtkey::Sleep == Qt::Key_Sleep &&
                  qtkey::Hangul_Hanja == Qt::Key_Hangul_Hanja && qtkey::Yen == Qt::Key_yen &&
                  qtkey::Print == Qt::Key_Print && qtkey::SysReq == Qt::Key_SysReq &&
                  qtkey::Clear == Qt::Key_Clear && qtkey::Enter == Qt::Key_Enter,
              "Qt key numbers");
// translate() hands Qt's modifier bits over unchanged, so a differing bit must stop the build
// rather than misread a key.
static_assert(qtkey::ShiftModifier == Qt::ShiftModifier &&
                  qtkey::ControlModifier == Qt::ControlModifier &&
                  qtkey::AltModifier == Qt::AltModifier &&
                  qtkey::MetaModifier == Qt::MetaModifier &&
                  qtkey::KeypadModifier == Qt::KeypadModifier,
              "Qt modifier bits");

KeyCapture::KeyCapture(LowLevelHandler lowLevel, ThreadHandler thread, QObject* parent)
    : QObject(parent), lowLevel_(std::move(lowLevel)), thread_(std::move(thread)) {}

KeyCapture::~KeyCapture() {
    remove();
}

// Repeated calls add no second filter. Without an application object nothing happens and
// installed_ stays false, so a later call can still succeed.
void KeyCapture::install() {
    if (!installed_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
        installed_ = true;
    }
}

void KeyCapture::remove() {
    if (installed_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    // Cleared even when the application object is already gone, so the flag never outlives the
    // filter.
    installed_ = false;
}

platform::HookKeyEvent KeyCapture::translate(const QKeyEvent& event) {
    platform::KeyEventInput input;
    // X11 and Wayland: the X keycode, evdev + 8. Elsewhere 0 and the key number decides.
    const quint32 native = event.nativeScanCode();
    // X keycode 38, for example, becomes evdev code 30. The test also keeps the unsigned
    // subtraction from wrapping for values below 8.
    input.evdevCode = native > 8 ? static_cast<int>(native - 8) : 0;
    input.qtKey = event.key();
    input.qtModifiers = static_cast<uint32_t>(event.modifiers().toInt());
    if (QGuiApplication::platformName() == QLatin1String("xcb") && native > 8) {
        // X11's Mod2 is Num Lock.
        input.numLock = (event.nativeModifiers() & 0x10) != 0 ? platform::NumLockState::On
                                                              : platform::NumLockState::Off;
    }
    const bool release = event.type() == QEvent::KeyRelease;
    // Held keys can produce repeated releases as well as presses, so both directions get their own
    // repeat transition.
    if (event.isAutoRepeat()) {
        input.transition =
            release ? platform::KeyTransition::RepeatRelease : platform::KeyTransition::RepeatPress;
    } else {
        input.transition =
            release ? platform::KeyTransition::Release : platform::KeyTransition::Press;
    }
    return platform::translateKeyEvent(input);
}

bool KeyCapture::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // No shortcut fires while keys are captured: they come as key presses.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // A key event that is passed on travels up to the parents and comes
            // by again; the handlers pass on without side effects, so that is harmless.
            const platform::HookKeyEvent e = translate(*static_cast<QKeyEvent*>(event));
            // Neither handler hears of a key without a translation; it goes on to its widget as
            // usual.
            if (!e.known) {
                return false;
            }
            // Either handler may be empty, and calling an empty std::function would throw. A key
            // taken here never reaches the thread handler.
            if (lowLevel_ && lowLevel_(0, e.llMessage, e.llVk)) {
                return true;
            }
            return thread_ && thread_(0, e.vk, e.lParam);
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace qm::ui
