/*
 * Connects the work once, so each timeout runs it.
 */
#include "ui/QtTimers.h"

namespace qm::ui {

QtTimer::QtTimer(std::function<void()> work) {
    QObject::connect(&timer_, &QTimer::timeout, std::move(work));
}

}  // namespace qm::ui
