// The prompt service with real message boxes, asked from the GUI thread and
// from a plain std::thread: the box is always built and run on the GUI thread,
// the answer goes back to the asking thread, and the exit's shutDown releases a
// waiting thread and closes the box. CTest runs these on the offscreen platform
// and again on X11 under xvfb-run, where a box built on another thread crashes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/MainWindowFixture.h"
#include "ui/QtUserPrompt.h"

using namespace qm;
using namespace qm::ui;
using qm::ui::testing::waitFor;

namespace {

// Qt's complaints about threads while a test runs ("Cannot set parent, new
// parent is in a different thread", "Widgets must be created in the GUI
// thread", timers started from another thread, ...). What a platform plugin
// cannot do (offscreen has no window masks) is no concern here.
class WarningLog {
  public:
    WarningLog() {
        std::lock_guard lock(mutex());
        lines().clear();
        previous_ = qInstallMessageHandler(&WarningLog::record);
    }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    std::vector<std::string> warnings() const {
        std::lock_guard lock(mutex());
        return lines();
    }

  private:
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtDebugMsg || type == QtInfoMsg ||
            !text.contains("thread", Qt::CaseInsensitive)) {
            return;
        }
        std::lock_guard lock(mutex());
        lines().push_back(text.toStdString());
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    QtMessageHandler previous_;
};

QMessageBox* openBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Watches, on the GUI thread, for the prompt's box; notes what it saw and
// presses the button (null: leaves it open).
struct BoxWatcher {
    std::optional<QMessageBox::StandardButton> press;
    bool seen = false;
    bool builtOnGuiThread = false;
    QString text;
    bool yesIsDefault = false;
    bool noIsDefault = false;
    bool stayOnTop = false;
    // Called on the GUI thread inside the box's own loop once it is seen.
    std::function<void()> onSeen;
    QTimer timer;

    void start() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QMessageBox* box = openBox();
            if (box == nullptr || seen) {
                return;
            }
            seen = true;
            builtOnGuiThread = box->thread() == QApplication::instance()->thread();
            text = box->text();
            if (QAbstractButton* no = box->button(QMessageBox::No)) {
                noIsDefault = static_cast<QAbstractButton*>(box->defaultButton()) == no;
            }
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                yesIsDefault = static_cast<QAbstractButton*>(box->defaultButton()) == yes;
            }
            stayOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (press) {
                box->button(*press)->click();
            }
            if (onSeen) {
                onSeen();
            }
        });
        timer.start(5);
    }
};

enum class Ask { Message, Topmost, Question };

bool ask(QtUserPrompt& prompt, Ask kind, const std::string& text) {
    switch (kind) {
        case Ask::Message:
            prompt.message(text);
            return false;
        case Ask::Topmost:
            prompt.topmostMessage(text);
            return false;
        case Ask::Question:
            return prompt.askYesNo(text);
    }
    return false;
}

TEST(PromptService, BoxesRunOnTheGuiThreadWhicheverThreadAsks) {
    struct Case {
        const char* name;
        Ask kind;
        QMessageBox::StandardButton press;
        bool fromThread;
        bool answer;
    };
    const Case cases[] = {
        {"question from a thread, Yes", Ask::Question, QMessageBox::Yes, true, true},
        {"question from a thread, No", Ask::Question, QMessageBox::No, true, false},
        {"message from a thread", Ask::Message, QMessageBox::Ok, true, false},
        {"topmost message from a thread", Ask::Topmost, QMessageBox::Ok, true, false},
        {"question on the GUI thread, Yes", Ask::Question, QMessageBox::Yes, false, true},
        {"message on the GUI thread", Ask::Message, QMessageBox::Ok, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarningLog log;
        QtUserPrompt prompt;
        BoxWatcher watcher;
        watcher.press = c.press;
        watcher.start();
        std::atomic<bool> done{false};
        bool answer = !c.answer;
        std::thread::id askedOn;
        if (c.fromThread) {
            std::thread asker([&] {
                askedOn = std::this_thread::get_id();
                answer = ask(prompt, c.kind, "text of the box");
                done = true;
            });
            ASSERT_TRUE(waitFor([&] { return done.load(); }));
            asker.join();
            EXPECT_NE(askedOn, std::this_thread::get_id());
        } else {
            answer = ask(prompt, c.kind, "text of the box");
        }
        EXPECT_TRUE(watcher.seen);
        EXPECT_TRUE(watcher.builtOnGuiThread);
        EXPECT_EQ(watcher.text.toStdString(), "text of the box");
        EXPECT_EQ(answer, c.answer);
        if (c.kind == Ask::Question) {
            EXPECT_TRUE(watcher.noIsDefault);
            EXPECT_FALSE(watcher.yesIsDefault);
        }
        EXPECT_EQ(watcher.stayOnTop, c.kind == Ask::Topmost);
        EXPECT_EQ(openBox(), nullptr);
        EXPECT_EQ(log.warnings(), std::vector<std::string>{});
    }
}

// The exit path: a thread waiting for an answer gets No at once, the open box
// closes, and later calls from any thread return without a box.
TEST(PromptService, ShutDownReleasesTheWaitingThreadAndClosesTheBox) {
    WarningLog log;
    QtUserPrompt prompt;
    BoxWatcher watcher;  // presses nothing
    std::atomic<bool> done{false};
    std::atomic<bool> answer{true};
    bool waitedWhileOpen = false;
    // Shut down from inside the box's own loop, as a kill request arrives there.
    watcher.onSeen = [&] {
        waitedWhileOpen = !done.load();
        prompt.shutDown();
    };
    watcher.start();
    std::thread asker([&] {
        answer = prompt.askYesNo("keep waiting?");
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    EXPECT_TRUE(watcher.seen);
    EXPECT_TRUE(waitedWhileOpen);
    asker.join();
    EXPECT_FALSE(answer.load());
    EXPECT_TRUE(waitFor([] { return openBox() == nullptr; }));

    watcher.seen = false;
    std::thread late([&] {
        prompt.message("not shown");
        answer = prompt.askYesNo("not asked");
    });
    late.join();
    EXPECT_FALSE(prompt.askYesNo("not asked either"));
    QApplication::processEvents();
    EXPECT_FALSE(watcher.seen);
    EXPECT_FALSE(answer.load());
    EXPECT_EQ(log.warnings(), std::vector<std::string>{});
}

// The question about unapplied edits: Apply, Discard and Cancel, Cancel the
// default; each button gives its answer, and a box closed by the exit path
// loses nothing (Cancel).
TEST(PromptService, PendingEditsAskApplyDiscardOrCancel) {
    using platform::PendingEditsChoice;
    const struct {
        QMessageBox::StandardButton press;
        PendingEditsChoice answer;
    } cases[] = {{QMessageBox::Apply, PendingEditsChoice::Apply},
                 {QMessageBox::Discard, PendingEditsChoice::Discard},
                 {QMessageBox::Cancel, PendingEditsChoice::Cancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.press));
        QtUserPrompt prompt;
        BoxWatcher watcher;
        bool cancelIsDefault = false;
        watcher.onSeen = [&] {
            QMessageBox* box = openBox();
            ASSERT_NE(box, nullptr);
            cancelIsDefault = static_cast<QAbstractButton*>(box->defaultButton()) ==
                              box->button(QMessageBox::Cancel);
            box->button(c.press)->click();
        };
        watcher.start();
        EXPECT_EQ(prompt.askApplyDiscardCancel("unapplied edits"), c.answer);
        EXPECT_TRUE(watcher.seen);
        EXPECT_EQ(watcher.text.toStdString(), "unapplied edits");
        EXPECT_TRUE(cancelIsDefault);
    }

    QtUserPrompt prompt;
    BoxWatcher watcher;
    watcher.onSeen = [&] { prompt.shutDown(); };
    watcher.start();
    std::atomic<bool> done{false};
    PendingEditsChoice answer = PendingEditsChoice::Apply;
    std::thread asker([&] {
        answer = prompt.askApplyDiscardCancel("keep waiting?");
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    asker.join();
    EXPECT_EQ(answer, PendingEditsChoice::Cancel);
}

}  // namespace
