// Writes the seed corpora of the fuzz targets, fuzz/corpus/<target>/, from
// the product's own writers and the emulated keyboard, so every seed is a
// valid, meaningful input the target reaches deep into. Run after a change
// of a format and commit the output:
//   ninja -C build-fuzz quillmap_fuzz_seeds && build-fuzz/fuzz/quillmap_fuzz_seeds fuzz/corpus
// Inputs named regression-* are kept by hand: each once made a target fail.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../DeviceAnswerSequence.h"
#include "../FuzzSupport.h"
#include "backup/BackupFormat.h"
#include "config/ConfigDocument.h"
#include "config/ProfileFile.h"
#include "device/KeyboardArrival.h"
#include "keys/KeyBlock.h"
#include "keys/KeyMatrixImage.h"
#include "lighting/KeyButtons.h"
#include "lighting/LightingParams.h"
#include "lighting/UserLighting.h"
#include "macros/MacroAreaImage.h"
#include "protocol/KeyboardLink.h"
#include "protocol/ResultCode.h"
#include "sim/FactoryKeyMatrix.h"
#include "sim/FirmwareStateFile.h"
#include "sim/KeyboardVariant.h"
#include "sim/SimBackend.h"
#include "sim/SimInterfaces.h"

namespace fs = std::filesystem;
using namespace qm;
using Bytes = std::vector<uint8_t>;

namespace {

// Set once in main before the first seed function runs. The seed functions share no other state,
// so they can run in any order.
fs::path gRoot;

// Creates the target's folder if needed and replaces a seed of the same name. Files under other
// names stay, which spares the hand-kept regression inputs, but also means that a seed renamed
// here leaves its old file behind in the corpus.
void write(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = gRoot / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
        std::exit(1);
    }
}

// Copies by iterator and not as a C string, so zero bytes inside the text survive. The UTF-16 ini
// seed and the small lighting seed depend on this.
Bytes fromString(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A file that cannot be opened gives an empty result and no error, so a wrong path shows only as a
// seed that lacks its file part.
Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Sets only the type and the value. The path or text of a program or text entry is attached
// separately, through setEntryText on the document.
keys::KeyEntry entry(uint16_t type, uint32_t value) {
    keys::KeyEntry e;
    e.type = type;
    e.value = value;
    return e;
}

// The id is the caller's to choose. Keep it at the macro's position in the list plus one: the
// macro-area target expects that numbering from the decoder, and the play-macro entry in assign
// refers to a macro by it.
macros::MacroRecord macro(std::u16string name, uint16_t id,
                          std::vector<macros::MacroEvent> events) {
    macros::MacroRecord m;
    m.setName(name);
    m.setId(id);
    m.setCycles(1);
    for (const auto& e : events) {
        m.appendEvent(e);
    }
    return m;
}

// Ctrl+C with a 30 ms pause, and a mouse click.
std::vector<macros::MacroRecord> sampleMacros() {
    // An event is a delay, a key code and a state. Copy presses 0x01D and then 0x02E and releases
    // them in reverse order, so the first key is held around the second; its delays add up to 30 +
    // 30 + 20 + 0 = 80 ms.
    return {macro(u"Copy", 1,
                  {{30, 0x01D, macros::kPress},
                   {30, 0x02E, macros::kPress},
                   {20, 0x02E, macros::kRelease},
                   {0, 0x01D, macros::kRelease}}),
            macro(u"Click", 2, {{50, 0x171, macros::kPress}, {0, 0x171, macros::kRelease}})};
}

// A key block with one of each kind of assignment in profiles 0 and 1.
void assign(config::ConfigDocument& doc) {
    // Held to the end of the function, over both the block writes and the setEntryText calls.
    // Callers serialize or read the document only after it has been released.
    std::lock_guard lock(doc.masterLock());
    keys::KeyBlock& block = *doc.master().keyBlock;
    // The first argument is the profile and the second the key. Six keys change in profile 0 and
    // two in profile 1, so a seed built from either profile differs from the factory state.
    block.setEntry(0, 0x1E, entry(keys::kTypeSingleKey, 0x030));     // A -> B
    block.setEntry(0, 0x1F, entry(keys::kTypeDisabled, 0));          // S off
    // The value 1 is the id of Copy in sampleMacros. This function adds no macro record, so a
    // caller that wants the id to lead somewhere must add the record itself.
    block.setEntry(0, 0x20, entry(keys::kTypePlayMacro, 1));         // D plays Copy
    block.setEntry(0, 0x21, entry(keys::kTypeStopMacro, 0));         // F stops
    block.setEntry(0, 0x22, entry(keys::kTypeMultimedia, 3));        // G: a media key
    block.setEntry(0, 0x23, entry(keys::kTypeKeyboardFunction, 2));  // H: a function
    block.setEntry(1, 0x10, entry(keys::kTypeRunProgram, 0));        // Q runs a program
    block.setEntry(1, 0x11, entry(keys::kTypeTextBlock, 0));         // W types a text
    // The profile and key given here must be the same pair as in the setEntry call above, since
    // the entry itself holds only the value 0 and nothing else ties the text to it.
    doc.setEntryText(keys::globalEntryNumber(1, 0x10), u"/usr/bin/gnome-calculator");
    doc.setEntryText(keys::globalEntryNumber(1, 0x11), u"Kind regards,\r\nAna");
}

void profileFileSeeds() {
    // (A blank file adds nothing these two do not hold; the corpus stays small.)
    config::ConfigDocument texts;
    assign(texts);
    write("fuzz_profile_file", "assignments-and-texts.qmp",
          config::serializeMaster(texts.master()));

    // A second document, so that the macro does not get into the first seed. Only Copy is added,
    // the one macro that assign refers to.
    config::ConfigDocument withMacro;
    assign(withMacro);
    withMacro.master().macros.push_back(sampleMacros()[0]);
    write("fuzz_profile_file", "one-macro.qmp", config::serializeMaster(withMacro.master()));
}

// The names flag has to pick the size and reach the builder alike: an image built with names in a
// buffer sized without them would not fit.
Bytes macroImage(const std::vector<macros::MacroRecord>& list, bool names) {
    const auto sizes = macros::macroImageSizes(list);
    Bytes image(names ? sizes.withNames : sizes.withoutNames);
    macros::buildMacroAreaImage(list, image.data(), image.size(), names);
    return image;
}

void macroAreaSeeds() {
    const auto list = sampleMacros();
    write("fuzz_macro_area", "two-macros-named", macroImage(list, true));
    // The target demands a name of at least one character for each decoded record, so this seed
    // exercises the case where the image itself supplies none.
    write("fuzz_macro_area", "two-macros-unnamed", macroImage(list, false));
    write("fuzz_macro_area", "empty", macroImage({}, true));
    // As read back: the image padded to a 128-byte capacity unit.
    Bytes padded = macroImage({list[0]}, true);
    // The resize would also cut a longer image, so the macro used here must stay small. Copy's
    // four events take 4 + 4 * 4 = 20 bytes with their block header.
    padded.resize(128, 0);
    write("fuzz_macro_area", "one-macro-in-capacity", padded);
}

void keyMatrixSeeds() {
    config::ConfigDocument doc;
    assign(doc);
    // Two variants times two profiles give four seeds. The profiles are 0 and 1 because assign
    // changes no others.
    for (auto variant : {sim::Variant::A, sim::Variant::B}) {
        const auto& model = sim::keyboardVariant(variant);
        const Bytes factory = sim::factoryKeyMatrix(variant);
        const char letter = model.letter;
        for (int profile : {0, 1}) {
            keys::KeyMatrixImage image{};
            // Builds the profile's key table from the factory one and the document's assignments.
            // The callback turns an id that counts from 1 into a position that counts from 0: 1
            // becomes 0 and 2 becomes 1, while 0 stays 0 and does not become -1.
            keys::buildProfileImage(
                *doc.master().keyBlock, profile, factory.data(), model.keyCount,
                static_cast<int>(model.imageSize), [](uint16_t id) { return id > 0 ? id - 1 : 0; },
                image.data());
            // Bit 0 is the variant and the profile starts at bit 1: A with profile 0 gives 0, B
            // with profile 0 gives 1, A with profile 1 gives 2 and B with profile 1 gives 3.
            Bytes seed{static_cast<uint8_t>((variant == sim::Variant::B ? 1 : 0) | (profile << 1))};
            // Both images are cut to the model's imageSize, so the two halves are equally long and
            // the factory image starts at byte 1 + imageSize.
            seed.insert(seed.end(), image.begin(), image.begin() + model.imageSize);
            seed.insert(seed.end(), factory.begin(), factory.begin() + model.imageSize);
            write("fuzz_key_matrix",
                  std::string("variant-") + letter + "-profile-" + std::to_string(profile), seed);
        }
    }
}

// Descriptor length, descriptor, then reports as length byte and bytes.
Bytes hidSeed(const Bytes& descriptor, const std::vector<Bytes>& reports) {
    // The descriptor length goes out as 16 bits, low byte first: the 52 bytes of the mouse
    // descriptor below become 0x34, 0x00.
    Bytes seed{static_cast<uint8_t>(descriptor.size()),
               static_cast<uint8_t>(descriptor.size() >> 8)};
    seed.insert(seed.end(), descriptor.begin(), descriptor.end());
    for (const Bytes& r : reports) {
        // One byte of length limits a report to 255 bytes. A longer one would wrap, and its
        // remaining bytes would be taken for further reports. The longest here has 64.
        seed.push_back(static_cast<uint8_t>(r.size()));
        seed.insert(seed.end(), r.begin(), r.end());
    }
    return seed;
}

void hidSeeds() {
    using sim::SimInterface;
    const auto& event = sim::simInterface(SimInterface::Event).descriptor;
    // Lighting changed, factory reset, tray on, nothing pressed.
    write("fuzz_hid_report", "event-interface",
          hidSeed(event, {{0x01, 0x04}, {0x02, 0x04}, {0x11, 0x18}, {0x00, 0x00}}));
    const auto& command = sim::simInterface(SimInterface::Command).descriptor;
    Bytes answer(64, 0);
    answer[0] = 4;
    answer[3] = 0x03;
    answer[4] = 44;
    write("fuzz_hid_report", "command-interface", hidSeed(command, {answer}));
    const auto& boot = sim::simInterface(SimInterface::BootKeyboard).descriptor;
    // In the HID boot layout this is left Shift in the modifier byte, a reserved byte, and six key
    // slots of which two are filled, with A and B.
    write("fuzz_hid_report", "boot-keyboard",
          hidSeed(boot, {{0x02, 0x00, 0x04, 0x05, 0x00, 0x00, 0x00, 0x00}}));
    const auto& vendor = sim::simInterface(SimInterface::Vendor91).descriptor;
    Bytes vendorReport(64, 0x5A);
    vendorReport[0] = 5;
    write("fuzz_hid_report", "vendor-0x91", hidSeed(vendor, {vendorReport}));
    // Two top-level collections with report ids 2 (system control) and 3 (consumer).
    const Bytes twoCollections = {0x05, 0x01, 0x09, 0x80, 0xA1, 0x01, 0x85, 0x02, 0x19, 0x01,
                                  0x2A, 0xB7, 0x00, 0x15, 0x01, 0x26, 0xB7, 0x00, 0x95, 0x01,
                                  0x75, 0x10, 0x81, 0x00, 0xC0, 0x05, 0x0C, 0x09, 0x01, 0xA1,
                                  0x01, 0x85, 0x03, 0x19, 0x01, 0x2A, 0xA0, 0x02, 0x15, 0x01,
                                  0x26, 0xA0, 0x02, 0x95, 0x01, 0x75, 0x10, 0x81, 0x00, 0xC0};
    // The first byte of a report is its id. The first two reports match the two collections; the
    // third carries id 7, which neither declares, and is a byte shorter.
    write("fuzz_hid_report", "two-collections",
          hidSeed(twoCollections, {{0x02, 0x82, 0x00}, {0x03, 0xE9, 0x00}, {0x07, 0x01}}));
    // A mouse: buttons as a bitmap, relative X/Y/wheel values.
    const Bytes mouse = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05,
                         0x09, 0x19, 0x01, 0x29, 0x05, 0x15, 0x00, 0x25, 0x01, 0x95, 0x05,
                         0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x03, 0x81, 0x01, 0x05,
                         0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F,
                         0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0};
    // This device has no report ids, so the first byte is already data: 0x05 is buttons 1 and 3,
    // then X moves by 16, Y by -16 (0xF0 as a signed byte) and the wheel by 1.
    write("fuzz_hid_report", "mouse", hidSeed(mouse, {{0x05, 0x10, 0xF0, 0x01}}));
}

// Section, key and value in FuzzedDataProvider's string form, then the file.
Bytes iniSeed(const std::string& section, const std::string& key, const std::string& value,
              const std::string& file) {
    // A backslash followed by another character ends a string for FuzzedDataProvider, and a
    // doubled backslash stands for one. A section, key or value with a backslash would therefore
    // need it doubled here. The file comes last and needs no end mark.
    return fromString(section + "\\;" + key + "\\;" + value + "\\;" + file);
}

// Writes the byte order mark and then each character as its byte and a zero: "[P" becomes FF FE 5B
// 00 50 00. Correct for ASCII only, since a multi-byte UTF-8 character would be split into several
// units.
std::string utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

void iniSeeds() {
    const std::string skin =
        "; Main window\r\n[MAIN]\r\nCONTROL_OK = 10, 20, 80, 24\r\nTitle=\"Quillmap\"\r\n"
        "[TEXT]\r\nMAIN_NO_DEVICE_PROMPT=No keyboard found\r\nempty=\r\nbare line\r\n";
    // The skin text already has CONTROL_OK under MAIN, while the next seed names a section it
    // lacks, so the pair covers an existing key and a missing section.
    write("fuzz_ini", "skin-crlf", iniSeed("MAIN", "CONTROL_OK", "1, 2, 3, 4", skin));
    write("fuzz_ini", "new-section", iniSeed("KEYCOLOR", "DengCheck", "1", skin));
    // The two section names differ only in case and the key stands under the second, so the result
    // depends on how sections with matching names are treated.
    write("fuzz_ini", "utf8-bom-lf",
          iniSeed("Settings", "dwLanguageId", "dword:00000416",
                  "\xEF\xBB\xBF[Settings]\nosk=onboard\n[settings]\ndwLanguageId=dword:00000409"));
    write("fuzz_ini", "utf16-bom",
          iniSeed("PROFILES", "count", "2",
                  utf16Le("[PROFILES]\r\nfile0=/home/ana/games.qmp\r\ncount=1\r\n")));
    // Lines end in a bare CR. Section A and key k appear twice in differing case with the values 1
    // and 2, and the last section has blanks inside its brackets and text after them.
    write("fuzz_ini", "duplicates-and-cr",
          iniSeed("a", "K", "v", "[A]\rk=1\r[a]\rk=2\r  [ b ]  trailing\r k = \"quoted\" \r"));
}

void userLightingSeeds() {
    fuzz::TempFolder folder;
    // Reads get no answer and writes succeed without effect, so what ends up in the seed comes
    // from the calls below and not from a keyboard.
    struct NoPort : lighting::LightingPort {
        int readInfo(protocol::DeviceInfoBlock&) override { return protocol::kResultNoAnswer; }
        int begin() override { return protocol::kResultOk; }
        int end() override { return protocol::kResultOk; }
        int readParams(uint8_t*, int, int) override { return protocol::kResultNoAnswer; }
        int writeParams(const uint8_t*, int, int) override { return protocol::kResultOk; }
        int writeKeyColours(const uint8_t*, int, int) override { return protocol::kResultOk; }
        int keyCount() const override { return 128; }
        void setCurrentProfile(int) override {}
    } port;
    lighting::LightingState state;
    lighting::LightingParams params(state, port, folder.file("wskb.ini"));
    params.setCurrentProfile(1);
    lighting::UserLighting user(params, port, folder.path(), folder.file("none.userd"));
    // The template must be in place before the list and the mode are read from the profile's file.
    // The profile is 1 throughout: in setCurrentProfile, here, in the path read back and in the
    // seed's first byte.
    user.installTemplate(1);
    user.fillModeList();
    user.loadUserMode(false);
    // What a user leaves behind: two modes painted, one renamed.
    user.setBaseColour(lighting::rgb(0, 110, 255), nullptr);
    user.setTool(lighting::UserLighting::PaintColour);
    user.setPaintColour(lighting::rgb(255, 40, 0));
    for (size_t i = 0; i < 12; ++i) {
        user.paintKey(lighting::kTintableButtons[i], lighting::kUserDefinedMode, nullptr);
    }
    // The rename names no mode and applies to the one in use, so it must come before mode 2 is
    // selected. The same holds for the tool and colour calls around it.
    user.renameUserMode("Gaming");
    user.selectUserMode(2, nullptr);
    user.setTool(lighting::UserLighting::BaseColour);
    user.setBaseColour(lighting::rgb(255, 255, 255), nullptr);
    user.renameUserMode("Warm white");
    Bytes seed{1};
    const Bytes file = readAll(user.userFilePath(1));
    seed.insert(seed.end(), file.begin(), file.end());
    write("fuzz_user_lighting", "painted-profile-1", seed);
    // The explicit length keeps the leading zero, which picks profile 0. Without it the string
    // would be empty and the file's "[" would become byte 0: 91 % 3 = 1, another profile, and a
    // damaged first section. The third mode has no name here.
    write(
        "fuzz_user_lighting", "small",
        fromString(std::string("\x00", 1) +
                   "[PRESENTMODE]\r\nmode=1\r\n[MODENAME]\r\n0=Red\r\n1=Keys\r\n[Mode1]\r\n"
                   "tool=1\r\njcolor=10,20,30\r\ncolor=255,0,0\r\n0=1,2,3,1\r\n14=255,0,0,0\r\n"));
}

// Info block and the three parameter blocks as the keyboard answers them.
void lightingAnswerSeeds() {
    for (auto variant : {sim::Variant::A, sim::Variant::B}) {
        const Bytes info = sim::factoryInfoBlock(variant);
        const Bytes area = sim::factoryParamArea(variant);
        for (int profile : {0, 2}) {
            // The 4 switches the panel on, so the target's preview has something to run: the byte
            // is 4 for profile 0 and 6 for profile 2. The 2 that follows is the result byte of the
            // information read; any value but 0 and 1 means success.
            Bytes seed{static_cast<uint8_t>(profile | 4), 2};
            seed.insert(seed.end(), info.begin(), info.end());
            for (int p = 0; p < 3; ++p) {
                seed.push_back(2);
                Bytes block(56, 0);
                // The blocks lie 42 bytes apart in the parameter area, but the target takes 56 per
                // answer. The last 14 stay zero; a shorter block would shift the result bytes
                // after it.
                std::copy_n(area.begin() + p * 42, 42, block.begin());
                seed.insert(seed.end(), block.begin(), block.end());
            }
            write("fuzz_lighting_answers",
                  std::string("factory-") + sim::keyboardVariant(variant).letter + "-profile-" +
                      std::to_string(profile),
                  seed);
        }
    }
}

// Every answer the emulated keyboard gives to the target's sequence of reads.
void deviceAnswerSeeds() {
    fuzz::TempFolder folder;
    for (auto variant : {sim::Variant::A, sim::Variant::B}) {
        for (bool configured : {false, true}) {
            // A new bus and keyboard for each seed, so that nothing poked into a configured one
            // carries over to the next factory one.
            sim::SimBackend bus;
            auto keyboard = bus.addKeyboard(variant);
            keyboard->setReportDelay(std::chrono::microseconds(0));
            const auto& model = sim::keyboardVariant(variant);
            if (configured) {
                config::ConfigDocument doc;
                assign(doc);
                const Bytes factory = sim::factoryKeyMatrix(variant);
                keys::KeyMatrixImage image{};
                keys::buildProfileImage(
                    *doc.master().keyBlock, 0, factory.data(), model.keyCount,
                    static_cast<int>(model.imageSize),
                    [](uint16_t id) { return id > 0 ? id - 1 : 0; }, image.data());
                const Bytes macroArea = macroImage(sampleMacros(), true);
                // Written straight into the emulated memory before the link is opened, so the
                // reads recorded below already find the changed key table, macros and profile.
                keyboard->withFirmware([&](sim::KeyboardFirmware& f) {
                    f.poke(sim::Memory::Keymaps, 0,
                           Bytes(image.begin(), image.begin() + model.imageSize));
                    f.poke(sim::Memory::Macros, 0, macroArea);
                    f.poke(sim::Memory::Info, 10, {1});  // profile 2 active
                });
            }
            protocol::KeyboardLink link(bus);
            std::string path;
            if (!device::openCommandInterface(link, &path)) {
                std::fprintf(stderr, "the emulated keyboard was not found\n");
                std::exit(1);
            }
            link.setDevicePresent(true);
            const auto attributes = keyboard->attributes();
            device::applyModelValues(link, attributes.vendorId, attributes.productId);
            Bytes seed{static_cast<uint8_t>(variant == sim::Variant::B ? 1 : 0)};
            // Records only the frames that come from the keyboard, each behind a one-byte length.
            // It is set after the device has been opened and the model values applied, so the seed
            // starts with the first answer to the sequence itself.
            link.setFrameTap([&](bool written, const uint8_t* frame, size_t length) {
                if (!written) {
                    seed.push_back(static_cast<uint8_t>(length));
                    seed.insert(seed.end(), frame, frame + length);
                }
            });
            // The answers are stored in the order in which this call asks for them, so a change to
            // the sequence makes the recorded seeds stale.
            fuzz::runAnswerSequence(link, folder.file("$Profile0"));
            link.commandDevice().close();
            write(
                "fuzz_device_answers",
                std::string("variant-") + model.letter + (configured ? "-configured" : "-factory"),
                seed);
        }
    }
}

// Byte 0 variant (bit 0), the file's own CRC kept (bit 1); then the file.
void firmwareStateSeeds() {
    // The value 3 means variant B with the CRC kept; the second seed uses 2, variant A with the
    // CRC kept. With the encoder's own CRC in place, the state is not altered in that field.
    Bytes factory{1 | 2};
    const Bytes stateB = sim::encodeFirmwareState(sim::KeyboardFirmware(sim::Variant::B));
    factory.insert(factory.end(), stateB.begin(), stateB.end());
    write("fuzz_firmware_state", "factory-B", factory);
    sim::KeyboardFirmware applied(sim::Variant::A);
    applied.poke(sim::Memory::Macros, 0, macroImage(sampleMacros(), true));
    // The stored profile counts from 0, so 2 selects the third.
    applied.poke(sim::Memory::Info, 10, {2});
    Bytes seed{2};
    const Bytes state = sim::encodeFirmwareState(applied);
    seed.insert(seed.end(), state.begin(), state.end());
    write("fuzz_firmware_state", "applied-A", seed);
}

// The number (byte 0), the cut (byte 1), then a language or skin value.
void skinTextSeeds() {
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"profile-format-error", "Bad profile file: %s"},
        {"unknown-key", "Key %X (%d%%)"},
        {"layout", " 10, 20,80 ,24"},
        {"flags-width-precision", "%-20.5s|%08lu|%#o|%n"},
        {"utf8", "Tecla desconhecida: %04x \xC3\xA9\xE2\x82\xAC"},
    };
    for (const auto& [name, text] : texts) {
        // The target repeats byte 0 four times to make its number, here 0x2A2A2A2A. The cut at 12
        // characters shortens "Bad profile file: %s" to "Bad profile " with its final blank.
        Bytes seed{0x2A, 12};
        seed.insert(seed.end(), text.begin(), text.end());
        write("fuzz_skin_texts", name, seed);
    }
}

// Backups: a document with every kind of assignment and colour form, one of
// model B with keys and a mode model A lacks, and one the reader refuses.
void backupImportSeeds() {
    using K = backup::Assignment::Kind;
    backup::BackupDocument d;
    d.firmware = "1.07";
    // An assignment has a field for each form of content, and its kind decides which one is
    // filled: the key code second, the path, text or macro name third, the media or function
    // number fourth. The macro is referred to by name, so "Copy" must match the list below.
    d.profiles[0].keys = {{0x001, {K::Key, 0x171, "", 0}},
                          {0x03A, {K::Disabled, 0, "", 0}},
                          {0x03B, {K::Multimedia, 0, "", 7}},
                          {0x03C, {K::Function, 0, "", 3}},
                          {0x03D, {K::Program, 0, "/usr/bin/xterm", 0}},
                          {0x03E, {K::Text, 0, "Kind regards,\nAna", 0}},
                          {0x200, {K::Macro, 0, "Copy", 0}},
                          {0x201, {K::StopMacro, 0, "", 0}}};
    d.profiles[1].lighting.mode = 12;
    d.profiles[1].lighting.firstDirection = true;
    d.profiles[1].reportRateHz = 250;
    d.profiles[2].userColours.chosenMode = 1;
    d.profiles[2].userColours.modes[1].name = "Gaming";
    // The two keys differ in their flag as well as in colour, so both of its values appear in the
    // file.
    d.profiles[2].userColours.modes[1].keys[0] = {lighting::rgb(0, 255, 0), false};
    d.profiles[2].userColours.modes[1].keys[1] = {lighting::rgb(1, 2, 3), true};
    // The same key sequence as Copy in sampleMacros, with the state as a number: 0 where that has
    // a press and 1 where it has a release.
    d.macros = {{"Copy", 1, {{30, 0x01D, 0}, {30, 0x02E, 0}, {20, 0x02E, 1}, {0, 0x01D, 1}}},
                {"Click", 3, {{50, 0x171, 0}, {0, 0x171, 1}}}};
    write("fuzz_backup_import", "every-kind-A.json", fromString(backup::writeBackup(d)));
    // A full copy, so the model B file holds all of the assignments above plus its own additions,
    // and d stays a model A document.
    backup::BackupDocument b = d;
    b.variant = 'B';
    b.firmware = "2.03";
    b.profiles[0].keys.push_back({0x122, {K::Key, 0x01E, "", 0}});  // PlayPause, model B only
    b.profiles[2].lighting.mode = 18;
    write("fuzz_backup_import", "model-B.json", fromString(backup::writeBackup(b)));
    std::string refused = backup::writeBackup(d);
    refused.replace(refused.find("\"delay\": 30"), 12, "\"delay\": 35");
    write("fuzz_backup_import", "refused-delay.json", fromString(refused));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    // Must come before the calls below, because write puts each target's folder under this path.
    gRoot = argv[1];
    profileFileSeeds();
    macroAreaSeeds();
    keyMatrixSeeds();
    hidSeeds();
    iniSeeds();
    userLightingSeeds();
    lightingAnswerSeeds();
    deviceAnswerSeeds();
    firmwareStateSeeds();
    skinTextSeeds();
    backupImportSeeds();
    return 0;
}
