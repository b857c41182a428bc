// 16-bit PCM WAV files from float samples in [-1, 1].
#pragma once

#include <cstdint>
#include <vector>

namespace gen {

// Interleaved samples, `channels` per frame; values beyond [-1, 1] are clipped.
std::vector<uint8_t> encodeWav(const std::vector<float>& samples, int channels, int sampleRate);

} // namespace gen
