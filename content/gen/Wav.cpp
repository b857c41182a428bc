/*
 * Builds a whole 16-bit WAV file in memory, a 44-byte header and then the clipped samples, with
 * put16 and put32 adding every number low byte first as RIFF requires.
 */
#include "Wav.h"

#include <algorithm>
#include <cmath>

namespace gen {
namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(tag[i]));
    }
}

} // namespace

std::vector<uint8_t> encodeWav(const std::vector<float>& samples, int channels, int sampleRate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own tag and this field, hence 44 - 8 plus the data: a single
    // sample gives 38.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, static_cast<uint32_t>(channels));
    put32(out, static_cast<uint32_t>(sampleRate));
    put32(out, static_cast<uint32_t>(sampleRate * channels * 2));
    put16(out, static_cast<uint32_t>(channels * 2));
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (float s : samples) {
        float c = std::clamp(s, -1.0f, 1.0f);
        // The scale is 32767 at both ends, so 1.0 becomes 32767 and -1.0 becomes -32767, and
        // rounding cannot leave the int16_t range.
        auto v = static_cast<int16_t>(std::lround(c * 32767.0f));
        put16(out, static_cast<uint16_t>(v));
    }
    return out;
}

} // namespace gen
