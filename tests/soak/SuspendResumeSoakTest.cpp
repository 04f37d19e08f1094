// Suspend and resume, a thousand times: the keyboard leaves and comes back
// under a new device node each time, as the host's re-enumeration after a
// resume gives it, while the device threads, the event listener and an open
// key dialog run. Afterwards exactly one keyboard is attached, the window and
// the tray show it, and the process holds as many file descriptors and
// threads as before. Its resident memory is printed beside them.
#include <dirent.h>
#include <unistd.h>

#include <QTest>
#include <cstdio>
#include <fstream>

#include "ui/KeyAssignmentDialog.h"
#include "ui/MainWindowFixture.h"

namespace qm::ui {
namespace {

using testing::MainWindowFixture;
using testing::waitFor;

int entriesIn(const char* folder) {
    int count = 0;
    if (DIR* dir = ::opendir(folder)) {
        while (const dirent* entry = ::readdir(dir)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(dir);
    }
    return count;
}

// Resident memory in KiB.
long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct ProcessFigures {
    int fds = 0;
    int threads = 0;
    long rssKiB = 0;
};

ProcessFigures measure() {
    // The directory stream's own descriptor is counted in both figures alike.
    return {entriesIn("/proc/self/fd"), entriesIn("/proc/self/task"), residentKiB()};
}

class SuspendResumeSoak : public MainWindowFixture {
  protected:
    // The old node goes, a new one comes; the key dialog is open when it goes.
    void resume(int cycle) {
        KeyAssignmentDialog* dialog = window_->findChild<KeyAssignmentDialog*>();
        ASSERT_NE(dialog, nullptr);
        window_->command(ids::kMacroEdit);
        ASSERT_TRUE(dialog->isVisible()) << "cycle " << cycle;

        ASSERT_TRUE(backend_.removeKeyboard(current_->name()));
        ASSERT_TRUE(waitFor([&] { return window_->trayIconResource() == ids::kIconApp; }))
            << "removal not seen, cycle " << cycle;
        ASSERT_TRUE(waitFor([&] { return !dialog->isVisible() && !window_->isVisible(); }));

        current_ = backend_.addKeyboard(sim::Variant::A, "N" + std::to_string(cycle));
        ASSERT_NE(current_, nullptr);
        current_->setReportDelay(std::chrono::microseconds(0));
        ASSERT_TRUE(waitFor([&] {
            return window_->trayIconResource() == ids::kIconDevice &&
                   link_.commandDevice().devicePath() == current_->path(sim::SimInterface::Command);
        })) << "arrival not seen, cycle "
            << cycle;
        window_->command(ids::kCmdOpen);
        ASSERT_TRUE(window_->isVisible());
    }

    // The listener reads the newest node: its tray events reach the icon. Then
    // the icon's short-lived workers have ended, so what is measured is the
    // program at rest.
    ProcessFigures measureAtRest() {
        current_->trayEvent(true);
        EXPECT_TRUE(waitFor([&] { return window_->trayIconResource() == ids::kIconEvent; }));
        current_->trayEvent(false);
        EXPECT_TRUE(waitFor([&] { return window_->trayIconResource() == ids::kIconDevice; }));
        window_->controller().deviceThreads().tray().waitForWorkers();
        return measure();
    }

    std::shared_ptr<sim::SimKeyboard> current_;
};

TEST_F(SuspendResumeSoak, AThousandResumesLeaveOneKeyboardAndNothingBehind) {
    constexpr int kWarmUp = 5;
    constexpr int kCycles = 1000;
    startWindow(true);
    current_ = keyboard_;
    ASSERT_TRUE(waitFor([&] { return window_->controller().initComplete(); }));
    ASSERT_TRUE(waitFor([&] { return window_->isVisible(); }));

    // Caches of Qt and of the first arrival settle first.
    for (int cycle = 0; cycle < kWarmUp; ++cycle) {
        ASSERT_NO_FATAL_FAILURE(resume(cycle));
    }
    const ProcessFigures before = measureAtRest();
    for (int cycle = kWarmUp; cycle < kWarmUp + kCycles; ++cycle) {
        ASSERT_NO_FATAL_FAILURE(resume(cycle));
    }
    const ProcessFigures after = measureAtRest();
    std::printf(
        "soak: %d resumes: file descriptors %d -> %d, threads %d -> %d, "
        "resident memory %ld -> %ld KiB\n",
        kCycles, before.fds, after.fds, before.threads, after.threads, before.rssKiB, after.rssKiB);
    EXPECT_EQ(before.fds, after.fds);
    EXPECT_EQ(before.threads, after.threads);

    // One keyboard: the newest, in use for commands and listened to.
    EXPECT_TRUE(link_.devicePresent());
    EXPECT_EQ(link_.commandDevice().devicePath(), current_->path(sim::SimInterface::Command));
    EXPECT_TRUE(window_->controller().keyboardPresent());
    EXPECT_TRUE(window_->isVisible());
    // And the last node's leaving is seen as every other's was.
    ASSERT_TRUE(backend_.removeKeyboard(current_->name()));
    EXPECT_TRUE(waitFor([&] { return window_->trayIconResource() == ids::kIconApp; }));
    EXPECT_FALSE(link_.devicePresent());
}

}  // namespace
}  // namespace qm::ui
