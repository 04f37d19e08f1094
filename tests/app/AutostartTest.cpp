#include "app/Autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ScratchFolder.h"

namespace qm::app {
namespace {

using qm::test::ScratchFolder;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Autostart, RoundTripWritesTheEntryAndRemovesIt) {
    ScratchFolder scratch;
    const std::string config = scratch / "config";  // does not exist yet
    EXPECT_FALSE(autostartEnabled(config));

    int error = -1;
    ASSERT_TRUE(setAutostart(config, "/usr/bin/quillmap", true, &error));
    EXPECT_EQ(error, 0);
    const std::string file = config + "/autostart/io.github.quillmap.Quillmap.desktop";
    EXPECT_EQ(autostartFile(config), file);
    EXPECT_EQ(autostartFile(config + "/"), file);  // as platform::xdgConfigHome() gives it
    EXPECT_EQ(readFile(file),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=quillmap\n"
              "Comment=Keyboard configuration in the tray\n"
              "Exec=\"/usr/bin/quillmap\" /Start\n"
              "Icon=io.github.quillmap.Quillmap\n"
              "Terminal=false\n"
              "NoDisplay=true\n"
              "X-GNOME-Autostart-enabled=true\n");
    EXPECT_TRUE(autostartEnabled(config));

    // Enabling twice rewrites the same bytes and leaves no temporary file behind.
    ASSERT_TRUE(setAutostart(config, "/usr/bin/quillmap", true));
    size_t files = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(config + "/autostart")) {
        ++files;
    }
    EXPECT_EQ(files, 1u);

    ASSERT_TRUE(setAutostart(config, "/usr/bin/quillmap", false, &error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(autostartEnabled(config));
    // Removing what is not there is not a failure.
    EXPECT_TRUE(setAutostart(config, "/usr/bin/quillmap", false));
}

// The program path is data: whatever it holds must reach the launcher as one
// argument, so quotes, '$', '`', '\' and '%' are escaped.
TEST(Autostart, ExecLineQuotesThePath) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/my apps/quillmap", "Exec=\"/opt/my apps/quillmap\" /Start\n"},
        {"/opt/a\"b/quillmap", "Exec=\"/opt/a\\\\\"b/quillmap\" /Start\n"},
        {"/opt/$HOME/quillmap", "Exec=\"/opt/\\\\$HOME/quillmap\" /Start\n"},
        {"/opt/`id`/quillmap", "Exec=\"/opt/\\\\`id\\\\`/quillmap\" /Start\n"},
        {"/opt/a\\b/quillmap", "Exec=\"/opt/a\\\\\\\\b/quillmap\" /Start\n"},
        {"/opt/100%/quillmap", "Exec=\"/opt/100%%/quillmap\" /Start\n"},
    };
    for (const auto& c : cases) {
        const std::string entry = autostartEntry(c.path);
        EXPECT_NE(entry.find(c.exec), std::string::npos) << c.path << "\n" << entry;
    }
}

TEST(Autostart, RefusesPathsAnExecLineCannotHold) {
    ScratchFolder scratch;
    const std::string config = scratch / "config";
    for (const char* bad : {"", "quillmap", "bin/quillmap", "/opt/a\nb/quillmap"}) {
        EXPECT_EQ(autostartEntry(bad), "") << bad;
        int error = 0;
        EXPECT_FALSE(setAutostart(config, bad, true, &error)) << bad;
        EXPECT_EQ(error, EINVAL);
    }
    EXPECT_FALSE(std::filesystem::exists(autostartFile(config)));
}

TEST(Autostart, HiddenEntryCountsAsDisabled) {
    ScratchFolder scratch;
    const std::string config = scratch / "config";
    std::filesystem::create_directories(config + "/autostart");
    std::ofstream(autostartFile(config)) << "[Desktop Entry]\nType=Application\nHidden = true\n";
    EXPECT_FALSE(autostartEnabled(config));
    // Hidden in another group does not switch the entry off.
    std::ofstream(autostartFile(config))
        << "[Desktop Entry]\nType=Application\n[Desktop Action x]\nHidden=true\n";
    EXPECT_TRUE(autostartEnabled(config));
    // Enabling replaces a hidden entry with ours.
    std::ofstream(autostartFile(config)) << "[Desktop Entry]\nHidden=true\n";
    ASSERT_TRUE(setAutostart(config, "/usr/bin/quillmap", true));
    EXPECT_TRUE(autostartEnabled(config));
}

TEST(Autostart, ReportsAFolderThatCannotBeMade) {
    ScratchFolder scratch;
    // The config home is a file: the autostart folder cannot be made in it.
    const std::string config = scratch / "config";
    std::ofstream(config) << "x";
    int error = 0;
    EXPECT_FALSE(setAutostart(config, "/usr/bin/quillmap", true, &error));
    EXPECT_EQ(error, ENOTDIR);
    // An autostart path taken by a file.
    const std::string config2 = scratch / "config2";
    std::filesystem::create_directories(config2);
    std::ofstream(config2 + "/autostart") << "x";
    EXPECT_FALSE(setAutostart(config2, "/usr/bin/quillmap", true, &error));
    EXPECT_EQ(error, ENOTDIR);
}

}  // namespace
}  // namespace qm::app
