/*
 * Draws each frame with OpenGL ES 3. render() collects the runtime's live renderers, lights and
 * cameras into scene lists, then takes each view through light setup, culling, batching and one
 * upload of instances and quads before the draw calls. Gl holds the GL objects and the caches of
 * uploaded meshes and textures, keyed by address and refreshed when a version changes; it exists
 * between attachContext() and detachContext(), and drawing does nothing without it. renderCube()
 * sends cube faces down the same path. drawGui() belongs after render(), since it draws over the
 * finished picture and adds to that frame's totals.
 */
#include "engine/render/RenderSystem.h"

#include "engine/assets/MaterialLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/ImmediateGui.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/internal/ColorSpace.h"
#include "engine/render/internal/GlShaders.h"
#include "engine/render/internal/LiveList.h"

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <tuple>
#include <typeinfo>

namespace engine {

namespace {

// Owns one GL object name; deletes it with the matching call.
template <class Tag> class GlName {
public:
    GlName() = default;
    explicit GlName(GLuint id) : pId(id) {}
    // The moved-from owner is left holding 0, which GL never hands out as an object name, so its
    // destructor skips the delete and the object is freed once.
    GlName(GlName&& o) noexcept : pId(o.pId) { o.pId = 0; }
    GlName& operator=(GlName&& o) noexcept {
        if (this != &o) {
            reset();
            pId = o.pId;
            o.pId = 0;
        }
        return *this;
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;
    // Deleting calls GL, so the context that made the object has to be current whenever an owner
    // is destroyed, reset or assigned over.
    ~GlName() { reset(); }
    GLuint get() const { return pId; }
    void reset() {
        if (pId) {
            Tag::destroy(pId);
        }
        pId = 0;
    }

private:
    GLuint pId = 0;
};
struct BufferTag {
    static void destroy(GLuint id) { glDeleteBuffers(1, &id); }
    static GLuint create() {
        GLuint id = 0;
        glGenBuffers(1, &id);
        return id;
    }
};
struct VertexArrayTag {
    static void destroy(GLuint id) { glDeleteVertexArrays(1, &id); }
    static GLuint create() {
        GLuint id = 0;
        glGenVertexArrays(1, &id);
        return id;
    }
};
struct TextureTag {
    static void destroy(GLuint id) { glDeleteTextures(1, &id); }
    static GLuint create() {
        GLuint id = 0;
        glGenTextures(1, &id);
        return id;
    }
};
struct FramebufferTag {
    static void destroy(GLuint id) { glDeleteFramebuffers(1, &id); }
    static GLuint create() {
        GLuint id = 0;
        glGenFramebuffers(1, &id);
        return id;
    }
};
struct RenderbufferTag {
    static void destroy(GLuint id) { glDeleteRenderbuffers(1, &id); }
    static GLuint create() {
        GLuint id = 0;
        glGenRenderbuffers(1, &id);
        return id;
    }
};
// Programs are created beside their shaders with glCreateProgram(), so this tag has no create()
// and make() cannot be used with it.
struct ProgramTag {
    static void destroy(GLuint id) { glDeleteProgram(id); }
};
template <class Tag> GlName<Tag> make() {
    return GlName<Tag>(Tag::create());
}

using GlBuffer = GlName<BufferTag>;
using GlVertexArray = GlName<VertexArrayTag>;
using GlTexture = GlName<TextureTag>;
using GlFramebuffer = GlName<FramebufferTag>;
using GlRenderbuffer = GlName<RenderbufferTag>;
using GlProgram = GlName<ProgramTag>;

// Meshes and particle quads share this layout, a stride of 64 bytes. Changing it means changing
// the offsets in setupAttributes(), the fill in mesh() and the fill in buildParticleQuads()
// together.
constexpr int kFloatsPerVertex = 16;     // pos 3, normal 3, tangent 4, colour 4, uv 2
// A matrix takes one attribute per column, so it fills 5 to 8, right behind the vertex attributes
// 0 to 4.
constexpr GLuint kInstanceAttribute = 5; // the instance's model matrix, four columns

// Returns a shader the caller has to delete. On failure it deletes the shader itself and throws
// with the driver's log, cut to fit 2047 characters.
GLuint compile(GLenum type, const std::string& source) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader does not compile: ") + info);
    }
    return s;
}

// One variant of the scene shader with its uniform locations. The defines pick the variant, so a
// uniform may be missing from some of them; its location is then -1, which GL ignores when a value
// is set. That lets lightsPass() set the same uniforms on all variants without asking which has
// what.
struct Program {
    GlProgram id;
    GLint viewProj = -1, view = -1;
    GLint mainTex = -1, mainST = -1, color = -1, ambient = -1, sunDir = -1, sunColor = -1;
    GLint pointCount = -1, pointPosRange = -1, pointColor = -1, fogColor = -1, fog = -1;
    GLint cameraPos = -1, specular = -1, additive = -1;
    GLint damageTex = -1, damageST = -1, cube = -1, reflect = -1;
    GLint emission = -1, emissionTex = -1, emissionST = -1;

    explicit Program(const std::string& defines) {
        // GLSL ES wants the version directive before anything else, so the defines go after it and
        // the shared source after them.
        std::string head = "#version 300 es\n" + defines;
        GLuint vs = compile(GL_VERTEX_SHADER, head + gl::kColorSpace + gl::kVertexShader);
        // Fragment shaders in GLSL ES have no default precision for float, so it is declared ahead
        // of the shared colour code, which comes first in the source.
        GLuint fs = compile(GL_FRAGMENT_SHADER, head + "precision highp float;\n" +
                                                    gl::kColorSpace + gl::kFragmentShader);
        id = GlProgram(glCreateProgram());
        glAttachShader(id.get(), vs);
        glAttachShader(id.get(), fs);
        glLinkProgram(id.get());
        // The shaders are still attached, so GL only marks them here and frees them along with the
        // program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(id.get(), GL_LINK_STATUS, &ok);
        if (!ok) {
            char info[2048] = {};
            glGetProgramInfoLog(id.get(), sizeof info, nullptr, info);
            throw std::runtime_error(std::string("shader program does not link: ") + info);
        }
        auto u = [&](const char* n) { return glGetUniformLocation(id.get(), n); };
        viewProj = u("uViewProj"), view = u("uView");
        mainTex = u("uMainTex"), mainST = u("uMainST");
        color = u("uColor"), ambient = u("uAmbient"), sunDir = u("uSunDir");
        sunColor = u("uSunColor"), pointCount = u("uPointCount");
        pointPosRange = u("uPointPosRange"), pointColor = u("uPointColor");
        fogColor = u("uFogColor"), fog = u("uFog"), cameraPos = u("uCameraPos");
        specular = u("uSpecular"), additive = u("uAdditive"), damageTex = u("uDamageTex");
        damageST = u("uDamageST"), cube = u("uCube"), reflect = u("uReflect");
        emission = u("uEmission"), emissionTex = u("uEmissionTex");
        emissionST = u("uEmissionST");
        // glUniform1i() writes to the program in use. The sampler units are fixed once: 0 main
        // picture, 1 damage, 2 cube, 3 emission. bindMaterial() has to bind its textures to the
        // same units.
        glUseProgram(id.get());
        glUniform1i(mainTex, 0);
        glUniform1i(damageTex, 1);
        glUniform1i(cube, 2);
        glUniform1i(emissionTex, 3);
    }
};

// The interface's program: one picture on unit 0, and the screen size in pixels that drawGui()
// sets before drawing.
struct GuiProgram {
    GlProgram id;
    GLint screen = -1;

    GuiProgram() {
        std::string head = "#version 300 es\n";
        GLuint vs = compile(GL_VERTEX_SHADER, head + gl::kGuiVertexShader);
        GLuint fs = compile(GL_FRAGMENT_SHADER, head + "precision mediump float;\n" +
                                                    gl::kColorSpace + gl::kGuiFragmentShader);
        id = GlProgram(glCreateProgram());
        glAttachShader(id.get(), vs);
        glAttachShader(id.get(), fs);
        glLinkProgram(id.get());
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(id.get(), GL_LINK_STATUS, &ok);
        if (!ok) {
            char info[2048] = {};
            glGetProgramInfoLog(id.get(), sizeof info, nullptr, info);
            throw std::runtime_error(std::string("gui program does not link: ") + info);
        }
        screen = glGetUniformLocation(id.get(), "uScreen");
        glUseProgram(id.get());
        glUniform1i(glGetUniformLocation(id.get(), "uTex"), 0);
    }
};

// The full-screen program that postPass() builds on first use. It reads the scene target from unit
// 0 and is told the screen's width over its height.
struct PostProgram {
    GlProgram id;
    GLint aspect = -1;

    PostProgram() {
        std::string head = "#version 300 es\n";
        GLuint vs = compile(GL_VERTEX_SHADER, head + gl::kPostVertexShader);
        GLuint fs = compile(GL_FRAGMENT_SHADER,
                            head + "precision mediump float;\n" + gl::kPostFragmentShader);
        id = GlProgram(glCreateProgram());
        glAttachShader(id.get(), vs);
        glAttachShader(id.get(), fs);
        glLinkProgram(id.get());
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(id.get(), GL_LINK_STATUS, &ok);
        if (!ok) {
            char info[2048] = {};
            glGetProgramInfoLog(id.get(), sizeof info, nullptr, info);
            throw std::runtime_error(std::string("post program does not link: ") + info);
        }
        aspect = glGetUniformLocation(id.get(), "uAspect");
        glUseProgram(id.get());
        glUniform1i(glGetUniformLocation(id.get(), "uScene"), 0);
    }
};

// The uploaded copy of one mesh. The weak pointer tells whether the mesh behind the cache key is
// still alive without keeping it alive, and version is the mesh's version at the last upload.
struct GpuMesh {
    std::weak_ptr<Mesh> mesh;
    uint64_t version = 0;
    GlVertexArray vao;
    GlBuffer vbo, ibo;
    GLsizei indexCount = 0;
};

// The uploaded copy of one texture. version changes with any edit and decides whether there is
// work to do; wholeVersion and the size then decide whether the changed rows are enough or the
// whole picture goes up again.
struct GpuTexture {
    std::weak_ptr<Texture> texture;
    uint64_t version = 0;
    uint64_t wholeVersion = 0; // the picture's whole change last uploaded
    int width = 0, height = 0;
    GlTexture tex;
    // Cube targets.
    GlRenderbuffer depth;
    // One framebuffer per face, in GL's order +X, -X, +Y, -Y, +Z, -Z. They share one depth buffer,
    // so a face has to clear depth before it is drawn.
    std::array<GlFramebuffer, 6> faces;
};

// Everything the frame's passes share for one camera.
struct View {
    Mat4 view{1}, proj{1}, viewProj{1};
    Vec3 position{0};
    Vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    uint32_t mask = 0xFFFFFFFFu;
    // Left, right, bottom, top, near and far, with normals pointing inwards: a point p is inside a
    // plane when dot(n, p) + w is 0 or more.
    std::array<Vec4, 6> planes;
};

// One mesh range or one particle system to draw in a view. All pointers are borrowed, from the
// scene and from the mesh cache in Gl, so a Draw must not outlive the drawView() call that made
// it.
struct Draw {
    const Renderer* renderer = nullptr;
    const Material* material = nullptr;
    GpuMesh* mesh = nullptr; // null for particles
    GLsizei first = 0, count = 0;
    float depth = 0;
    Mat4 model{1};
    bool mirrored = false; // a negative scale: its triangles wind the other way round
};

// Tests a box against the six planes and rejects it once it lies wholly behind one of them. A box
// near a corner of the view can be outside and still pass, which costs a draw but never drops
// something visible.
bool visible(const View& v, const Bounds& b) {
    for (const Vec4& p : v.planes) {
        Vec3 n(p);
        // The box's reach along the plane's normal. With normal (1, 0, 0), w 0, a centre at x = -3
        // and an extent of 2, the nearest side is at -3 + 2 = -1, below 0, so the box is hidden;
        // an extent of 4 gives +1 and it stays.
        float r = glm::dot(glm::abs(n), b.extents);
        if (glm::dot(n, b.center) + p.w + r < 0) {
            return false;
        }
    }
    return true;
}

// Reads the planes out of the combined matrix. A point is in view when its clip x, y and z lie
// between -w and w, so each plane is the matrix's fourth row plus or minus one of the others.
// viewProj has to be set first.
void extractPlanes(View& v) {
    const Mat4& m = v.viewProj;
    // glm stores columns first, so a row is gathered across the four columns.
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    v.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (Vec4& p : v.planes) {
        float l = glm::length(Vec3(p));
        // Scaling to a unit normal turns w into a distance in world units. A plane without a
        // normal is left alone, since dividing by 0 would fill it with NaN.
        if (l > 0) {
            p /= l;
        }
    }
}

} // namespace

struct RenderSystem::Gl {
    std::unique_ptr<Program> lit, body, unlit;
    // std::map keeps its entries in place when others are added, which matters because Draw holds
    // GpuMesh pointers while more meshes are still being uploaded. Entries are erased only by
    // purge(), after the frame's draws are done.
    std::map<const Mesh*, GpuMesh> meshes;
    std::map<const Texture*, GpuTexture> textures;
    std::vector<uint8_t> uploadScratch; // rows on their way to the GPU
    std::shared_ptr<Texture> white, clearDamage, particleDot, blackCube;
    std::shared_ptr<Material> defaultMaterial, defaultParticleMaterial;
    GlVertexArray particleVao;
    GlBuffer particleVbo, particleIbo;
    size_t particleCapacity = 0; // quads the index buffer holds
    GlBuffer instanceVbo;
    // The 3D at a reduced size (quality levels below High), scaled up onto the screen.
    GlFramebuffer sceneFbo;
    GlTexture sceneColor;
    GlRenderbuffer sceneDepth;
    int sceneWidth = 0, sceneHeight = 0;
    std::unique_ptr<PostProgram> post; // made on first use
    GlVertexArray postVao;
    // Totals of the frame being built. render() moves them to pLastStats and starts again from
    // zero.
    RenderStats stats;
    // Working memory kept between frames to save allocations. scratch serves both mesh() for
    // vertices and drawView() for particle quads, so neither may count on its contents after the
    // other has run.
    std::vector<float> scratch, instanceScratch;
    std::unique_ptr<GuiProgram> gui;
    GlVertexArray guiVao;
    GlBuffer guiVbo, guiIbo;

    // Builds everything that does not depend on the scene. The GL context has to be current, and a
    // shader that does not compile or link throws out of here.
    Gl() {
        lit = std::make_unique<Program>("#define LIT\n");
        body = std::make_unique<Program>("#define LIT\n#define BODY\n");
        unlit = std::make_unique<Program>("");
        gui = std::make_unique<GuiProgram>();
        guiVao = make<VertexArrayTag>();
        guiVbo = make<BufferTag>();
        guiIbo = make<BufferTag>();
        // The vertex array records the index buffer binding and, with each attribute pointer, the
        // vertex buffer bound at that moment. So both buffers are bound before the attributes are
        // described, and drawGui() can refill them without describing them again.
        glBindVertexArray(guiVao.get());
        glBindBuffer(GL_ARRAY_BUFFER, guiVbo.get());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, guiIbo.get());
        const GLsizei guiStride = sizeof(GuiVertex);
        // The offsets follow the floats of GuiVertex: two at 0, two at 2 and four at 4. A change
        // in that struct has to be matched here.
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, guiStride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, guiStride,
                              reinterpret_cast<void*>(2 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, guiStride,
                              reinterpret_cast<void*>(4 * sizeof(float)));
        glBindVertexArray(0);
        white = Texture::solid(255, 255, 255);
        clearDamage = Texture::solid(0, 0, 0, 0);
        // A soft round dot for particles without a texture.
        const int n = 32;
        std::vector<uint8_t> px(n * n * 4);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                // Pixel centres are mapped to -1..1 and alpha is (1 - distance) squared. At x = y
                // = 16 both offsets are 0.03125, the distance is about 0.044 and alpha comes to
                // 232; in the corners the distance is above 1 and the clamp gives 0.
                float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                float a = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                uint8_t* p = &px[(y * n + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<uint8_t>(a * a * 255);
            }
        }
        particleDot = Texture::fromPixels(n, n, std::move(px), "ParticleDot");
        // Clamped, so filtering at the edge of the quad does not blend in pixels from the opposite
        // side.
        particleDot->wrap = Texture::Wrap::Clamp;
        defaultMaterial = std::make_shared<Material>("Default");
        defaultParticleMaterial = std::make_shared<Material>("DefaultParticle");
        defaultParticleMaterial->shader = Material::Shader::Unlit;
        defaultParticleMaterial->blend = Material::Blend::Additive;
        defaultParticleMaterial->setTexture("_MainTex", particleDot);
        particleVao = make<VertexArrayTag>();
        particleVbo = make<BufferTag>();
        particleIbo = make<BufferTag>();
        glBindVertexArray(particleVao.get());
        glBindBuffer(GL_ARRAY_BUFFER, particleVbo.get());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, particleIbo.get());
        setupAttributes();
        glBindVertexArray(0);
        instanceVbo = make<BufferTag>();
    }

    // Returns the framebuffer for drawing the scene off screen, remade only when the size changes.
    // It is left bound just when it was remade, so the caller binds it in either case.
    GLuint sceneTarget(int w, int h) {
        if (w != sceneWidth || h != sceneHeight || !sceneFbo.get()) {
            // New names each time, as glTexStorage2D() fixes a texture's size for good. Assigning
            // over the old owners deletes the previous objects.
            sceneFbo = make<FramebufferTag>();
            sceneColor = make<TextureTag>();
            sceneDepth = make<RenderbufferTag>();
            glBindTexture(GL_TEXTURE_2D, sceneColor.get());
            glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth.get());
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo.get());
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   sceneColor.get(), 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      sceneDepth.get());
            sceneWidth = w;
            sceneHeight = h;
        }
        return sceneFbo.get();
    }

    // The scene target over the whole screen through the colour grade and vignette.
    void postPass(int width, int height) {
        if (!post) {
            post = std::make_unique<PostProgram>();
            postVao = make<VertexArrayTag>();
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(post->id.get());
        glUniform1f(post->aspect, static_cast<float>(width) / static_cast<float>(height));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sceneColor.get());
        glBindVertexArray(postVao.get());
        // postVao has no attributes, so the vertex shader has to place the three corners of the
        // one triangle itself.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        // Depth testing comes back on for whoever draws next; blending and culling stay off and
        // are set again per material.
        glEnable(GL_DEPTH_TEST);
        ++stats.drawCalls;
        stats.triangles += 1;
    }

    // The particle index buffer covers n quads (the particle VAO is bound).
    void reserveQuads(size_t n) {
        // Quad i uses the same indices whatever the particles are, so the buffer is written again
        // only when it has to grow.
        if (particleCapacity >= n) {
            return;
        }
        // Half as much again, to keep a slowly growing effect from rebuilding the buffer every
        // frame, with 1024 as the least. For 1000 quads it holds 1500, for 100 it holds 1024.
        particleCapacity = std::max<size_t>(n + n / 2, 1024);
        std::vector<uint32_t> idx;
        idx.reserve(particleCapacity * 6);
        // Clockwise as seen from the camera (right, up on screen).
        for (uint32_t i = 0; i < particleCapacity; ++i) {
            // Quad i owns vertices 4i to 4i + 3, written by buildParticleQuads() as bottom left,
            // bottom right, top right, top left. Quad 2 therefore becomes 8, 11, 10 and 8, 10, 9.
            uint32_t b = i * 4;
            idx.insert(idx.end(), {b, b + 3, b + 2, b, b + 2, b + 1});
        }
        // The index buffer binding belongs to the bound vertex array, so with another one bound
        // this would overwrite that one's indices.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * 4, idx.data(), GL_STATIC_DRAW);
    }

    // Describes attributes 0 to 4 for the vertex array and vertex buffer bound right now; both
    // have to be bound before the call.
    static void setupAttributes() {
        const GLsizei stride = kFloatsPerVertex * sizeof(float);
        const int offsets[] = {0, 3, 6, 10, 14};
        const int sizes[] = {3, 3, 4, 4, 2};
        for (int i = 0; i < 5; ++i) {
            glEnableVertexAttribArray(i);
            glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsets[i] * sizeof(float)));
        }
    }

    // Returns the uploaded copy of a mesh, uploading it when it is new or its version has moved
    // on. The mesh must not be null. Edits that leave the version alone are not seen.
    GpuMesh* mesh(const std::shared_ptr<Mesh>& m) {
        GpuMesh& g = meshes[m.get()];
        // Keyed by address: while the entry's mesh lives, it is this mesh; once it has
        // died the address may belong to a new one.
        const bool same = !g.mesh.expired();
        if (same && g.version == m->version) {
            return &g;
        }
        // Replacing the entry deletes the dead mesh's GL objects. A live mesh with a new version
        // keeps its objects and only has them refilled.
        if (!same) {
            g = GpuMesh{};
        }
        g.mesh = m;
        g.version = m->version;
        if (!g.vao.get()) {
            g.vao = make<VertexArrayTag>();
            g.vbo = make<BufferTag>();
            g.ibo = make<BufferTag>();
        }
        size_t n = m->positions.size();
        scratch.assign(n * kFloatsPerVertex, 0.0f);
        for (size_t i = 0; i < n; ++i) {
            float* v = &scratch[i * kFloatsPerVertex];
            Vec3 p = m->positions[i];
            // The other attribute lists may be shorter than the positions. Vertices past their end
            // get a normal pointing up, a tangent along x, the default colour and texture
            // coordinates of 0.
            Vec3 nn = i < m->normals.size() ? m->normals[i] : Vec3(0, 1, 0);
            Vec4 t = i < m->tangents.size() ? m->tangents[i] : Vec4(1, 0, 0, 1);
            Color c = i < m->colors.size() ? m->colors[i] : Color();
            Vec2 uv = i < m->uvs.size() ? m->uvs[i] : Vec2(0);
            float vals[kFloatsPerVertex] = {p.x, p.y, p.z, nn.x, nn.y, nn.z, t.x,  t.y,
                                            t.z, t.w, c.r, c.g,  c.b,  c.a,  uv.x, uv.y};
            std::copy(vals, vals + kFloatsPerVertex, v);
        }
        // Indices beyond the vertex list would read out of bounds: drop those triangles.
        std::vector<uint32_t> idx;
        idx.reserve(m->triangles.size());
        // The bound i + 2 also leaves out one or two indices at the end that do not make a full
        // triangle.
        for (size_t i = 0; i + 2 < m->triangles.size(); i += 3) {
            if (m->triangles[i] < n && m->triangles[i + 1] < n && m->triangles[i + 2] < n) {
                idx.insert(idx.end(), m->triangles.begin() + i, m->triangles.begin() + i + 3);
            }
        }
        glBindVertexArray(g.vao.get());
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo.get());
        glBufferData(GL_ARRAY_BUFFER, scratch.size() * sizeof(float), scratch.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo.get());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint32_t), idx.data(),
                     GL_STATIC_DRAW);
        setupAttributes();
        // Instance matrices come from the view's instance buffer, pointed at per draw.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo.get());
        for (GLuint c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(kInstanceAttribute + c);
            glVertexAttribPointer(kInstanceAttribute + c, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                                  reinterpret_cast<void*>(c * 4 * sizeof(float)));
            // A divisor of 1 moves on once per instance, so all vertices of an instance read the
            // same matrix.
            glVertexAttribDivisor(kInstanceAttribute + c, 1);
        }
        glBindVertexArray(0);
        // Counts the indices that were kept, not those in the mesh; cullPass() trims its ranges
        // against this number.
        g.indexCount = static_cast<GLsizei>(idx.size());
        return &g;
    }

    // Returns the uploaded copy of a texture and does as little as the change allows: nothing when
    // the version matches, the edited rows when only those changed, else everything. It may bind
    // textures on the active unit, so callers choose the unit first. The texture must not be null.
    GpuTexture* texture(const std::shared_ptr<Texture>& t, bool mipmapsAllowed) {
        GpuTexture& g = textures[t.get()];
        if (g.texture.lock() == t && g.version == t->version()) {
            return &g;
        }
        // The key's address now belongs to another texture, or the entry is new. Starting from an
        // empty entry deletes what the old one held and rules out the shortcut for changed rows.
        if (g.texture.lock() != t) {
            g = GpuTexture{};
        }
        g.texture = t;
        g.version = t->version();
        const bool mips = t->mipmaps && mipmapsAllowed;
        // The shortcut writes into existing storage, so it needs a texture already made, with the
        // same size and no change to the whole picture since the last upload.
        if (t->kind() == Texture::Kind::Image && g.tex.get() &&
            g.wholeVersion == t->wholeVersion() && g.width == t->width() &&
            g.height == t->height()) {
            // Only some rows were edited (glyphs baked into the interface's atlas).
            auto [first, end] = t->takeChangedRows();
            glBindTexture(GL_TEXTURE_2D, g.tex.get());
            uploadRows(0, t->width(), t->height(), t->pixels().data(), first, end);
            // The smaller levels still show the old rows, so they are made again from level 0,
            // unless no row was changed.
            if (mips && first < end) {
                glGenerateMipmap(GL_TEXTURE_2D);
            }
            return &g;
        }
        g.wholeVersion = t->wholeVersion();
        g.width = t->width();
        g.height = t->height();
        // The whole picture goes up below, so the pending row range is taken and dropped; kept, it
        // would send the same rows again at the next edit.
        t->takeChangedRows();
        if (!g.tex.get()) {
            g.tex = make<TextureTag>();
        }
        // Cube targets hold no pixels of their own: the faces get storage without data and are
        // filled by renderCube().
        if (t->kind() == Texture::Kind::CubeTarget) {
            glBindTexture(GL_TEXTURE_CUBE_MAP, g.tex.get());
            for (int f = 0; f < 6; ++f) {
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, t->width(),
                             t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            }
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            g.depth = make<RenderbufferTag>();
            glBindRenderbuffer(GL_RENDERBUFFER, g.depth.get());
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, t->width(), t->height());
            for (int f = 0; f < 6; ++f) {
                g.faces[f] = make<FramebufferTag>();
                glBindFramebuffer(GL_FRAMEBUFFER, g.faces[f].get());
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                       GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, g.tex.get(), 0);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                          g.depth.get());
                // Start black rather than undefined.
                glClearColor(0, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            }
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return &g;
        }
        // The same name is given new storage, which glTexImage2D() allows even when the size has
        // changed.
        glBindTexture(GL_TEXTURE_2D, g.tex.get());
        // Pictures hold display colours: sampled as sRGB, they come out linear.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, t->width(), t->height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        uploadRows(0, t->width(), t->height(), t->pixels().data(), 0, t->height());
        if (mips && !t->mipLevels().empty()) {
            // Made ahead by the content build: no mipmaps to work out here.
            const auto& levels = t->mipLevels();
            for (size_t i = 0; i < levels.size(); ++i) {
                // levels[i] is mip level i + 1, with each side halved and never below 1. A 100 x
                // 40 picture has 50 x 20 at level 1, 12 x 5 at level 3 and 1 x 1 at level 6. The
                // mipmap filters below need the chain to run down to 1 x 1.
                const int lw = std::max(1, t->width() >> (i + 1));
                const int lh = std::max(1, t->height() >> (i + 1));
                const GLint level = static_cast<GLint>(i + 1);
                glTexImage2D(GL_TEXTURE_2D, level, GL_SRGB8_ALPHA8, lw, lh, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, nullptr);
                uploadRows(level, lw, lh, levels[i].data(), 0, lh);
            }
        } else if (mips) {
            glGenerateMipmap(GL_TEXTURE_2D);
        }
        t->releaseMipLevels(); // the GPU has them; a later upload makes its own
        GLint mag = t->linearFilter ? GL_LINEAR : GL_NEAREST;
        // Without mipmaps the minifying filter must not be one that reads them: GL would count the
        // texture as incomplete and sample it as black.
        GLint min =
            mips ? (t->linearFilter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
        auto wrapMode = [](Texture::Wrap w) -> GLint {
            return w == Texture::Wrap::Clamp            ? GL_CLAMP_TO_EDGE
                   : w == Texture::Wrap::MirroredRepeat ? GL_MIRRORED_REPEAT
                                                        : GL_REPEAT;
        };
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode(t->wrap));
        // The vertical wrap mode follows the horizontal one unless it has been set by itself.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode(t->wrapV.value_or(t->wrap)));
        return &g;
    }

    // Texture coordinates have their origin at the bottom left of the picture, and
    // pictures are stored top row first: rows go up flipped, a slice at a time
    // through a small buffer, so a big picture needs no second copy of itself.
    void uploadRows(GLint level, int width, int height, const uint8_t* src, int first, int end) {
        // The rows are [first, end), counted from the top of the picture, and an empty range
        // uploads nothing. The texture has to be bound and its level must already have storage, as
        // only parts of it are replaced here.
        if (first >= end) {
            return;
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        // As many rows as fit in 256 KiB. A picture 1024 wide has 4096 bytes a row, so 64 rows go
        // at a time; a row bigger than the buffer still goes up alone.
        const int slice = std::max(1, static_cast<int>((256u << 10) / rowBytes));
        for (int y0 = first; y0 < end; y0 += slice) {
            const int y1 = std::min(end, y0 + slice);
            uploadScratch.resize(rowBytes * static_cast<size_t>(y1 - y0));
            for (int y = y0; y < y1; ++y) {
                std::copy_n(&src[static_cast<size_t>(y) * rowBytes], rowBytes,
                            &uploadScratch[static_cast<size_t>(y1 - 1 - y) * rowBytes]);
            }
            // Picture rows y0 to y1 - 1 land in texture rows starting at height - y1. For a height
            // of 100 and the slice 0 to 64 that is row 36, and picture row 0, put last in the
            // buffer, ends up in texture row 99.
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, height - y1, width, y1 - y0, GL_RGBA,
                            GL_UNSIGNED_BYTE, uploadScratch.data());
        }
    }

    // Drops the GL objects of meshes and textures that no longer exist. It invalidates pointers
    // returned by mesh() and texture() for them, so it runs when no draw is pending.
    void purge() {
        std::erase_if(meshes, [](const auto& e) { return e.second.mesh.expired(); });
        std::erase_if(textures, [](const auto& e) { return e.second.texture.expired(); });
    }
};

// The density is one static value shared by all particle systems, so it is set here from the
// quality level and put back to 1 by the destructor.
RenderSystem::RenderSystem() {
    ParticleSystem::setDensity(particleDensity());
}

RenderSystem::~RenderSystem() {
    ParticleSystem::setDensity(1);
}

// The rows run from the lowest to the highest quality, and their position is the level's number.
// lightsPass() keeps its lights in arrays of 8, so no row may ask for more point lights than that.
const std::vector<QualityLevel>& RenderSystem::qualityLevels() {
    static const std::vector<QualityLevel> levels = {
        {"Low", 0, false, false, false, 0.5f, 220, 0.7f, false},
        {"Medium", 4, true, false, true, 0.75f, 400, 0.85f, true},
        {"High", 8, true, true, true, 1.0f, 0, 1.0f, true},
    };
    return levels;
}

void RenderSystem::setQualityLevel(int level) {
    // A number outside the table picks the nearest end: -1 gives 0, and 9 gives 2 with three
    // levels. quality() indexes without a check and relies on this.
    pQuality = std::clamp(level, 0, static_cast<int>(qualityLevels().size()) - 1);
    ParticleSystem::setDensity(particleDensity());
}

void RenderSystem::setHighDetails(bool on) {
    pHighDetails = on;
    ParticleSystem::setDensity(particleDensity());
}

float RenderSystem::particleDensity() const {
    return quality().particleDensity;
}

const QualityLevel& RenderSystem::quality() const {
    return qualityLevels()[pQuality];
}

// Call it with the new GL context current. Gl starts with empty caches, so meshes and textures
// upload again as they are first drawn.
void RenderSystem::attachContext(int width, int height) {
    auto glString = [](GLenum what) {
        const GLubyte* s = glGetString(what);
        // glGetString() returns null when it fails, and a std::string cannot be built from that.
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    log::info("renderer: " + glString(GL_VERSION) + " on " + glString(GL_RENDERER));
    pGl = std::make_unique<Gl>();
    setTargetSize(width, height);
}

// Destroying Gl deletes its GL objects, so the context should still be current. From here on the
// drawing calls return early until a context is attached again.
void RenderSystem::detachContext() {
    pGl.reset();
}

void RenderSystem::setTargetSize(int width, int height) {
    // At least one pixel each way: the height divides the aspect ratio, and a target of size 0
    // could not be drawn into.
    pWidth = std::max(1, width);
    pHeight = std::max(1, height);
}

// Blocks until the GPU has completed all commands given so far, while endFrame() only sends them
// on their way.
void RenderSystem::finish() const {
    if (pGl) {
        glFinish();
    }
}

void RenderSystem::endFrame() const {
    if (pGl) {
        glFlush();
    }
}

void RenderSystem::drawStartupBar(float fraction) const {
    if (!pGl) {
        return;
    }
    // Plain rectangles by scissored clears: no shader needs compiling before the
    // first picture. Display colours, as the framebuffer shows them.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, pWidth, pHeight);
    // A clear is limited by the scissor box and the colour mask, so both are opened up to let the
    // background reach the whole screen.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    auto rect = [](int x, int y, int w, int h, float r, float g, float b) {
        if (w <= 0 || h <= 0) {
            return;
        }
        glScissor(x, y, w, h);
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    glClearColor(0.055f, 0.06f, 0.075f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // A bar across the middle half of the screen, a fifth of the way up.
    const int w = std::max(8, pWidth / 2), h = std::max(6, pHeight / 48);
    const int x = (pWidth - w) / 2, y = pHeight / 5;
    const int edge = std::max(1, h / 6);
    // Painted from back to front: the border as a larger rectangle, the empty bar over it, then
    // the filled part. At a fraction of 0.5 the fill is 320 wide; at 0 its width is 0 and rect()
    // skips it.
    rect(x - edge, y - edge, w + 2 * edge, h + 2 * edge, 0.55f, 0.57f, 0.6f);
    rect(x, y, w, h, 0.13f, 0.14f, 0.16f);
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    rect(x, y, static_cast<int>(std::lround(w * f)), h, 1.0f, 0.62f, 0.1f);
    glDisable(GL_SCISSOR_TEST);
}

// Returns the screen as RGBA with the top row first. Without a context the result has the full
// size but is all zeros.
std::vector<uint8_t> RenderSystem::readPixels() const {
    std::vector<uint8_t> px(static_cast<size_t>(pWidth) * pHeight * 4);
    if (!pGl) {
        return px;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pWidth, pHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows run bottom-up; pictures top-down.
    std::vector<uint8_t> flipped(px.size());
    size_t row = static_cast<size_t>(pWidth) * 4;
    for (int y = 0; y < pHeight; ++y) {
        std::copy_n(&px[y * row], row, &flipped[(pHeight - 1 - y) * row]);
    }
    return flipped;
}

// Steps the particle systems by dt of game time. The live list can hold renderers of several
// runtimes, so only those of the current one are stepped.
void RenderSystem::animate(float dt) {
    if (!Runtime::exists()) {
        return;
    }
    Runtime& rt = Runtime::current();
    // A copy: a system's step may not add or remove systems, but stay safe if it does.
    std::vector<ParticleSystem*> systems;
    liveRenderers().forEach([&](Renderer* r) {
        if (auto* ps = dynamic_cast<ParticleSystem*>(r); ps && &ps->runtime() == &rt) {
            systems.push_back(ps);
        }
    });
    for (ParticleSystem* ps : systems) {
        ps->simulate(dt);
    }
}

namespace {

// What every view of the frame needs of one renderer, worked out once.
struct SceneItem {
    Renderer* renderer = nullptr;
    ParticleSystem* particles = nullptr; // else a mesh renderer
    std::shared_ptr<Mesh> mesh;
    Mat4 model{1};
    Bounds bounds;
    uint32_t layerBit = 1;
};

// What one collect() call found. The pointers are borrowed and the lists are not updated, so they
// serve for the drawing that follows at once and must not be kept over changes to the scene.
struct SceneLists {
    std::vector<SceneItem> renderers;
    const Light* sun = nullptr;
    std::vector<const Light*> points;
    std::vector<Camera*> cameras;
};

// The first MeshHolder on the object that is not about to be destroyed wins over the renderer's
// own mesh, even when it holds no mesh; the renderer is then left out by addRenderer().
std::shared_ptr<Mesh> meshOf(const MeshRenderer& r) {
    const Object& o = r.object();
    for (size_t i = 0; i < o.componentCount(); ++i) {
        const Component* c = o.component(i);
        if (typeid(*c) == typeid(MeshHolder) && !c->destroyRequested()) {
            return static_cast<const MeshHolder*>(c)->mesh;
        }
    }
    return r.mesh();
}

// Adds a renderer unless it has nothing to draw: no live particles, no mesh, or a mesh without
// triangles. Working out matrix and bounds here spares each camera and cube face from doing it
// again.
void addRenderer(SceneLists& s, Renderer* r) {
    SceneItem item;
    item.renderer = r;
    // The mask keeps the shift within 0..31, since shifting a 32-bit value by 32 or more is
    // undefined.
    item.layerBit = 1u << (r->object().layer() & 31);
    // Exact types first: a failed dynamic_cast per renderer and per component
    // costs more than the rest of the list.
    item.particles = typeid(*r) == typeid(ParticleSystem) ? static_cast<ParticleSystem*>(r)
                     : typeid(*r) == typeid(MeshRenderer) ? nullptr
                                                          : dynamic_cast<ParticleSystem*>(r);
    if (item.particles) {
        if (item.particles->particleCount() == 0) {
            return;
        }
        item.bounds = r->bounds();
    } else {
        // Whatever is not a particle system is taken for a MeshRenderer without a check, so a new
        // kind of renderer needs a branch of its own.
        item.mesh = meshOf(*static_cast<MeshRenderer*>(r));
        if (!item.mesh || item.mesh->triangles.empty()) {
            return;
        }
        // The box around the turned local box: centre moved, extents through |M|.
        item.model = r->transform().localToWorld();
        glm::mat3 m(item.model);
        // Absolute values keep the extents from cancelling out under rotation. Extents (1, 2, 3)
        // turned 90 degrees about z become (2, 1, 3). The factor 2 in the next lines is there
        // because Bounds takes a full size.
        glm::mat3 a(glm::abs(m[0]), glm::abs(m[1]), glm::abs(m[2]));
        const Bounds& local = item.mesh->bounds;
        item.bounds = Bounds(Vec3(item.model * Vec4(local.center, 1)), a * local.extents * 2.0f);
    }
    s.renderers.push_back(std::move(item));
}

// The runtime's live renderers, lights and cameras (kept as they change: no walk
// of the world's objects).
SceneLists collect(Runtime& rt) {
    SceneLists s;
    liveRenderers().forEach([&](Renderer* r) {
        if (&r->runtime() == &rt) {
            addRenderer(s, r);
        }
    });
    liveLights().forEach([&](Light* l) {
        if (&l->runtime() != &rt) {
            return;
        }
        if (l->type == Light::Type::Directional) {
            // The first directional light in the live list is the sun and further ones are
            // ignored. Lights of any other type are treated as point lights.
            if (!s.sun) {
                s.sun = l;
            }
        } else {
            s.points.push_back(l);
        }
    });
    liveCameras().forEach([&](Camera* cam) {
        if (&cam->runtime() == &rt) {
            s.cameras.push_back(cam);
        }
    });
    // Cameras with a higher depth draw later, over the earlier ones. The stable sort keeps cameras
    // of equal depth in list order, so they do not swap from frame to frame.
    std::stable_sort(s.cameras.begin(), s.cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return s;
}

// mirrorX: the picture's left and right swapped (cube faces).
View makeView(const Camera& cam, const Mat4& view, float aspect, bool mirrorX = false) {
    View v;
    v.view = view;
    v.proj = cam.projection(aspect);
    if (mirrorX) {
        // Negates clip x after the projection. That also turns the winding of all triangles, so
        // the caller has to set the opposite front face.
        v.proj = glm::scale(Mat4(1), Vec3(-1, 1, 1)) * v.proj;
    }
    v.viewProj = v.proj * v.view;
    v.position = cam.transform().position();
    // The inverse view matrix carries the camera's axes in its columns. They come from the matrix
    // passed in rather than the camera's transform, because a cube face looks elsewhere than the
    // camera.
    Mat4 inv = glm::inverse(view);
    v.right = Vec3(inv[0]);
    v.up = Vec3(inv[1]);
    v.forward = Vec3(inv[2]);
    v.mask = cam.cullingMask;
    // Needs viewProj, mirroring included, so it comes last.
    extractPlanes(v);
    return v;
}

} // namespace

// ---- The passes of one view: lights, culling, opaque, transparent, particles.
// (The interface is drawn over the finished frame by drawGui.)

namespace {

void clearView(const Camera& cam, int width, int height) {
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // glClear() leaves depth alone while depth writes are off, so they are switched on before
    // clearing.
    glDepthMask(GL_TRUE);
    if (cam.clear == Camera::Clear::SolidColor) {
        Color c = cam.clearColor;
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clear == Camera::Clear::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
}

// The sun, the point lights nearest the camera (up to the quality's limit),
// ambient and fog, set on every program.
void lightsPass(RenderSystem::Gl& gl, const RenderSystem& rs, const SceneLists& scene,
                const View& view) {
    const RenderSettings& st = rs.settings();
    const QualityLevel& q = rs.quality();
    std::vector<const Light*> points = scene.points;
    // Sorted by the distance to the edge of a light's range, not to its centre. A light 30 m off
    // with a range of 25 scores 5 and goes before one 10 m off with a range of 2, which scores 8.
    std::sort(points.begin(), points.end(), [&](const Light* a, const Light* b) {
        return glm::distance(a->transform().position(), view.position) - a->range <
               glm::distance(b->transform().position(), view.position) - b->range;
    });
    points.resize(std::min<size_t>(points.size(), q.maxPointLights));
    // Eight is the highest point light limit in qualityLevels(). The resize above keeps the loop
    // inside these arrays.
    Vec4 pointPos[8];
    Vec3 pointCol[8];
    for (size_t i = 0; i < points.size(); ++i) {
        // The range travels in w and is kept above zero.
        pointPos[i] = Vec4(points[i]->transform().position(), std::max(points[i]->range, 1e-3f));
        pointCol[i] = points[i]->linearColor();
    }
    // Without a sun its colour is black, and the downward direction just keeps the vector valid.
    Vec3 sunDir = scene.sun ? scene.sun->transform().forward() : Vec3(0, -1, 0);
    Vec3 sunCol = scene.sun ? scene.sun->linearColor() : Vec3(0);
    // The ambient colour is a display colour; fog is mixed in display values.
    const Color ambient = srgbToLinear(st.ambient), fogColor = st.fogColor;
    float fogMode = 0;
    if (st.fog) {
        fogMode = st.fogMode == RenderSettings::FogMode::Linear        ? 1.0f
                  : st.fogMode == RenderSettings::FogMode::Exponential ? 2.0f
                                                                       : 3.0f;
    }
    // Uniforms belong to one program, so each of the three gets the full set; bindMaterial() can
    // then switch between them within the view without sending any of this again.
    for (Program* p : {gl.lit.get(), gl.body.get(), gl.unlit.get()}) {
        glUseProgram(p->id.get());
        glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(view.viewProj));
        glUniformMatrix4fv(p->view, 1, GL_FALSE, glm::value_ptr(view.view));
        glUniform3f(p->ambient, ambient.r, ambient.g, ambient.b);
        glUniform3fv(p->sunDir, 1, glm::value_ptr(sunDir));
        glUniform3fv(p->sunColor, 1, glm::value_ptr(sunCol));
        glUniform1i(p->pointCount, static_cast<GLint>(points.size()));
        // With no lights pointCount is 0 and the arrays keep old values.
        if (!points.empty()) {
            glUniform4fv(p->pointPosRange, static_cast<GLsizei>(points.size()),
                         glm::value_ptr(pointPos[0]));
            glUniform3fv(p->pointColor, static_cast<GLsizei>(points.size()),
                         glm::value_ptr(pointCol[0]));
        }
        glUniform3f(p->fogColor, fogColor.r, fogColor.g, fogColor.b);
        glUniform4f(p->fog, st.fogStart, st.fogEnd, st.fogDensity, fogMode);
        glUniform3fv(p->cameraPos, 1, glm::value_ptr(view.position));
        glUniform1f(p->specular, q.specular ? 0.5f : 0.0f);
    }
}

// What the view shows: mesh ranges (opaque or see-through) and particle systems.
struct ViewDraws {
    std::vector<Draw> opaque, transparent, particles;
};

// Sorts what the view can see into opaque, see-through and particle draws, uploading meshes as
// they first come into view. Renderers left out by the camera's layer mask count neither as
// visible nor as culled.
ViewDraws cullPass(RenderSystem::Gl& gl, const RenderSystem& rs, const SceneLists& scene,
                   const View& view) {
    const QualityLevel& q = rs.quality();
    RenderStats& stats = gl.stats;
    ViewDraws out;
    // A draw distance of 0 means no limit.
    const float reach = q.drawDistance > 0 ? q.drawDistance : std::numeric_limits<float>::max();
    for (const SceneItem& item : scene.renderers) {
        if (!(view.mask & item.layerBit)) {
            continue;
        }
        // The distance limit applies to the near side of a sphere around the box. With a limit of
        // 200, an object centred 210 m away with a radius of 15 counts as 195 and is drawn.
        if (!visible(view, item.bounds) ||
            glm::distance(item.bounds.center, view.position) - glm::length(item.bounds.extents) >
                reach) {
            ++stats.culledRenderers;
            continue;
        }
        ++stats.visibleRenderers;
        Renderer* r = item.renderer;
        // Distance along the view direction, used to order see-through draws. It is measured at
        // the centre of the box, so one value stands for the whole object.
        float depth = glm::dot(item.bounds.center - view.position, view.forward);
        if (item.particles) {
            const Material* m =
                r->sharedMaterial() ? r->sharedMaterial().get() : gl.defaultParticleMaterial.get();
            out.particles.push_back(Draw{r, m, nullptr, 0, 0, depth, Mat4(1)});
            continue;
        }
        const std::shared_ptr<Mesh>& mesh = item.mesh;
        GpuMesh* g = gl.mesh(mesh);
        const Mat4& model = item.model;
        // A negative determinant means an odd number of negative scales. Two of them cancel out
        // and the winding stays as it was.
        const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
        auto add = [&](const Material* m, GLsizei first, GLsizei count) {
            if (!m) {
                m = gl.defaultMaterial.get();
            }
            // Trims the range to the uploaded indices: with 30 of them, a range of 12 starting at
            // 24 is cut to 6, and one starting at 30 or later is dropped.
            count = std::min(count, g->indexCount - first);
            if (count <= 0) {
                return;
            }
            Draw d{r, m, g, first, count, depth, model, mirrored};
            (m->blend == Material::Blend::Opaque ? out.opaque : out.transparent).push_back(d);
        };
        auto material = [&](size_t i) -> const Material* {
            // With fewer materials than submeshes, the last material covers the rest. With none at
            // all the default material is used.
            return r->materials.empty() ? nullptr
                                        : r->materials[std::min(i, r->materials.size() - 1)].get();
        };
        if (mesh->submeshes.empty()) {
            add(material(0), 0, g->indexCount);
        }
        for (size_t i = 0; i < mesh->submeshes.size(); ++i) {
            add(material(i), static_cast<GLsizei>(mesh->submeshes[i].first),
                static_cast<GLsizei>(mesh->submeshes[i].second));
        }
    }
    return out;
}

// One draw call: instances of one mesh range in one material, or the particles
// of every system that shares a material.
struct Batch {
    // Points into the vector the batches were made from, as members does. That vector must not be
    // sorted, grown or destroyed until the batches are drawn.
    const Draw* draw;
    std::vector<const Draw*> members;
    size_t first = 0; // instance (meshes) or quad (particles) in the view's buffers
    GLsizei count = 0;
};

using DrawKey = std::tuple<const Material*, const GpuMesh*, GLsizei, GLsizei, bool>;
// Draws with equal keys can share a call. mirrored is included because one call has one winding.
// Particle draws have no mesh and an empty range, so for them the material alone decides.
DrawKey keyOf(const Draw& d) {
    return {d.material, d.mesh, d.first, d.count, d.mirrored};
}

// Opaque draws in (program, material, mesh) order: every run of one key is one call.
std::vector<Batch> opaqueBatches(std::vector<Draw>& draws, bool batching) {
    std::vector<Batch> out;
    if (!batching) {
        // Without batching each draw is its own call, grouped by shader just to save program
        // switches.
        std::stable_sort(draws.begin(), draws.end(), [](const Draw& a, const Draw& b) {
            return a.material->shader < b.material->shader;
        });
        for (const Draw& d : draws) {
            out.push_back(Batch{&d, {&d}});
        }
        return out;
    }
    // Materials and meshes compare by address, so their order means nothing; it only puts equal
    // keys side by side, which is what the loop below relies on. Depth testing makes the order of
    // opaque draws irrelevant to the picture.
    std::sort(draws.begin(), draws.end(), [](const Draw& a, const Draw& b) {
        return std::tuple_cat(std::make_tuple(a.material->shader), keyOf(a)) <
               std::tuple_cat(std::make_tuple(b.material->shader), keyOf(b));
    });
    for (const Draw& d : draws) {
        if (out.empty() || keyOf(*out.back().draw) != keyOf(d)) {
            out.push_back(Batch{&d, {}});
        }
        out.back().members.push_back(&d);
    }
    return out;
}

// See-through draws back to front; batched, the copies of one key (the cars'
// blob shadows and windows, one effect's smoke) go together in the place of the
// farthest.
std::vector<Batch> backToFrontBatches(std::vector<Draw>& draws, bool batching) {
    std::stable_sort(draws.begin(), draws.end(),
                     [](const Draw& a, const Draw& b) { return a.depth > b.depth; });
    std::vector<Batch> out;
    if (!batching) {
        for (const Draw& d : draws) {
            out.push_back(Batch{&d, {&d}});
        }
        return out;
    }
    std::map<DrawKey, size_t> slot;
    for (const Draw& d : draws) {
        // The draws come farthest first, so a key gets its place from its farthest copy. With A at
        // 9, B at 7 and A at 5, the result is A with both copies, then B.
        auto [it, fresh] = slot.try_emplace(keyOf(d), out.size());
        if (fresh) {
            out.push_back(Batch{&d, {}});
        }
        out[it->second].members.push_back(&d);
    }
    return out;
}

// The instance matrices of mesh batches, appended to the view's instance list.
void placeInstances(std::vector<Batch>& batches, std::vector<float>& inst) {
    for (Batch& b : batches) {
        // The offset counts on from what is already in the list, so opaque and see-through batches
        // can share one buffer. Three matrices in it make 48 floats, and the next batch starts at
        // 3.
        b.first = inst.size() / 16;
        b.count = static_cast<GLsizei>(b.members.size());
        for (const Draw* d : b.members) {
            const float* m = glm::value_ptr(d->model);
            inst.insert(inst.end(), m, m + 16);
        }
    }
}

// Camera-facing quads of particle batches, farthest first across every system of
// a batch; returns the quads written.
size_t buildParticleQuads(std::vector<Batch>& batches, const View& view,
                          std::vector<float>& quads) {
    const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vec3 facing = -view.forward;
    // order and owner are filled in step: entry i of one belongs to entry i of the other. Sorting
    // the indices instead keeps the pairs together. The particle pointers hold as long as no
    // system is stepped meanwhile.
    std::vector<std::pair<float, const ParticleSystem::Particle*>> order;
    std::vector<const ParticleSystem*> owner;
    std::vector<size_t> idx;
    size_t quadCount = 0;
    for (Batch& b : batches) {
        order.clear();
        owner.clear();
        for (const Draw* d : b.members) {
            const auto& ps = static_cast<const ParticleSystem&>(*d->renderer);
            for (const auto& pt : ps.particles()) {
                order.push_back({glm::dot(pt.position - view.position, view.forward), &pt});
                owner.push_back(&ps);
            }
        }
        idx.resize(order.size());
        for (size_t i = 0; i < idx.size(); ++i) {
            idx[i] = i;
        }
        std::stable_sort(idx.begin(), idx.end(),
                         [&](size_t x, size_t y) { return order[x].first > order[y].first; });
        // first counts quads over all batches, because they go into one vertex buffer and are
        // drawn by their place in it.
        b.first = quadCount;
        b.count = static_cast<GLsizei>(idx.size());
        quadCount += idx.size();
        for (size_t i : idx) {
            const auto& pt = *order[i].second;
            float h = owner[i]->size(pt) * 0.5f;
            for (int k = 0; k < 4; ++k) {
                // The corners lie along the camera's right and up axes, half the size to each
                // side. A size of 2 gives h = 1, so the quad reaches 1 m each way from the
                // particle.
                Vec3 pos = pt.position + (view.right * corners[k].x + view.up * corners[k].y) * h;
                const float vals[kFloatsPerVertex] = {
                    pos.x, pos.y,      pos.z,      facing.x,   facing.y,   facing.z, 1,       0, 0,
                    1,     pt.color.r, pt.color.g, pt.color.b, pt.color.a, uvs[k].x, uvs[k].y};
                quads.insert(quads.end(), vals, vals + kFloatsPerVertex);
            }
        }
    }
    return quadCount;
}

// Issues batches: binds each material's program, pictures and blend state once
// per change.
class Submitter {
public:
    Submitter(RenderSystem::Gl& gl, const QualityLevel& q) : gl(gl), q(q) {
        // The winding of the view is read from GL rather than assumed: render() sets clockwise and
        // renderCube() counter-clockwise. Mirrored meshes then get the opposite of whichever is
        // set.
        glGetIntegerv(GL_FRONT_FACE, &viewFront);
        flippedFront = viewFront == GL_CW ? GL_CCW : GL_CW;
        front = viewFront;
    }
    // Hands back the state that later passes count on: the view's winding, no vertex array bound,
    // depth writes on and blending off.
    ~Submitter() {
        if (front != viewFront) {
            glFrontFace(viewFront);
        }
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    Submitter(const Submitter&) = delete;
    Submitter& operator=(const Submitter&) = delete;

    void draw(const std::vector<Batch>& batches) {
        for (const Batch& b : batches) {
            if (b.count > 0) {
                drawOne(b);
            }
        }
    }

private:
    void drawOne(const Batch& b) {
        const Draw& d = *b.draw;
        bindMaterial(*d.material);
        if (const GLint want = d.mirrored ? flippedFront : viewFront; want != front) {
            glFrontFace(want);
            front = want;
        }
        RenderStats& stats = gl.stats;
        if (d.mesh) {
            // Instances cannot be given a starting number in OpenGL ES 3.0, so the matrix
            // attributes are pointed at the batch's first matrix instead. With first = 3, column 2
            // starts at (48 + 8) * 4 = 224 bytes. The pointers need the instance buffer bound.
            glBindVertexArray(d.mesh->vao.get());
            glBindBuffer(GL_ARRAY_BUFFER, gl.instanceVbo.get());
            for (int c = 0; c < 4; ++c) {
                glVertexAttribPointer(
                    kInstanceAttribute + c, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                    reinterpret_cast<void*>((b.first * 16 + c * 4) * sizeof(float)));
            }
            glDrawElementsInstanced(GL_TRIANGLES, d.count, GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(static_cast<uintptr_t>(d.first) * 4),
                                    b.count);
            stats.triangles += d.count / 3 * b.count;
        } else {
            glBindVertexArray(gl.particleVao.get());
            glDisable(GL_CULL_FACE);
            // Forgetting the material makes the next bindMaterial() set everything again, culling
            // included, even for the same material.
            bound = nullptr; // the culling state is the particles' now
            // Six indices a quad: a batch starting at quad 10 begins at byte 240. The index values
            // already point at the vertices of that quad.
            glDrawElements(GL_TRIANGLES, b.count * 6, GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(b.first * 6 * sizeof(uint32_t)));
            stats.triangles += b.count * 2;
        }
        ++stats.drawCalls;
    }

    void bindMaterial(const Material& m) {
        if (&m == bound) {
            return;
        }
        bound = &m;
        Program* p = m.shader == Material::Shader::Body    ? gl.body.get()
                     : m.shader == Material::Shader::Unlit ? gl.unlit.get()
                                                           : gl.lit.get();
        glUseProgram(p->id.get());
        Color c = srgbToLinear(m.mainColor());
        glUniform4f(p->color, c.r, c.g, c.b, c.a);
        const Material::TextureSlot* main = m.mainSlot();
        std::shared_ptr<Texture> tex = main ? main->texture : gl.white;
        // A cube target cannot be bound as a 2D picture, so white stands in for it and leaves the
        // plain colour.
        if (tex->kind() != Texture::Kind::Image) {
            tex = gl.white;
        }
        // texture() may upload and bind on the active unit, so the unit is chosen before the call.
        // The optional pictures below go back to unit 0 when they are done.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, gl.texture(tex, q.mipmaps)->tex.get());
        Vec2 sc = main ? main->scale : Vec2(1), of = main ? main->offset : Vec2(0);
        glUniform4f(p->mainST, sc.x, sc.y, of.x, of.y);
        glUniform1f(p->additive, m.blend == Material::Blend::Additive ? 1.0f : 0.0f);
        // Emission: "_EmissionColor" times the "_EmissionMap" picture; black when unset.
        Color e = m.hasColor("_EmissionColor") ? m.color("_EmissionColor") : Color(0, 0, 0, 1);
        glUniform3f(p->emission, e.r, e.g, e.b);
        // With a black emission the picture could add nothing, so its upload and binding are
        // skipped.
        if (e.r > 0 || e.g > 0 || e.b > 0) {
            std::shared_ptr<Texture> et = m.texture("_EmissionMap");
            if (!et || et->kind() != Texture::Kind::Image) {
                et = gl.white;
            }
            glActiveTexture(GL_TEXTURE3);
            glBindTexture(GL_TEXTURE_2D, gl.texture(et, q.mipmaps)->tex.get());
            glActiveTexture(GL_TEXTURE0);
            Vec2 es = m.textureScale("_EmissionMap"), eo = m.textureOffset("_EmissionMap");
            glUniform4f(p->emissionST, es.x, es.y, eo.x, eo.y);
        }
        if (p == gl.body.get()) {
            std::shared_ptr<Texture> dmg = m.texture("_Damage");
            if (!dmg || dmg->kind() != Texture::Kind::Image) {
                dmg = gl.clearDamage;
            }
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, gl.texture(dmg, q.mipmaps)->tex.get());
            Vec2 ds = m.textureScale("_Damage"), dof = m.textureOffset("_Damage");
            glUniform4f(p->damageST, ds.x, ds.y, dof.x, dof.y);
            std::shared_ptr<Texture> cube = m.texture("_CubeMap");
            // Reflections need three things: a quality level that allows them, a cube on the
            // material, and that cube being a render target. Otherwise a one-pixel black cube
            // takes the unit and the strength is 0.
            bool reflect = q.reflections && cube && cube->kind() == Texture::Kind::CubeTarget;
            glActiveTexture(GL_TEXTURE2);
            if (reflect) {
                glBindTexture(GL_TEXTURE_CUBE_MAP, gl.texture(cube, false)->tex.get());
            } else {
                if (!gl.blackCube) {
                    gl.blackCube = Texture::cubeTarget(1, "Black");
                }
                glBindTexture(GL_TEXTURE_CUBE_MAP, gl.texture(gl.blackCube, false)->tex.get());
            }
            glUniform1f(p->reflect, reflect ? m.number("_Reflectivity", 0.35f) : 0.0f);
            glActiveTexture(GL_TEXTURE0);
        }
        if (m.doubleSided) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
        }
        switch (m.blend) {
        case Material::Blend::Opaque:
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            break;
        case Material::Blend::Alpha:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // See-through surfaces are still tested against depth but do not write it, so they do
            // not hide what is drawn behind them later.
            glDepthMask(GL_FALSE);
            break;
        case Material::Blend::Additive:
            glEnable(GL_BLEND);
            // Adding light on top of what is there gives the same result in any order, unlike
            // alpha blending.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glDepthMask(GL_FALSE);
            break;
        }
    }

    RenderSystem::Gl& gl;
    const QualityLevel& q;
    // The material set last, compared by address, so a material must not be edited between two
    // batches of one Submitter.
    const Material* bound = nullptr;
    GLint viewFront = GL_CW, flippedFront = GL_CCW, front = GL_CW;
};

} // namespace

// Draws the scene lists for one view into the bound framebuffer.
static void drawView(RenderSystem::Gl& gl, const RenderSystem& rs, const SceneLists& scene,
                     const View& view, const Camera& cam, int width, int height) {
    clearView(cam, width, height);
    lightsPass(gl, rs, scene, view);
    // Culling comes before the scratch lists are claimed below, because it can upload meshes and
    // mesh() fills gl.scratch. The batches point into draws, which therefore stays untouched until
    // the end.
    ViewDraws draws = cullPass(gl, rs, scene, view);
    const bool batching = rs.batching();
    std::vector<Batch> opaque = opaqueBatches(draws.opaque, batching);
    std::vector<Batch> transparent = backToFrontBatches(draws.transparent, batching);
    std::vector<Batch> particles = backToFrontBatches(draws.particles, batching);

    // The view's instance matrices and particle quads, each uploaded once.
    std::vector<float>& inst = gl.instanceScratch;
    std::vector<float>& quads = gl.scratch;
    inst.clear();
    quads.clear();
    placeInstances(opaque, inst);
    placeInstances(transparent, inst);
    const size_t quadCount = buildParticleQuads(particles, view, quads);
    if (!inst.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, gl.instanceVbo.get());
        glBufferData(GL_ARRAY_BUFFER, inst.size() * sizeof(float), inst.data(), GL_STREAM_DRAW);
    }
    if (quadCount > 0) {
        // The vertex array is bound first, since reserveQuads() writes the index buffer bound to
        // it. Refilling the vertex buffer keeps its name, so the attributes described in Gl() stay
        // valid.
        glBindVertexArray(gl.particleVao.get());
        glBindBuffer(GL_ARRAY_BUFFER, gl.particleVbo.get());
        glBufferData(GL_ARRAY_BUFFER, quads.size() * sizeof(float), quads.data(), GL_STREAM_DRAW);
        gl.reserveQuads(quadCount);
    }
    // Particles are placed in the world already: their instance matrix is the identity.
    for (int c = 0; c < 4; ++c) {
        // The particle vertex array leaves attributes 5 to 8 switched off, so the shader reads
        // these constant values. Column 1, for example, is (0, 1, 0, 0).
        glVertexAttrib4f(kInstanceAttribute + c, c == 0, c == 1, c == 2, c == 3);
    }

    Submitter submit(gl, rs.quality());
    submit.draw(opaque);
    // Ground marks, glass and shadows before the smoke and fire that may hang over them.
    submit.draw(transparent);
    submit.draw(particles);
}

void RenderSystem::setRenderScale(float scale) {
    // std::clamp() would let NaN through, so anything not finite becomes full size first.
    pRenderScale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}

float RenderSystem::sceneScale() const {
    // The quality level's scale and the one set by setRenderScale() multiply: 0.8 and 0.5 give
    // 0.4.
    return std::clamp(quality().renderScale * pRenderScale, 0.1f, 1.0f);
}

// Draws the frame: all cameras marked for every frame, in depth order, into the screen or a scene
// target that is then brought to the screen. Does nothing without a context, while suspended or
// without a runtime.
void RenderSystem::render() {
    if (!pGl || pSuspended || !Runtime::exists()) {
        return;
    }
    Gl& gl = *pGl;
    SceneLists scene = collect(Runtime::current());
    int w = pWidth, h = pHeight;
    GLuint target = 0;
    const bool post = postEffects();
    const float scale = sceneScale();
    // The scene is drawn off screen when it is smaller than the screen or the post pass has to
    // read it. At a scale of 0.7, 1280 x 720 becomes 896 x 504.
    if (scale < 1 || post) {
        w = std::max(1, static_cast<int>(std::lround(pWidth * scale)));
        h = std::max(1, static_cast<int>(std::lround(pHeight * scale)));
        target = gl.sceneTarget(w, h);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    // Set for every frame, as the Submitter takes its idea of the front side from this.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    bool any = false;
    // Taken from the screen and not from the scaled target, whose rounded size could have a
    // slightly different shape.
    float aspect = static_cast<float>(pWidth) / static_cast<float>(pHeight);
    for (Camera* cam : scene.cameras) {
        if (!cam->renderEveryFrame) {
            continue;
        }
        View v = makeView(*cam, cam->view(), aspect);
        drawView(gl, *this, scene, v, *cam, w, h);
        any = true;
    }
    // No camera cleared the target, so it is made black here rather than showing leftovers of an
    // earlier frame.
    if (!any) {
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (post) {
        gl.postPass(pWidth, pHeight);
    } else if (target) {
        // Without post effects a filtered copy stretches the scene over the screen. Only colour is
        // copied, as nothing drawn later tests against the scene's depth.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, pWidth, pHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Cube faces drawn during the frame's updates count in this frame.
    pLastStats = gl.stats;
    gl.stats = RenderStats{};
    // Runs after the last camera, when no Draw still points into the mesh cache.
    gl.purge();
}

// Draws the scene around the camera into the faces chosen by faceMask, where bit f is face f in
// GL's order: 37, which is 1 + 4 + 32, draws +X, +Y and -Z. Returns false if nothing could be
// drawn. cube must not be null.
bool RenderSystem::renderCube(Camera& camera, const std::shared_ptr<Texture>& cube, int faceMask) {
    if (!pGl || pSuspended || !Runtime::exists() || cube->kind() != Texture::Kind::CubeTarget) {
        return false;
    }
    Gl& gl = *pGl;
    RenderStats saved = gl.stats;
    SceneLists scene = collect(Runtime::current());
    // Fetched before a face is bound, because creating the cube binds framebuffers of its own and
    // ends with the screen's.
    GpuTexture* target = gl.texture(cube, false);
    // The fixed cube-face orientations. GL samples a face with +s towards -Z on +X (and so
    // on): seen from inside, that is our left-handed view mirrored left to right. So each
    // face is drawn mirrored, which turns the winding: front faces are counter-clockwise.
    static const Vec3 fwd[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    static const Vec3 up[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1},
                               {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
    Vec3 pos = camera.transform().position();
    float savedFov = camera.fieldOfView;
    // 90 degrees with an aspect of 1 makes the six faces meet exactly at their edges. The camera
    // is only borrowed, so its own angle is put back after the loop.
    camera.fieldOfView = 90;
    glFrontFace(GL_CCW);
    for (int f = 0; f < 6; ++f) {
        if (!(faceMask & (1 << f))) {
            continue;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, target->faces[f].get());
        Mat4 view = glm::lookAtLH(pos, pos + fwd[f], up[f]);
        View v = makeView(camera, view, 1.0f, true);
        drawView(gl, *this, scene, v, camera, cube->width(), cube->height());
    }
    camera.fieldOfView = savedFov;
    glFrontFace(GL_CW);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Cube faces count in the frame's totals.
    RenderStats cubeStats = gl.stats;
    // Goes back to the totals from before and adds just the calls and triangles of the faces, so
    // visible and culled counts describe the screen's cameras alone. With 5 calls before and 8
    // after, 3 are added.
    gl.stats = saved;
    gl.stats.drawCalls += cubeStats.drawCalls - saved.drawCalls;
    gl.stats.triangles += cubeStats.triangles - saved.triangles;
    return true;
}

// Draws the interface's batches over the screen in list order, so later ones cover earlier ones.
// Its calls go straight to pLastStats, because render() has already closed the frame's totals.
void RenderSystem::drawGui(const GuiMesh& mesh) {
    if (!pGl || pSuspended || mesh.empty()) {
        return;
    }
    Gl& gl = *pGl;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, pWidth, pHeight);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // The y-down projection mirrors the winding: no culling here.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(gl.gui->id.get());
    glUniform2f(gl.gui->screen, static_cast<float>(pWidth), static_cast<float>(pHeight));
    glBindVertexArray(gl.guiVao.get());
    glBindBuffer(GL_ARRAY_BUFFER, gl.guiVbo.get());
    glBufferData(GL_ARRAY_BUFFER, mesh.vertices.size() * sizeof(GuiVertex), mesh.vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.guiIbo.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh.indices.size() * sizeof(uint32_t),
                 mesh.indices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const GuiBatch& b : mesh.batches) {
        if (b.indexCount == 0) {
            continue;
        }
        std::shared_ptr<Texture> tex = b.texture ? b.texture : gl.white;
        if (tex->kind() != Texture::Kind::Image) {
            tex = gl.white;
        }
        glBindTexture(GL_TEXTURE_2D, gl.texture(tex, false)->tex.get());
        // A clip box without width or height means no clipping.
        if (b.clip.width > 0 && b.clip.height > 0) {
            // Scissor boxes count from the bottom left.
            glEnable(GL_SCISSOR_TEST);
            // The clip's y counts from the top, so it is turned over: on a screen 720 high, a box
            // at y = 100 with a height of 50 starts at 720 - 100 - 50 = 570.
            glScissor(static_cast<GLint>(std::floor(b.clip.x)),
                      static_cast<GLint>(std::floor(pHeight - b.clip.y - b.clip.height)),
                      static_cast<GLsizei>(std::ceil(b.clip.width)),
                      static_cast<GLsizei>(std::ceil(b.clip.height)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * 4));
        ++pLastStats.drawCalls;
        pLastStats.triangles += static_cast<int>(b.indexCount / 3);
    }
    // A scissor box left on would also cut the clears and draws of the next frame.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

std::vector<uint8_t> RenderSystem::readCubeFace(const std::shared_ptr<Texture>& cube,
                                                int face) const {
    if (!pGl || !cube || cube->kind() != Texture::Kind::CubeTarget || face < 0 || face > 5) {
        return {};
    }
    // Looks the cube up without creating it: one that was never drawn or used has nothing to read.
    // The lock() check rules out an entry left by a dead texture at the same address.
    auto it = pGl->textures.find(cube.get());
    if (it == pGl->textures.end() || it->second.texture.lock() != cube) {
        return {};
    }
    int n = cube->width();
    std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, it->second.faces[face].get());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, n, n, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<uint8_t> flipped(px.size());
    size_t row = static_cast<size_t>(n) * 4;
    // GL gives the bottom row first, so the rows are turned over as in readPixels().
    for (int y = 0; y < n; ++y) {
        std::copy_n(&px[y * row], row, &flipped[(n - 1 - y) * row]);
    }
    return flipped;
}

void RenderSystem::registerLoaders(Resources& resources) {
    resources.registerLoader<Texture>({".png", ".jpg", ".tga"},
                                      [](const std::string& file, const std::string& name) {
                                          try {
                                              return Texture::fromFile(file, name);
                                          } catch (const std::exception& e) {
                                              // A picture that cannot be read is logged and comes
                                              // back as null, so one bad file does not throw
                                              // through the loading code.
                                              log::error(e.what());
                                              return std::shared_ptr<Texture>();
                                          }
                                      });
    registerMaterialLoader(resources);
}

} // namespace engine
