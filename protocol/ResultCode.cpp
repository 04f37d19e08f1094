/*
 * Puts a command's integer result into words through one switch and appends the number in
 * brackets, so a code without a case of its own can still be traced: 7 gives "unknown result (7)".
 */
#include "protocol/ResultCode.h"

namespace qm::protocol {

std::string resultText(int result) {
    const char* words = nullptr;
    switch (result) {
        case kResultOk:
            words = "success";
            break;
        case kResultNoAnswer:
            words = "no answer from the keyboard";
            break;
        case kResultWriteFailed:
            words = "writing to the keyboard failed";
            break;
        case kResultRejected:
            words = "rejected by the keyboard: status 255";
            break;
        case kResultOutOfRange:
            words = "rejected by the keyboard: status 254";
            break;
        case kResultBusy:
            words = "the keyboard is in use by another program";
            break;
        case kResultBadArgument:
            words = "argument out of range";
            break;
        // Any int can arrive here. This case also keeps words from staying null, which a
        // std::string must not be built from.
        default:
            words = "unknown result";
            break;
    }
    return std::string(words) + " (" + std::to_string(result) + ")";
}

}  // namespace qm::protocol
