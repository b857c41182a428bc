/*
 * Streams samples to disk behind a header whose two size fields are known only at the end. open()
 * writes the header with provisional sizes, write() appends converted samples and adds them to
 * pSamples, and close() seeks back to patch both sizes from that count. A failure after the file
 * has opened sets pFailed, which makes later writes return false until the next open().
 */
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace engine {

namespace {

constexpr uint32_t kHeaderBytes = 44;

void pPut32(std::ofstream& out, uint32_t v) {
    // Shifting the bytes out fixes the order as little-endian on any host: 44 becomes 2C 00 00 00.
    const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
    out.write(b, 4);
}

void pPut16(std::ofstream& out, uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
    out.write(b, 2);
}

} // namespace

WavWriter::~WavWriter() {
    // The result of close() is lost here; a caller who needs to know about a failed finish must
    // call close() itself.
    if (isOpen()) {
        close();
    }
}

bool WavWriter::open(const std::string& aPath, int aSampleRate, int aChannels) {
    if (isOpen()) {
        close();
    }
    pPath = aPath;
    pChannels = aChannels;
    pSamples = 0;
    pFailed = false;
    pOut.open(aPath, std::ios::binary | std::ios::trunc);
    if (!pOut) {
        return false;
    }
    const uint16_t blockAlign = static_cast<uint16_t>(aChannels * 2);
    pOut.write("RIFF", 4);
    pPut32(pOut, kHeaderBytes - 8); // sizes are filled in by close()
    pOut.write("WAVEfmt ", 8);
    pPut32(pOut, 16);
    pPut16(pOut, 1); // PCM
    pPut16(pOut, static_cast<uint16_t>(aChannels));
    pPut32(pOut, static_cast<uint32_t>(aSampleRate));
    pPut32(pOut, static_cast<uint32_t>(aSampleRate) * blockAlign);
    pPut16(pOut, blockAlign);
    pPut16(pOut, 16);
    pOut.write("data", 4);
    pPut32(pOut, 0);
    if (!pOut) {
        pFailed = true;
    }
    return !pFailed;
}

bool WavWriter::write(const float* aSamples, size_t aCount) {
    if (!isOpen() || pFailed) {
        return false;
    }
    // The RIFF sizes are 32-bit.
    const uint64_t limit = (std::numeric_limits<uint32_t>::max() - kHeaderBytes) / 2;
    // Checked before anything is written, so a block that would not fit is refused whole.
    if (pSamples + aCount > limit) {
        pFailed = true;
        return false;
    }
    std::vector<char> bytes(aCount * 2);
    for (size_t i = 0; i < aCount; ++i) {
        const float s = std::clamp(aSamples[i], -1.0f, 1.0f);
        // 0.5 scales to 16383.5 and rounds to 16384, stored as 00 40.
        const auto v = static_cast<int16_t>(std::lround(s * 32767.0f));
        bytes[2 * i] = static_cast<char>(v & 0xff);
        bytes[2 * i + 1] = static_cast<char>((v >> 8) & 0xff);
    }
    pOut.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    pSamples += aCount;
    if (!pOut) {
        pFailed = true;
    }
    return !pFailed;
}

bool WavWriter::close() {
    if (!isOpen()) {
        return false;
    }
    const auto dataBytes = static_cast<uint32_t>(pSamples * 2);
    // Offsets 4 and 40 are where open() put the RIFF and data sizes.
    pOut.seekp(4);
    pPut32(pOut, kHeaderBytes - 8 + dataBytes);
    pOut.seekp(40);
    pPut32(pOut, dataBytes);
    pOut.close();
    if (!pOut) {
        pFailed = true;
    }
    return !pFailed;
}

} // namespace engine
