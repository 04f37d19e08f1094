/*
 * Queues the work even when the caller is already on the context's thread, so it does not run
 * inside post().
 */
#include "ui/QtPoster.h"

#include <QMetaObject>

namespace qm::ui {

void QtPoster::post(std::function<void()> work) {
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

}  // namespace qm::ui
