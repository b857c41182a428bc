// WavWriter: streams 16-bit PCM stereo samples into a WAV file as they are
// mixed, and fills in the sizes when it is finished (or destroyed). Writes
// exactly the path it is given. Not a decoder or a general format library.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace engine {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or truncates) the file and writes a header; false when it cannot.
    bool open(const std::string& aPath, int aSampleRate, int aChannels);
    bool isOpen() const { return pOut.is_open(); }
    // Interleaved float samples in -1..1 (clipped beyond); false once writing failed
    // or the file would outgrow what the format can say.
    bool write(const float* aSamples, size_t aCount);
    // Fills in the sizes and closes the file; false when anything failed.
    bool close();

    uint64_t framesWritten() const { return pChannels > 0 ? pSamples / pChannels : 0; }
    const std::string& path() const { return pPath; }

private:
    std::ofstream pOut;
    std::string pPath;
    int pChannels = 0;
    uint64_t pSamples = 0;
    bool pFailed = false;
};

} // namespace engine
