// Where the key dialog opens beside its button, and the on-screen keyboard button.
#include "editing/KeyDialogPlacement.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "config/ConfigTestSupport.h"
#include "editing/KeyDialogOnScreenKeyboard.h"
#include "platform/ProcessLauncher.h"
#include "platform/SettingsStore.h"

namespace qm::editing {
namespace {

TEST(KeyDialogPlacement, FirstCornerThatFitsElseAlongASideOfTheKey) {
    // A 520 x 400 dialog on a 1280 x 800 screen.
    const struct {
        const char* name;
        ScreenRect button;
        ScreenPoint expected;
    } cases[] = {
        {"right and below", {100, 100, 140, 130}, {140, 130}},
        {"right and above", {100, 600, 140, 630}, {140, 200}},
        {"left and below", {900, 100, 940, 130}, {380, 130}},
        {"left and above", {900, 600, 940, 630}, {380, 200}},
        // Exactly fitting counts as fitting.
        {"right edge exact", {720, 0, 760, 400}, {760, 400}},
        // No corner: along the side of the key where it fits, slid onto the screen.
        {"only below", {400, 200, 1000, 240}, {400, 240}},
        {"only above", {400, 500, 1000, 540}, {400, 100}},
        {"only right", {300, 250, 340, 520}, {340, 250}},
        {"only left", {1000, 250, 1040, 520}, {480, 250}},
        // Too big a key for any side: right-below pulled back onto the screen.
        {"none fits", {500, 380, 780, 420}, {760, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeBesideButton(c.button, 520, 400, 1280, 800), c.expected);
    }
    EXPECT_EQ(centreOnScreen(520, 400, 1280, 800), (ScreenPoint{380, 200}));
}

// Wherever a key of the main window lies on a 1366 x 768 screen, the 520 x 400
// dialog opens whole on the screen and leaves the key uncovered.
TEST(KeyDialogPlacement, NeverCoversTheKeyAndStaysOnTheScreen) {
    const int w = 520;
    const int h = 400;
    const int sw = 1366;
    const int sh = 768;
    for (const ScreenRect size : {ScreenRect{0, 0, 40, 40}, ScreenRect{0, 0, 250, 40}}) {
        for (int x = 0; x + size.right <= sw; x += 13) {
            for (int y = 0; y + size.bottom <= sh; y += 11) {
                const ScreenRect key{x, y, x + size.right, y + size.bottom};
                const ScreenPoint at = placeBesideButton(key, w, h, sw, sh);
                const bool onScreen = at.x >= 0 && at.y >= 0 && at.x + w <= sw && at.y + h <= sh;
                const bool covers = at.x < key.right && key.left < at.x + w && at.y < key.bottom &&
                                    key.top < at.y + h;
                ASSERT_TRUE(onScreen && !covers)
                    << "key at " << x << "," << y << " width " << size.right << ": dialog at "
                    << at.x << "," << at.y;
            }
        }
    }
}

TEST(OnScreenKeyboard, TheSettingOverridesOnboard) {
    config_test::TempFolder folder;
    platform::SettingsStore settings(folder.file("config"));
    EXPECT_EQ(onScreenKeyboardProgram(nullptr), "onboard");
    EXPECT_EQ(onScreenKeyboardProgram(&settings), "onboard");
    ASSERT_TRUE(settings.writeProfileString("Settings", "osk", "/opt/kbd/florence"));
    EXPECT_EQ(onScreenKeyboardProgram(&settings), "/opt/kbd/florence");
}

TEST(OnScreenKeyboard, StartsOnceAndNotWhileItRuns) {
    config_test::TempFolder folder;
    // A program of a name no other process has: a copy of sleep.
    const std::string program = folder.file("qmosk" + std::to_string(::getpid()));
    std::filesystem::copy_file("/bin/sleep", program);
    EXPECT_EQ(startOnScreenKeyboard(folder.file("missing-keyboard")), OskResult::Failed);
    EXPECT_EQ(startOnScreenKeyboard(""), OskResult::Failed);

    pid_t pid = 0;
    ASSERT_TRUE(platform::launchDetached(program, {"10"}, {}, &pid));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!platform::isProcessRunning(program.substr(program.rfind('/') + 1)) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(startOnScreenKeyboard(program), OskResult::AlreadyRunning);
    ::kill(pid, SIGTERM);
}

TEST(OnScreenKeyboard, StartsAProgramThatIsNotRunning) {
    config_test::TempFolder folder;
    const std::string program = folder.file("qmosktrue" + std::to_string(::getpid()));
    std::filesystem::copy_file("/bin/true", program);
    EXPECT_EQ(startOnScreenKeyboard(program), OskResult::Started);
}

}  // namespace
}  // namespace qm::editing
