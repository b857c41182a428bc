// Pictures for materials: RGBA8 pixels kept on the CPU (so headless runs and
// tests can read them) and uploaded by the renderer when first drawn, or a
// cube render target that cameras draw into face by face.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Texture {
public:
    enum class Kind { Image, CubeTarget };
    enum class Wrap { Repeat, Clamp, MirroredRepeat };

    std::string name;
    Wrap wrap = Wrap::Repeat; // across (u), and along v unless wrapV is set
    std::optional<Wrap> wrapV;
    bool mipmaps = true;
    bool linearFilter = true;

    Kind kind() const { return pKind; }
    int width() const { return pWidth; }
    int height() const { return pHeight; }
    // Rows top to bottom, 4 bytes a pixel.
    const std::vector<uint8_t>& pixels() const { return pPixels; }
    // Writes a pixel; upload happens before the next draw.
    void setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    void setPixels(int width, int height, std::vector<uint8_t> rgba);
    // Mipmap levels below the picture, made ahead (the content build's raw
    // pictures): the renderer uploads them instead of making its own, then lets
    // them go. Any change of the pixels drops them.
    const std::vector<std::vector<uint8_t>>& mipLevels() const { return pMips; }
    // Taken only as a whole chain down to 1x1; false (and nothing kept) otherwise.
    bool setMipLevels(std::vector<std::vector<uint8_t>> levels);
    void releaseMipLevels() { pMips = {}; }
    // Writers that change parts of a big picture (the interface's atlas) edit the
    // pixels in place, keeping their size, and then say which rows they changed:
    // only those rows go to the GPU again.
    uint8_t* editPixels() { return pPixels.data(); }
    void markRowsChanged(int firstRow, int endRow);
    uint64_t version() const { return pVersion; }
    // Counts changes of the whole picture (new pixels, maybe a new size).
    uint64_t wholeVersion() const { return pWholeVersion; }
    // For the renderer: rows [first, end) changed by edits since it last asked
    // (first >= end: none); asking clears them.
    std::pair<int, int> takeChangedRows();

    // PNG (or another common format) from a file or from bytes in memory;
    // throw std::runtime_error when the data cannot be decoded.
    static std::shared_ptr<Texture> fromFile(const std::string& path, const std::string& name);
    static std::shared_ptr<Texture> fromMemory(const uint8_t* data, size_t size,
                                               const std::string& name);
    static std::shared_ptr<Texture> fromPixels(int width, int height, std::vector<uint8_t> rgba,
                                               const std::string& name = "");
    static std::shared_ptr<Texture> solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    // A cube render target of size x size per face with a 16-bit depth buffer.
    static std::shared_ptr<Texture> cubeTarget(int size, const std::string& name = "Cubemap");

private:
    Kind pKind = Kind::Image;
    int pWidth = 0;
    int pHeight = 0;
    std::vector<uint8_t> pPixels;
    std::vector<std::vector<uint8_t>> pMips;
    uint64_t pVersion = 1;
    uint64_t pWholeVersion = 1;
    int pChangedFirst = 0, pChangedEnd = 0;
};

// Pictures decoded once for the whole game. The same encoded bytes (the world
// texture embedded in many templates) decode once, and equal pixels share one
// Texture, so the GPU holds one copy. Textures stay alive only while used.
// Safe to call from loader threads.
namespace texture_cache {
// The shared picture for these encoded bytes; throws std::runtime_error when
// they cannot be decoded.
std::shared_ptr<Texture> decode(const uint8_t* data, size_t size, const std::string& name);
// The shared picture with exactly these pixels, made from them when new.
std::shared_ptr<Texture> share(int width, int height, std::vector<uint8_t> rgba,
                               const std::string& name);
// The same, taking the pixels from the raw picture file at rawPath (see
// raw_picture) instead of decoding when that file was made from these bytes.
std::shared_ptr<Texture> decode(const uint8_t* data, size_t size, const std::string& name,
                                const std::string& rawPath);
// Decodes of encoded bytes the cache answered without decoding, since start.
size_t hits();
// Pictures whose pixels came from a raw picture file instead of a decode, since start.
size_t rawReads();
} // namespace texture_cache

// Raw pictures: the content build writes beside each PNG ("World_Texture.png")
// its pixels as an uncompressed KTX 1.1 file ("World_Texture.ktx"), so a start
// reads pixels instead of decoding them. The file records a hash of the PNG it
// was made from; a PNG that was replaced (a modder's picture) no longer matches
// and is decoded as usual, so the PNG always decides what is drawn.
namespace raw_picture {
// The hash of encoded picture bytes that a raw picture records.
uint64_t sourceHash(const uint8_t* data, size_t size);
// The raw picture file's bytes for these pixels (rows top to bottom, RGBA8).
std::vector<uint8_t> encode(int width, int height, const std::vector<uint8_t>& rgba,
                            uint64_t source, const std::vector<std::vector<uint8_t>>& mips = {});
// Reads the raw picture at path when it exists, is one the game reads (RGBA8,
// one 2D image) and was made from the picture whose hash is source.
// Its mipmap levels, when it has them, go to mips (empty when it has none).
bool read(const std::string& path, uint64_t source, int& width, int& height,
          std::vector<uint8_t>& rgba, std::vector<std::vector<uint8_t>>* mips = nullptr);
// The raw picture's path beside a picture file ("a/b.png" -> "a/b.ktx").
std::string besideFile(const std::string& picturePath);
} // namespace raw_picture

// A picture file the game will soon load decodes on a worker thread meanwhile
// (the interface's big sprite sheet while the track is set up); the next
// Texture::fromFile of that path takes the pixels, waiting for them if need be.
namespace texture_prefetch {
void start(const std::string& path);
} // namespace texture_prefetch

// Writes rows top to bottom, 4 bytes a pixel, as PNG; false (logged) on failure.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

} // namespace engine
