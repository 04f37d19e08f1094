// The prompt service: every message box the user must see, asked from any
// thread. A box always runs on the GUI thread; a caller on another thread
// waits there for the answer (a question) or for the box to be closed (a
// message), as a message box call blocks its caller. No background thread
// ever builds a widget.
//
// shutDown() (the exit path) closes the boxes that are open, releases every
// waiting caller and answers every later call at once (No or Cancel, nothing
// shown), so the exit never waits for a user, nor a thread for an exit.
//
// Tests install a recorder through setOverride; it is called where a box would
// be shown, on the GUI thread, so no box blocks them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/UserPrompt.h"

class QMessageBox;

namespace qm::ui {

class QtUserPrompt : public platform::UserPrompt {
  public:
    struct Recorder {
        std::function<void(const std::string&)> message;
        std::function<bool(const std::string&)> askYesNo;
        std::function<platform::PendingEditsChoice(const std::string&)> askApplyDiscardCancel;
    };

    // Construct on the GUI thread; parent may be null.
    explicit QtUserPrompt(QWidget* parent = nullptr);
    ~QtUserPrompt() override;
    QtUserPrompt(const QtUserPrompt&) = delete;
    QtUserPrompt& operator=(const QtUserPrompt&) = delete;

    void setParent(QWidget* parent) { parent_ = parent; }
    void setOverride(Recorder recorder) { recorder_ = std::move(recorder); }

    void message(const std::string& text) override;
    void topmostMessage(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    platform::PendingEditsChoice askApplyDiscardCancel(const std::string& text) override;

    // On the GUI thread: closes the open boxes (a question answers No), wakes
    // every waiting caller and makes every later call return at once.
    void shutDown();
    bool isShutDown() const { return shutDown_.load(); }
    // Boxes open right now, the innermost last (GUI thread).
    int openBoxes() const { return static_cast<int>(open_.size()); }

  private:
    enum class Kind { Message, Topmost, Question, PendingEdits };
    // Answers as numbers: a question's No and the pending edits' Cancel are
    // what a box that was never answered gives.
    static int unanswered(Kind kind);
    struct Waiter {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        int answer = 0;
        int unanswered = 0;
    };

    int ask(Kind kind, const std::string& text);
    int show(Kind kind, const std::string& text);
    void finish(const std::shared_ptr<Waiter>& waiter, int answer);

    QObject guiThread_;  // lives on the GUI thread; boxes are shown through it
    QPointer<QWidget> parent_;
    Recorder recorder_;
    std::atomic<bool> shutDown_{false};
    std::vector<QPointer<QMessageBox>> open_;
    std::mutex waitersLock_;
    std::vector<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace qm::ui
