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
            float ledge = std::sin(y * 0.31f + n * 3) > 0.82f ? 1.0f : 0.0f;
            img.set(x, y, mixColor(c, rgb(220, 228, 240), ledge * 0.8f));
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

bool inSpur(float z, float margin = 0) {
    return z > kSpurSouth - margin && z < kSpurNorth + margin;
}

void snowfields(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    s.snowMat = t.picture(s.out, "Snow_Material", "Textures/Snow_Texture", snow());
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
    MeshBuilder d = partBuilder(vec3(0), s.snowMat);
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
    // The ridge's cross-section, highest above the tunnel's middle.
    const std::vector<vec2> ridge = {{kSpurNorth, top}, {350, top + 18}, {318, top + 38},
                                     {296, top + 46},   {272, top + 34}, {246, top + 18},
                                     {kSpurSouth, top}};
    std::vector<UvRect> cells;
    for (size_t i = 0; i < ridge.size(); ++i) {
        cells.push_back(UvRect{0, 0, 24, 2});
    }
    MeshBuilder spur = partBuilder(vec3(0), s.snowMat);
    spur.prism(ridge, -460, -(kTunnelHalf + 2.6f), cells, UvRect{0, 0, 6, 2});
    spur.prism(ridge, kTunnelHalf + 2.6f, 460, cells, UvRect{0, 0, 6, 2});
    const std::vector<vec2> over = {{kTunnelNorth, ceiling + 2},
                                    {kTunnelNorth, top + 24.2f},
                                    {318, top + 38},
                                    {296, top + 46},
                                    {272, top + 34},
                                    {kTunnelSouth, top + 20.5f},
                                    {kTunnelSouth, ceiling + 2}};
    spur.prism(over, -(kTunnelHalf + 2.6f), kTunnelHalf + 2.6f,
               std::vector<UvRect>(over.size(), UvRect{0, 0, 4, 2}), UvRect{0, 0, 4, 2});
    t.meshNode("Scenery_Spur", spur);

    // Rock faces of the cuttings either side of the road, in front of each portal.
    int rockMat = t.picture(s.out, "Granite_Material", "Textures/Granite_Texture", granite());
    MeshBuilder cut = partBuilder(vec3(0), rockMat);
    for (float sx : {-1.0f, 1.0f}) {
        for (auto [z0, z1] :
             {std::pair{kSpurSouth, kTunnelSouth}, std::pair{kTunnelNorth, kSpurNorth}}) {
            const float h = 16;
            cut.taperedBox(vec3(sx * (kTunnelHalf + 5), top + h * 0.5f, (z0 + z1) * 0.5f),
                           vec3(8, h, z1 - z0), vec2(3, z1 - z0), vec2(sx * 2.5f, 0),
                           B::all(UvRect{0, 0, (z1 - z0) / 8, h / 8}));
        }
    }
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
    for (float z = kTunnelSouth + 12; z < kTunnelNorth; z += 22) {
        lamp(t, vec3(0, ceiling - 1, z), vec3(1.0f, 0.62f, 0.3f), 3.2f, 26);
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
    auto post = [&](vec3 foot, vec3 out) {
        // `out` points from the pole over the road.
        poles.box(foot + vec3(0, 4.5f, 0), vec3(0.25f, 9, 0.25f), world(wSteelGrey));
        poles.box(foot + vec3(0, 9, 0) + out * 1.0f, vec3(0.2f, 0.2f, 0.2f) + glm::abs(out) * 1.8f,
                  world(wSteelGrey));
        heads.box(foot + vec3(0, 8.8f, 0) + out * 1.9f, vec3(0.7f, 0.25f, 0.7f), UvRect{});
        lamp(t, foot + vec3(0, 8.4f, 0) + out * 1.9f, sodium, 4.0f, 30);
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
            post(vec3(sx * (e - 0.9f), top, sz * (e - 0.9f)), glm::normalize(vec3(-sx, 0, -sz)));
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
        if (nearCrossroads || onRoad || inSpur(z, 10)) {
            continue;
        }
        pine(vec3(x, top, z), s.rng.uniform(7, 15));
    }
    // On the spur's flanks, above the cuttings.
    for (int k = 0; k < 60; ++k) {
        const float sx = s.rng.chance(0.5) ? 1.0f : -1.0f;
        const float x = sx * s.rng.uniform(40, 400), z = s.rng.uniform(256, 338);
        const float rise = 46 - std::fabs(z - 296) * 0.75f;
        pine(vec3(x, top + rise - 3, z), s.rng.uniform(7, 13));
    }
    t.meshNode("Scenery_Pines", pines);
    t.meshNode("Scenery_PineSnow", caps);

    // The range: granite peaks with snow caps, rings of them at two distances.
    int rockMat = t.picture(s.out, "Peak_Material", "Textures/Granite_Texture", granite());
    MeshBuilder rock = partBuilder(vec3(0), rockMat);
    MeshBuilder white = partBuilder(vec3(0), s.snowMat);
    auto peak = [&](vec3 c, float r, float h) {
        const float snowLine = 0.5f;
        rock.cylinder(c + vec3(0, h * snowLine * 0.5f, 0), 1, r, h * snowLine, 7,
                      UvRect{0, 0, r / 12, h / 24}, UvRect{}, r * (1 - snowLine));
        white.cylinder(c + vec3(0, h * (0.5f + snowLine * 0.5f) - 0.5f, 0), 1,
                       r * (1 - snowLine) + 0.5f, h * (1 - snowLine) + 1, 7,
                       UvRect{0, 0, r / 24, h / 24}, UvRect{}, r * 0.02f);
    };
    for (int ring = 0; ring < 2; ++ring) {
        const int count = ring == 0 ? 30 : 24;
        for (int k = 0; k < count; ++k) {
            const float a = k * 6.2832f / count + s.rng.uniform(-0.06f, 0.06f) + ring * 0.1f;
            // The near ring stands clear of the fog; the far one is a faint silhouette.
            const float d = ring == 0 ? s.rng.uniform(480, 640) : s.rng.uniform(720, 900);
            const vec3 c(std::sin(a) * d, top - 2, std::cos(a) * d + 100);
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
    p.startSize = 0.16f;
    p.startVariation = 0.4f;
    p.startColor = {0.9f, 0.93f, 1.0f, 0.85f};
    p.maxParticles = 500;
    p.rateOverTime = 90;
    p.shape = "Box";
    p.boxSize = {64, 64, 22}; // x, z across the road; 22 m deep along the fall
    p.material = "Materials/Particles/Dust_Material";
    p.colorOverLifetime = {
        {0.0f, {1, 1, 1, 0}}, {0.15f, {1, 1, 1, 1}}, {0.85f, {1, 1, 1, 1}}, {1.0f, {1, 1, 1, 0}}};
    auto fall = [&](vec3 c) {
        int n = t.doc.addNode("Snowfall_PS" + t.serial("Snowfall_PS"), t.root,
                              c + vec3(0, L.top() + 12, 0), euler(90, 0, 0));
        t.doc.addComponent(n, "ParticleSystem", particleFields(p));
    };
    for (float z = L.northEnd - 30; z > -200; z -= 62) {
        if (z > kTunnelSouth - 20 && z < kTunnelNorth + 20) {
            continue;
        }
        fall(vec3(0, 0, z));
    }
    for (float x : {-90.0f, 90.0f}) {
        fall(vec3(x, 0, 0));
    }
}

// The hotel and the kiosk keep their city corners; the road depot, the
// mountain rescue station and the ski lodges' car park stand mirrored.
std::vector<BuildingPlace> passBuildings() {
    const float s = 6.0f, y = s + kKerb;
    auto mirror = [](BuildingPlace b) {
        b.pos.x = -b.pos.x;
        b.charge.x = -b.charge.x;
        b.viewPivot.x = -b.viewPivot.x;
        b.yaw = -b.yaw;
        b.viewYaw = -b.viewYaw;
        return b;
    };
    std::vector<BuildingPlace> places = {
        {"OfficeBuilding", {40, y, 40}, 225, {31.5f, y, 34}, {}, {40, y + 12, 40}, 225},
        {"Kiosk", {24, y, 24}, 225, {22, y, 22}, {}, {24, y + 2, 24}, 225},
        mirror({"Warehouse", {-45, y, -40}, 0, {-34, y, -29.2f}, {}, {-45, y + 5, -40}, 45, 46}),
        mirror({"PoliceHangar", {48, y, 95}, -90, {35.2f, y, 100}, {}, {48, y + 6, 95}, 270}),
        mirror({"Parking", {-48, y, 95}, 0, {-32.5f, y, 95}, {}, {-48, y + 6, 95}, 90}),
    };
    // The triggers wait on the approach's lanes, one in the tunnel.
    const vec3 triggers[] = {{-8.75f, s + 1.2f, 380},
                             {1.75f, s + 1.2f, 170},
                             {-5.25f, s + 1.2f, 300},
                             {12.25f, s + 1.2f, 140},
                             {8.75f, s + 1.2f, 215}};
    for (size_t i = 0; i < places.size(); ++i) {
        places[i].trigger = triggers[i];
    }
    return places;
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
    const Layout& L = t.layout;
    Rng rng(4402);
    const float y = L.streetY, walkY = L.top();
    auto prop = [&](const std::string& type, vec3 p, float yaw = 0) {
        t.marker("Destructible_" + type + t.serial("Destructible_"), p, yaw);
    };
    // Grit pallets and clearing crews' barriers on the way up.
    for (int k = 0; k < 6; ++k) {
        const float z = 400 - k * 52.0f, x = (k % 2 ? 1 : -1) * 10.5f;
        if (inSpur(z, 2)) {
            continue;
        }
        prop("Barrier", vec3(x, y, z));
        prop("Cone", vec3(x - 2, y, z + 3));
        prop("Cone", vec3(x + 2, y, z + 3));
        prop("Pallet", vec3(-x * 0.8f, y, z - 18));
        prop("Crate", vec3(-x * 0.8f, y + 0.2f, z - 18));
        prop("Crate", vec3(-x * 0.8f, y + 1.4f, z - 18));
    }
    // Crates beside the line to the ramp, not on it.
    for (int k = 0; k < 4; ++k) {
        prop("Crate", vec3((k % 2 ? 1 : -1) * 5.25f, y, 136.0f - k * 2));
    }
    // Snow fences, grit barrels and benches on the sidewalks.
    const char* walk[] = {"Fence", "Fence", "Barrel", "Barrel", "Bench", "Mailbox"};
    for (float z = 140; z < L.northEnd - 10; z += 22) {
        for (float sx : {-1.0f, 1.0f}) {
            prop(walk[rng.range(0, 6)],
                 vec3(sx * (kRoadHalf + 2.0f), walkY, z + rng.uniform(-3, 3)),
                 sx > 0 ? -90.0f : 90.0f);
        }
    }
    for (int k = 0; k < 10; ++k) {
        prop(k % 2 ? "Barrel" : "Cone", vec3(rng.uniform(-12, 12), y, rng.uniform(-60, -25)));
    }
    rampFunnel(t);
}

void trafficAndObjects(TrackDoc& t) {
    const Layout& L = t.layout;
    Rng rng(4403);
    // Cars pulled over to fit chains, on the kerb lanes of the approach.
    const char* kinds[] = {"Pickup", "Van", "Sedan", "Hatchback", "Police", "Van"};
    for (float z = 200; z < L.northEnd - 20; z += 20) {
        for (float sx : {-1.0f, 1.0f}) {
            if (rng.chance(0.5)) {
                t.marker(std::string("Traffic_") + kinds[rng.range(0, 6)] + t.serial("Traffic_"),
                         vec3(sx * 12.25f, L.streetY, z + rng.uniform(-3, 3)),
                         sx > 0 ? 0.0f : 180.0f);
            }
        }
    }
    t.marker("Object_TyreStack" + t.serial("Object_"), vec3(kRoadHalf - 1, L.streetY, 392));
    t.marker("Object_BoomGate" + t.serial("Object_"), vec3(-kRoadHalf, L.streetY, 205), 0);
    t.marker("Object_BoomGate" + t.serial("Object_"), vec3(kRoadHalf, L.streetY, 360), 180);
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
    const std::vector<BuildingPlace> places = passBuildings();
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
