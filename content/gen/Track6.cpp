// Track 6: the coastal boulevard at sunset. The approach runs south from the
// hills through a seaside town of pastel hotels and palms to the junction with
// the boulevard along the beach; beyond it the road carries on out over the
// water as the pier, with the fair at its head. The sun sinks into the sea
// ahead of the driver; headlands and hills close the view all round.
#include "Cars.h"
#include "Content.h"
#include "Image.h"
#include "Rng.h"
#include "TrackKit.h"

#include <cmath>
#include <string>
#include <vector>

namespace gen {
namespace {

using namespace kit;
using B = MeshBuilder::BoxCells;

// Where the beach meets the water, and how far the pier head reaches.
constexpr float kBeachEdge = -62.0f;
constexpr float kWaterLine = 0.6f;
constexpr float kPierHead = -340.0f;

Layout coastLayout() {
    Layout L;
    L.number = 6;
    L.streetY = 4.0f;
    L.northEnd = 470;
    L.southEnd = -280;
    L.startZ = 410;
    L.rampStart = 76;
    L.rampLip = 46;
    L.rampHeight = 6.8f;
    L.rampHalfWidth = 7.0f;
    return L;
}

// Pale beach sand with wind ripples and the odd shell.
Image beachSand() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float n = fractalNoise(x / 32.0f, y / 32.0f, 8, 4, 601);
            float ripple = 0.5f + 0.5f * std::sin((x + 10 * n * 16) * 0.28f);
            Rgba c = mixColor(rgb(222, 196, 150), rgb(240, 218, 176), n);
            img.set(x, y, shade(c, 0.97f + 0.05f * ripple));
        }
    }
    img.grain(0.06f, 602, 1);
    return img;
}

// Weathered boards of the pier and the boardwalk.
Image planks() {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            float n = fractalNoise(x / 4.0f, y / 40.0f, 32, 3, 603);
            img.set(x, y, mixColor(rgb(120, 86, 60), rgb(160, 120, 84), n));
        }
    }
    for (int x = 0; x < 128; x += 16) {
        img.fillRect(x, 0, x + 1, 128, rgb(70, 50, 36));
    }
    img.grain(0.06f, 604, 1);
    return img;
}

struct Scenery {
    TrackDoc& t;
    Output& out;
    Rng rng{6601};
    int sand = 0, wood = 0;
};

void groundAndSea(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    s.sand = t.picture(s.out, "BeachSand_Material", "Textures/BeachSand_Texture", beachSand());
    s.wood = t.picture(s.out, "Planks_Material", "Textures/Planks_Texture", planks());
    int road = t.tiled("Street_Material", "Textures/Road_Texture");
    int lines = t.flat("RoadLines_Material", vec4(0.97f, 0.95f, 0.9f, 1));
    streets(t, road, lines);
    int walk = t.tiled("Sidewalk_Material", "Textures/Sidewalk_Texture");
    sidewalks(t, walk);
    const float e = L.blockEdge(), top = L.top();
    // The town's blocks north of the boulevard, paved.
    MeshBuilder g = partBuilder(vec3(0), walk);
    g.color = vec4(0.95f, 0.88f, 0.8f, 1);
    for (float sx : {-1.0f, 1.0f}) {
        float x0 = sx > 0 ? e : -kBoulevardHalf, x1 = sx > 0 ? kBoulevardHalf : -e;
        slab(g, x0, x1, e, L.northEnd, L.streetY - 1, top, 6);
    }
    slab(g, -e, e, L.northEnd, L.northEnd + 40, L.streetY - 1, top, 6);
    t.meshNode("Buildings_Town", g);
    // The beach south of the boulevard, sloping into the sea either side of the pier.
    MeshBuilder b = partBuilder(vec3(0), s.sand);
    for (float sx : {-1.0f, 1.0f}) {
        float x0 = sx > 0 ? e : -kBoulevardHalf - 60, x1 = sx > 0 ? kBoulevardHalf + 60 : -e;
        slab(b, x0, x1, kBeachEdge, -e, L.streetY - 1, top, 10);
        const float z0 = kBeachEdge, z1 = kBeachEdge - 50, y1 = kWaterLine - 0.5f;
        b.quad(vec3(x0, top, z0), vec3(x1, top, z0), vec3(x1, y1, z1), vec3(x0, y1, z1),
               UvRect{x0 / 10, 0, x1 / 10, 5});
    }
    t.meshNode("Buildings_Beach", b);

    // The sea, tinted by the low sun.
    int sea = t.tiled("Sea_Material", "Textures/Water_Texture");
    MeshBuilder w = partBuilder(vec3(0), sea);
    w.color = vec4(0.92f, 0.55f, 0.58f, 1);
    ground(w, -1500, 1500, -1500, 300, kWaterLine, 24);
    t.meshNode("Sea", w);
    // Inland the hills' floor, under the town.
    int grassMat = t.tiled("Hills_Material", "Textures/Grass_Texture");
    MeshBuilder h = partBuilder(vec3(0), grassMat);
    h.color = vec4(0.75f, 0.62f, 0.42f, 1);
    ground(h, -1500, 1500, -e, 1500, L.streetY - 0.4f, 20);
    t.meshNode("Far_Land", h);
}

// The road goes on out over the water on piles: the pier, with a boardwalk
// either side and the fair on its head.
void pier(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    const float top = L.top(), e = L.blockEdge();
    MeshBuilder p = partBuilder(vec3(0), t.world);
    MeshBuilder deck = partBuilder(vec3(0), s.wood);
    // Piles and cross beams under the road from the beach's edge to the head.
    for (float z = kBeachEdge - 4; z > kPierHead; z -= 10) {
        for (float x = -24; x <= 24; x += 8) {
            p.cylinder(vec3(x, (kWaterLine - 2 + L.streetY) * 0.5f, z), 1, 0.45f,
                       L.streetY - kWaterLine + 2, 8, world(wWood), world(wWood));
        }
        p.box(vec3(0, L.streetY - 1.3f, z), vec3(50, 0.6f, 0.8f), world(wWood));
    }
    // The boardwalks beside the road, with railings at their outer edges.
    for (float sx : {-1.0f, 1.0f}) {
        float x0 = sx > 0 ? e : -e - 7, x1 = sx > 0 ? e + 7 : -e;
        ground(deck, x0, x1, L.southEnd - 60, kBeachEdge + 10, top + 0.02f, 4);
        p.box(vec3(sx * (e + 7), top + 0.6f, (L.southEnd - 60 + kBeachEdge) * 0.5f),
              vec3(0.2f, 0.12f, kBeachEdge - L.southEnd + 60), world(wWhite));
        for (float z = kBeachEdge; z > L.southEnd - 60; z -= 4) {
            p.box(vec3(sx * (e + 7), top + 0.5f, z), vec3(0.15f, 1, 0.15f), world(wWhite));
        }
        // The fascia along the pier's edge hides the deck's underside.
        p.box(vec3(sx * (e + 7), L.streetY - 0.5f, (L.southEnd - 60 + kBeachEdge) * 0.5f),
              vec3(0.3f, 1.4f, kBeachEdge - L.southEnd + 60), world(wWood));
    }
    // The road's end beyond the last queue: the pier head, a broad deck.
    ground(deck, -46, 46, kPierHead, L.southEnd - 2, top + 0.02f, 4);
    for (float sx : {-1.0f, 1.0f}) {
        p.box(vec3(sx * 46, L.streetY - 0.5f, (kPierHead + L.southEnd) * 0.5f),
              vec3(0.3f, 1.4f, L.southEnd - kPierHead), world(wWood));
    }
    for (float x = -44; x <= 44; x += 8) {
        p.cylinder(vec3(x, (kWaterLine - 2 + L.streetY) * 0.5f, kPierHead + 2), 1, 0.45f,
                   L.streetY - kWaterLine + 2, 8, world(wWood), world(wWood));
    }
    t.meshNode("Buildings_PierDeck", deck);
    t.meshNode("PierPiles", p);

    // The fair on the head: a pavilion with striped awning, the big wheel and
    // lamps along the boardwalks.
    MeshBuilder f = partBuilder(vec3(0), t.world);
    const vec3 pav(-22, top, kPierHead + 26);
    f.box(pav + vec3(0, 4, 0), vec3(24, 8, 14),
          B{world(wRoof), world(wWood), world(wShopWindow), world(wFacadeCream),
            world(wFacadeCream), world(wFacadeCream)});
    f.taperedBox(pav + vec3(0, 9.5f, 0), vec3(25, 3, 15), vec2(25, 2), vec2(0),
                 B::all(world(wAwning)));
    const vec3 hub(22, top + 24, kPierHead + 30);
    const int spokes = 16;
    for (int k = 0; k < spokes; ++k) {
        float a = k * 360.0f / spokes, r = a * 0.0174533f;
        vec3 rim = hub + vec3(std::cos(r) * 20, std::sin(r) * 20, 0);
        f.box((hub + rim) * 0.5f, vec3(20, 0.35f, 0.35f), world(wWhite), euler(0, 0, a));
        f.box(rim, vec3(8, 0.6f, 0.6f), world(wWhite), euler(0, 0, a + 90));
        f.box(rim + vec3(0, -1.6f, 0), vec3(2, 2.2f, 2),
              world(k % 3 == 0   ? wRed
                    : k % 3 == 1 ? wBlue
                                 : wSteelYellow));
    }
    for (float sx : {-1.0f, 1.0f}) {
        f.box(hub + vec3(sx * 7, -12, 0), vec3(0.8f, 25, 0.8f), world(wWhite),
              euler(0, 0, sx * 16));
    }
    for (float z = kBeachEdge; z > kPierHead; z -= 24) {
        for (float sx : {-1.0f, 1.0f}) {
            f.box(vec3(sx * (e + 6.4f), top + 2.5f, z), vec3(0.2f, 5, 0.2f), world(wBlack));
            f.sphere(vec3(sx * (e + 6.4f), top + 5.2f, z), vec3(0.45f), 4, 6, world(wLampGlow));
        }
    }
    t.meshNode("Far_Fair", f);
}

// A palm: a leaning trunk in short pieces and a crown of drooping fronds.
void palm(MeshBuilder& m, vec3 base, float h, float lean, float yaw) {
    const quat dir = euler(0, yaw, 0);
    vec3 p = base;
    for (int k = 0; k < 5; ++k) {
        float f = (k + 0.5f) / 5.0f;
        vec3 c = base + dir * vec3(0, 0, lean * f * f) + vec3(0, h * f, 0);
        m.box(c, vec3(0.55f - 0.05f * k, h / 5 + 0.15f, 0.55f - 0.05f * k), world(wTrunk));
        p = c;
    }
    const vec3 crown = p + vec3(0, h / 10, 0);
    for (int k = 0; k < 7; ++k) {
        const quat r = euler(28, yaw + k * 360.0f / 7, 0);
        m.box(crown + r * vec3(0, 0, 2.4f), vec3(1.1f, 0.12f, 5), world(wHedge), r);
    }
}

void town(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    const float e = L.blockEdge(), top = L.top();
    // Pastel hotels along the avenue and the boulevard's town side, set back
    // behind the palms of their front gardens.
    const char* facadeTex[] = {"Textures/Facade2_Texture", "Textures/Facade4_Texture",
                               "Textures/Facade1_Texture"};
    const vec4 tints[] = {{1.0f, 0.8f, 0.78f, 1}, {1.0f, 0.92f, 0.8f, 1}, {0.92f, 0.86f, 0.95f, 1}};
    std::vector<MeshBuilder> hotels;
    for (int i = 0; i < 3; ++i) {
        int mat = t.tiled("Facade" + std::to_string(i + 1) + "_Material", facadeTex[i]);
        MeshBuilder m = partBuilder(vec3(0), mat);
        m.color = tints[i];
        hotels.push_back(m);
    }
    MeshBuilder roofs = partBuilder(vec3(0), t.world);
    auto hotel = [&](vec3 c, float wx, float wz, float h) {
        tiledBox(hotels[static_cast<size_t>(s.rng.range(0, 3))], vec3(c.x, top + h * 0.5f, c.z),
                 vec3(wx, h, wz), 4.5f, false);
        roofs.box(vec3(c.x, top + h + 0.2f, c.z), vec3(wx + 0.4f, 0.4f, wz + 0.4f), world(wRoof));
        if (s.rng.chance(0.4)) {
            // A roof terrace's awning.
            roofs.box(vec3(c.x, top + h + 2.6f, c.z), vec3(wx * 0.5f, 0.2f, wz * 0.5f),
                      world(wAwning));
        }
    };
    for (float sx : {-1.0f, 1.0f}) {
        for (float z = 134; z < L.northEnd + 30;) {
            float len = s.rng.uniform(16, 26);
            // A side street opens by the start, where the start views swing round.
            if (z + len < 392 || z > 440) {
                hotel(vec3(sx * (e + 18), 0, z + len * 0.5f), 20, len - 2, s.rng.uniform(10, 26));
            }
            hotel(vec3(sx * (e + 44), 0, z + len * 0.5f), 24, len - 2, s.rng.uniform(16, 36));
            z += len;
        }
        for (float x = 88; x < kBoulevardHalf + 20;) {
            float len = s.rng.uniform(18, 28);
            hotel(vec3(sx * (x + len * 0.5f), 0, e + 18), len - 2, 20, s.rng.uniform(10, 28));
            hotel(vec3(sx * (x + len * 0.5f), 0, e + 44), len - 2, 24, s.rng.uniform(16, 38));
            x += len;
        }
    }
    for (float x = -60; x < 60; x += 24) {
        hotel(vec3(x + 12, 0, L.northEnd + 24), 22, 24, s.rng.uniform(14, 24));
    }
    for (size_t i = 0; i < hotels.size(); ++i) {
        t.meshNode("Buildings_Hotels" + std::to_string(i + 1), hotels[i]);
    }
    t.meshNode("Buildings_HotelRoofs", roofs);

    // Villas with tiled roofs climbing the hills behind the town.
    int tiles = t.tiled("Roof_Material", "Textures/Roof_Texture");
    MeshBuilder villas = partBuilder(vec3(0), t.world);
    MeshBuilder villaRoofs = partBuilder(vec3(0), tiles);
    MeshBuilder hills = partBuilder(vec3(0), t.tiled("Hills_Material", "Textures/Grass_Texture"));
    hills.color = vec4(0.7f, 0.58f, 0.4f, 1);
    for (int k = 0; k < 26; ++k) {
        float a = -1.9f + 3.8f * k / 25.0f + s.rng.uniform(-0.04f, 0.04f);
        float r = s.rng.uniform(430, 620);
        vec3 c(std::sin(a) * r * 1.2f, top, std::cos(a) * r + 120);
        float w = s.rng.uniform(160, 280), d = s.rng.uniform(120, 200), hh = s.rng.uniform(50, 130);
        hills.taperedBox(c + vec3(0, hh * 0.5f - 2, 0), vec3(w, hh, d), vec2(w * 0.3f, d * 0.3f),
                         vec2(0), B::all(UvRect{0, 0, w / 20, hh / 20}));
    }
    for (int k = 0; k < 70; ++k) {
        float sx = s.rng.chance(0.5) ? 1.0f : -1.0f;
        vec3 c(sx * s.rng.uniform(110, 380), top, s.rng.uniform(100, 480));
        if (std::abs(c.z) < 90 && std::abs(c.x) < kBoulevardHalf + 20) {
            continue;
        }
        float w = s.rng.uniform(8, 14), h = s.rng.uniform(5, 8);
        villas.box(c + vec3(0, h * 0.5f, 0), vec3(w, h, w * 0.8f),
                   B{world(wRoof), world(wRoof), world(wShopWindow), world(wFacadeCream),
                     world(wFacadeCream), world(wFacadeCream)});
        villaRoofs.taperedBox(c + vec3(0, h + 1.2f, 0), vec3(w + 1, 2.4f, w * 0.8f + 1),
                              vec2(w + 1, 0.4f), vec2(0), B::all(UvRect{0, 0, 2, 1}));
    }
    t.meshNode("Far_Hills", hills);
    t.meshNode("Far_Villas", villas);
    t.meshNode("Far_VillaRoofs", villaRoofs);

    // Headlands either side of the bay, and a lighthouse on the western one.
    MeshBuilder cliffs = partBuilder(vec3(0), t.world);
    for (float sx : {-1.0f, 1.0f}) {
        for (int k = 0; k < 5; ++k) {
            vec3 c(sx * (440 + k * 40), 0, -80 - k * 90);
            float w = 120 - k * 10, h = 46 - k * 6;
            cliffs.taperedBox(c + vec3(0, h * 0.5f, 0), vec3(w, h, 110), vec2(w * 0.6f, 70),
                              vec2(0), B::all(world(wConcrete)));
        }
    }
    const vec3 lh(-470, 46, -120);
    cliffs.cylinder(lh + vec3(0, 9, 0), 1, 3, 18, 10, world(wWhite), world(wRed), 2.2f);
    cliffs.cylinder(lh + vec3(0, 19.5f, 0), 1, 2.4f, 3, 10, world(wLampGlow), world(wRed));
    t.meshNode("Far_Headlands", cliffs);

    // Palms along the avenue, the boulevard and the beach.
    MeshBuilder palms = partBuilder(vec3(0), t.world);
    for (float z = 30; z < L.northEnd - 10; z += 22) {
        for (float sx : {-1.0f, 1.0f}) {
            palm(palms, vec3(sx * (e + 2.5f), top, z + s.rng.uniform(-3, 3)), s.rng.uniform(8, 12),
                 s.rng.uniform(1, 2.5f), sx > 0 ? 90.0f : -90.0f);
        }
    }
    for (float x = 70; x < kBoulevardHalf; x += 26) {
        for (float sx : {-1.0f, 1.0f}) {
            palm(palms, vec3(sx * x, top, -e - 3), s.rng.uniform(8, 12), s.rng.uniform(1, 3), 180);
            palm(palms, vec3(sx * (x + 13), top, e + 2.5f), s.rng.uniform(8, 11), 1.5f, 0);
        }
    }
    t.meshNode("Palms", palms);

    // The beach: umbrellas, lifeguard towers and huts.
    MeshBuilder beach = partBuilder(vec3(0), t.world);
    const WorldCell colours[] = {wRed, wBlue, wOrange, wSteelYellow, wGreen};
    for (int k = 0; k < 60; ++k) {
        float sx = s.rng.chance(0.5) ? 1.0f : -1.0f;
        vec3 c(sx * s.rng.uniform(30, 320), top, s.rng.uniform(kBeachEdge + 4, -e - 8));
        if (std::abs(c.x) < 75 && c.z > -60) {
            continue;
        }
        beach.box(c + vec3(0, 1.2f, 0), vec3(0.08f, 2.4f, 0.08f), world(wWhite));
        beach.cylinder(c + vec3(0, 2.5f, 0), 1, 1.6f, 0.6f, 8, world(colours[s.rng.range(0, 5)]),
                       world(colours[s.rng.range(0, 5)]), 0.1f);
    }
    for (float x : {-250.0f, -150.0f, 110.0f, 210.0f, 300.0f}) {
        const vec3 c(x, top, kBeachEdge + 8);
        for (float dx : {-1.0f, 1.0f}) {
            for (float dz : {-1.0f, 1.0f}) {
                beach.box(c + vec3(dx, 1.5f, dz), vec3(0.2f, 3, 0.2f), world(wWhite));
            }
        }
        beach.box(
            c + vec3(0, 4, 0), vec3(3, 2, 3),
            B{world(wRed), world(wWhite), world(wRed), world(wWhite), world(wRed), world(wWhite)});
    }
    for (float x = 90; x < 300; x += 38) {
        for (float sx : {-1.0f, 1.0f}) {
            beach.box(vec3(sx * x, top + 1.4f, -e - 9), vec3(3, 2.8f, 3),
                      B{world(wRoof), world(wWood), world(wBlue), world(wWood), world(wWood),
                        world(wWood)});
        }
    }
    t.meshNode("BeachThings", beach);

    // Sailing boats in the bay.
    MeshBuilder boats = partBuilder(vec3(0), t.world);
    for (int k = 0; k < 9; ++k) {
        vec3 c(s.rng.uniform(-380, 380), kWaterLine, s.rng.uniform(-520, -160));
        if (std::abs(c.x) < 60) {
            continue;
        }
        boats.box(c + vec3(0, 0.5f, 0), vec3(2.4f, 1.2f, 8), world(wWhite));
        boats.box(c + vec3(0, 6, 0), vec3(0.2f, 10, 0.2f), world(wWhite));
        std::vector<vec2> sail = {
            {c.z + 0.3f, c.y + 1.8f}, {c.z + 0.3f, c.y + 10.5f}, {c.z + 4, c.y + 1.8f}};
        boats.prism(sail, c.x - 0.05f, c.x + 0.05f, {world(wWhite), world(wWhite), world(wWhite)},
                    world(wWhite));
    }
    t.meshNode("Far_Boats", boats);
}

// The low sun over the sea ahead, and its glitter on the water.
void sunset(Scenery& s) {
    TrackDoc& t = s.t;
    int sunMat = t.flat("Sun_Material", vec4(1.0f, 0.96f, 0.78f, 1), true);
    int glowMat = t.flat("SunGlow_Material", vec4(1.0f, 0.72f, 0.42f, 1), true);
    MeshBuilder sun = partBuilder(vec3(0), sunMat);
    MeshBuilder glow = partBuilder(vec3(0), glowMat);
    const vec3 c(-110, 32, -440);
    const int n = 28;
    for (int k = 0; k < n; ++k) {
        float a0 = k * 6.2832f / n, a1 = (k + 1) * 6.2832f / n;
        vec3 p0 = c + vec3(std::cos(a0), std::sin(a0), 0) * 34.0f;
        vec3 p1 = c + vec3(std::cos(a1), std::sin(a1), 0) * 34.0f;
        // Both faces: seen from the whole bay.
        sun.tri(c, p0, p1);
        sun.tri(c, p1, p0);
    }
    // A path of light on the water from under the sun towards the pier: short
    // glints, wider and sparser nearer the shore.
    for (int k = 0; k < 90; ++k) {
        float f = s.rng.uniform(0, 1);
        vec3 p = c + (vec3(-40, 0, -200) - c) * f;
        float w = s.rng.uniform(2, 6) + 10 * f, l = s.rng.uniform(0.4f, 1.0f);
        float x = p.x + s.rng.uniform(-8, 8) * (0.6f + f), y = kWaterLine + 0.05f;
        glow.quad(vec3(x - w / 2, y, p.z + l), vec3(x + w / 2, y, p.z + l), vec3(x + w / 2, y, p.z),
                  vec3(x - w / 2, y, p.z), UvRect{});
    }
    t.meshNode("Far_Sun", sun);
    t.meshNode("Far_SunGlitter", glow);
}

// The buildings at the seafront junction: the town's on the north corners,
// the boathouse on the beach.
std::vector<BuildingPlace> coastBuildings(const Layout& L) {
    return {
        cornerPlace(L, "OfficeBuilding", {-8.75f, 330}), cornerPlace(L, "CarDealer", {5.25f, 290}),
        cornerPlace(L, "Warehouse", {-5.25f, 370}),      cornerPlace(L, "Kiosk", {1.75f, 170}),
        cornerPlace(L, "PoliceHangar", {-12.25f, 140}),  cornerPlace(L, "Parking", {12.25f, 400})};
}

void props(TrackDoc& t) {
    Rng rng(6602);
    // Beach-party clutter on the avenue: crates of drinks, barrels, fences.
    propGroups(t, {.pieces = {{.type = "Fence"},
                              {.type = "Barrel", .xAdd = 1.5f, .dz = -2},
                              {.type = "Crate", .xScale = -0.9f, .dz = -18},
                              {.type = "Crate", .xScale = -0.9f, .dy = 1.2f, .dz = -18},
                              {.type = "Cone", .xScale = -0.9f, .xAdd = 2, .dz = -14}},
                   .z0 = 380,
                   .step = 46,
                   .x = 9.5f});
    rampCrates(t, 134);
    // Planters, benches and bins on the promenade.
    furniture(t, rng,
              {.kinds = {"Hedge", "Bench", "Mailbox", "Bench", "Hydrant", "Hedge"}, .step = 20});
    landingClutter(t, rng);
    rampFunnel(t);
}

void trafficAndObjects(TrackDoc& t) {
    const Layout& L = t.layout;
    Rng rng(6603);
    parkedTraffic(
        t, rng, {.kinds = {"Sedan", "Hatchback", "Compact", "Taxi", "Pickup", "Sedan"}, .z0 = 170});
    // Beach balls blown onto the road, a boom gate at the hotel drive.
    for (vec3 p : {vec3(-4, L.streetY, 330), vec3(6, L.streetY, 250), vec3(-9, L.streetY, 190)}) {
        object(t, "BeachBall", p);
    }
    object(t, "BoomGate", vec3(kRoadHalf, L.streetY, 220), 180);
    object(t, "TyreStack", vec3(-kRoadHalf + 1, L.streetY, 300));
}

} // namespace

void generateTrack6(Output& out) {
    TrackDoc t(coastLayout());
    Scenery s{t, out};
    groundAndSea(s);
    pier(s);
    town(s);
    sunset(s);
    bounds(t);
    ramp(t);
    lanes(t);
    const std::vector<BuildingPlace> places = coastBuildings(t.layout);
    buildings(t, places);
    props(t);
    trafficAndObjects(t);
    pickUps(t);
    start(t);
    const float y = t.layout.streetY;
    const std::vector<Shot> intro = {
        {"00", {-70, 40, -430}, {-36, 26, -320}, {0, y, -60}},
        {"01", {44, 16, -250}, {34, 11, -170}, {0, y + 2, -20}},
        {"02", {0, 12, 114}, {0, 9, 90}, {0, y + 4, -20}},
        {"03", {-160, 9, -48}, {-96, 7, -44}, {0, y + 3, -30}},
        {"04", {-11, 9, 310}, {-8, 12, 370}, {0, y, 410}},
    };
    cameras(t, intro, places);
    save(out, t);
}

} // namespace gen
