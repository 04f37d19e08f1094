/*
 * Passes shows and hides of top-level QDialogs on as one queued signal, by means of an event
 * filter on the application object.
 */
#include "ui/DialogVisibilityWatch.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>

namespace qm::ui {

DialogVisibilityWatch::DialogVisibilityWatch(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

DialogVisibilityWatch::~DialogVisibilityWatch() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool DialogVisibilityWatch::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
        const auto* dialog = qobject_cast<QDialog*>(watched);
        // A QDialog embedded in another widget is not a window and does not count.
        if (dialog != nullptr && dialog->isWindow()) {
            QMetaObject::invokeMethod(
                this, [this] { emit dialogShownOrHidden(); }, Qt::QueuedConnection);
        }
    }
    // The base filter returns false, so the event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

}  // namespace qm::ui
