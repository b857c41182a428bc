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
    // Replaces whole rows [y, y + rows) (a growing atlas): the renderer then
    // uploads only the rows changed since its last upload, not the picture.
    void setRows(int y, int rows, const uint8_t* rgba);
    // The rows changed since version `uploaded` when only setRows changed it
    // since then (first row, end row); none when the whole picture must go.
    // Forgets the rows either way.
    std::optional<std::pair<int, int>> takeChangedRows(uint64_t uploaded);
    uint64_t version() const { return pVersion; }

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
    uint64_t pVersion = 1;
    int pRowsBegin = 0, pRowsEnd = 0; // rows setRows changed, not yet uploaded
    uint64_t pRowsSince = 0;          // the version they were changed from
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
// Decodes of encoded bytes the cache answered without decoding, since start.
size_t hits();
} // namespace texture_cache

// A picture file the game will soon load decodes on a worker thread meanwhile
// (the interface's big sprite sheet while the track is set up); the next
// Texture::fromFile of that path takes the pixels, waiting for them if need be.
namespace texture_prefetch {
void start(const std::string& path);
} // namespace texture_prefetch

// Writes rows top to bottom, 4 bytes a pixel, as PNG; false (logged) on failure.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

} // namespace engine
