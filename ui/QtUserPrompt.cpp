/*
 * Sends the four kinds of prompt down one path: ask() gets onto the GUI thread, show() calls the
 * recorder or runs a box, and the answer comes back as an int. A background caller sleeps on a
 * Waiter that it shares with the queued call, so either may let go of it first. finish() fills the
 * Waiter once, with the real answer or the unanswered value, whichever comes first.
 */
#include "ui/QtUserPrompt.h"

#include <QAbstractButton>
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
        // The list is emptied under the lock but finished outside it, because finish() takes
        // waitersLock_ itself and the mutex is not recursive.
        waiting.swap(waiters_);
    }
    for (const auto& w : waiting) {
        finish(w, w->unanswered);
    }
}

// Gives Cancel's number for pending edits and 0 for the rest, which askYesNo() reads as No.
int QtUserPrompt::unanswered(Kind kind) {
    return kind == Kind::PendingEdits ? static_cast<int>(platform::PendingEditsChoice::Cancel) : 0;
}

void QtUserPrompt::message(const std::string& text) {
    ask(Kind::Message, text);
}

void QtUserPrompt::topmostMessage(const std::string& text) {
    ask(Kind::Topmost, text);
}

bool QtUserPrompt::askYesNo(const std::string& text) {
    return ask(Kind::Question, text) != 0;
}

platform::PendingEditsChoice QtUserPrompt::askApplyDiscardCancel(const std::string& text) {
    return static_cast<platform::PendingEditsChoice>(ask(Kind::PendingEdits, text));
}

int QtUserPrompt::ask(Kind kind, const std::string& text) {
    if (shutDown_.load()) {
        return unanswered(kind);
    }
    // On the GUI thread, waiting for a queued call would block the very loop that has to run it,
    // so the box is shown directly.
    if (QThread::currentThread() == guiThread_.thread()) {
        return show(kind, text);
    }
    auto waiter = std::make_shared<Waiter>();
    waiter->unanswered = unanswered(kind);
    {
        std::lock_guard lock(waitersLock_);
        // Tested again under the lock: shutDown() sets the flag before it copies the list, so a
        // waiter is either turned away here or is on the list that gets released.
        if (shutDown_.load()) {
            return waiter->unanswered;
        }
        waiters_.push_back(waiter);
    }
    QMetaObject::invokeMethod(
        &guiThread_,
        [this, waiter, kind, text] {
            {
                // The lock ends with this block, before show(), because shutDown() must be able to
                // finish this waiter while its box is open.
                std::lock_guard lock(waiter->mutex);
                if (waiter->finished) {
                    return;  // released by shutDown meanwhile
                }
            }
            finish(waiter, show(kind, text));
        },
        Qt::QueuedConnection);
    std::unique_lock lock(waiter->mutex);
    // The predicate covers an answer that arrived before the wait began, as well as spurious
    // wake-ups.
    waiter->done.wait(lock, [&] { return waiter->finished; });
    return waiter->answer;
}

void QtUserPrompt::finish(const std::shared_ptr<Waiter>& waiter, int answer) {
    {
        std::lock_guard lock(waiter->mutex);
        // The first answer wins: once shutdown has released a question with 0, a later Yes changes
        // nothing.
        if (waiter->finished) {
            return;
        }
        waiter->finished = true;
        waiter->answer = answer;
    }
    waiter->done.notify_all();
    // The waiter's own mutex is already released here, so the two locks are not held together.
    std::lock_guard lock(waitersLock_);
    waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

int QtUserPrompt::show(Kind kind, const std::string& text) {
    // A queued call may start only after shutDown() has run; no box is built then.
    if (shutDown_.load()) {
        return unanswered(kind);
    }
    switch (kind) {
        case Kind::Question:
            if (recorder_.askYesNo) {
                return recorder_.askYesNo(text) ? 1 : 0;
            }
            break;
        case Kind::PendingEdits:
            if (recorder_.askApplyDiscardCancel) {
                return static_cast<int>(recorder_.askApplyDiscardCancel(text));
            }
            break;
        // Message and Topmost share one recorder function. A recorder function that is not set
        // falls through to a real box.
        default:
            if (recorder_.message) {
                recorder_.message(text);
                return 0;
            }
            break;
    }
    const QString body = QString::fromStdString(text);
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (kind == Kind::Question) {
        buttons = QMessageBox::Yes | QMessageBox::No;
    } else if (kind == Kind::PendingEdits) {
        buttons = QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel;
    }
    const bool asking = kind == Kind::Question || kind == Kind::PendingEdits;
    QMessageBox box(asking                  ? QMessageBox::Question
                    : kind == Kind::Topmost ? QMessageBox::Information
                                            : QMessageBox::NoIcon,
                    QString(), body, buttons, parent_);
    box.setObjectName("prompt");
    if (kind == Kind::Question) {
        box.setDefaultButton(QMessageBox::No);
    } else if (kind == Kind::PendingEdits) {
        // Both Enter and Escape lead to Cancel, so edits are applied or discarded only on an
        // explicit choice.
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    }
    if (kind == Kind::Topmost) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    // exec() runs a nested event loop, in which another prompt may open on top or shutDown() may
    // run; the list lets shutDown() reach this box.
    open_.push_back(&box);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    // No clicked button becomes NoButton, which ends below as No or Cancel.
    const QMessageBox::StandardButton pressed =
        clicked != nullptr ? box.standardButton(const_cast<QAbstractButton*>(clicked))
                           : QMessageBox::NoButton;
    open_.erase(std::remove(open_.begin(), open_.end(), QPointer<QMessageBox>(&box)), open_.end());
    // A box closed by shutDown() gives the unanswered value, whatever button it reports.
    if (shutDown_.load()) {
        return unanswered(kind);
    }
    if (kind == Kind::Question) {
        return pressed == QMessageBox::Yes ? 1 : 0;
    }
    if (kind == Kind::PendingEdits) {
        using platform::PendingEditsChoice;
        const PendingEditsChoice choice = pressed == QMessageBox::Apply ? PendingEditsChoice::Apply
                                          : pressed == QMessageBox::Discard
                                              ? PendingEditsChoice::Discard
                                              : PendingEditsChoice::Cancel;
        return static_cast<int>(choice);
    }
    return 0;
}

void QtUserPrompt::shutDown() {
    shutDown_.store(true);
    for (const QPointer<QMessageBox>& box : open_) {
        if (box) {
            // done() only tells exec() to return. The entry is erased in show() once this function
            // has unwound, so open_ does not change during the loop.
            box->done(QMessageBox::No);
        }
    }
    std::vector<std::shared_ptr<Waiter>> waiting;
    {
        std::lock_guard lock(waitersLock_);
        // Works on a copy, since finish() erases each waiter from waiters_.
        waiting = waiters_;
    }
    for (const auto& w : waiting) {
        finish(w, w->unanswered);
    }
}

}  // namespace qm::ui
