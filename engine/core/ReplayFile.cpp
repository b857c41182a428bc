/*
 * Packs a recording into a compact byte string and reads it back, field by field in the same
 * order, so encode and decode must change together. The layout is magic, version, game and screen
 * data, set-up texts, frames with their events, then a checksum. Fixed-width numbers are
 * little-endian on any machine; counts, lengths and gaps are varints. Reader remembers its first
 * failure and decode tests for it between steps, so a broken file ends in one refusal with one
 * reason. save and load wrap the two for files on disk.
 */
#include "engine/core/ReplayFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace engine {

namespace {

constexpr char kMagic[8] = {'P', 'L', 'R', 'E', 'P', 'L', 'A', 'Y'};
// The number of ReplayEvent::Kind values, 0 to 6. It has to grow with the enum, or decode refuses
// events of the new kind.
constexpr int kKinds = 7;
constexpr int kDevices = 4;

class Writer {
public:
    void u8(uint8_t v) { out += static_cast<char>(v); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            u8(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            u8(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    // Writes seven bits a byte, lowest first, with the top bit set while more follow. 300 becomes
    // 0xAC 0x02: its low seven bits are 0x2C, plus 0x80, and 300 >> 7 is 2.
    void varint(uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<uint8_t>(v));
    }
    void f32(float v) {
        uint32_t bits = 0;
        // Copying the bit pattern brings a float back exactly, with no rounding through text.
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void text(std::string_view s) {
        varint(s.size());
        out.append(s);
    }
    std::string out;
};

// Reads from a view it does not own, so the bytes must outlive it. Running past the end does not
// throw: it records an error and yields zeros, so a value means something only while failed() is
// false.
class Reader {
public:
    explicit Reader(std::string_view aBytes) : pBytes(aBytes) {}
    bool failed() const { return !pError.empty(); }
    const std::string& error() const { return pError; }
    void fail(const std::string& aWhy) {
        // The first reason is kept, because later failures tend to be results of it.
        if (pError.empty()) {
            pError = aWhy;
        }
    }
    size_t left() const { return pBytes.size() - pAt; }
    uint8_t u8() {
        if (left() < 1) {
            fail("the file ends too early");
            return 0;
        }
        return static_cast<uint8_t>(pBytes[pAt++]);
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<uint32_t>(u8()) << (8 * i);
        }
        return v;
    }
    uint64_t u64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            v |= static_cast<uint64_t>(u8()) << (8 * i);
        }
        return v;
    }
    uint64_t varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = u8();
            if (failed()) {
                return 0;
            }
            // The tenth byte has room for a single bit, as nine bytes have already given 63. A
            // larger value would overflow 64 bits or ask for an eleventh byte.
            if (shift == 63 && b > 1) {
                break;
            }
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                return v;
            }
        }
        fail("a number in the file is too long");
        return 0;
    }
    float f32() {
        const uint32_t bits = u32();
        float v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string text(size_t aMax, const char* aWhat) {
        const uint64_t n = varint();
        if (failed()) {
            return {};
        }
        if (n > aMax) {
            fail(std::string(aWhat) + " is longer than " + std::to_string(aMax) + " bytes");
            return {};
        }
        // Compared with what is left, not as pAt + n, and before the copy, so a false length
        // neither wraps nor allocates.
        if (n > left()) {
            fail("the file ends too early");
            return {};
        }
        std::string s(pBytes.substr(pAt, n));
        pAt += n;
        return s;
    }

private:
    std::string_view pBytes;
    size_t pAt = 0;
    std::string pError;
};

// Accepts bytes 0x20 to 0x7E, so spaces pass while control characters and bytes beyond ASCII do
// not.
bool pIsName(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (unsigned char c : s) {
        if (c < 0x20 || c >= 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

uint32_t ReplayFile::checksum(std::string_view aBytes) {
    uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char c : aBytes) {
        // The product wraps modulo 2^32, which is part of the hash; empty input gives the start
        // value.
        h = (h ^ c) * 16777619u;
    }
    return h;
}

const std::string* ReplayFile::find(std::string_view aName) const {
    // With duplicate names the first entry wins. The returned pointer is good only until setup is
    // changed.
    for (const auto& [name, text] : setup) {
        if (name == aName) {
            return &text;
        }
    }
    return nullptr;
}

std::string ReplayFile::encode() const {
    size_t setupBytes = 0;
    for (const auto& [name, text] : setup) {
        setupBytes += name.size() + text.size();
    }
    if (setup.size() > kMaxSetupEntries || setupBytes > kMaxSetupBytes || frameCount > kMaxFrames) {
        throw std::length_error("the recording is too large for a replay file");
    }
    Writer w;
    // kMagic has no closing zero, so its size must be given.
    w.out.append(kMagic, sizeof kMagic);
    w.u32(kVersion);
    // An over-long version is cut to the limit, where too many entries or frames throw.
    w.text(gameVersion.substr(0, kMaxNameBytes));
    w.u64(seed);
    w.u32(logicRate);
    w.u32(screenWidth);
    w.u32(screenHeight);
    w.varint(setup.size());
    for (const auto& [name, text] : setup) {
        w.text(name);
        w.text(text);
    }
    w.varint(frameCount);
    w.varint(frames.size());
    uint64_t next = 0; // the first index the next frame may have
    for (const ReplayFrame& f : frames) {
        // An index below next is a duplicate or out of order, and would make the unsigned
        // subtraction below wrap.
        if (f.index < next || f.index >= frameCount || f.events.size() > kMaxEventsPerFrame) {
            throw std::length_error("the recording's frames are out of order or too full");
        }
        // Only the gap to the earliest possible index is stored, which keeps the numbers small:
        // frames 5, 6 and 9 are written as 5, 0 and 2.
        w.varint(f.index - next);
        next = f.index + 1;
        w.varint(f.events.size());
        for (const ReplayEvent& e : f.events) {
            w.u8(static_cast<uint8_t>(e.kind));
            w.u8(e.device);
            switch (e.kind) {
            case ReplayEvent::Kind::KeyDown:
            case ReplayEvent::Kind::KeyUp:
            case ReplayEvent::Kind::Text:
                w.text(e.text.substr(0, kMaxTextBytes));
                break;
            case ReplayEvent::Kind::TouchDown:
            case ReplayEvent::Kind::TouchMove:
            case ReplayEvent::Kind::TouchUp:
                w.varint(static_cast<uint32_t>(e.touchId));
                w.f32(e.x);
                w.f32(e.y);
                break;
            case ReplayEvent::Kind::FocusLost:
                break;
            }
        }
    }
    // The sum is taken before its own four bytes are appended and covers the magic and version
    // too. Nothing may be written after it, since decode looks for it in the last four bytes.
    w.u32(checksum(w.out));
    if (w.out.size() > kMaxFileBytes) {
        throw std::length_error("the recording is too large for a replay file");
    }
    return w.out;
}

std::optional<ReplayFile> ReplayFile::decode(std::string_view aBytes, std::string* aWhyNot) {
    auto refuse = [&](const std::string& aWhy) -> std::optional<ReplayFile> {
        if (aWhyNot) {
            *aWhyNot = aWhy;
        }
        return std::nullopt;
    };
    if (aBytes.size() > kMaxFileBytes) {
        return refuse("the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
    }
    // Eight bytes more than the magic are the version and the checksum, 16 in all. The cuts below
    // rely on this minimum, or their sizes would wrap below zero.
    if (aBytes.size() < sizeof kMagic + 8 ||
        std::memcmp(aBytes.data(), kMagic, sizeof kMagic) != 0) {
        return refuse("it is not a replay file");
    }
    // The reader sees neither magic nor checksum, so left() reaches 0 exactly when the whole body
    // has been used.
    Reader r(aBytes.substr(sizeof kMagic, aBytes.size() - sizeof kMagic - 4));
    // The version is judged before the checksum, so a file from a later version is reported as
    // such and not as damaged.
    const uint32_t version = r.u32();
    if (version == 0 || version > kVersion) {
        return refuse("it is a replay of version " + std::to_string(version) +
                      "; this game reads version " + std::to_string(kVersion));
    }
    Reader tail(aBytes.substr(aBytes.size() - 4));
    if (tail.u32() != checksum(aBytes.substr(0, aBytes.size() - 4))) {
        return refuse("the file is damaged (its checksum does not match)");
    }
    ReplayFile f;
    f.gameVersion = r.text(kMaxNameBytes, "the game's version");
    f.seed = r.u64();
    f.logicRate = r.u32();
    f.screenWidth = r.u32();
    f.screenHeight = r.u32();
    if (!r.failed() && (f.logicRate < 1 || f.logicRate > 1000)) {
        r.fail("its logic rate of " + std::to_string(f.logicRate) + " frames a second is not one");
    }
    if (!r.failed() && (f.screenWidth < 1 || f.screenWidth > kMaxScreen || f.screenHeight < 1 ||
                        f.screenHeight > kMaxScreen)) {
        r.fail("its screen size is out of range");
    }
    const uint64_t entries = r.varint();
    if (!r.failed() && entries > kMaxSetupEntries) {
        r.fail("it has more than " + std::to_string(kMaxSetupEntries) + " set-up entries");
    }
    size_t setupBytes = 0;
    // The failure test in the condition also keeps a refused entry count from being looped over.
    for (uint64_t i = 0; i < entries && !r.failed(); ++i) {
        std::string name = r.text(kMaxNameBytes, "a set-up name");
        std::string text = r.text(kMaxSetupBytes, "the set-up");
        // Each text is limited by itself, but only this running sum limits the set-up as a whole.
        setupBytes += name.size() + text.size();
        if (!r.failed() && !pIsName(name)) {
            r.fail("a set-up name is not printable text");
        } else if (!r.failed() && setupBytes > kMaxSetupBytes) {
            r.fail("the set-up is larger than " + std::to_string(kMaxSetupBytes >> 20) + " MB");
        }
        f.setup.emplace_back(std::move(name), std::move(text));
    }
    f.frameCount = r.varint();
    if (!r.failed() && f.frameCount > kMaxFrames) {
        r.fail("it is longer than " + std::to_string(kMaxFrames) + " frames");
    }
    const uint64_t withEvents = r.varint();
    // Each listed frame has an index of its own below frameCount, so there cannot be more of them.
    if (!r.failed() && withEvents > f.frameCount) {
        r.fail("it has more frames with input than frames");
    }
    uint64_t next = 0;
    for (uint64_t i = 0; i < withEvents && !r.failed(); ++i) {
        ReplayFrame frame;
        const uint64_t gap = r.varint();
        // next never exceeds frameCount, so the subtraction cannot wrap, whereas next + gap could
        // with a huge gap. With 10 frames and next at 7, gaps 0 to 2 pass and give indexes 7 to 9.
        if (r.failed() || gap >= f.frameCount - next) {
            r.fail("a frame lies past the recording's end");
            break;
        }
        frame.index = next + gap;
        next = frame.index + 1;
        const uint64_t count = r.varint();
        if (!r.failed() && (count == 0 || count > kMaxEventsPerFrame)) {
            r.fail("a frame holds " + std::to_string(count) + " events (1 to " +
                   std::to_string(kMaxEventsPerFrame) + ")");
        }
        for (uint64_t k = 0; k < count && !r.failed(); ++k) {
            ReplayEvent e;
            const uint8_t kind = r.u8();
            e.device = r.u8();
            if (r.failed()) {
                break;
            }
            // Checked before the cast, so the switch below meets only named kinds.
            if (kind >= kKinds || e.device >= kDevices) {
                r.fail("an input event of an unknown kind");
                break;
            }
            e.kind = static_cast<ReplayEvent::Kind>(kind);
            switch (e.kind) {
            case ReplayEvent::Kind::KeyDown:
            case ReplayEvent::Kind::KeyUp:
                e.text = r.text(kMaxNameBytes, "a key's name");
                if (!r.failed() && !pIsName(e.text)) {
                    r.fail("a key's name is not printable text");
                }
                break;
            case ReplayEvent::Kind::Text:
                e.text = r.text(kMaxTextBytes, "typed text");
                break;
            case ReplayEvent::Kind::TouchDown:
            case ReplayEvent::Kind::TouchMove:
            case ReplayEvent::Kind::TouchUp: {
                const uint64_t id = r.varint();
                e.x = r.f32();
                e.y = r.f32();
                if (r.failed()) {
                    break;
                }
                // A pointer may stand a little off the window, never far off or nowhere.
                const float reach = 2.0f * static_cast<float>(kMaxScreen);
                // The id is compared in 64 bits, because narrowing first would let 2^32 + 5 pass
                // as 5. The isfinite tests are needed since NaN compares false with reach and
                // would slip through.
                if (id > static_cast<uint64_t>(kMaxTouchId) || !std::isfinite(e.x) ||
                    !std::isfinite(e.y) || std::abs(e.x) > reach || std::abs(e.y) > reach) {
                    r.fail("a touch is out of range");
                }
                e.touchId = static_cast<int32_t>(id);
                break;
            }
            case ReplayEvent::Kind::FocusLost:
                break;
            }
            // An event that has just failed may still be added here; this does no harm because the
            // whole recording is dropped at the end.
            frame.events.push_back(std::move(e));
        }
        f.frames.push_back(std::move(frame));
    }
    // Bytes left over mean the counts and the content disagree, even when the checksum fits.
    if (!r.failed() && r.left() != 0) {
        r.fail("it has bytes past its end");
    }
    if (r.failed()) {
        return refuse(r.error());
    }
    return f;
}

std::optional<ReplayFile> ReplayFile::load(const std::string& aPath, std::string* aWhyNot) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto refuse = [&](const std::string& aWhy) -> std::optional<ReplayFile> {
        if (aWhyNot) {
            *aWhyNot = aWhy;
        }
        return std::nullopt;
    };
    if (!fs::is_regular_file(aPath, ec)) {
        return refuse("there is no replay file " + aPath);
    }
    const auto size = fs::file_size(aPath, ec);
    // The limit is applied before the buffer of that size is allocated.
    if (ec || size > kMaxFileBytes) {
        return refuse("the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
    }
    std::ifstream in(aPath, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // A file that has shrunk since its size was taken gives a short read, which counts as a
    // failure.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        return refuse("cannot read " + aPath);
    }
    return decode(bytes, aWhyNot);
}

bool ReplayFile::save(const std::string& aPath, std::string* aWhyNot) const {
    std::string bytes;
    try {
        bytes = encode();
    } catch (const std::length_error& e) {
        if (aWhyNot) {
            *aWhyNot = e.what();
        }
        return false;
    }
    // The temporary file lies beside the target, so the rename stays in one directory. Its name is
    // fixed, so two saves to the same path must not overlap.
    const std::string tmp = aPath + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so the test after it also catches late write errors such as
        // a full disk. A failed open shows up there too.
        out.close();
        if (!out) {
            if (aWhyNot) {
                *aWhyNot = "cannot write " + tmp;
            }
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, aPath, ec);
    if (ec) {
        if (aWhyNot) {
            *aWhyNot = "cannot write " + aPath + ": " + ec.message();
        }
        // This call overwrites ec, so the message has to be built before it.
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace engine
