/*
 * Decodes WAV and OGG bytes into 16-bit samples and writes clips back as WAV. loadFile reads a
 * whole file and picks a decoder by extension; both decoders end in fromSamples, which checks the
 * format and builds the clip. The byte helpers spell out little-endian order, so results don't
 * depend on the host. Two further functions cut clip and family names out of resource names.
 */
#include "engine/audio/AudioClip.h"

#include <cctype>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

// The OGG decoder is compiled in Vorbis.cpp; only its declarations here.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace engine {

namespace {

uint32_t readU32(const uint8_t* p) {
    // Each byte is widened before its shift; a plain int would push a high top byte into the sign
    // bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t readU16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(uint8_t(v >> (8 * i)));
    }
}
void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Clamping first keeps the cast in range. The cast truncates: 0.5 becomes 16383, and -1 becomes
// -32767, so -32768 never comes out.
int16_t toI16(float f) {
    f = std::clamp(f, -1.0f, 1.0f);
    return static_cast<int16_t>(f * 32767.0f);
}

} // namespace

std::string clipNameOf(const std::string& resourceName) {
    size_t slash = resourceName.find_last_of('/');
    return slash == std::string::npos ? resourceName : resourceName.substr(slash + 1);
}

std::string clipFamilyOf(const std::string& clipName) {
    // The number sits before the "_SFX" / "_MSC" ending, or at the very end.
    size_t end = clipName.size();
    // Any underscore fourth from the end counts as the start of an ending. For "CrashGlass2_SFX"
    // end moves from 15 to 11, the digit loop stops at 10, and "CrashGlass" is joined with "_SFX".
    if (end >= 4 && clipName[end - 4] == '_') {
        end -= 4;
    }
    size_t digits = end;
    // isdigit is undefined for negative values, which a plain char can hold, hence the cast.
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(clipName[digits - 1]))) {
        --digits;
    }
    // A name with nothing before the number, such as "12_SFX", stays whole; otherwise just the
    // ending would be left.
    if (digits == 0) {
        return clipName;
    }
    return clipName.substr(0, digits) + clipName.substr(end);
}

std::shared_ptr<AudioClip> AudioClip::fromSamples(const std::string& name, int sampleRate,
                                                  int channels, std::vector<int16_t> samples) {
    if (channels < 1 || channels > 2 || sampleRate <= 0) {
        throw std::runtime_error("clip " + name + ": unsupported format");
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = sampleRate;
    clip->channels = channels;
    clip->samples = std::move(samples);
    // Drops an incomplete last frame: 5 stereo samples make 2 frames, so 4 samples stay.
    // frameCount reads the clip's own channels and samples, so both must be set before this.
    clip->samples.resize(clip->frameCount() * channels);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::decodeWav(const std::vector<uint8_t>& bytes,
                                                const std::string& name) {
    auto fail = [&](const char* why) { return std::runtime_error("WAV " + name + ": " + why); };
    // The length test comes first so that both comparisons stay inside the buffer.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        throw fail("not a RIFF WAVE file");
    }
    int format = 0, channels = 0, rate = 0, bits = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    // Walks the chunks, each an id and a size of 4 bytes, then the body. Requiring 8 bytes here
    // keeps the header readable and avail from wrapping below zero. Format and data are only
    // collected, so decoding doesn't depend on which comes first.
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        size_t size = readU32(chunk + 4);
        size_t avail = bytes.size() - pos - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below fill 16 bytes, and the body must lie wholly in the buffer,
            // which also covers the longer extensible form.
            if (size < 16 || size > avail) {
                throw fail("broken fmt chunk");
            }
            format = readU16(chunk + 8);
            channels = readU16(chunk + 10);
            rate = static_cast<int>(readU32(chunk + 12));
            bits = readU16(chunk + 22);
            if (format == 0xFFFE && size >= 40) { // WAVE_FORMAT_EXTENSIBLE: sub-format tag
                format = readU16(chunk + 8 + 24);
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = std::min(size, avail); // tolerate a truncated last chunk
        }
        // Chunk bodies are padded to an even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);
    }
    if (!format) {
        throw fail("no fmt chunk");
    }
    if (!data) {
        throw fail("no data chunk");
    }
    if (channels < 1 || channels > 2) {
        throw fail("only mono and stereo are supported");
    }
    if (rate <= 0 || rate > 384000) {
        throw fail("bad sample rate");
    }
    std::vector<int16_t> samples;
    if (format == 1 && bits == 8) {
        for (size_t i = 0; i < dataSize; ++i) {
            // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
            // and 255 becomes 32512.
            samples.push_back(static_cast<int16_t>((int(data[i]) - 128) << 8));
        }
    } else if (format == 1 && bits == 16) {
        // The i + 1 bound skips a stray odd byte at the end; the wider formats below do the same
        // with their leftovers.
        for (size_t i = 0; i + 1 < dataSize; i += 2) {
            samples.push_back(static_cast<int16_t>(readU16(data + i)));
        }
    } else if (format == 1 && bits == 24) {
        for (size_t i = 0; i + 2 < dataSize; i += 3) {
            // Keeps the upper two of three bytes: 0x123456, stored as 56 34 12, becomes 0x1234.
            samples.push_back(static_cast<int16_t>(data[i + 1] | (data[i + 2] << 8)));
        }
    } else if (format == 1 && bits == 32) {
        for (size_t i = 0; i + 3 < dataSize; i += 4) {
            samples.push_back(static_cast<int16_t>(readU32(data + i) >> 16));
        }
    } else if (format == 3 && bits == 32) {
        for (size_t i = 0; i + 3 < dataSize; i += 4) {
            uint32_t u = readU32(data + i);
            float f;
            // Copying the bits reinterprets them as a float without breaking the aliasing rules.
            std::memcpy(&f, &u, 4);
            samples.push_back(toI16(f));
        }
    } else {
        throw fail("unsupported sample format (PCM 8/16/24/32 or float 32 only)");
    }
    return fromSamples(name, rate, channels, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::decodeOgg(const std::vector<uint8_t>& bytes,
                                                const std::string& name) {
    int channels = 0, rate = 0;
    short* out = nullptr;
    // The decoder returns frames per channel, negative on failure, and allocates the output with
    // malloc.
    int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels,
                                          &rate, &out);
    if (frames < 0 || !out) {
        throw std::runtime_error("OGG " + name + ": cannot decode");
    }
    // Takes ownership before the next check, so the buffer is freed on a throw as well as on
    // return.
    std::unique_ptr<short, void (*)(void*)> owned(out, std::free);
    if (channels < 1 || channels > 2) {
        throw std::runtime_error("OGG " + name + ": only mono and stereo are supported");
    }
    std::vector<int16_t> samples(out, out + size_t(frames) * channels);
    return fromSamples(name, rate, channels, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::loadFile(const std::string& path, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    // The extension was lowercased, so ".OGG" matches too. Everything else goes to the WAV
    // decoder, which throws unless it finds a RIFF header.
    if (ext == ".ogg") {
        return decodeOgg(bytes, name);
    }
    return decodeWav(bytes, name);
}

std::vector<uint8_t> encodeWav(const AudioClip& clip) {
    std::vector<uint8_t> out;
    uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The size field counts what follows it: 4 bytes for WAVE, 24 for the fmt chunk, 8 for the
    // data header, then the samples. Two stereo frames give 8 data bytes, 44 here and a 52-byte
    // file.
    putU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putU32(out, 16);
    putU16(out, 1);
    putU16(out, static_cast<uint16_t>(clip.channels));
    putU32(out, static_cast<uint32_t>(clip.sampleRate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    putU32(out, static_cast<uint32_t>(clip.sampleRate * clip.channels * 2));
    putU16(out, static_cast<uint16_t>(clip.channels * 2));
    putU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putU32(out, dataBytes);
    for (int16_t s : clip.samples) {
        putU16(out, static_cast<uint16_t>(s));
    }
    return out;
}

} // namespace engine
