// Finding other processes of this user by program file name, from /proc. The
// /proc root is a parameter so that tests can lay out a fake one.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace qm::platform {

struct ProcessQuery {
    std::string procRoot = "/proc";
    uid_t uid = 0;         // only processes whose real uid is this
    pid_t excludePid = 0;  // usually our own pid
};

// The query for "another process of mine": our uid, our pid excluded.
ProcessQuery ownProcessQuery();

// The program file name of process pid: the name part of its exe link (without
// the " (deleted)" that Linux appends when the file was replaced), or, when the
// link cannot be read, its comm. Empty if neither can be read.
std::string processProgramName(const std::string& procRoot, pid_t pid);

// Real uid of process pid from its status file; false if unreadable.
bool processRealUid(const std::string& procRoot, pid_t pid, uid_t* uid);

// Every process matching the query whose program file name equals name without
// regard to letter case, lowest pid first. comm holds at most 15 characters, so
// a comm of exactly 15 matches a longer name that starts with it.
std::vector<pid_t> findProcessesNamed(const std::string& name, const ProcessQuery& query);

// True when process pid has ended: its entry is gone, or it is a zombie
// (State Z or X) that its parent has not reaped yet. A zombie holds no files,
// locks or sockets any more, so for those who wait on it, it has ended.
bool processEnded(const std::string& procRoot, pid_t pid);

// The first of findProcessesNamed, or 0 if there is none.
pid_t findRunningCopy(const std::string& programFileName, const ProcessQuery& query);

}  // namespace qm::platform
