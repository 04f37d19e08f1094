/*
 * A nested run() call only queues its work and returns; the outermost call drains the queue, then
 * calls the idle handler.
 */
#include "app/SerialWork.h"

namespace qm::app {

void SerialWork::run(std::function<void()> work) {
    waiting_.push_back(std::move(work));
    if (running_) {
        return;
    }
    running_ = true;
    while (!waiting_.empty()) {
        std::function<void()> next = std::move(waiting_.front());
        waiting_.pop_front();
        next();
    }
    running_ = false;
    if (idle_) {
        idle_();
    }
}

}  // namespace qm::app
