#include "ui/QtUserPrompt.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <algorithm>

namespace qm::ui {

QtUserPrompt::QtUserPrompt(QWidget* parent) : parent_(parent) {}

QtUserPrompt::~QtUserPrompt() {
    // A caller still waiting must not wait for a box that will never be shown.
    shutDown_.store(true);
    std::vector<std::shared_ptr<Waiter>> waiting;
    {
        std::lock_guard lock(waitersLock_);
        waiting.swap(waiters_);
    }
    for (const auto& w : waiting) {
        finish(w, false);
    }
}

void QtUserPrompt::message(const std::string& text) {
    ask(Kind::Message, text);
}

void QtUserPrompt::topmostMessage(const std::string& text) {
    ask(Kind::Topmost, text);
}

bool QtUserPrompt::askYesNo(const std::string& text) {
    return ask(Kind::Question, text);
}

bool QtUserPrompt::ask(Kind kind, const std::string& text) {
    if (shutDown_.load()) {
        return false;
    }
    if (QThread::currentThread() == guiThread_.thread()) {
        return show(kind, text);
    }
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(waitersLock_);
        if (shutDown_.load()) {
            return false;
        }
        waiters_.push_back(waiter);
    }
    QMetaObject::invokeMethod(
        &guiThread_,
        [this, waiter, kind, text] {
            {
                std::lock_guard lock(waiter->mutex);
                if (waiter->finished) {
                    return;  // released by shutDown meanwhile
                }
            }
            finish(waiter, show(kind, text));
        },
        Qt::QueuedConnection);
    std::unique_lock lock(waiter->mutex);
    waiter->done.wait(lock, [&] { return waiter->finished; });
    return waiter->answer;
}

void QtUserPrompt::finish(const std::shared_ptr<Waiter>& waiter, bool answer) {
    {
        std::lock_guard lock(waiter->mutex);
        if (waiter->finished) {
            return;
        }
        waiter->finished = true;
        waiter->answer = answer;
    }
    waiter->done.notify_all();
    std::lock_guard lock(waitersLock_);
    waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

bool QtUserPrompt::show(Kind kind, const std::string& text) {
    if (shutDown_.load()) {
        return false;
    }
    if (kind == Kind::Question ? bool(recorder_.askYesNo) : bool(recorder_.message)) {
        if (kind == Kind::Question) {
            return recorder_.askYesNo(text);
        }
        recorder_.message(text);
        return false;
    }
    const QString body = QString::fromStdString(text);
    QMessageBox box(kind == Kind::Question  ? QMessageBox::Question
                    : kind == Kind::Topmost ? QMessageBox::Information
                                            : QMessageBox::NoIcon,
                    QString(), body,
                    kind == Kind::Question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    parent_);
    box.setObjectName("prompt");
    if (kind == Kind::Question) {
        box.setDefaultButton(QMessageBox::No);
    }
    if (kind == Kind::Topmost) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    open_.push_back(&box);
    const int result = box.exec();
    open_.erase(std::remove(open_.begin(), open_.end(), QPointer<QMessageBox>(&box)), open_.end());
    return kind == Kind::Question && result == QMessageBox::Yes && !shutDown_.load();
}

void QtUserPrompt::shutDown() {
    shutDown_.store(true);
    for (const QPointer<QMessageBox>& box : open_) {
        if (box) {
            box->done(QMessageBox::No);
        }
    }
    std::vector<std::shared_ptr<Waiter>> waiting;
    {
        std::lock_guard lock(waitersLock_);
        waiting = waiters_;
    }
    for (const auto& w : waiting) {
        finish(w, false);
    }
}

}  // namespace qm::ui
