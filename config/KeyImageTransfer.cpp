/*
 * Turns the working copy into the images the keyboard stores and sends them. The macro area is
 * sized and built first, then one key matrix per chosen profile. The command sequence starts only
 * when all images are ready, so an early return sends none of them. buildWorkingCopy takes a fresh
 * snapshot first, while buildAndSendKeyImages uses whatever snapshot is there.
 */
#include "config/KeyImageTransfer.h"

#include <vector>

#include "config/KeyboardReadBack.h"
#include "keys/KeyMatrixImage.h"
#include "macros/MacroAreaImage.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"

namespace qm::config {

namespace {
// The firmware takes position 99 from position 106 (entry copied into the default
// image itself, so that decoding later compares against the same entry).
constexpr int kMirroredPosition = 99;
constexpr int kMirrorSource = 106;
}  // namespace

bool buildAndSendKeyImages(ConfigSession& session, bool allProfiles) {
    ConfigDocument& doc = session.doc;
    protocol::KeyboardLink& link = session.link;

    macros::MacroImageSize sizes;
    {
        std::lock_guard lock(doc.workingLock());
        sizes = macros::macroImageSizes(doc.working().macros);
    }
    // A negative capacity counts as 0; converted to size_t directly it would become a huge number
    // and let any macro area pass.
    const size_t capacity = static_cast<size_t>(std::max(link.macroCapacity(), 0));
    if (sizes.withoutNames > capacity) {
        session.prompt.topmostMessage(session.textOf("EXTRA_MACRO_TOO_LONG"));
        return false;
    }
    // Names are dropped for all macros or for none. With a capacity of 1000, an area of 1200 bytes
    // with names and 900 without is built as 900 bytes without names.
    const bool names = sizes.withNames <= capacity;
    const size_t size = names ? sizes.withNames : sizes.withoutNames;
    if (doc.RebuildAllProfiles.load()) {
        allProfiles = true;
    }

    std::vector<uint8_t> macroArea(size);
    {
        std::lock_guard lock(doc.workingLock());
        macros::buildMacroAreaImage(doc.working().macros, macroArea.data(), size, names);
    }

    std::vector<int> profiles;
    if (allProfiles) {
        profiles = {0, 1, 2};
    } else {
        // currentProfile also lets 3 through, but key images exist only for profiles 0 to 2, so 3
        // ends the transfer here.
        int current = currentProfile(session);
        if (current < 0 || current > 2) {
            return false;
        }
        profiles = {current};
    }

    const int keyCount = link.keyCount();
    const int imageSize = std::min(link.imageSize(), static_cast<int>(keys::kMaxImageSize));
    std::vector<keys::KeyMatrixImage> images(profiles.size());
    for (size_t k = 0; k < profiles.size(); ++k) {
        keys::KeyMatrixImage defaults = link.defaultKeyMatrixImage();
        // Position 106 exists only when the keyboard has more than 106 keys; smaller ones keep
        // their default image as it is.
        if (keyCount > kMirrorSource) {
            keys::setImageEntry(defaults.data(), kMirroredPosition,
                                keys::imageEntryAt(defaults.data(), kMirrorSource));
            link.setDefaultKeyMatrixImage(defaults);
        }
        // Master before working copy: the macro positions come from the master.
        std::lock_guard master(doc.masterLock());
        std::lock_guard working(doc.workingLock());
        if (!doc.working().keyBlock) {
            return false;
        }
        // Looks an id up in the master and locks masterLock again, which this thread already
        // holds. An id that no macro has yields position 0.
        keys::MacroPositionOf position = [&doc](uint16_t id) {
            return doc.macroIndexById(id, DocumentCopy::Master, true);
        };
        keys::buildProfileImage(*doc.working().keyBlock, profiles[k], defaults.data(), keyCount,
                                imageSize, position, images[k].data());
    }

    // The whole sequence is always sent, so the bracket is closed; success means
    // that every part of it reached the keyboard.
    bool ok = protocol::cmdBegin(link) == protocol::kResultOk;
    // The command stands to the left of && so that it runs even after an earlier failure; with ok
    // first, a failure would skip it.
    ok = protocol::cmdWriteMacros(link, macroArea.data(), static_cast<int>(size)) ==
             protocol::kResultOk &&
         ok;
    for (size_t k = 0; k < profiles.size(); ++k) {
        ok = protocol::cmdWriteKeymap(link, images[k].data(), profiles[k]) == protocol::kResultOk &&
             ok;
    }
    ok = protocol::cmdEnd(link) == protocol::kResultOk && ok;

    if (!names) {
        session.prompt.topmostMessage(session.textOf("EXTRA_PROFILE_SPACE_TIGHT"));
    }
    // After a failed transfer the flag stays set, so the next one covers all three profiles again.
    if (ok) {
        doc.RebuildAllProfiles.store(false);
    }
    return ok;
}

int buildWorkingCopy(ConfigSession& session, bool allProfiles) {
    if (!session.doc.takeWorkingCopy()) {
        return kNotDone;
    }
    return buildAndSendKeyImages(session, allProfiles) ? kDone : kNotDone;
}

}  // namespace qm::config
