/*
 * Tests the paths computed for the program and for the user, and how the user's folder is first
 * filled. The path tests compare plain strings. The folder tests share a fixture that computes
 * both path sets under one scratch root; each plants the starting files it needs, calls
 * prepareUserFolder() once and compares the returned result with what is really on disk.
 */
#include "app/AppPaths.h"

#include "platform/AtomicFile.h"
#include "platform/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qm::app {
namespace {

using qm::test::ScratchFolder;

// Binary on purpose: zeros, CR LF and high bytes must come through unchanged.
constexpr char kTemplateBytes[] = "[Color]\r\nKey_000=255,0,0\r\n\0\x01\xFF\xFE tail\n";
// The length is passed because the bytes hold a zero, at which a plain C string would end; the -1
// leaves out the literal's own terminator.
const std::string kTemplate(kTemplateBytes, sizeof kTemplateBytes - 1);

// A file that cannot be opened reads as an empty string, so comparing with non-empty bytes also
// proves that the file exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the parent folders too, so writing a file into the user folder also creates that folder.
// The unnamed stream closes at the end of its statement, so the bytes can be read back at once.
void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sorted because directory iteration has no fixed order. A missing folder throws here, so an empty
// result means that the folder exists and holds nothing.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AppPaths, EveryPathOfTheProgramBesideItsData) {
    ScratchFolder root;
    // With Skins beside the program, the data folder is expected to be the program's own; the next
    // test creates no Skins there and expects the share folder.
    std::filesystem::create_directories(root / "app/Skins");
    AppPaths paths = computeAppPaths(root / "app/quillmap");
    const std::string app = root / "app/";
    EXPECT_EQ(app, paths.programFolder);
    EXPECT_EQ("quillmap", paths.programFileName);
    EXPECT_EQ(app, paths.dataFolder);
    EXPECT_EQ(app + "Help/", paths.helpFolder);
    EXPECT_EQ(app + "Help/index.html", paths.helpPage());
    EXPECT_EQ(app + "Skins/", paths.skinFolder);
    EXPECT_EQ(app + "Skins/Main.ini", paths.mainSkinFile);
    EXPECT_EQ(app + "Skins/Profile.ini", paths.profileSkinFile);
    EXPECT_EQ(app + "Skins/UpdateDlg.ini", paths.updateSkinFile);
    EXPECT_EQ(app + "Skins/AutoSwitch.ini", paths.autoSwitchSkinFile);
    EXPECT_EQ(app + "Skins/Composite.ini", paths.compositeSkinFile);
    EXPECT_EQ(app + "Skins/UserDengColor_", paths.colourTemplatePrefix);
    EXPECT_EQ(app + "Skins/UserDengColor_3.userd", paths.colourTemplateFile());
    EXPECT_EQ(app + "Package", paths.packageFolder);
    EXPECT_EQ(app + "KbDaemon", paths.companionProgram);
}

TEST(AppPaths, InstalledLayoutTakesDataFromShareButTheCompanionFromBesideTheProgram) {
    ScratchFolder root;
    std::filesystem::create_directories(root / "usr/bin");
    AppPaths paths = computeAppPaths(root / "usr/bin/quillmap");
    EXPECT_EQ(root / "usr/bin/", paths.programFolder);
    EXPECT_EQ(root / "usr/share/quillmap/", paths.dataFolder);
    EXPECT_EQ(root / "usr/share/quillmap/Skins/Main.ini", paths.mainSkinFile);
    EXPECT_EQ(root / "usr/share/quillmap/Help/", paths.helpFolder);
    EXPECT_EQ(root / "usr/bin/KbDaemon", paths.companionProgram);
}

TEST(AppPaths, PerUserPaths) {
    // With or without the closing slash the result must be the same, with no doubled slash before
    // the folder name.
    for (const std::string home : {"/home/u/.local/share", "/home/u/.local/share/"}) {
        UserPaths paths = computeUserPaths(home);
        const std::string folder = "/home/u/.local/share/Vantorex M88-RGB Keyboard";
        EXPECT_EQ(folder, paths.userFolder);
        EXPECT_EQ(folder + "/wskb.ini", paths.settingsFile);
        EXPECT_EQ(folder + "/UserDengColor_", paths.colourPrefix);
        EXPECT_EQ(folder + "/UserDengColor_0.userd", paths.colourFile(0));
        EXPECT_EQ(folder + "/UserDengColor_2.userd", paths.colourFile(2));
        EXPECT_EQ(folder + "/$Profile0", paths.profileFile);
    }
}

class UserFolderTest : public testing::Test {
  protected:
    // Creates neither the template nor the user folder, so a test that writes nothing starts with
    // both missing.
    void SetUp() override {
        std::filesystem::create_directories(root_ / "app/Skins");
        app_ = computeAppPaths(root_ / "app/quillmap");
        user_ = computeUserPaths(root_ / "home/.local/share");
    }
    // Runs after a failed assertion too, so a fault set by one test cannot reach the next.
    void TearDown() override { platform::setAtomicWriteFaultHook({}); }

    ScratchFolder root_;
    AppPaths app_;
    UserPaths user_;
};

TEST_F(UserFolderTest, NewFolderGetsThreeExactCopiesOfTheTemplate) {
    writeFile(app_.colourTemplateFile(), kTemplate);
    UserFolderSetup setup = prepareUserFolder(app_, user_);
    EXPECT_TRUE(setup.created);
    EXPECT_FALSE(setup.existed);
    EXPECT_EQ(3, setup.colourFilesCopied);
    // Comparing the whole listing also catches a temporary file left behind.
    EXPECT_EQ((std::vector<std::string>{"UserDengColor_0.userd", "UserDengColor_1.userd",
                                        "UserDengColor_2.userd"}),
              filesIn(user_.userFolder));
    for (int profile = 0; profile < 3; ++profile) {
        EXPECT_EQ(kTemplate, readFile(user_.colourFile(profile))) << profile;
    }
    // Missing parents were made too, private to the user.
    struct stat st {};
    ASSERT_EQ(0, ::stat((root_ / "home/.local").c_str(), &st));
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    ASSERT_EQ(0, ::stat(user_.userFolder.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
}

TEST_F(UserFolderTest, ExistingFolderIsLeftAsItIs) {
    writeFile(app_.colourTemplateFile(), kTemplate);
    // This creates the user folder with file 1 only. Files 0 and 2 must stay missing afterwards:
    // the folder's existence decides, not which files it holds.
    writeFile(user_.colourFile(1), "mine");
    UserFolderSetup setup = prepareUserFolder(app_, user_);
    EXPECT_TRUE(setup.existed);
    EXPECT_FALSE(setup.created);
    EXPECT_EQ(0, setup.colourFilesCopied);
    EXPECT_EQ((std::vector<std::string>{"UserDengColor_1.userd"}), filesIn(user_.userFolder));
    EXPECT_EQ("mine", readFile(user_.colourFile(1)));
}

TEST_F(UserFolderTest, MissingTemplateLeavesAnEmptyFolder) {
    UserFolderSetup setup = prepareUserFolder(app_, user_);
    EXPECT_TRUE(setup.created);
    EXPECT_EQ(0, setup.colourFilesCopied);
    EXPECT_TRUE(filesIn(user_.userFolder).empty());
}

TEST_F(UserFolderTest, FailedCopyLeavesNoPartOfAFile) {
    writeFile(app_.colourTemplateFile(), kTemplate);
    // The hook returns an errno value to make a step fail, or 0 to let it go on. Here only the
    // write step fails, as on a full disk.
    platform::setAtomicWriteFaultHook([](platform::AtomicWriteStep step) {
        return step == platform::AtomicWriteStep::Write ? ENOSPC : 0;
    });
    UserFolderSetup setup = prepareUserFolder(app_, user_);
    EXPECT_TRUE(setup.created);
    EXPECT_EQ(0, setup.colourFilesCopied);
    // Neither a target file nor a temporary one may remain, though the folder itself was made.
    EXPECT_TRUE(filesIn(user_.userFolder).empty());
}

TEST_F(UserFolderTest, FileInTheWayIsNotReplaced) {
    writeFile(app_.colourTemplateFile(), kTemplate);
    // Puts a regular file at the very path where the folder should go.
    writeFile(user_.userFolder, "not a folder");
    UserFolderSetup setup = prepareUserFolder(app_, user_);
    EXPECT_FALSE(setup.created);
    EXPECT_EQ(0, setup.colourFilesCopied);
    EXPECT_EQ("not a folder", readFile(user_.userFolder));
}

}  // namespace
}  // namespace qm::app
