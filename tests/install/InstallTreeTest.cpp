// Installs the build into a temporary prefix, as a packager would, and uses the
// installed programs: they must find their data in ../share/quillmap.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/ScratchFolder.h"

// Checks an installed copy of the program from the outside. One install into a scratch prefix runs
// before the first test; the tests then read files under that prefix or start the installed
// programs and inspect their exit status and output. Child processes go through runProgram, which
// leaves their output in two files of the home folder it is given, so tests that start programs
// use a subfolder of their own. A failed install is not reported where it happens: its outcome is
// kept, and SetUp fails each test with the installer's own output.
extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kId = "io.github.quillmap.Quillmap";

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// that need the difference check for emptiness or existence first.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Outcome {
    // Stays -1 when the program could not be started or was ended by a signal. An exit status lies
    // in 0 to 255, so the two cannot be confused.
    int status = -1;
    std::string out, err;
};

// Runs a program without a shell; XDG folders and the runtime folder point into
// `home`, so nothing outside the test's folder is touched.
Outcome runProgram(const std::vector<std::string>& args, const std::string& home) {
    Outcome result;
    const std::string outPath = home + "/stdout", errPath = home + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is empty, so a program that asks for input gets end of file instead of
    // waiting at a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Output goes to files instead of pipes: nobody has to drain them while the parent waits, so
    // long output cannot block the child. O_TRUNC lets a second run in the same home start from
    // empty files.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // posix_spawn wants writable char pointers, so the arguments are copied; argStore must stay
    // unchanged until the spawn because argv points into its strings.
    std::vector<std::string> argStore = args;
    std::vector<char*> argv;
    for (auto& a : argStore) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // rfind with position 0 is a prefix test. DESTDIR has to go as well: cmake --install would
        // put it in front of the prefix and the files would land elsewhere.
        if (entry.rfind("XDG_", 0) != 0 && entry.rfind("HOME=", 0) != 0 &&
            entry.rfind("DESTDIR=", 0) != 0) {
            envStore.push_back(entry);
        }
    }
    // Creates `home` too if it is missing, which must happen before the spawn opens the output
    // files there. A runtime folder is expected to be accessible to its owner alone, hence the
    // permissions below.
    fs::create_directories(home + "/runtime");
    fs::permissions(home + "/runtime", fs::perms::owner_all);
    envStore.push_back("HOME=" + home);
    envStore.push_back("XDG_DATA_HOME=" + home + "/data");
    envStore.push_back("XDG_CONFIG_HOME=" + home + "/config");
    envStore.push_back("XDG_RUNTIME_DIR=" + home + "/runtime");
    envStore.push_back("LANG=C");
    // Pointers are taken only once envStore is complete; a later push_back could move the strings
    // and leave them dangling.
    std::vector<char*> envp;
    for (auto& e : envStore) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            result.status = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

// Width and height from a PNG's IHDR; {0, 0} when it is not a PNG.
std::pair<int, int> pngSize(const fs::path& path) {
    const std::string bytes = readFile(path);
    // 24 bytes are the signature (8), the chunk length (4), the chunk type (4), the width (4) and
    // the height (4). The size test comes first and keeps the reads below, up to index 23, in
    // range.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    // Big-endian: 00 00 00 30 gives 48. The casts stop bytes from 0x80 upwards being sign-extended
    // where char is signed.
    auto be32 = [&bytes](size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    return {int(be32(16)), int(be32(20))};
}

// "Key=value" of the [Desktop Entry] group.
std::string desktopValue(const std::string& entry, const std::string& key) {
    std::istringstream in(entry);
    for (std::string line; std::getline(in, line);) {
        // Including the '=' keeps "Icon" from matching "Icon[de]=". The first match wins; a
        // missing key and an empty value both give "".
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

// The text of a gzip file, through gzip itself; "" when it cannot be read.
std::string gunzip(const fs::path& path, const std::string& home) {
    // -c sends the text to standard output and leaves the installed file as it is. This overwrites
    // the stdout and stderr files of an earlier run in the same home, whose Outcome already holds
    // its own copy.
    const Outcome run = runProgram({"/bin/gzip", "-dc", path.string()}, home);
    return run.status == 0 ? run.out : std::string();
}

// One install shared by the tests of this file: installing takes a while.
class InstallTree : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        scratch_ = new qm::test::ScratchFolder;
        prefix_ = scratch_->path() + "prefix";
        home_ = scratch_->path() + "home";
        fs::create_directories(home_);
        install_ = new Outcome(runProgram(
            {QUILLMAP_CMAKE_COMMAND, "--install", QUILLMAP_BINARY_DIR, "--prefix", prefix_},
            home_));
    }
    static void TearDownTestSuite() {
        delete install_;
        delete scratch_;
    }
    // A fatal failure in SetUp keeps the test body from running, so tests do not add misleading
    // failures about missing files.
    void SetUp() override { ASSERT_EQ(install_->status, 0) << install_->out << install_->err; }
    // `rest` must be relative: an absolute path on the right of '/' would replace the prefix.
    static fs::path at(const std::string& rest) { return fs::path(prefix_) / rest; }

    // Static because GoogleTest builds a new fixture object for each test, while the install has
    // to outlive them all.
    static qm::test::ScratchFolder* scratch_;
    static std::string prefix_, home_;
    static Outcome* install_;
};
qm::test::ScratchFolder* InstallTree::scratch_ = nullptr;
std::string InstallTree::prefix_, InstallTree::home_;
Outcome* InstallTree::install_ = nullptr;

TEST_F(InstallTree, LaysOutProgramsDataIconsAndRule) {
    std::vector<std::string> programs = {"bin/quillmap-cli"};
    if (QUILLMAP_HAS_GUI) {
        programs.push_back("bin/quillmap");
    }
    for (const std::string& p : programs) {
        EXPECT_EQ(::access(at(p).c_str(), X_OK), 0) << p;
    }
    // This list does not depend on QUILLMAP_HAS_GUI: the manual page of quillmap is expected even
    // in a build without that program.
    for (const char* f : {"share/quillmap/Lang0416.ini", "share/quillmap/Help/index.html",
                          "share/quillmap/Skins/Main.ini", "share/quillmap/Skins/Composite.ini",
                          "share/quillmap/Skins/Profile.ini", "share/quillmap/Skins/UpdateDlg.ini",
                          "share/quillmap/Skins/UserDengColor_3.userd",
                          "share/man/man1/quillmap.1.gz", "share/man/man1/quillmap-cli.1.gz",
                          "share/doc/quillmap/copyright", "share/doc/quillmap/changelog.gz"}) {
        EXPECT_TRUE(fs::is_regular_file(at(f))) << f;
    }
    // The run-time data lies only in the shared folder, not beside the programs.
    EXPECT_FALSE(fs::exists(at("bin/Skins")));

    // Exactly our rule, byte for byte, in the folder udev reads, sorting before
    // 73-seat-late.rules which applies the uaccess tag.
    std::vector<std::string> rules;
    for (const auto& e : fs::directory_iterator(at("lib/udev/rules.d"))) {
        rules.push_back(e.path().filename().string());
    }
    // Must be fatal, since the next line reads rules[0].
    ASSERT_EQ(rules, std::vector<std::string>{"70-quillmap.rules"});
    EXPECT_LT(rules[0], std::string("73-seat-late.rules"));
    EXPECT_EQ(readFile(at("lib/udev/rules.d/70-quillmap.rules")),
              readFile(std::string(QUILLMAP_SOURCE_DIR) + "/packaging/70-quillmap.rules"));

    // Icons: square PNGs of the size their folder names, plus the scalable one.
    std::set<int> sizes;
    for (const auto& e : fs::directory_iterator(at("share/icons/hicolor"))) {
        const std::string folder = e.path().filename().string();
        const fs::path icon = e.path() / "apps" / (kId + (folder == "scalable" ? ".svg" : ".png"));
        ASSERT_TRUE(fs::is_regular_file(icon)) << icon;
        if (folder == "scalable") {
            EXPECT_NE(readFile(icon).find("<svg"), std::string::npos);
            continue;
        }
        std::smatch m;
        // The back reference demands the same number twice: "48x48" passes, "48x32" does not.
        ASSERT_TRUE(std::regex_match(folder, m, std::regex("([0-9]+)x\\1"))) << folder;
        const int n = std::stoi(m[1].str());
        EXPECT_EQ(pngSize(icon), std::make_pair(n, n)) << icon;
        sizes.insert(n);
    }
    // The minimum set; further sizes are allowed as long as they pass the checks above.
    for (int n : {16, 24, 32, 48, 64}) {
        EXPECT_TRUE(sizes.count(n)) << n;
    }
}

TEST_F(InstallTree, DesktopEntryAndMetainfoNameTheInstalledProgram) {
    if (!QUILLMAP_HAS_GUI) {
        GTEST_SKIP() << "built without the tray application";
    }
    const std::string entry = readFile(at("share/applications/" + kId + ".desktop"));
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(desktopValue(entry, "Type"), "Application");
    EXPECT_EQ(desktopValue(entry, "Icon"), kId);
    const std::string exec = desktopValue(entry, "Exec");
    // Without a space find returns npos and substr keeps the whole value, so an Exec with or
    // without arguments yields the program name.
    const std::string program = exec.substr(0, exec.find(' '));
    EXPECT_TRUE(fs::exists(at("bin/" + program))) << exec;

    const std::string meta = readFile(at("share/metainfo/" + kId + ".metainfo.xml"));
    EXPECT_NE(meta.find("<id>" + kId + "</id>"), std::string::npos);
    EXPECT_NE(meta.find("<launchable type=\"desktop-id\">" + kId + ".desktop</launchable>"),
              std::string::npos);
}

TEST_F(InstallTree, InstalledCliRunsTheDemoWithTheSharedData) {
    const std::string home = home_ + "/cli";
    fs::create_directories(home);
    const Outcome run = runProgram({at("bin/quillmap-cli").string(), "--demo", "info"}, home);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("variant: A (0c45:5004)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("key count: 126"), std::string::npos) << run.out;

    // The per-user colour files are copies of the template in
    // ../share/quillmap/Skins: proof that the data folder was found.
    const std::string user = home + "/data/Vantorex M88-RGB Keyboard";
    const std::string templ = readFile(at("share/quillmap/Skins/UserDengColor_3.userd"));
    // Two unreadable files would compare equal as empty strings, so the template must have content
    // before the copies are compared.
    ASSERT_FALSE(templ.empty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readFile(user + "/UserDengColor_" + std::to_string(i) + ".userd"), templ) << i;
    }
    // Nothing was written into the prefix.
    EXPECT_FALSE(fs::exists(at("bin/Vantorex M88-RGB Keyboard")));
}

// Every switch and command a program accepts is in its --help and in its man page.
TEST_F(InstallTree, HelpAndManPagesListEverySwitchAndCommand) {
    const std::string home = home_ + "/help";
    fs::create_directories(home);
    const Outcome cli = runProgram({at("bin/quillmap-cli").string(), "--help"}, home);
    ASSERT_EQ(cli.status, 0) << cli.err;
    const std::string cliPage = gunzip(at("share/man/man1/quillmap-cli.1.gz"), home);
    ASSERT_FALSE(cliPage.empty());
    // Man pages write '-' as "\-".
    auto inPage = [](const std::string& page, std::string word) {
        // "--help" becomes "\-\-help" before the search; the rest of the word stays unchanged.
        std::string escaped;
        for (char c : word) {
            escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        }
        return page.find(escaped) != std::string::npos;
    };
    std::istringstream lines(cli.out);
    bool inCommands = false;
    int commands = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line == "commands:") {
            inCommands = true;
            continue;
        }
        std::smatch m;
        // Exactly two spaces and then a letter: deeper-indented continuation lines and option
        // lines do not count as commands.
        if (inCommands && std::regex_search(line, m, std::regex("^  ([a-z][a-z-]*)"))) {
            ++commands;
            // .B sets a command in bold; .BI is the form for one followed by an italic argument.
            EXPECT_TRUE(inPage(cliPage, ".B " + m[1].str()) || inPage(cliPage, ".BI " + m[1].str()))
                << "command missing from quillmap-cli.1: " << m[1];
        }
        if (std::regex_search(line, m, std::regex("^  (--[a-z]+)"))) {
            EXPECT_TRUE(inPage(cliPage, m[1].str())) << "option missing: " << m[1];
        }
    }
    // Guards the loop itself: if the layout of the help changed and no line matched, the test
    // would otherwise pass without checking a command.
    EXPECT_GE(commands, 1);

    if (!QUILLMAP_HAS_GUI) {
        // Returns instead of skipping, because the command-line half has already been checked.
        return;
    }
    const Outcome gui = runProgram({at("bin/quillmap").string(), "--help"}, home);
    ASSERT_EQ(gui.status, 0) << gui.err;
    const std::string guiPage = gunzip(at("share/man/man1/quillmap.1.gz"), home);
    ASSERT_FALSE(guiPage.empty());
    std::istringstream guiLines(gui.out);
    int switches = 0;
    for (std::string line; std::getline(guiLines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, std::regex("^  ([-/][A-Za-z-]+)"))) {
            ++switches;
            EXPECT_TRUE(inPage(guiPage, m[1].str())) << "switch missing from quillmap.1: " << m[1];
        }
    }
    EXPECT_GE(switches, 4);
}

// Each program prints the version the build declares; the man pages, the
// software-centre data and the package's changelog name the same one.
TEST_F(InstallTree, ProgramsAndPagesAgreeOnTheVersion) {
    const std::string home = home_ + "/version";
    fs::create_directories(home);
    const std::string version = QUILLMAP_PROJECT_VERSION;
    std::vector<std::string> programs = {"quillmap-cli"};
    if (QUILLMAP_HAS_GUI) {
        programs.push_back("quillmap");
    }
    for (const std::string& program : programs) {
        const Outcome run = runProgram({at("bin/" + program).string(), "--version"}, home);
        EXPECT_EQ(run.status, 0) << program << ": " << run.err;
        EXPECT_EQ(run.out, program + " " + version + "\n");
        EXPECT_EQ(run.err, "");

        const std::string page = gunzip(at("share/man/man1/" + program + ".1.gz"), home);
        // The closing quote right after the version keeps 1.2 from being found in 1.2.1.
        EXPECT_NE(page.find("\"quillmap " + version + "\""), std::string::npos) << program;
        EXPECT_NE(page.find("\n.B \\-\\-version\n"), std::string::npos) << program;
    }

    // The newest entry comes first in both.
    const std::string changelog = gunzip(at("share/doc/quillmap/changelog.gz"), home);
    EXPECT_EQ(changelog.rfind("quillmap (" + version + ") ", 0), 0u) << changelog;
    if (QUILLMAP_HAS_GUI) {
        const std::string meta = readFile(at("share/metainfo/" + kId + ".metainfo.xml"));
        const size_t first = meta.find("<release ");
        ASSERT_NE(first, std::string::npos);
        // Equal positions mean the first release element carries this version. If the version is
        // absent, find gives npos, which differs from `first`. The space in "<release " avoids the
        // enclosing <releases> element.
        EXPECT_EQ(meta.find("<release version=\"" + version + "\""), first);
    }
}

// Compressed as Debian asks (gzip -9n): no file name and no time stamp in the
// header, so the same sources give the same package.
TEST_F(InstallTree, CompressedPagesCarryNoNameOrTime) {
    for (const char* file : {"share/man/man1/quillmap.1.gz", "share/man/man1/quillmap-cli.1.gz",
                             "share/doc/quillmap/changelog.gz"}) {
        const std::string bytes = readFile(at(file));
        // The fixed gzip header is 10 bytes long, so the indexes used below, up to 8, exist.
        ASSERT_GE(bytes.size(), 10u) << file;
        EXPECT_EQ(bytes.substr(0, 3), std::string("\x1f\x8b\x08", 3)) << file;
        const unsigned flags = static_cast<unsigned char>(bytes[3]);
        EXPECT_EQ(flags & 0x08u, 0u) << file << ": carries its file name";
        // Built by count, because a literal "\0\0\0\0" would convert to an empty string. Four zero
        // bytes mean that no time is recorded.
        EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << file << ": carries a time";
        EXPECT_EQ(static_cast<unsigned char>(bytes[8]), 2u) << file << ": not compressed with -9";
    }
}

}  // namespace
