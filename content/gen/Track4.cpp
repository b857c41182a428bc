// Track 4: the mountain pass at night. The approach climbs south between
// guard rails and ploughed snowbanks, through the tunnel under the spur, to
// the crossroads on the saddle where the hotel, the lodges and the road
// depot stand. Sodium lamps light the road in pools, the tunnel glows orange,
// snow falls, and moonlit peaks close the horizon all round.
#include "Build.h"
#include "Cars.h"
#include "Content.h"
#include "Image.h"
#include "Rng.h"
#include "TrackKit.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace gen {
namespace {

using namespace kit;
using B = MeshBuilder::BoxCells;

// The tunnel under the spur, along the approach.
constexpr float kTunnelSouth = 250, kTunnelNorth = 340;
constexpr float kTunnelHalf = 20.4f; // the walls stand just beyond the sidewalks
constexpr float kTunnelHeight = 8.5f;
// The spur's foot either side of the tunnel, where the cuttings begin.
constexpr float kSpurSouth = 222, kSpurNorth = 372;

Layout passLayout() {
    Layout L;
    L.number = 4;
    L.streetY = 6.0f;
    L.northEnd = 480;
    L.southEnd = -280;
    L.startZ = 420;
    L.rampStart = 76;
    L.rampLip = 46;
    L.rampHeight = 6.5f;
    L.rampHalfWidth = 7.0f;
    // The south queues start nearer the junction: down the pass the cars come in
    // fast and flat, and a short leap must still land in traffic.
    L.southLaneZ = -118;
    return L;
}

// Fresh snow: blue-white drifts with a few glints.
Image snow() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float n = fractalNoise(x / 40.0f, y / 40.0f, 6, 4, 401);
            img.set(x, y, mixColor(rgb(196, 206, 224), rgb(238, 242, 250), n));
        }
    }
    Rng rng(402);
    for (int k = 0; k < 160; ++k) {
        img.set(rng.range(0, 256), rng.range(0, 256), rgb(255, 255, 255));
    }
    img.grain(0.03f, 403, 1);
    return img;
}

// Wet asphalt with grey slush in the wheel tracks' gaps and along the kerbs.
Image winterRoad() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float n = fractalNoise(x / 20.0f, y / 20.0f, 12, 4, 404);
            Rgba c = mixColor(rgb(44, 46, 52), rgb(66, 68, 76), n);
            // Slush lies where the tyres do not pass: between and beside the tracks.
            float across = std::fabs(std::fmod(x + 256.0f, 64.0f) - 32.0f) / 32.0f;
            float slush = std::clamp((0.35f - across) * 4.0f, 0.0f, 1.0f) * (0.4f + 0.6f * n);
            img.set(x, y, mixColor(c, rgb(150, 156, 168), slush * 0.6f));
        }
    }
    img.grain(0.06f, 405, 1);
    return img;
}

// Grey granite with snow lodged in its ledges.
Image granite() {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            float n = fractalNoise(x / 12.0f, y / 8.0f, 10, 3, 406);
            Rgba c = mixColor(rgb(70, 72, 82), rgb(118, 120, 130), n);
            // Snow lodges on the odd ledge, broken up by the rock's grain.
            float m = fractalNoise(x / 6.0f, y / 20.0f, 20, 2, 409);
            float ledge = std::sin(y * 0.19f + n * 5) > 0.9f && m > 0.45f ? 1.0f : 0.0f;
            img.set(x, y, mixColor(c, rgb(220, 228, 240), ledge * 0.7f));
        }
    }
    img.grain(0.06f, 407, 1);
    return img;
}

// The tunnel's tiled walls: pale panels, a grimy foot and a reflective band.
Image tunnelWall() {
    Image img(128, 128, rgb(196, 192, 182));
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            float n = fractalNoise(x / 16.0f, y / 16.0f, 8, 3, 408);
            Rgba c = shade(rgb(196, 192, 182), 0.85f + 0.2f * n);
            if (y > 100) {
                c = mixColor(c, rgb(60, 58, 54), (y - 100) / 28.0f);
            }
            img.set(x, y, c);
        }
    }
    for (int k = 0; k < 128; k += 32) {
        img.fillRect(k, 0, k + 2, 128, rgb(120, 118, 112));
        img.fillRect(0, k, 128, k + 2, rgb(120, 118, 112));
    }
    img.fillRect(0, 70, 128, 80, rgb(230, 120, 30));
    img.fillRect(0, 74, 128, 76, rgb(245, 245, 240));
    return img;
}

struct Scenery {
    TrackDoc& t;
    Output& out;
    Rng rng{4401};
    int snowMat = 0;
    int rockMat = 0;
    int lampMat = 0; // the glowing lamp heads, unlit: they shine at night
};

// A point light of the given colour, reaching `range` metres.
void lamp(TrackDoc& t, vec3 p, vec3 colour, float intensity, float range) {
    int n = t.doc.addNode("Light_Lamp" + t.serial("Light_Lamp"), t.root, p);
    t.doc.addComponent(n, "Light",
                       {{"type", 1},
                        {"color", {colour.x, colour.y, colour.z, 1.0f}},
                        {"intensity", intensity},
                        {"range", range}});
}

// The spur's cross-section, highest above the tunnel's middle (m above the kerbs).
const std::vector<vec2>& ridgeProfile() {
    static const std::vector<vec2> ridge = {{kSpurNorth, 0}, {350, 18}, {318, 38},      {296, 46},
                                            {272, 34},       {246, 18}, {kSpurSouth, 0}};
    return ridge;
}

// The ridge's height above the kerbs at z.
float ridgeHeight(float z) {
    const std::vector<vec2>& r = ridgeProfile();
    for (size_t i = 0; i + 1 < r.size(); ++i) {
        if (z <= r[i].x && z >= r[i + 1].x) {
            const float f = (r[i].x - z) / (r[i].x - r[i + 1].x);
            return r[i].y + (r[i + 1].y - r[i].y) * f;
        }
    }
    return 0;
}

// The far peaks and the plain are drawn unlit, with the pass's moonlight baked
// into their colours: they cover half the view, and lit they would pay for
// every lamp near the camera on every pixel.
int unlitCopy(TrackDoc& t, int material, const std::string& name) {
    GltfMaterial m = t.doc.materials[static_cast<size_t>(material)];
    m.name = name;
    m.extras["shader"] = "Unlit";
    return t.doc.addMaterial(m);
}

// The display colour a face of normal n shows under the moon and the night's
// ambient light (the track's "AL", "SC" and "SI").
vec4 moonlit(vec3 n) {
    const vec3 toMoon = glm::normalize(vec3(0.32f, 0.77f, -0.56f));
    const vec3 ambient(0.073f, 0.095f, 0.195f), moon(0.24f, 0.335f, 0.7f);
    const vec3 lin = ambient + moon * std::max(glm::dot(glm::normalize(n), toMoon), 0.0f);
    auto display = [](float c) { return std::pow(std::min(c, 1.0f), 1 / 2.2f); };
    return vec4(display(lin.x), display(lin.y), display(lin.z), 1);
}

// A faceted cone frustum standing on `foot`, each face in its own moonlit shade.
void litFrustum(MeshBuilder& b, vec3 foot, float r0, float r1, float h, int sides, UvRect uv) {
    const float twoPi = 6.28318530718f;
    for (int i = 0; i < sides; ++i) {
        const float a0 = twoPi * i / sides, a1 = twoPi * (i + 1) / sides;
        const vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
        const vec3 p0 = foot + d0 * r0, p1 = foot + d1 * r0;
        const vec3 q0 = foot + vec3(0, h, 0) + d0 * r1, q1 = foot + vec3(0, h, 0) + d1 * r1;
        const vec3 n = glm::cross(p1 - p0, q0 - p0);
        b.color = moonlit(glm::dot(n, d0 + d1) < 0 ? -n : n);
        UvRect r = uv;
        r.u0 = uv.u0 + (uv.u1 - uv.u0) * i / sides;
        r.u1 = uv.u0 + (uv.u1 - uv.u0) * (i + 1) / sides;
        // Seen from outside, clockwise: top left, top right, bottom right, bottom left.
        const bool outward = glm::dot(glm::cross(q1 - q0, p0 - q0), d0 + d1) > 0;
        if (outward) {
            b.quad(q0, q1, p1, p0, r);
        } else {
            b.quad(q1, q0, p0, p1, r);
        }
    }
    b.color = vec4(1);
}

bool inSpur(float z, float margin = 0) {
    return z > kSpurSouth - margin && z < kSpurNorth + margin;
}

void snowfields(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    s.snowMat = t.picture(s.out, "Snow_Material", "Textures/Snow_Texture", snow());
    s.rockMat = t.picture(s.out, "Granite_Material", "Textures/Granite_Texture", granite());
    s.lampMat = t.flat("LampGlow_Material", vec4(1.0f, 0.82f, 0.5f, 1), true);
    int road = t.picture(s.out, "WinterRoad_Material", "Textures/WinterRoad_Texture", winterRoad());
    int lines = t.flat("RoadLines_Material", vec4(0.92f, 0.86f, 0.55f, 1));
    streets(t, road, lines);
    sidewalks(t, s.snowMat);
    // The snowfields between the roads, level with the kerbs.
    MeshBuilder g = partBuilder(vec3(0), s.snowMat);
    const float e = L.blockEdge(), top = L.top();
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            float x0 = sx > 0 ? e : -kBoulevardHalf, x1 = sx > 0 ? kBoulevardHalf : -e;
            float z0 = sz > 0 ? e : L.southEnd, z1 = sz > 0 ? L.northEnd : -e;
            slab(g, x0, x1, z0, z1, L.streetY - 1, top, 12);
        }
    }
    slab(g, -e, e, L.northEnd, L.northEnd + 40, L.streetY - 1, top, 12);
    slab(g, -e, e, L.southEnd - 40, L.southEnd, L.streetY - 1, top, 12);
    t.meshNode("Buildings_Snowfield", g);
    // The snow plain out to the peaks: no collider, just below the streets.
    MeshBuilder d = partBuilder(vec3(0), unlitCopy(t, s.snowMat, "FarSnow_Material"));
    d.color = moonlit(vec3(0, 1, 0));
    kit::ground(d, -1700, 1700, -1700, 1700, L.streetY - 0.4f, 24);
    t.meshNode("Far_Snowfield", d);

    // Banks the ploughs left behind the rails.
    MeshBuilder banks = partBuilder(vec3(0), s.snowMat);
    auto bank = [&](vec3 c, vec3 size, bool alongZ) {
        vec2 topSize = alongZ ? vec2(size.x * 0.35f, size.z - 2) : vec2(size.x - 2, size.z * 0.35f);
        banks.taperedBox(c + vec3(0, size.y * 0.5f, 0), size, topSize, vec2(0),
                         B::all(UvRect{0, 0, 4, 1}));
    };
    for (float sx : {-1.0f, 1.0f}) {
        for (float z = 130; z < L.northEnd; z += 30) {
            if (!inSpur(z + 15, 4)) {
                bank(vec3(sx * (e + 2.2f), top, z + 15), vec3(3.2f, s.rng.uniform(0.8f, 1.5f), 29),
                     true);
            }
        }
        for (float x = 70; x < kBoulevardHalf; x += 30) {
            for (float sz : {-1.0f, 1.0f}) {
                bank(vec3(sx * (x + 15), top, sz * (e + 2.2f)),
                     vec3(29, s.rng.uniform(0.8f, 1.4f), 3.2f), false);
            }
        }
    }
    t.meshNode("Snowbanks", banks);
}

// The spur the tunnel bores through: a snow-covered ridge across the approach,
// cut down to rock where the road runs in.
void spurAndTunnel(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    const float top = L.top(), ceiling = top + kTunnelHeight;
    std::vector<vec2> ridge = ridgeProfile();
    for (vec2& p : ridge) {
        p.y += top;
    }
    std::vector<UvRect> cells;
    for (size_t i = 0; i < ridge.size(); ++i) {
        cells.push_back(UvRect{0, 0, 24, 2});
    }
    MeshBuilder spur = partBuilder(vec3(0), s.snowMat);
    const float inner = kTunnelHalf + 2.6f, outer = 150;
    spur.prism(ridge, -outer, -inner, cells, UvRect{0, 0, 6, 2});
    spur.prism(ridge, inner, outer, cells, UvRect{0, 0, 6, 2});
    const std::vector<vec2> over = {{kTunnelNorth, ceiling + 2},
                                    {kTunnelNorth, top + 24.2f},
                                    {318, top + 38},
                                    {296, top + 46},
                                    {272, top + 34},
                                    {kTunnelSouth, top + 20.5f},
                                    {kTunnelSouth, ceiling + 2}};
    spur.prism(over, -inner, inner, std::vector<UvRect>(over.size(), UvRect{0, 0, 4, 2}),
               UvRect{0, 0, 4, 2});
    // The ridge ends in snowy summits either side, so it reads as a shoulder of the range.
    for (float sx : {-1.0f, 1.0f}) {
        spur.cylinder(vec3(sx * (outer + 30), top + 34, 300), 1, 95, 68, 8, UvRect{0, 0, 8, 2},
                      UvRect{}, 6);
        spur.cylinder(vec3(sx * (outer + 130), top + 28, 310), 1, 110, 56, 8, UvRect{0, 0, 8, 2},
                      UvRect{}, 8);
    }
    t.meshNode("Scenery_Spur", spur);

    // Rock where the road cuts into the spur: its faces beside the road, and
    // the headwalls over the tunnel's mouths.
    MeshBuilder cut = partBuilder(vec3(0), s.rockMat);
    for (float sx : {-1.0f, 1.0f}) {
        const float x0 = sx > 0 ? inner - 0.3f : -inner, x1 = sx > 0 ? inner : -inner + 0.3f;
        cut.prism(ridge, x0, x1, cells, UvRect{0, 0, 12, 4});
    }
    cut.box(vec3(0, (ceiling + 2 + top + 20.5f) * 0.5f, kTunnelSouth - 0.15f),
            vec3(2 * inner, top + 20.5f - ceiling - 2, 0.3f), UvRect{0, 0, 4, 1});
    cut.box(vec3(0, (ceiling + 2 + top + 24.2f) * 0.5f, kTunnelNorth + 0.15f),
            vec3(2 * inner, top + 24.2f - ceiling - 2, 0.3f), UvRect{0, 0, 4, 1.4f});
    t.meshNode("Scenery_Cuttings", cut);

    // The bore: tiled walls, the vault and the concrete portals.
    int wallMat =
        t.picture(s.out, "TunnelWall_Material", "Textures/TunnelWall_Texture", tunnelWall());
    MeshBuilder walls = partBuilder(vec3(0), wallMat);
    const float len = kTunnelNorth - kTunnelSouth, mid = (kTunnelNorth + kTunnelSouth) * 0.5f;
    for (float sx : {-1.0f, 1.0f}) {
        walls.box(vec3(sx * (kTunnelHalf + 1.3f), (L.streetY - 1 + ceiling) * 0.5f, mid),
                  vec3(2.6f, ceiling - L.streetY + 1, len), UvRect{0, 0, len / 5, 2});
        // The vault's haunches, leaning in from the walls.
        walls.box(vec3(sx * (kTunnelHalf - 1.6f), ceiling - 0.9f, mid), vec3(5, 0.6f, len),
                  UvRect{0, 0, len / 5, 1}, euler(0, 0, sx * 32));
    }
    t.meshNode("Buildings_TunnelWalls", walls, false);
    MeshBuilder vault = partBuilder(vec3(0), t.world);
    vault.box(vec3(0, ceiling + 1, mid), vec3(2 * kTunnelHalf + 5.2f, 2, len), world(wConcrete));
    for (float z : {kTunnelSouth, kTunnelNorth}) {
        const float face = z == kTunnelSouth ? -1.0f : 1.0f;
        vault.box(vec3(0, ceiling + 3, z + face * 0.8f), vec3(2 * kTunnelHalf + 9, 6, 1.6f),
                  world(wConcrete));
        for (float sx : {-1.0f, 1.0f}) {
            vault.box(
                vec3(sx * (kTunnelHalf + 3.2f), (L.streetY + ceiling) * 0.5f + 1, z + face * 0.8f),
                vec3(2.8f, ceiling - L.streetY + 2, 1.6f), world(wConcrete));
        }
        // The warning stripes over the mouth.
        vault.box(vec3(0, ceiling + 0.4f, z + face * 1.65f), vec3(2 * kTunnelHalf, 0.8f, 0.1f),
                  world(wHazard));
    }
    t.meshNode("Buildings_TunnelVault", vault);

    // Lamps down the vault: glowing strips, and a light every few strips.
    MeshBuilder strips = partBuilder(vec3(0), s.lampMat);
    for (float z = kTunnelSouth + 6; z < kTunnelNorth - 4; z += 8) {
        for (float sx : {-1.0f, 1.0f}) {
            strips.box(vec3(sx * 9, ceiling - 0.15f, z), vec3(0.5f, 0.2f, 3.5f), UvRect{});
        }
    }
    t.meshNode("TunnelLamps", strips);
    for (float z : {kTunnelSouth + 24, kTunnelNorth - 24}) {
        lamp(t, vec3(0, ceiling - 1, z), vec3(1.0f, 0.62f, 0.3f), 3.6f, 32);
    }
}

// Steel guard rails on posts along the approach and the crossroads' arms.
void guardRails(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    const float top = L.top(), x = kRoadHalf + kWalk - 0.4f;
    MeshBuilder beams = partBuilder(vec3(0), t.world);
    MeshBuilder posts = partBuilder(vec3(0), t.world);
    auto run = [&](vec3 a, vec3 b) {
        vec3 c = (a + b) * 0.5f, d = b - a;
        const bool alongZ = std::fabs(d.z) > std::fabs(d.x);
        const float len = alongZ ? std::fabs(d.z) : std::fabs(d.x);
        beams.box(c + vec3(0, 0.65f, 0), alongZ ? vec3(0.12f, 0.34f, len) : vec3(len, 0.34f, 0.12f),
                  world(wSteelGrey));
        for (float k = 0; k <= len; k += 4) {
            vec3 p = a + d * (k / len);
            posts.box(p + vec3(0, 0.4f, 0), vec3(0.16f, 0.8f, 0.16f), world(wSteelGrey));
        }
    };
    for (float sx : {-1.0f, 1.0f}) {
        run(vec3(sx * x, top, 132), vec3(sx * x, top, kTunnelSouth - 0.5f));
        run(vec3(sx * x, top, kTunnelNorth + 0.5f), vec3(sx * x, top, L.northEnd));
        for (float sz : {-1.0f, 1.0f}) {
            run(vec3(sx * 66, top, sz * x), vec3(sx * (kBoulevardHalf - 2), top, sz * x));
        }
    }
    t.meshNode("Buildings_GuardRails", beams, false);
    t.meshNode("GuardRailPosts", posts);
}

// Sodium lamps along the roads; the nearest few light the snow around them.
void streetLamps(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    const float top = L.top(), e = L.blockEdge();
    MeshBuilder poles = partBuilder(vec3(0), t.world);
    MeshBuilder heads = partBuilder(vec3(0), s.lampMat);
    const vec3 sodium(1.0f, 0.7f, 0.38f);
    // Only the crossroads' lamps (and the tunnel's) cast light: the nearest
    // eight are all the renderer takes, and each costs every lit pixel.
    auto post = [&](vec3 foot, vec3 out, bool casts = false) {
        // `out` points from the pole over the road.
        poles.box(foot + vec3(0, 4.5f, 0), vec3(0.25f, 9, 0.25f), world(wSteelGrey));
        poles.box(foot + vec3(0, 9, 0) + out * 1.0f, vec3(0.2f, 0.2f, 0.2f) + glm::abs(out) * 1.8f,
                  world(wSteelGrey));
        heads.box(foot + vec3(0, 8.8f, 0) + out * 1.9f, vec3(0.7f, 0.25f, 0.7f), UvRect{});
        if (casts) {
            lamp(t, foot + vec3(0, 8.4f, 0) + out * 1.9f, sodium, 4.0f, 30);
        }
    };
    int n = 0;
    for (float z = 110; z < L.northEnd - 10; z += 42, ++n) {
        if (inSpur(z, 6)) {
            continue;
        }
        const float sx = n % 2 ? 1.0f : -1.0f;
        post(vec3(sx * (e - 0.9f), top, z), vec3(-sx, 0, 0));
    }
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            post(vec3(sx * (e - 0.9f), top, sz * (e - 0.9f)), glm::normalize(vec3(-sx, 0, -sz)),
                 true);
        }
        for (float x = 80; x < kBoulevardHalf; x += 60) {
            post(vec3(sx * x, top, (x / 60 > 2 ? 1 : -1) * (e - 0.9f)),
                 vec3(0, 0, x / 60 > 2 ? -1 : 1));
        }
    }
    for (float z = -60; z > L.southEnd; z -= 70) {
        post(vec3(e - 0.9f, top, z), vec3(-1, 0, 0));
    }
    t.meshNode("SignalPoles", poles);
    t.meshNode("LampHeads", heads);
}

// Pines over the snowfields and the peaks all round, merged and far.
void mountains(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    const float top = L.top(), e = L.blockEdge();
    int needles = t.flat("Pine_Material", vec4(0.07f, 0.16f, 0.11f, 1));
    MeshBuilder pines = partBuilder(vec3(0), needles);
    MeshBuilder caps = partBuilder(vec3(0), s.snowMat);
    auto pine = [&](vec3 foot, float h) {
        const float r = h * 0.3f;
        pines.cylinder(foot + vec3(0, h * 0.45f, 0), 1, r, h * 0.9f, 6, UvRect{}, UvRect{},
                       r * 0.05f);
        caps.cylinder(foot + vec3(0, h * 0.78f, 0), 1, r * 0.42f, h * 0.32f, 6, UvRect{0, 0, 1, 1},
                      UvRect{0, 0, 1, 1}, r * 0.03f);
    };
    for (int k = 0; k < 420; ++k) {
        const float sx = s.rng.chance(0.5) ? 1.0f : -1.0f;
        const float x = sx * s.rng.uniform(e + 10, 420), z = s.rng.uniform(-420, 720);
        const bool nearCrossroads = std::fabs(x) < 90 && z < 140 && z > -110;
        const bool onRoad = std::fabs(z) < e + 10 && std::fabs(x) < kBoulevardHalf + 10;
        const bool underSpur = inSpur(z, 10) && std::fabs(x) < 300;
        if (nearCrossroads || onRoad || underSpur) {
            continue;
        }
        pine(vec3(x, top, z), s.rng.uniform(7, 15));
    }
    // On the spur's flanks, above the cuttings.
    for (int k = 0; k < 60; ++k) {
        const float sx = s.rng.chance(0.5) ? 1.0f : -1.0f;
        const float x = sx * s.rng.uniform(40, 140), z = s.rng.uniform(256, 338);
        pine(vec3(x, top + ridgeHeight(z) - 0.6f, z), s.rng.uniform(7, 13));
    }
    t.meshNode("Scenery_Pines", pines);
    t.meshNode("Scenery_PineSnow", caps);

    // The range: granite peaks with snow caps, rings of them at two distances.
    MeshBuilder rock = partBuilder(vec3(0), unlitCopy(t, s.rockMat, "FarRock_Material"));
    MeshBuilder white = partBuilder(vec3(0), unlitCopy(t, s.snowMat, "FarPeakSnow_Material"));
    auto peak = [&](vec3 c, float r, float h) {
        const float snowLine = 0.5f;
        litFrustum(rock, c, r, r * (1 - snowLine), h * snowLine + 0.5f, 7,
                   UvRect{0, 0, r / 40, h / 60});
        litFrustum(white, c + vec3(0, h * snowLine, 0), r * (1 - snowLine) + 0.5f, r * 0.02f,
                   h * (1 - snowLine), 7, UvRect{0, 0, r / 24, h / 24});
    };
    for (int ring = 0; ring < 2; ++ring) {
        const int count = ring == 0 ? 30 : 24;
        for (int k = 0; k < count; ++k) {
            const float a = k * 6.2832f / count + s.rng.uniform(-0.06f, 0.06f) + ring * 0.1f;
            // The near ring stands clear of the fog; the far one is a faint silhouette.
            const float d = ring == 0 ? s.rng.uniform(560, 720) : s.rng.uniform(780, 920);
            const vec3 c(std::sin(a) * d, top - 2, std::cos(a) * d + 80);
            const float h = ring == 0 ? s.rng.uniform(90, 170) : s.rng.uniform(200, 320);
            peak(c, s.rng.uniform(130, 210) * (ring ? 1.3f : 1.0f), h);
        }
    }
    t.meshNode("Far_PeakRock", rock);
    t.meshNode("Far_PeakSnow", white);
}

// Snow falling over the road: boxes of flakes along the approach and round
// the crossroads (none in the tunnel). Each lives a few seconds and fades in
// and out, so the fall is full almost as soon as the track shows.
void snowfall(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    ParticleDesc p;
    p.looping = true;
    p.duration = 5;
    p.startLifetime = 5;
    p.startSpeed = 1.8f;
    p.startSize = 0.2f;
    p.startVariation = 0.4f;
    p.startColor = {0.9f, 0.93f, 1.0f, 0.85f};
    p.shape = "Box";
    p.material = "Materials/Particles/Dust_Material";
    p.colorOverLifetime = {
        {0.0f, {1, 1, 1, 0}}, {0.15f, {1, 1, 1, 1}}, {0.85f, {1, 1, 1, 1}}, {1.0f, {1, 1, 1, 0}}};
    // One fall per stretch of the route, each its own draw: as few as cover it.
    auto fall = [&](vec3 c, float wx, float wz) {
        p.boxSize = {wx, wz, 22}; // across the ground; 22 m deep along the fall
        p.rateOverTime = wx * wz * 0.012f;
        p.maxParticles = static_cast<int>(p.rateOverTime * p.startLifetime * 1.2f);
        int n = t.doc.addNode("Snowfall_PS" + t.serial("Snowfall_PS"), t.root,
                              c + vec3(0, L.top() + 12, 0), euler(90, 0, 0));
        t.doc.addComponent(n, "ParticleSystem", particleFields(p));
    };
    fall(vec3(0, 0, 440), 96, 96);
    fall(vec3(0, 0, 180), 96, 96);
    fall(vec3(0, 0, 84), 96, 96);
    fall(vec3(0, 0, -30), 180, 132);
    fall(vec3(0, 0, -150), 96, 108);
}

// The hotel and the kiosk keep their city corners; the road depot, the
// mountain rescue station and the ski lodges' car park stand mirrored.
// The triggers wait on the approach's lanes, one in the tunnel.
std::vector<BuildingPlace> passBuildings(const Layout& L) {
    return {cornerPlace(L, "OfficeBuilding", {-8.75f, 380}), cornerPlace(L, "Kiosk", {1.75f, 170}),
            cornerPlace(L, "Warehouse", {-5.25f, 300}, true),
            cornerPlace(L, "PoliceHangar", {12.25f, 140}, true),
            cornerPlace(L, "Parking", {8.75f, 215}, true)};
}

// Chalets and the grit store beyond the buildings, lit windows in the night.
void chalets(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    const float top = L.top(), e = L.blockEdge();
    int wood = t.tiled("Facade3_Material", "Textures/Facade3_Texture");
    MeshBuilder walls = partBuilder(vec3(0), wood);
    MeshBuilder roofs = partBuilder(vec3(0), s.snowMat);
    auto chalet = [&](vec3 c, float w, float d, float h) {
        tiledBox(walls, c + vec3(0, h * 0.5f, 0), vec3(w, h, d), 4.5f, false);
        roofs.taperedBox(c + vec3(0, h + 2.2f, 0), vec3(w + 2, 4.4f, d + 1.4f), vec2(w + 2, 0.6f),
                         vec2(0), B::all(UvRect{0, 0, 3, 1}));
    };
    for (float x = 110; x < kBoulevardHalf - 20; x += s.rng.uniform(48, 66)) {
        for (float sx : {-1.0f, 1.0f}) {
            chalet(vec3(sx * x, top, e + 16), 18, 12, 7);
            chalet(vec3(sx * (x + 22), top, -e - 18), 14, 12, 6);
        }
    }
    for (float z = -110; z > L.southEnd + 20; z -= 64) {
        chalet(vec3(-e - 16, top, z), 12, 20, 6);
        chalet(vec3(e + 18, top, z - 24), 12, 16, 7);
    }
    t.meshNode("Buildings_Chalets", walls);
    t.meshNode("Buildings_ChaletRoofs", roofs);
}

void props(TrackDoc& t) {
    Rng rng(4402);
    // Grit pallets and clearing crews' barriers on the way up, none in the tunnel.
    PropGroups works = roadWorks(400, 52, -18);
    works.skip = [](float z) { return inSpur(z, 2); };
    propGroups(t, works);
    // Crates beside the line to the ramp, not on it.
    rampCrates(t, 136);
    // Snow fences, grit barrels and benches on the sidewalks.
    furniture(t, rng, {.kinds = {"Fence", "Fence", "Barrel", "Barrel", "Bench", "Mailbox"}});
    landingClutter(t, rng, 10, 2, -60);
    rampFunnel(t);
}

void trafficAndObjects(TrackDoc& t) {
    const Layout& L = t.layout;
    Rng rng(4403);
    // Cars pulled over to fit chains, on the kerb lanes of the approach.
    parkedTraffic(t, rng,
                  {.kinds = {"Pickup", "Van", "Sedan", "Hatchback", "Police", "Van"}, .step = 20});
    object(t, "TyreStack", vec3(kRoadHalf - 1, L.streetY, 392));
    object(t, "BoomGate", vec3(-kRoadHalf, L.streetY, 205), 0);
    object(t, "BoomGate", vec3(kRoadHalf, L.streetY, 360), 180);
}

} // namespace

void generateTrack4(Output& out) {
    TrackDoc t(passLayout());
    Scenery s{t, out};
    snowfields(s);
    spurAndTunnel(s);
    guardRails(s);
    streetLamps(s);
    mountains(s);
    chalets(s);
    snowfall(s);
    bounds(t);
    ramp(t);
    lanes(t);
    const std::vector<BuildingPlace> places = passBuildings(t.layout);
    buildings(t, places);
    props(t);
    trafficAndObjects(t);
    pickUps(t);
    start(t);
    const float y = t.layout.streetY;
    const std::vector<Shot> intro = {
        // Down over the crossroads from above the peaks' shoulder.
        {"00", {-150, 90, -260}, {-70, 50, -150}, {0, y, 0}},
        // Along the guard rail to the tunnel's mouth.
        {"01", {8, 10, 150}, {6, 11, 212}, {0, y + 4, kTunnelSouth}},
        // Up the ramp to the lamps of the crossroads.
        {"02", {0, 12, 110}, {0, 9, 90}, {0, y + 4, -20}},
        // Over the spur, the road diving into the mountain.
        {"03", {70, 70, 420}, {40, 62, 380}, {0, y + 4, kTunnelNorth}},
        // Back to the start behind the northern portal.
        {"04", {-12, 14, 350}, {-8, 13, 386}, {0, y, 420}},
    };
    cameras(t, intro, places);
    save(out, t);
}

} // namespace gen
