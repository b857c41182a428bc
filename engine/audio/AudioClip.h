// A decoded sound: 16-bit PCM samples in memory, from WAV or OGG files or made
// in code. Not a streaming decoder: the game's clips are short effects and
// loops, and music fits in memory too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    std::string name; // the last segment of the resource name ("Crash1_SFX")
    int channels = 1;
    int sampleRate = 44100;       // frames per second
    std::vector<int16_t> samples; // interleaved, channels per frame

    size_t frameCount() const { return channels > 0 ? samples.size() / channels : 0; }
    // Seconds at pitch 1.
    float length() const {
        return sampleRate > 0 ? static_cast<float>(frameCount()) / sampleRate : 0.0f;
    }

    // Decode from bytes; throw std::runtime_error naming what is wrong.
    static std::shared_ptr<AudioClip> decodeWav(const std::vector<uint8_t>& bytes,
                                                const std::string& name);
    static std::shared_ptr<AudioClip> decodeOgg(const std::vector<uint8_t>& bytes,
                                                const std::string& name);
    // By extension (".wav" or ".ogg"); throws when unreadable.
    static std::shared_ptr<AudioClip> loadFile(const std::string& path, const std::string& name);
    // A clip from samples made in code (content generator, tests).
    static std::shared_ptr<AudioClip> fromSamples(const std::string& name, int sampleRate,
                                                  int channels, std::vector<int16_t> samples);
};

// Encodes a clip as a 16-bit PCM WAV file (the content generator writes these).
std::vector<uint8_t> encodeWav(const AudioClip& clip);

// The last path segment of a resource name: "TrafficSounds/Horn1" -> "Horn1".
std::string clipNameOf(const std::string& resourceName);
// The sound a numbered variant belongs to: "CrashGlass2_SFX" -> "CrashGlass_SFX".
std::string clipFamilyOf(const std::string& clipName);

} // namespace engine
