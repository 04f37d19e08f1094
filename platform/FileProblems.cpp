/*
 * Passes file problems to one process-wide reporter, or to stderr while none is set. A mutex
 * guards the reporter and the set of texts already seen.
 */
#include "platform/FileProblems.h"

#include <iostream>
#include <mutex>
#include <set>

namespace qm::platform {

namespace {

struct Registry {
    std::mutex mutex;
    FileProblemReporter reporter;
    std::set<std::string> seen;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

FileProblemReporter setFileProblemReporter(FileProblemReporter reporter) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::swap(r.reporter, reporter);
    return reporter;
}

void reportFileProblem(const std::string& text, ProblemRepeat repeat) {
    Registry& r = registry();
    FileProblemReporter reporter;
    {
        std::lock_guard lock(r.mutex);
        // The insert comes first, so a text sent with Always also counts as seen and silences a
        // later Once of the same text.
        if (!r.seen.insert(text).second && repeat == ProblemRepeat::Once) {
            return;
        }
        reporter = r.reporter;
    }
    if (reporter) {
        reporter(text);
    } else {
        std::cerr << "warning: " << text << '\n';
    }
}

}  // namespace qm::platform
