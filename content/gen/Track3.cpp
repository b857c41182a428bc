// Track 3: the desert interstate at noon. The approach is a long straight of
// highway through the sand, past billboards, cacti and a gas station, to the
// crossroads under the interstate flyover (its middle span is the "Bridge").
// Mesas close the horizon all round; the buildings stand at the crossroads,
// on the other hands of the roads than in the city.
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

Layout desertLayout() {
    Layout L;
    L.number = 3;
    L.streetY = 5.0f;
    L.northEnd = 500;
    L.southEnd = -280;
    L.startZ = 440;
    L.rampStart = 80;
    L.rampLip = 48;
    L.rampHeight = 7.0f;
    L.rampHalfWidth = 7.5f;
    L.highway = true;
    L.highwayZ = -62;
    return L;
}

Image sand() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float n = fractalNoise(x / 32.0f, y / 32.0f, 8, 4, 301);
            float ripple = 0.5f + 0.5f * std::sin((y + 6 * n * 16) * 0.35f);
            Rgba c = mixColor(rgb(178, 140, 96), rgb(204, 166, 118), n);
            img.set(x, y, shade(c, 0.96f + 0.06f * ripple));
        }
    }
    img.grain(0.07f, 302, 1);
    return img;
}

// Red rock in horizontal strata.
Image rock() {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y) {
        float band = 0.5f + 0.5f * std::sin(y * 0.42f) * std::sin(y * 0.13f + 1);
        for (int x = 0; x < 128; ++x) {
            float n = fractalNoise(x / 16.0f, y / 6.0f, 8, 3, 303);
            Rgba c = mixColor(rgb(150, 78, 46), rgb(196, 118, 70), 0.6f * band + 0.4f * n);
            img.set(x, y, c);
        }
    }
    img.grain(0.08f, 304, 1);
    return img;
}

// Roadside boards: one picture, four boards, each face takes a quarter.
Image billboards() {
    Image img(256, 256, rgb(240, 236, 225));
    struct Board {
        const char* text;
        Rgba paper, ink;
    };
    const Board boards[] = {{"GAS 24H", rgb(210, 40, 35), rgb(255, 240, 200)},
                            {"MOTEL", rgb(30, 70, 140), rgb(255, 220, 90)},
                            {"DINER", rgb(245, 200, 60), rgb(120, 30, 20)},
                            {"NEXT EXIT", rgb(20, 110, 60), rgb(255, 255, 255)}};
    for (int i = 0; i < 4; ++i) {
        int y0 = i * 64;
        img.fillRect(0, y0, 256, y0 + 64, boards[i].paper);
        img.fillRect(0, y0, 256, y0 + 4, shade(boards[i].paper, 0.6f));
        img.fillRect(0, y0 + 60, 256, y0 + 64, shade(boards[i].paper, 0.6f));
        int w = textWidth(boards[i].text, 5);
        drawText(img, boards[i].text, (256 - w) / 2, y0 + 15, 5, boards[i].ink);
    }
    return img;
}

struct Scenery {
    TrackDoc& t;
    Output& out;
    Rng rng{3301};
};

void desert(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    int sandMat = t.picture(s.out, "Sand_Material", "Textures/Sand_Texture", sand());
    int road = t.tiled("Street_Material", "Textures/Road_Texture");
    int lines = t.flat("RoadLines_Material", vec4(0.97f, 0.97f, 0.95f, 1));
    streets(t, road, lines);
    int shoulder = t.flat("Shoulder_Material", vec4(0.62f, 0.58f, 0.52f, 1));
    sidewalks(t, shoulder);
    // The blocks of sand between the roads, level with the shoulders.
    MeshBuilder g = partBuilder(vec3(0), sandMat);
    const float e = L.blockEdge(), top = L.top();
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            float x0 = sx > 0 ? e : -kBoulevardHalf, x1 = sx > 0 ? kBoulevardHalf : -e;
            float z0 = sz > 0 ? e : L.southEnd, z1 = sz > 0 ? L.northEnd : -e;
            slab(g, x0, x1, z0, z1, L.streetY - 1, top, 12);
        }
    }
    t.meshNode("Buildings_Sand", g);
    // The open desert beyond, out to the mesas: no collider, below the streets.
    MeshBuilder d = partBuilder(vec3(0), sandMat);
    ground(d, -1600, 1600, -1600, 1600, L.streetY - 0.4f, 16);
    t.meshNode("Far_Desert", d);

    // Mesas and buttes all round: tapered rock blocks with flat tops.
    int rockMat = t.picture(s.out, "Rock_Material", "Textures/Rock_Texture", rock());
    MeshBuilder m = partBuilder(vec3(0), rockMat);
    for (int k = 0; k < 34; ++k) {
        float a = k * 6.2832f / 34 + s.rng.uniform(-0.05f, 0.05f);
        float r = s.rng.uniform(480, 820);
        vec3 c(std::sin(a) * r, top, std::cos(a) * r + 60);
        float w = s.rng.uniform(60, 180), dpt = s.rng.uniform(50, 120), h = s.rng.uniform(40, 120);
        float taper = s.rng.uniform(0.55f, 0.85f);
        UvRect cell{0, 0, w / 40, h / 40};
        m.taperedBox(c + vec3(0, h * 0.5f, 0), vec3(w, h, dpt), vec2(w * taper, dpt * taper),
                     vec2(0), MeshBuilder::BoxCells::all(cell));
    }
    // A few lone buttes nearer in, beside the approach.
    for (int k = 0; k < 6; ++k) {
        float sx = k % 2 ? 1.0f : -1.0f;
        vec3 c(sx * s.rng.uniform(250, 320), top, s.rng.uniform(100, 460));
        float w = s.rng.uniform(20, 34), h = s.rng.uniform(25, 55);
        m.taperedBox(c + vec3(0, h * 0.5f, 0), vec3(w, h, w), vec2(w * 0.6f, w * 0.6f), vec2(0),
                     MeshBuilder::BoxCells::all(UvRect{0, 0, w / 40, h / 40}));
    }
    t.meshNode("Far_Mesas", m);
}

void roadside(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    const float top = L.top(), e = L.blockEdge();
    // Billboards on both sides of the approach.
    int boardMat =
        t.picture(s.out, "Billboard_Material", "Textures/Billboard_Texture", billboards());
    MeshBuilder boards = partBuilder(vec3(0), boardMat);
    MeshBuilder posts = partBuilder(vec3(0), t.world);
    int n = 0;
    for (float z = 150; z < L.northEnd - 20; z += 70, ++n) {
        float sx = n % 2 ? 1.0f : -1.0f, x = sx * (e + 9);
        float v0 = (n % 4) * 0.25f;
        UvRect face{0, v0, 1, v0 + 0.25f};
        // Faces the oncoming driver (+z), tilted a little towards the road.
        boards.box(vec3(x, top + 9, z), vec3(14, 4.5f, 0.4f),
                   B{world(wSteelGrey), world(wSteelGrey), face, world(wSteelGrey),
                     world(wSteelGrey), world(wSteelGrey)},
                   euler(0, -sx * 12, 0));
        for (float dx : {-4.0f, 4.0f}) {
            posts.box(vec3(x + dx, top + 3.5f, z - 0.6f), vec3(0.4f, 7, 0.4f), world(wWood));
        }
    }
    t.meshNode("Buildings_Billboards", boards);

    // Cacti scattered over the sand, and telegraph poles along the roads.
    MeshBuilder c = partBuilder(vec3(0), t.world);
    for (int k = 0; k < 90; ++k) {
        float sx = s.rng.chance(0.5) ? 1.0f : -1.0f;
        float x = sx * s.rng.uniform(e + 6, 240), z = s.rng.uniform(-260, L.northEnd - 10);
        if (std::abs(z) < e + 8 || (std::abs(x) < 80 && z < 130 && z > -130)) {
            continue;
        }
        float h = s.rng.uniform(2.5f, 5.5f);
        c.box(vec3(x, top + h * 0.5f, z), vec3(0.7f, h, 0.7f), world(wHedge));
        c.box(vec3(x + 0.8f, top + h * 0.55f, z), vec3(0.5f, h * 0.35f, 0.5f), world(wHedge));
        c.box(vec3(x - 0.7f, top + h * 0.65f, z), vec3(0.45f, h * 0.3f, 0.45f), world(wHedge));
    }
    for (float z = 30; z < L.northEnd; z += 40) {
        posts.box(vec3(-e - 3, top + 5, z), vec3(0.35f, 10, 0.35f), world(wWood));
        posts.box(vec3(-e - 3, top + 9.5f, z), vec3(3, 0.25f, 0.25f), world(wWood));
    }
    for (float x = 60; x < kBoulevardHalf; x += 40) {
        for (float sx : {-1.0f, 1.0f}) {
            posts.box(vec3(sx * x, top + 5, e + 3), vec3(0.35f, 10, 0.35f), world(wWood));
            posts.box(vec3(sx * x, top + 9.5f, e + 3), vec3(0.25f, 0.25f, 3), world(wWood));
        }
    }
    t.meshNode("Cacti", c);
    t.meshNode("SignalPoles", posts);

    // The gas station on the approach: canopy on pillars over two pump islands,
    // the shop behind it.
    MeshBuilder gs = partBuilder(vec3(0), t.world);
    const vec3 g(-e - 22, top, 230);
    gs.box(g + vec3(0, 5.6f, 0), vec3(18, 0.8f, 26),
           B{world(wWhite), world(wWhite), world(wRed), world(wRed), world(wRed), world(wRed)});
    for (float dx : {-7.0f, 7.0f}) {
        for (float dz : {-10.0f, 10.0f}) {
            gs.box(g + vec3(dx, 2.8f, dz), vec3(0.6f, 5.6f, 0.6f), world(wWhite));
        }
    }
    for (float dz : {-6.0f, 6.0f}) {
        gs.box(g + vec3(0, 0.15f, dz), vec3(2.4f, 0.3f, 6), world(wConcrete));
        for (float dd : {-1.5f, 1.5f}) {
            gs.box(g + vec3(0, 1.0f, dz + dd), vec3(0.8f, 1.6f, 0.6f), world(wRed));
        }
    }
    gs.box(g + vec3(-16, 3, 0), vec3(10, 6, 20),
           B{world(wRoof), world(wConcrete), world(wShopWindow), world(wBrick), world(wShopWindow),
             world(wBrick)});
    gs.box(g + vec3(0, 8, 14), vec3(0.5f, 16, 0.5f), world(wSteelGrey));
    gs.box(g + vec3(0, 15, 14), vec3(4, 3, 0.6f), world(wRed));
    t.meshNode("Buildings_GasStation", gs);

    // Motels and sheds along the crossroads, beyond the buildings.
    int motelMat = t.tiled("Facade2_Material", "Textures/Facade2_Texture");
    MeshBuilder motels = partBuilder(vec3(0), motelMat);
    for (float x = 110; x < kBoulevardHalf - 20; x += s.rng.uniform(50, 70)) {
        for (float sx : {-1.0f, 1.0f}) {
            tiledBox(motels, vec3(sx * x, top + 3.5f, e + 14), vec3(34, 7, 12), 4.5f);
            tiledBox(motels, vec3(sx * (x + 20), top + 4.5f, -e - 16), vec3(26, 9, 16), 4.5f);
        }
    }
    for (float z = -100; z > L.southEnd + 20; z -= 60) {
        tiledBox(motels, vec3(-e - 16, top + 3.5f, z), vec3(14, 7, 34), 4.5f);
        tiledBox(motels, vec3(e + 16, top + 3.5f, z - 20), vec3(14, 7, 34), 4.5f);
    }
    t.meshNode("Buildings_Motels", motels);
}

// The buildings of the city's crossroads, mirrored east for west.
// The buildings of the crossroads, mirrored east for west, and the water tower.
std::vector<BuildingPlace> desertBuildings(const Layout& L) {
    const float y = L.top();
    BuildingPlace tower{"WaterTower", {36, y, 185},      0,  {32.8f, y, 188.2f},
                        {},           {36, y + 14, 185}, -45};
    tower.trigger = vec3(-8.75f, L.streetY + 1.2f, 215);
    // The triggers wait on the interstate's lanes, spread along the approach.
    return {cornerPlace(L, "CarDealer", {8.75f, 360}, true),
            cornerPlace(L, "Kiosk", {-1.75f, 180}, true),
            cornerPlace(L, "Warehouse", {-5.25f, 400}, true),
            cornerPlace(L, "PoliceHangar", {12.25f, 150}, true),
            cornerPlace(L, "Parking", {-12.25f, 300}, true), cornerPlace(L, "Bridge", {5.25f, 250}),
            // The town's water tower on the sand across from the gas station.
            tower};
}

void props(TrackDoc& t) {
    Rng rng(3302);
    // Road works on the interstate: barriers and cones in staggered lanes.
    propGroups(t, roadWorks(410, 48, -20));
    // Crates either side of the line to the ramp, not on it.
    rampCrates(t, 140);
    // Mailboxes, barrels and fences on the shoulders.
    furniture(t, rng,
              {.kinds = {"Mailbox", "Barrel", "Fence", "Fence", "Bench", "Dumpster"},
               .z0 = 150,
               .step = 26,
               .jitter = 4});
    landingClutter(t, rng);
    rampFunnel(t);
}

void trafficAndObjects(TrackDoc& t) {
    const Layout& L = t.layout;
    Rng rng(3303);
    // Cars pulled over on the shoulders and at the gas station.
    parkedTraffic(t, rng,
                  {.kinds = {"Pickup", "Sedan", "Van", "Hatchback", "Police", "Pickup"},
                   .z0 = 210,
                   .step = 24,
                   .chance = 0.45});
    object(t, "TyreStack", vec3(-kRoadHalf + 1, L.streetY, 236));
    object(t, "BeachBall", vec3(3, L.streetY, 340));
    object(t, "BoomGate", vec3(kRoadHalf, L.streetY, 280), 180);
}

} // namespace

void generateTrack3(Output& out) {
    TrackDoc t(desertLayout());
    Scenery s{t, out};
    desert(s);
    roadside(s);
    highway(t);
    bounds(t);
    ramp(t);
    lanes(t);
    const std::vector<BuildingPlace> places = desertBuildings(t.layout);
    buildings(t, places);
    props(t);
    trafficAndObjects(t);
    pickUps(t);
    start(t);
    const float y = t.layout.streetY;
    const std::vector<Shot> intro = {
        {"00", {130, 60, 400}, {60, 38, 270}, {0, y, 90}},
        {"01", {-120, 22, -100}, {-80, 16, -30}, {0, y + 10, -62}},
        {"02", {0, 12, 112}, {0, 9, 88}, {0, y + 4, -20}},
        {"03", {-60, 14, 250}, {-40, 10, 200}, {-37, y + 4, 230}},
        {"04", {26, 9, 330}, {18, 12, 390}, {0, y, 440}},
    };
    cameras(t, intro, places);
    save(out, t);
}

} // namespace gen
