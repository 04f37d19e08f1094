// A save killed at any moment must leave the file it replaces whole: either the
// old content or the new one. A child process saves over and over, alternating
// between two contents, and is killed with SIGKILL at points spread across one
// save; the file it leaves behind must be byte-identical to one of the two.
// The same holds for a save that fails at any step instead of dying.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "config/ConfigDocument.h"
#include "config/ProfileFile.h"
#include "macros/MacroRecord.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/ScratchFolder.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;
using test::ScratchFolder;

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 100 macros of 4000 events each, the largest profile a user can build; `seed`
// makes two documents that differ in every macro.
void fillHundredMacros(config::ConfigDocument& doc, int seed) {
    std::lock_guard lock(doc.masterLock());
    auto& master = doc.master();
    master.macros.clear();
    for (int i = 0; i < 100; ++i) {
        macros::MacroRecord m;
        m.setId(static_cast<uint16_t>(i + 1));
        m.setName(u"macro " + std::u16string(1, static_cast<char16_t>(u'A' + (i + seed) % 26)));
        m.setCycles(static_cast<uint16_t>(1 + seed));
        for (int j = 0; j < 4000; ++j) {
            m.appendEvent({static_cast<uint16_t>(10 + seed),
                           static_cast<keys::KeyCode>(0x10 + (j + seed) % 32),
                           static_cast<uint16_t>(j % 2)});
        }
        master.macros.push_back(m);
    }
    for (int g = 0; g < keys::kEntryCount; g += 16) {
        master.keyBlock->setEntryAt(g, {keys::kTypeRunProgram, 0, 0, 0, 0});
        master.texts.set(g, seed == 0 ? u"/usr/bin/first" : u"/usr/bin/the-second-program");
    }
}

// How long one save takes here, generously: the longest of three.
Clock::duration longestOfThree(const std::function<void()>& save) {
    Clock::duration longest{};
    for (int i = 0; i < 3; ++i) {
        auto start = Clock::now();
        save();
        longest = std::max(longest, Clock::now() - start);
    }
    return longest;
}

// Runs `saveOnce(i)` in a child for i = 0, 1, 2, ... until killed. The child
// reports on a pipe how long its first save took, so the kill lands in a later
// one and the caller can spread its kills over the child's own pace.
pid_t startSavingChild(const std::function<bool(int)>& saveOnce, Clock::duration* firstSave) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        for (int i = 0;; ++i) {
            auto start = Clock::now();
            if (!saveOnce(i)) {
                ::_exit(3);
            }
            if (i == 0) {
                const int64_t took = (Clock::now() - start).count();
                (void)!::write(ready[1], &took, sizeof took);
                ::close(ready[1]);
            }
        }
    }
    ::close(ready[1]);
    int64_t took = 0;
    bool started = child > 0 && ::read(ready[0], &took, sizeof took) == sizeof took;
    ::close(ready[0]);
    if (!started && child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    *firstSave = Clock::duration(took);
    return child;
}

// Kills a saving child `rounds` times at delays spread over three saves (the
// longer of `oneSave` and the child's own first save, so a loaded machine
// does not bunch the kills into one save) and checks after each that `path`
// holds `first` or `second`, whole. Returns how many kills found each
// content, so the caller can see both were hit.
std::pair<int, int> killWhileSaving(const std::function<bool(int)>& saveOnce,
                                    const std::string& path, const std::string& first,
                                    const std::string& second, Clock::duration oneSave,
                                    int rounds) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    int sawFirst = 0, sawSecond = 0;
    for (int round = 0; round < rounds; ++round) {
        Clock::duration childSave{};
        pid_t child = startSavingChild(saveOnce, &childSave);
        EXPECT_GT(child, 0) << "the saving child did not start";
        if (child <= 0) {
            break;
        }
        const double window =
            3 * std::chrono::duration<double, std::micro>(std::max(oneSave, childSave)).count();
        ::usleep(static_cast<useconds_t>(share(random) * window));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the child stopped saving on its own";
        const std::string now = readWhole(path);
        if (now == first) {
            ++sawFirst;
        } else if (now == second) {
            ++sawSecond;
        } else {
            ADD_FAILURE() << "round " << round << ": the file holds " << now.size()
                          << " bytes matching neither save (" << first.size() << " / "
                          << second.size() << ")";
            break;
        }
    }
    return {sawFirst, sawSecond};
}

class CrashSafety : public testing::Test {
  protected:
    ScratchFolder folder;
};

TEST_F(CrashSafety, ProfileFileKilledAnywhereInASaveIsOldOrNew) {
    ASSERT_FALSE(folder.path().empty());
    const std::string path = folder / "$Profile0";
    config::ConfigDocument docs[2];
    std::string contents[2];
    for (int k = 0; k < 2; ++k) {
        fillHundredMacros(docs[k], k);
        ASSERT_EQ(config::exportProfileFile(docs[k], true, path), config::kDone);
        contents[k] = readWhole(path);
    }
    ASSERT_NE(contents[0], contents[1]);
    ASSERT_GT(contents[0].size(), 1'000'000u);

    const auto oneSave =
        longestOfThree([&] { static_cast<void>(config::saveProfileFile(docs[0], path, true)); });

    auto save = [&](int i) {
        return config::saveProfileFile(docs[i % 2], path, true) == config::kDone;
    };
    auto [first, second] = killWhileSaving(save, path, contents[0], contents[1], oneSave, 40);
    EXPECT_EQ(first + second, 40);
    // Kills spread over two saves land in both halves of the alternation.
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);

    // What is left loads as one of the two documents.
    config::ConfigDocument loaded;
    ASSERT_EQ(config::loadProfileFile(loaded, path), config::kDone);
    std::lock_guard lock(loaded.masterLock());
    EXPECT_EQ(loaded.master().macros.size(), 100u);
}

TEST_F(CrashSafety, IniFileKilledAnywhereInAWriteIsOldOrNew) {
    ASSERT_FALSE(folder.path().empty());
    const std::string path = folder / "Setting.ini";
    platform::IniFile ini(path);
    // A file of some size, so a write takes long enough to be cut.
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(ini.writeString("Keys" + std::to_string(i % 7), "key" + std::to_string(i),
                                    std::string(40, static_cast<char>('a' + i % 26))));
    }
    const std::string values[2] = {"first value", "the second, longer value"};
    std::string contents[2];
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(ini.writeString("Settings", "Last", values[k]));
        contents[k] = readWhole(path);
    }

    const auto oneSave = longestOfThree([&] { ini.writeString("Settings", "Last", values[1]); });

    auto save = [&](int i) { return ini.writeString("Settings", "Last", values[i % 2]); };
    auto [first, second] = killWhileSaving(save, path, contents[0], contents[1], oneSave, 40);
    EXPECT_EQ(first + second, 40);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_EQ(ini.sectionNames().size(), 8u);
}

// A save that fails at any step, or dies just before it, leaves the old file.
TEST_F(CrashSafety, ProfileSaveStoppedAtEveryStepLeavesOldOrNew) {
    ASSERT_FALSE(folder.path().empty());
    const std::string path = folder / "$Profile0";
    config::ConfigDocument oldDoc, newDoc;
    fillHundredMacros(oldDoc, 0);
    fillHundredMacros(newDoc, 1);
    ASSERT_EQ(config::exportProfileFile(newDoc, true, path), config::kDone);
    const std::string newContent = readWhole(path);
    ASSERT_EQ(config::exportProfileFile(oldDoc, true, path), config::kDone);
    const std::string oldContent = readWhole(path);

    using platform::AtomicWriteStep;
    const AtomicWriteStep steps[] = {AtomicWriteStep::CreateTemp, AtomicWriteStep::Write,
                                     AtomicWriteStep::Sync,       AtomicWriteStep::Close,
                                     AtomicWriteStep::Rename,     AtomicWriteStep::SyncFolder};
    for (AtomicWriteStep step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        const bool renamed = step == AtomicWriteStep::SyncFolder;

        // Failing the step: the save reports it, the file is untouched; past
        // the rename the new content is in place and the save succeeds.
        platform::setAtomicWriteFaultHook(
            [step](AtomicWriteStep now) { return now == step ? EIO : 0; });
        EXPECT_EQ(config::saveProfileFile(newDoc, path, true), renamed ? 1 : config::kSaveFailed);
        platform::setAtomicWriteFaultHook({});
        EXPECT_EQ(readWhole(path), renamed ? newContent : oldContent);
        ASSERT_EQ(config::exportProfileFile(oldDoc, true, path), config::kDone);

        // Dying just before the step.
        pid_t child = ::fork();
        if (child == 0) {
            platform::setAtomicWriteFaultHook([step](AtomicWriteStep now) {
                if (now == step) {
                    ::raise(SIGKILL);
                }
                return 0;
            });
            static_cast<void>(config::saveProfileFile(newDoc, path, true));
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(readWhole(path), renamed ? newContent : oldContent);
        ASSERT_EQ(config::exportProfileFile(oldDoc, true, path), config::kDone);
    }
}

}  // namespace
}  // namespace qm
