/*
 * Checks how the program finds its folders: from its own location, from the XDG variables and, for
 * the private folder, from the user id. Folder trees are built in a ScratchFolder and variables
 * are changed through ScopedEnv, so each test leaves the environment as it was. Folder results are
 * expected with a trailing '/', whether or not the input had one. A RuntimeFolder is judged by its
 * ok flag first; a refused one has an empty path and a message that says why.
 */
#include "platform/ProcessPaths.h"

#include "platform/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace qm::platform {
namespace {

using qm::test::ScopedEnv;
using qm::test::ScratchFolder;

// Uses lstat, so a link reports its own mode and not that of its target. The mask keeps the set-id
// and sticky bits as well as the nine permission bits.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &st)) << path;
    return st.st_mode & 07777;
}

TEST(ProcessPaths, ExecutablePathIsThisTestProgram) {
    std::string path = executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ('/', path.front());
    // Tied to the name of the test binary: renaming the build target breaks this line.
    EXPECT_EQ("test_platform", fileNameOf(path));
    // The folder keeps its slash: for "/b/test_platform" the 13 letters of the name are cut off
    // and "/b/" remains.
    EXPECT_EQ(path.substr(0, path.size() - fileNameOf(path).size()), folderOf(path));
}

TEST(ProcessPaths, DataFolderIsBesideTheProgramOnlyWhenItHasSkins) {
    ScratchFolder root;
    std::filesystem::create_directories(root / "build/bin/Skins");
    std::filesystem::create_directories(root / "usr/bin");
    // A file named Skins is not the data folder.
    std::filesystem::create_directories(root / "opt/bin");
    std::FILE* skinsFile = std::fopen((root / "opt/bin/Skins").c_str(), "w");
    ASSERT_NE(nullptr, skinsFile);
    std::fclose(skinsFile);

    EXPECT_EQ(root / "build/bin/", dataFolderFor(root / "build/bin/"));
    EXPECT_EQ(root / "build/bin/", dataFolderFor(root / "build/bin"));
    // Without a Skins folder the last part of the path gives way to share/quillmap. That folder is
    // not created here, so the answer does not depend on its existence.
    EXPECT_EQ(root / "usr/share/quillmap/", dataFolderFor(root / "usr/bin/"));
    EXPECT_EQ(root / "opt/share/quillmap/", dataFolderFor(root / "opt/bin/"));
}

TEST(ProcessPaths, XdgFoldersFollowTheVariablesAndIgnoreRelativeOnes) {
    // Holds for the whole test, while the guards in the inner blocks end with their block. The
    // home folder need not exist, since only the text of the paths is compared.
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv data("XDG_DATA_HOME", "/srv/data");
        ScopedEnv config("XDG_CONFIG_HOME", "/srv/config/");
        EXPECT_EQ("/srv/data/", xdgDataHome());
        EXPECT_EQ("/srv/config/", xdgConfigHome());
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "relative/data");
        // An empty variable counts as unset, just as a relative one is ignored.
        ScopedEnv config("XDG_CONFIG_HOME", "");
        EXPECT_EQ("/home/tester/.local/share/", xdgDataHome());
        EXPECT_EQ("/home/tester/.config/", xdgConfigHome());
    }
    {
        ScopedEnv data("XDG_DATA_HOME", std::nullopt);
        ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ("/home/tester/.local/share/", xdgDataHome());
        EXPECT_EQ("/home/tester/.config/", xdgConfigHome());
    }
}

TEST(ProcessPaths, PrivateFolderIsCreatedWithMode0700WhateverTheUmask) {
    ScratchFolder root;
    // A umask of 0 takes no bits away, so the 0700 found below must come from the function itself.
    // The old mask is put back before the first ASSERT, which could otherwise leave the test with
    // 0 still in force.
    mode_t old = ::umask(0);
    RuntimeFolder folder = privateFolderIn(root.path(), ::getuid());
    ::umask(old);
    ASSERT_TRUE(folder.ok) << folder.message;
    std::string expected = root / ("quillmap-" + std::to_string(::getuid()) + "/");
    EXPECT_EQ(expected, folder.path);
    EXPECT_EQ(0700u, modeOf(folder.path));

    // A second start finds it and uses it.
    RuntimeFolder again = privateFolderIn(root.path(), ::getuid());
    EXPECT_TRUE(again.ok) << again.message;
    EXPECT_EQ(expected, again.path);
}

// What another user could have planted at the fallback name before our first start.
TEST(ProcessPaths, PrivateFolderRefusesAnythingButOurOwn0700Folder) {
    ScratchFolder root;
    std::string name = root / ("quillmap-" + std::to_string(::getuid()));
    // The link's target has the right owner and mode, so only being a link can be the reason for
    // refusing it.
    std::filesystem::create_directories(root / "elsewhere");
    ::chmod((root / "elsewhere").c_str(), 0700);

    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    // mkdir's mode is cut by the umask, hence the chmod after it. The sticky row has 0700 in its
    // lower nine bits, so a check that masks with 0777 would let it through.
    const Case cases[] = {
        {"open to the group",
         [&] {
             ::mkdir(name.c_str(), 0750);
             ::chmod(name.c_str(), 0750);
         }},
        {"open to everyone",
         [&] {
             ::mkdir(name.c_str(), 0777);
             ::chmod(name.c_str(), 0777);
         }},
        {"sticky",
         [&] {
             ::mkdir(name.c_str(), 0700);
             ::chmod(name.c_str(), 01700);
         }},
        {"a link to a good folder", [&] { ::symlink((root / "elsewhere").c_str(), name.c_str()); }},
        {"a plain file",
         [&] {
             std::FILE* f = std::fopen(name.c_str(), "w");
             std::fclose(f);
         }},
    };
    for (const Case& c : cases) {
        // Clears what the previous case planted, since mkdir and symlink fail on a name that
        // exists. For a link this removes the link and not its target.
        std::filesystem::remove_all(name);
        c.plant();
        RuntimeFolder folder = privateFolderIn(root.path(), ::getuid());
        EXPECT_FALSE(folder.ok) << c.what;
        EXPECT_TRUE(folder.path.empty()) << c.what;
        // The word shows that the folder was turned down on purpose, and did not merely fail in
        // some other way.
        EXPECT_NE(std::string::npos, folder.message.find("refusing")) << c.what;
    }

    // Our good folder, but the caller is someone else.
    std::filesystem::remove_all(name);
    // The first call makes a good folder owned by us; the second differs only in the user id, so
    // the owner check alone must refuse it.
    ASSERT_TRUE(privateFolderIn(root.path(), ::getuid()).ok);
    EXPECT_FALSE(privateFolderIn(root.path(), ::getuid() + 1).ok);
}

TEST(ProcessPaths, RuntimeFolderUsesAPrivateXdgRuntimeDir) {
    ScratchFolder root;
    std::filesystem::create_directories(root / "run");
    ::chmod((root / "run").c_str(), 0700);
    ScopedEnv runtime("XDG_RUNTIME_DIR", root / "run");
    RuntimeFolder folder = runtimeFolder();
    ASSERT_TRUE(folder.ok) << folder.message;
    EXPECT_EQ(root / "run/", folder.path);
    EXPECT_TRUE(folder.message.empty());

    EXPECT_TRUE(isPrivateFolder(root / "run", ::getuid()));
    ::chmod((root / "run").c_str(), 0755);
    // Reading and entering by others is already too much, even though 0755 lets nobody else write.
    EXPECT_FALSE(isPrivateFolder(root / "run", ::getuid()));
}

}  // namespace
}  // namespace qm::platform
