// The layers of the code base and the one rule between them: a file includes
// only its own folder's layer and the layers below it. The link line of each
// layer's library (CMakeLists.txt) says the same for the .cpp files; this test
// also catches a header-only reach upwards, which the linker never sees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Bottom to top. Folders with the same rank but different groups sit side by
// side and must not see each other; folders of one group form one layer.
struct Layer {
    const char* folder;
    int rank;
    const char* group;
};

constexpr Layer kLayers[] = {
    {"platform", 0, "platform"},      // stand-ins for the operating system
    {"wire", 1, "wire"},              // frame layout and byte order
    {"sim", 2, "sim"},                // the emulated keyboard
    {"protocol", 2, "link"},          // the link to the keyboard ...
    {"device", 2, "link"},            // ... and the threads that watch it
    {"keys", 3, "keys"},              // key formats
    {"macros", 4, "macros"},          // macro formats
    {"config", 5, "config"},          // the configuration document
    {"lighting", 5, "lighting"},      // the lighting, beside the document
    {"editing", 6, "editing"},        // models of the editing windows
    {"backup", 6, "backup"},          // the complete backup in JSON, beside them
    {"profiles", 7, "profiles"},      // profile manager, firmware update, profile menu
    {"autoswitch", 7, "autoswitch"},  // profile by the application in front; needs only platform
    {"app", 8, "app"},                // the top of the Qt-free core
    {"cli", 9, "cli"},
    {"ui", 9, "ui"},
    {"tools", 9, "tools"},  // the run-time data generator
    {"packaging", 10, "packaging"},
    {"fuzz", 10, "fuzz"},
    {"bench", 10, "bench"},
    {"screenshots", 10, "screenshots"},  // the README's pictures of the windows
    {"tests", 10, "tests"},
};

// Layers a folder must not include although they lie below it: the windows
// are views, and only the controller in app/ talks to the keyboard.
struct NoReach {
    const char* folder;
    const char* below;
};
constexpr NoReach kNoReach[] = {{"ui", "protocol"}, {"ui", "device"}};

bool mayNotReach(const std::string& folder, const std::string& target) {
    for (const NoReach& rule : kNoReach) {
        if (folder == rule.folder && target == rule.below) {
            return true;
        }
    }
    return false;
}

const Layer* layerOf(const std::string& folder) {
    for (const Layer& layer : kLayers) {
        if (folder == layer.folder) {
            return &layer;
        }
    }
    return nullptr;
}

bool isSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".c";
}

// The top-level folder of a path inside root, or "" for a file at the top.
std::string topFolder(const fs::path& root, const fs::path& path) {
    const fs::path relative = fs::relative(path, root);
    return relative.begin() == relative.end() || !relative.has_parent_path()
               ? std::string()
               : relative.begin()->string();
}

// Where a quoted include leads, searched as the build searches: beside the
// including file, then from the root, then from the extra include folders the
// checks give their own programs (tests/, fuzz/).
std::optional<fs::path> resolve(const fs::path& root, const fs::path& file,
                                const std::string& included) {
    const fs::path candidates[] = {file.parent_path() / included, root / included,
                                   root / "tests" / included, root / "fuzz" / included};
    for (const fs::path& candidate : candidates) {
        if (fs::is_regular_file(candidate)) {
            return fs::weakly_canonical(candidate);
        }
    }
    return std::nullopt;
}

// Every include under root that reaches a layer above or beside its own, as
// "file:line: #include ... (why)". Also names source folders without a layer.
std::vector<std::string> layerViolations(const fs::path& rootIn) {
    const fs::path root = fs::weakly_canonical(rootIn);
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || name.starts_with(".") || layerOf(name) ||
            fs::exists(entry.path() / "CMakeCache.txt")) {
            continue;
        }
        for (const auto& inner : fs::recursive_directory_iterator(entry.path())) {
            if (inner.is_regular_file() && isSource(inner.path())) {
                found.push_back(name + "/: source folder without a layer");
                break;
            }
        }
    }

    static const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
    for (const Layer& layer : kLayers) {
        const fs::path folder = root / layer.folder;
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || !isSource(entry.path())) {
                continue;
            }
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch match;
                if (!std::regex_search(line, match, includeLine)) {
                    continue;
                }
                const std::string where = fs::relative(entry.path(), root).string() + ":" +
                                          std::to_string(number) + ": " + line;
                const auto target = resolve(root, entry.path(), match[1].str());
                if (!target) {
                    found.push_back(where + " (no such file)");
                    continue;
                }
                const std::string targetFolder = topFolder(root, *target);
                const Layer* other = layerOf(targetFolder);
                if (!other) {
                    found.push_back(where + " (outside every layer)");
                } else if (mayNotReach(layer.folder, targetFolder)) {
                    found.push_back(where + " (" + layer.folder + " reaches " + targetFolder +
                                    " only through app)");
                } else if (std::string(other->group) == layer.group) {
                    continue;
                } else if (other->rank > layer.rank) {
                    found.push_back(where + " (" + layer.folder + " lies below " + other->folder +
                                    ")");
                } else if (other->rank == layer.rank) {
                    found.push_back(where + " (" + layer.folder + " and " + other->folder +
                                    " sit side by side)");
                }
            }
        }
    }
    return found;
}

TEST(Layers, NoIncludeReachesUpOrSideways) {
    const std::vector<std::string> found = layerViolations(QUILLMAP_SOURCE_DIR);
    for (const std::string& violation : found) {
        ADD_FAILURE() << violation;
    }
    EXPECT_TRUE(found.empty());
}

// The check itself: a small tree with one include of each kind.
class LayerCheck : public testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("quillmap-layers-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& path, const std::string& text) {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path) << text;
    }

    fs::path root_;
};

TEST_F(LayerCheck, NamesEachWrongIncludeWithFileAndLine) {
    write("platform/Base.h", "#pragma once\n");
    write("protocol/Link.h", "#pragma once\n#include \"platform/Base.h\"\n");
    write("config/Doc.h", "#pragma once\n");
    write("sim/Keyboard.cpp",
          "// fine\n#include \"platform/Base.h\"\n#include \"protocol/Link.h\"\n");
    write("platform/Up.cpp", "#include \"config/Doc.h\"\n");
    write("lighting/Side.cpp", "#include \"config/Doc.h\"\n");
    write("device/Same.cpp", "#include \"protocol/Link.h\"\n#include \"Missing.h\"\n");
    write("tests/config/Helper.h", "#pragma once\n");
    write("tests/robustness/T.cpp", "#include \"config/Helper.h\"\n#include \"config/Doc.h\"\n");
    write("stray/Loose.cpp", "\n");
    write("app/Controller.h", "#pragma once\n#include \"protocol/Link.h\"\n");
    write("ui/Window.cpp", "#include \"app/Controller.h\"\n#include \"protocol/Link.h\"\n");

    const std::vector<std::string> found = layerViolations(root_);
    const std::set<std::string> got(found.begin(), found.end());
    const std::set<std::string> want = {
        "stray/: source folder without a layer",
        "platform/Up.cpp:1: #include \"config/Doc.h\" (platform lies below config)",
        "lighting/Side.cpp:1: #include \"config/Doc.h\" (lighting and config sit side by side)",
        "sim/Keyboard.cpp:3: #include \"protocol/Link.h\" (sim and protocol sit side by side)",
        "device/Same.cpp:2: #include \"Missing.h\" (no such file)",
        "ui/Window.cpp:2: #include \"protocol/Link.h\" (ui reaches protocol only through app)",
    };
    EXPECT_EQ(got, want);
}

TEST_F(LayerCheck, AcceptsIncludesDownwardsAndWithinALayer) {
    write("platform/Base.h", "#pragma once\n");
    write("wire/Frame.h", "#include \"platform/Base.h\"\n");
    write("protocol/Link.h", "#include \"wire/Frame.h\"\n#include \"device/Hid.h\"\n");
    write("device/Hid.h", "#include \"protocol/Link.h\"\n");
    write("app/App.cpp", "#include \"protocol/Link.h\"\n");
    write("tests/app/AppTest.cpp", "#include \"app/App.cpp\"\n#include \"../Shared.h\"\n");
    write("tests/Shared.h", "\n");
    EXPECT_EQ(layerViolations(root_), std::vector<std::string>{});
}

}  // namespace
