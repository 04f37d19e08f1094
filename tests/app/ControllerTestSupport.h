// Stand-ins for what the main window's controller needs from outside, for its
// tests without widgets: a poster whose queue the test runs, timers the test
// fires, a view that records what it is told and a prompt that records and
// answers.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/MainView.h"
#include "app/Poster.h"
#include "app/Timers.h"
#include "platform/UserPrompt.h"

namespace qm::app::testing {

// Keeps posted work (from any thread) until the test runs it on its own.
class QueuePoster : public Poster {
  public:
    // Only stores the work; it runs later on the thread that calls runAll() or runUntil(),
    // whichever thread posted it.
    void post(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    // Runs what is queued, also what the work posts meanwhile; returns how much.
    size_t runAll() {
        size_t n = 0;
        // The queue is looked at afresh each round. With two items queued, the first of which
        // posts a third, all three run and 3 is returned. Work that always posts itself again
        // would keep this from returning.
        while (true) {
            std::function<void()> next;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty()) {
                    return n;
                }
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            // Called with the mutex released, since the work may call post(), which locks the same
            // non-recursive mutex.
            next();
            ++n;
        }
    }
    // Runs the queue as work arrives until cond holds, for at most 5 s.
    bool runUntil(const std::function<bool()>& cond) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The deadline is looked at only between batches, so work that blocks is not cut short.
        while (!cond() && std::chrono::steady_clock::now() < until) {
            if (runAll() == 0) {
                // The queue was empty: give other threads a moment to post instead of spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // Asked once more, so a condition met by the last batch counts even when the time is up.
        return cond();
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

// Timers that fire only when the test says so; numbered in creation order.
class ManualTimers : public TimerSource {
  public:
    class ManualTimer : public Timer {
      public:
        explicit ManualTimer(std::function<void()> work) : work_(std::move(work)) {}
        void start(int ms) override {
            // The period is only recorded for the test to read and nothing waits for it. Starting
            // a running timer just replaces the period.
            period_ = ms;
            active_ = true;
        }
        // period_ is kept, so the last period can still be read after a stop.
        void stop() override { active_ = false; }
        bool active() const override { return active_; }
        int period() const { return period_; }
        // Runs the work once if the timer runs; false when it was stopped.
        bool fire() {
            if (!active_) {
                return false;
            }
            // The timer stays active afterwards, like a repeating one, unless the work stops it; a
            // test can therefore fire it again.
            work_();
            return true;
        }

      private:
        std::function<void()> work_;
        bool active_ = false;
        // Stays -1 until the first start().
        int period_ = -1;
    };

    std::unique_ptr<Timer> create(std::function<void()> work) override {
        auto timer = std::make_unique<ManualTimer>(std::move(work));
        // The caller owns the timer and only a plain pointer is kept here. Entries are not
        // removed, so indexes stay stable, but at() may be used only while the owner still holds
        // that timer.
        timers_.push_back(timer.get());
        return timer;
    }
    // An index for which no timer was created throws std::out_of_range.
    ManualTimer& at(size_t index) { return *timers_.at(index); }

  private:
    std::vector<ManualTimer*> timers_;
};

// Records every call as text ("profile 2", "apply on", "show", "hide", ...).
class RecordingView : public MainView, public lighting::KeyOverlaySink {
  public:
    void showProfileSelected(int profile) override {
        add("profile " + std::to_string(profile));
        selectedProfile = profile;
    }
    void showKeyFunctions(const config::MasterCopy&, int profile) override {
        add("keys " + std::to_string(profile));
    }
    void showKeyMarks(bool colourMode, const config::MasterCopy&, int profile) override {
        add(std::string(colourMode ? "marks on " : "marks off ") + std::to_string(profile));
    }
    void showPanelMode(int mode) override { add("panel mode " + std::to_string(mode)); }
    void setApplyEnabled(bool enabled) override { add(enabled ? "apply on" : "apply off"); }
    void showLightingChanged() override { add("lighting"); }
    void refreshProfileButton() override { add("profile button"); }
    // The view is its own overlay sink, so overlay calls end in the three empty methods below and
    // leave no trace in calls.
    lighting::KeyOverlaySink& keyOverlay() override { return *this; }
    void showKeyboardName(const std::string& text) override { add("header " + text); }
    void startBusyIndicator() override { add("busy"); }
    // Not recorded, so the list does not depend on how many steps ran.
    void stepBusyIndicator(bool) override {}
    void stopBusyIndicator() override { add("not busy"); }
    void setTrayIcon(int resource) override { add("tray " + std::to_string(resource)); }
    void removeTrayIcon() override { add("tray removed"); }
    void showWindow() override {
        // The flag follows show and hide, so shownNormally() answers as a real window would after
        // the same calls.
        add("show");
        shown = true;
    }
    void hideWindow() override {
        add("hide");
        shown = false;
    }
    bool shownNormally() const override { return shown; }
    void openKeyDialog(int controlId) override { add("key dialog " + std::to_string(controlId)); }
    void showKeyHint(int controlId, const std::string& text) override {
        add("hint " + std::to_string(controlId) + " " + text);
    }
    bool keyDialogOpen() const override { return false; }
    bool profileManagerHasUnappliedChanges() const override { return managerPending; }
    void profileManagerSelect(int index) override { add("manager " + std::to_string(index)); }
    bool dialogOpen() const override { return dialogShown; }
    void closeSecondaryDialogs() override { add("close dialogs"); }
    void closePrompts() override { add("close prompts"); }
    void exitFinished(int code) override { add("exit " + std::to_string(code)); }

    // lighting::KeyOverlaySink
    void clearOverlays() override {}
    void setOverlay(int, lighting::Colour) override {}
    void showKeyFunctions() override {}

    // Compares the whole text, so "profile 2" does not match "profile 20". It says nothing about
    // order or repeats; for those a test reads calls itself.
    bool has(const std::string& call) const {
        for (const std::string& c : calls) {
            if (c == call) {
                return true;
            }
        }
        return false;
    }

    // Has no lock, unlike the prompt's list below, so the view must not be called from two threads
    // at once.
    std::vector<std::string> calls;
    int selectedProfile = -1;
    bool shown = false;
    bool managerPending = false;
    bool dialogShown = false;

  private:
    void add(std::string call) { calls.push_back(std::move(call)); }
};

// Records each prompt under a lock and returns at once with the answer the test chose beforehand,
// so nothing waits for a user.
class RecordingPrompt : public platform::UserPrompt {
  public:
    void message(const std::string& text) override { add("message " + text); }
    void topmostMessage(const std::string& text) override { add("topmost " + text); }
    bool askYesNo(const std::string& text) override {
        add("ask " + text);
        return answer;
    }
    platform::PendingEditsChoice askApplyDiscardCancel(const std::string& text) override {
        add("choose " + text);
        return choice;
    }
    // Returns a copy made under the lock, so the caller can walk it while another thread adds
    // prompts.
    std::vector<std::string> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // answer and choice are read without the lock, so set them before another thread can ask.
    // Untouched, they give the cautious replies: no, and Cancel.
    bool answer = false;
    platform::PendingEditsChoice choice = platform::PendingEditsChoice::Cancel;

  private:
    void add(std::string s) {
        std::lock_guard lock(mutex_);
        seen_.push_back(std::move(s));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> seen_;
};

}  // namespace qm::app::testing
