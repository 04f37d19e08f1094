/*
 * Brings calls from other threads to the target on the context object's thread. send() returns the
 * target's result, while the other requests go through queue() and return at once. closing_ is
 * tested when a request is made and again when it runs, because closing() may come in between.
 */
#include "ui/QtMainWindowLink.h"

#include <QMetaObject>
#include <QThread>

namespace qm::ui {

QtMainWindowLink::QtMainWindowLink(QObject* context, WindowMessageTarget& target)
    : context_(context), target_(target) {}

bool QtMainWindowLink::onUiThread() const {
    return context_ != nullptr && QThread::currentThread() == context_->thread();
}

template <class F>
void QtMainWindowLink::queue(F&& f) {
    if (closing_.load() || context_ == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        context_,
        [this, f = std::forward<F>(f)]() {
            if (!closing_.load()) {
                f();
            }
        },
        Qt::QueuedConnection);
}

intptr_t QtMainWindowLink::send(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (closing_.load() || context_ == nullptr) {
        return 0;
    }
    // A blocking queued call to the caller's own thread would deadlock, so the target is called
    // directly here.
    if (onUiThread()) {
        return target_.windowMessage(msg, wParam, lParam);
    }
    intptr_t result = 0;
    // Capturing by reference works because this frame stays blocked until the lambda is done. If
    // closing() came meanwhile, result stays 0.
    QMetaObject::invokeMethod(
        context_,
        [&] {
            if (!closing_.load()) {
                result = target_.windowMessage(msg, wParam, lParam);
            }
        },
        Qt::BlockingQueuedConnection);
    return result;
}

void QtMainWindowLink::post(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    queue([this, msg, wParam, lParam] { target_.windowMessage(msg, wParam, lParam); });
}

void QtMainWindowLink::setTimer(uint32_t id, uint32_t ms) {
    queue([this, id, ms] { target_.startWindowTimer(id, ms); });
}

void QtMainWindowLink::setTrayIcon(int resource) {
    queue([this, resource] { target_.showTrayIcon(resource); });
}

void QtMainWindowLink::hideWindow() {
    queue([this] { target_.hideMainWindow(); });
}

}  // namespace qm::ui
