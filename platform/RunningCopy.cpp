/*
 * Finds processes of one user by scanning the numeric entries of a /proc-like folder and reading
 * each one's status file, exe link or comm file. A search collects the pids first, then drops
 * those of other users, and only then compares program names. Nothing is locked or held while
 * looking, so a process may end between two steps and an answer describes a moment already past.
 * An unreadable entry is left out of a search, but processEnded takes an unreadable status as the
 * end of the process.
 */
#include "platform/RunningCopy.h"

#include <dirent.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/RegularFile.h"

namespace qm::platform {

namespace {

constexpr size_t kCommLength = 15;

// Sizes are compared first because std::equal reads as many characters of b as a has. The casts
// are needed since tolower is undefined for negative char values, which bytes above 127 can be.
bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string procEntry(const std::string& procRoot, pid_t pid, const char* leaf) {
    return procRoot + "/" + std::to_string(pid) + "/" + leaf;
}

// comm and status of a process are a few hundred bytes; the tests' stand-in
// for /proc is an ordinary folder, so its files get the same checks as any.
constexpr uint64_t kProcFileLimit = 64 * 1024;

// Reads the whole of a /proc pseudo file; false if unreadable.
bool readSmallFile(const std::string& path, std::string* out) {
    return readRegularFile(path, kProcFileLimit, out).ok();
}

// Accepts digits only, with a value from 1 to 0x7FFFFFFF, so "self" fails at its first letter and
// "0" at the end. The range is tested after each digit, which stops a long row of digits early.
bool parsePid(const char* name, pid_t* pid) {
    if (*name == '\0') {
        return false;
    }
    long value = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        value = value * 10 + (*p - '0');
        if (value > 0x7FFFFFFF) {
            return false;
        }
    }
    *pid = static_cast<pid_t>(value);
    return value > 0;
}

std::string programName(const std::string& procRoot, pid_t pid, bool* fromComm) {
    *fromComm = false;
    std::string link = procEntry(procRoot, pid, "exe");
    char buffer[4096];
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    // A link that fills the buffer may have been cut off, and its last part would then be a wrong
    // name; such a link is passed over in favour of comm.
    if (n > 0 && static_cast<size_t>(n) < sizeof buffer) {
        std::string target(buffer, static_cast<size_t>(n));
        static const std::string kDeleted = " (deleted)";
        // The suffix has to go before the name is compared: "/usr/bin/quillmap (deleted)" shrinks
        // from 27 to 17 characters and gives "quillmap". So a copy whose file was replaced while
        // it ran is still found.
        if (target.size() > kDeleted.size() &&
            target.compare(target.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
            target.resize(target.size() - kDeleted.size());
        }
        size_t slash = target.rfind('/');
        return slash == std::string::npos ? target : target.substr(slash + 1);
    }
    std::string comm;
    if (!readSmallFile(procEntry(procRoot, pid, "comm"), &comm)) {
        return {};
    }
    // The kernel ends comm with a newline, which would defeat both the name comparison and the
    // test for exactly 15 characters.
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0')) {
        comm.pop_back();
    }
    *fromComm = true;
    return comm;
}

}  // namespace

ProcessQuery ownProcessQuery() {
    ProcessQuery query;
    query.uid = ::getuid();
    query.excludePid = ::getpid();
    return query;
}

std::string processProgramName(const std::string& procRoot, pid_t pid) {
    bool fromComm = false;
    return programName(procRoot, pid, &fromComm);
}

bool processRealUid(const std::string& procRoot, pid_t pid, uid_t* uid) {
    std::string status;
    if (!readSmallFile(procEntry(procRoot, pid, "status"), &status)) {
        return false;
    }
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Uid:", 0) == 0) {
            // The line lists the real, effective, saved and file system uid in that order, so the
            // first number is the one wanted: "Uid:", then 1000 0 0 0, gives 1000. Extraction
            // skips the tab after the colon.
            std::istringstream fields(line.substr(4));
            unsigned long real = 0;
            if (fields >> real) {
                *uid = static_cast<uid_t>(real);
                return true;
            }
            return false;
        }
    }
    return false;
}

std::vector<pid_t> findProcessesNamed(const std::string& name, const ProcessQuery& query) {
    std::vector<pid_t> found;
    // programName returns an empty string for a process it cannot read, so an empty name would
    // match every such process.
    if (name.empty()) {
        return found;
    }
    // A root that cannot be opened gives the same empty list as a search without a match.
    DIR* dir = ::opendir(query.procRoot.c_str());
    if (dir == nullptr) {
        return found;
    }
    std::vector<pid_t> pids;
    while (struct dirent* entry = ::readdir(dir)) {
        pid_t pid = 0;
        if (parsePid(entry->d_name, &pid) && pid != query.excludePid) {
            pids.push_back(pid);
        }
    }
    ::closedir(dir);
    // readdir promises no order. findRunningCopy takes the front element and relies on this sort
    // for the lowest pid.
    std::sort(pids.begin(), pids.end());
    for (pid_t pid : pids) {
        uid_t uid = 0;
        // Processes come and go while we look; one that vanished is simply skipped.
        if (!processRealUid(query.procRoot, pid, &uid) || uid != query.uid) {
            continue;
        }
        bool fromComm = false;
        std::string program = programName(query.procRoot, pid, &fromComm);
        bool match = equalsNoCase(program, name);
        // Only a name from comm may be shortened, and only one of full length: "quillmap-keyboard"
        // appears there as "quillmap-keyboa". A shorter comm is complete and has to match in full.
        // Another program with the same first 15 characters matches as well.
        if (!match && fromComm && program.size() == kCommLength && name.size() > kCommLength) {
            match = equalsNoCase(program, name.substr(0, kCommLength));
        }
        if (match) {
            found.push_back(pid);
        }
    }
    return found;
}

bool processEnded(const std::string& procRoot, pid_t pid) {
    std::string status;
    if (!readSmallFile(procEntry(procRoot, pid, "status"), &status)) {
        // Gone; a process that still exists always has a readable status.
        return true;
    }
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("State:", 0) == 0) {
            // Position 6 is just past "State:". In a line with a tab and then "Z (zombie)" the
            // search stops at index 7, the Z.
            const size_t code = line.find_first_not_of(" \t", 6);
            return code != std::string::npos && (line[code] == 'Z' || line[code] == 'X');
        }
    }
    // A readable status without a State line counts as a process still running.
    return false;
}

pid_t findRunningCopy(const std::string& programFileName, const ProcessQuery& query) {
    std::vector<pid_t> found = findProcessesNamed(programFileName, query);
    // 0 cannot be mistaken for a find, because parsePid rejects it as a pid.
    return found.empty() ? 0 : found.front();
}

}  // namespace qm::platform
