// Whatever another user or a mistake puts where the program expects one of its
// files (a FIFO, a folder, a link to /dev/zero, a file far larger than any real
// one) reads as a missing file, at once, is reported, and is never written
// over: the registry stand-in, the framework settings, the language file, a
// skin file, the colour template and the autostart entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AppPaths.h"
#include "app/Autostart.h"
#include "app/Language.h"
#include "app/SkinLayout.h"
#include "platform/FileProblems.h"
#include "platform/HostileFiles.h"
#include "platform/ScratchFolder.h"
#include "platform/SettingsStore.h"

namespace qm::app {
namespace {

namespace fs = std::filesystem;
using test::Hostile;

// One row for each file under test. The functions get the scratch root with its closing slash, as
// names are appended to it directly, and build their own objects, so no state is carried from
// reading to writing.
struct Reader {
    const char* what;
    std::string file;  // relative to the scratch folder
    std::function<bool(const std::string& root)> readsAsMissing;
    // A nullptr in the table becomes an empty function, which the loop tests for before calling.
    std::function<void(const std::string& root)> tryToWrite;  // may be empty
};

TEST(HostileFiles, EveryFileTheProgramReadsRefusesThemAtOnceAndKeepsThem) {
    const std::vector<Reader> readers = {
        {"registry stand-in", "config/Vantorex M88-RGB Keyboard/registry.ini",
         [](const std::string& root) {
             platform::SettingsStore settings(root + "config");
             settings.openRegistryKey();
             return settings.readDword("dwLanguageId").status == platform::DwordStatus::Missing;
         },
         [](const std::string& root) {
             platform::SettingsStore settings(root + "config");
             settings.openRegistryKey();
             // The write has to report failure; the type check at the end of the loop then shows
             // that the planted object is still there.
             EXPECT_FALSE(settings.writeDword("dwLanguageId", 0x0416));
         }},
        {"framework settings", "config/Quillmap_Norvane/Vantorex M42RGB Mechanical Keyboard.ini",
         [](const std::string& root) {
             platform::SettingsStore settings(root + "config");
             // 7 is the default passed in, so getting it back means that no value was read from
             // the file.
             return settings.getProfileInt("PROFILES", "Flip", 7) == 7;
         },
         [](const std::string& root) {
             platform::SettingsStore settings(root + "config");
             EXPECT_FALSE(settings.writeProfileInt("PROFILES", "Flip", 1));
         }},
        {"language file", "program/Lang0416.ini",
         [](const std::string& root) {
             platform::SettingsStore settings(root + "config");
             settings.openRegistryKey();
             // The registry file is not the planted one in this row, so the id can be stored. The
             // callback gives the same id, so whichever of the two is used leads to Lang0416.ini.
             settings.writeDword("dwLanguageId", 0x0416);
             Language language(root + "program/", settings, [] { return uint16_t{0x0416}; });
             return language.text("MAIN_NO_DEVICE_PROMPT") == platform::kMissingText;
         },
         nullptr},
        {"skin file", "program/Skins/Main.ini",
         [](const std::string& root) {
             SkinLayout skin(root + "program/Skins/Main.ini");
             // A default entry is what a layout without this key is expected to give.
             return skin.link().empty() && skin.entry("CONTROL_OK") == LayoutEntry{};
         },
         nullptr},
        {"colour template", "program/Skins/UserDengColor_3.userd",
         [](const std::string& root) {
             const AppPaths app = computeAppPaths(root + "program/quillmap");
             const UserPaths user = computeUserPaths(root + "data");
             // Templates are copied only into a folder that is newly made. Clearing it first makes
             // sure that a count of 0 comes from the refused template and not from an existing
             // folder.
             fs::remove_all(user.userFolder);
             const UserFolderSetup setup = prepareUserFolder(app, user);
             return setup.created && setup.colourFilesCopied == 0;
         },
         nullptr},
        {"autostart entry", "config/autostart/io.github.quillmap.Quillmap.desktop",
         [](const std::string& root) { return !autostartEnabled(root + "config"); }, nullptr},
    };

    for (const Reader& reader : readers) {
        for (Hostile kind : test::allHostileKinds()) {
            SCOPED_TRACE(std::string(reader.what) + ", " + test::hostileName(kind));
            // Every pair of file and kind gets a fresh folder, so nothing planted or written in
            // one round can affect another.
            test::ScratchFolder folder;
            const std::string root = folder.path();
            // Made for every row, so that the program folder has its Skins folder and is taken as
            // the data folder; the template row depends on that.
            fs::create_directories(root + "program/Skins");
            const std::string path = root + reader.file;
            fs::create_directories(fs::path(path).parent_path());
            test::plantHostile(kind, path);
            std::vector<std::string> reported;
            platform::FileProblemReporter previous = platform::setFileProblemReporter(
                [&](const std::string& text) { reported.push_back(text); });
            bool missing = false;
            // Opening a FIFO for reading can block until a writer comes, and /dev/zero never ends.
            // The time limit turns such a hang into a failure.
            ASSERT_TRUE(test::finishesWithin(
                [&] {
                    missing = reader.readsAsMissing(root);
                    if (reader.tryToWrite) {
                        reader.tryToWrite(root);
                    }
                },
                std::chrono::seconds(20), path));
            platform::setFileProblemReporter(previous);
            EXPECT_TRUE(missing);
            bool named = false;
            for (const std::string& text : reported) {
                // One report holding the full path is enough; other reports may come with it.
                named = named || text.find(path) != std::string::npos;
            }
            EXPECT_TRUE(named) << "the refusal is reported with the path";
            // Looks at the link itself. Following it would give the type of /dev/zero, a character
            // device, and a kept link could not be told from a replaced one.
            const fs::file_type type = fs::symlink_status(path).type();
            switch (kind) {
                case Hostile::Fifo:
                    EXPECT_EQ(type, fs::file_type::fifo);
                    break;
                case Hostile::Folder:
                    EXPECT_EQ(type, fs::file_type::directory);
                    break;
                case Hostile::LinkToDevZero:
                    EXPECT_EQ(type, fs::file_type::symlink);
                    break;
                case Hostile::Oversized:
                    EXPECT_EQ(type, fs::file_type::regular);
                    // A small new file would be regular as well, so the size shows that the old
                    // one was kept: more than 100 * 1048576 = 104857600 bytes.
                    EXPECT_GT(fs::file_size(path), 100u << 20);
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace qm::app
