/*
 * Holds the master that gets edited and the snapshot that a transfer reads, each behind its own
 * re-entrant lock, so that these methods can call one another with a lock already held. packTexts
 * joins the per-entry texts into one byte area and leaves their offsets in the master's entries.
 * takeWorkingCopy runs it before copying the key block, because the snapshot needs those offsets
 * too.
 */
#include "config/ConfigDocument.h"

#include <cstring>

#include "wire/ByteOrder.h"

namespace qm::config {

ConfigDocument::ConfigDocument() {
    master_.keyBlock = keys::createBlankKeyBlock(0);
}

void ConfigDocument::releaseMaster() {
    std::lock_guard lock(masterLock_);
    master_.keyBlock.reset();
    master_.macros.clear();
    master_.macros.shrink_to_fit();
    master_.texts.clear();
}

void ConfigDocument::releaseWorkingCopy() {
    std::lock_guard lock(workingLock_);
    working_.keyBlock.reset();
    working_.macros.clear();
    working_.macros.shrink_to_fit();
    working_.stringArea.clear();
    working_.stringArea.shrink_to_fit();
}

void ConfigDocument::installBlankMaster() {
    std::lock_guard lock(masterLock_);
    // releaseMaster locks again by itself. Holding the lock here as well keeps other threads from
    // seeing the master between the release and the new key block.
    releaseMaster();
    master_.keyBlock = keys::createBlankKeyBlock(0);
}

int ConfigDocument::macroIndexById(uint16_t id, DocumentCopy copy, bool takeLock) {
    std::recursive_mutex& m = copy == DocumentCopy::Master ? masterLock_ : workingLock_;
    std::unique_lock lock(m, std::defer_lock);
    // With takeLock false nothing is locked here, so the caller must already hold the lock of the
    // chosen copy.
    if (takeLock) {
        lock.lock();
    }
    const auto& list = copy == DocumentCopy::Master ? master_.macros : working_.macros;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].id() == id) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

uint16_t ConfigDocument::macroIdAt(int position) {
    std::lock_guard lock(masterLock_);
    if (position < 0 || static_cast<size_t>(position) >= master_.macros.size()) {
        return 0;
    }
    return master_.macros[position].id();
}

void ConfigDocument::setEntryText(int global, std::u16string_view text) {
    std::lock_guard lock(masterLock_);
    master_.texts.set(global, text);
}

void ConfigDocument::releaseEntryText(int global) {
    std::lock_guard lock(masterLock_);
    master_.texts.release(global);
}

// With texts of 10 and 6 bytes the area has 16 bytes: the first entry's value becomes 0, the
// second's 10, and a text entry without a text gets 16.
std::vector<uint8_t> packTexts(MasterCopy& master) {
    const uint32_t total = master.textBytes();
    std::vector<uint8_t> area(total, 0);
    if (!master.keyBlock) {
        return area;
    }
    uint32_t offset = 0;
    for (int global = 0; global < keys::kEntryCount; ++global) {
        keys::KeyEntry e = master.keyBlock->entryAt(global);
        if (!keys::typeCarriesText(e.type)) {
            continue;
        }
        const uint32_t length = master.texts.byteLength(global);
        if (length == 0 || offset + length > total) {
            e.value = total;  // no text: points past the area
            master.keyBlock->setEntryAt(global, e);
            continue;
        }
        const std::u16string& text = master.texts.text(global);
        for (size_t i = 0; i < text.size(); ++i) {
            wire::putU16(&area[offset + 2 * i], text[i]);
        }
        e.value = offset;
        master.keyBlock->setEntryAt(global, e);
        offset += length;
    }
    return area;
}

bool ConfigDocument::takeWorkingCopy() {
    std::lock_guard master(masterLock_);
    std::lock_guard working(workingLock_);
    // Runs before the check below, so a failed call leaves an empty working copy, not the previous
    // snapshot.
    releaseWorkingCopy();
    if (!master_.keyBlock) {
        return false;
    }
    working_.stringArea = packTexts(master_);
    working_.keyBlock = std::make_unique<keys::KeyBlock>(*master_.keyBlock);
    working_.keyBlock->stampHeader(static_cast<uint16_t>(master_.macros.size()),
                                   master_.textBytes(), 0);
    working_.macros = master_.macros;
    return true;
}

}  // namespace qm::config
