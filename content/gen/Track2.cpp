// Track 2: the harbour at dusk. The approach runs south down the container
// quay between stacks of boxes to the junction with the dock road; beyond it
// the quay ends in the basin, where ships lie under the gantry cranes and the
// lit city waits across the water. Everything stands on concrete quays above
// the sea: falling off a quay ends in the water.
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

Layout harbourLayout() {
    Layout L;
    L.number = 2;
    L.streetY = 4.0f;
    L.northEnd = 460;
    L.southEnd = -270;
    L.startZ = 400;
    L.rampStart = 72;
    L.rampLip = 42;
    L.rampHeight = 6.5f;
    return L;
}

// Poured concrete in slabs with dark joints and rust streaks.
Image quayConcrete() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float n = fractalNoise(x / 24.0f, y / 24.0f, 8, 4, 201);
            img.set(x, y, shade(rgb(150, 146, 138), 0.82f + 0.3f * n));
        }
    }
    img.fillRect(0, 0, 256, 3, rgb(90, 88, 84));
    img.fillRect(0, 0, 3, 256, rgb(90, 88, 84));
    img.fillRect(0, 127, 256, 129, rgb(105, 100, 95));
    for (int k = 0; k < 5; ++k) {
        float x = 30.0f + k * 47.0f;
        img.line(x, 20, x + 6, 120, 5, rgb(140, 80, 40, 60));
    }
    img.grain(0.06f, 202, 1);
    return img;
}

// The corrugated side of a container: ribs, a dark band and door bars.
Image containerSide() {
    Image img(128, 64, rgb(255, 255, 255));
    for (int x = 0; x < 128; x += 8) {
        img.fillRect(x, 0, x + 3, 64, rgb(205, 205, 205));
    }
    img.fillRect(0, 0, 128, 4, rgb(150, 150, 150));
    img.fillRect(0, 60, 128, 64, rgb(120, 120, 120));
    img.grain(0.05f, 203, 1);
    return img;
}

struct Scenery {
    TrackDoc& t;
    Output& out;
    Rng rng{2201};
};

void quays(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    int quay = t.picture(s.out, "Quay_Material", "Textures/Quay_Texture", quayConcrete());
    int road = t.tiled("Street_Material", "Textures/Road_Texture");
    int lines = t.flat("RoadLines_Material", vec4(0.95f, 0.82f, 0.3f, 1));
    streets(t, road, lines);
    sidewalks(t, quay);
    // The four quay blocks between the roads, with a sheer edge down to the water.
    MeshBuilder g = partBuilder(vec3(0), quay);
    const float e = L.blockEdge(), top = L.top();
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            float x0 = sx > 0 ? e : -kBoulevardHalf, x1 = sx > 0 ? kBoulevardHalf : -e;
            float z0 = sz > 0 ? e : L.southEnd, z1 = sz > 0 ? L.northEnd : -e;
            slab(g, x0, x1, z0, z1, 0.0f, top, 8);
        }
    }
    // The road ends stand on the same quay.
    slab(g, -e, e, L.northEnd, L.northEnd + 30, 0.0f, top, 8);
    slab(g, -e, e, L.southEnd - 12, L.southEnd, 0.0f, top, 8);
    t.meshNode("Buildings_Quays", g);

    // The sea all round, down at the water line.
    int sea = t.tiled("Sea_Material", "Textures/Water_Texture");
    MeshBuilder w = partBuilder(vec3(0), sea);
    ground(w, -1400, 1400, -1400, 1400, 0.6f, 20);
    t.meshNode("Sea", w);

    // Bollards and a yellow edge line along the south quay.
    MeshBuilder b = partBuilder(vec3(0), t.world);
    for (float x = -kBoulevardHalf + 6; x < kBoulevardHalf; x += 12) {
        if (std::abs(x) < e + 2) {
            continue;
        }
        b.cylinder(vec3(x, top + 0.4f, L.southEnd + 1), 1, 0.3f, 0.8f, 6, world(wBlack),
                   world(wBlack));
    }
    b.box(vec3(0, top + 0.01f, L.southEnd + 0.3f), vec3(2 * kBoulevardHalf, 0.02f, 0.4f),
          world(wSteelYellow));
    t.meshNode("Bollards", b);
}

// Container stacks: merged boxes in the shipping lines' colours, one mesh per
// colour group so the whole yard is a handful of draws.
void containers(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    int side =
        t.picture(s.out, "Container_Material", "Textures/Container_Texture", containerSide());
    const vec4 colours[] = {{0.72f, 0.18f, 0.14f, 1},
                            {0.16f, 0.34f, 0.62f, 1},
                            {0.85f, 0.5f, 0.12f, 1},
                            {0.2f, 0.5f, 0.32f, 1},
                            {0.55f, 0.55f, 0.58f, 1}};
    std::vector<MeshBuilder> by;
    for (const vec4& c : colours) {
        MeshBuilder m = partBuilder(vec3(0), side);
        m.color = c;
        by.push_back(m);
    }
    const float top = L.top(), e = L.blockEdge();
    auto stack = [&](float x, float z, bool alongZ, int high) {
        for (int k = 0; k < high; ++k) {
            MeshBuilder& m = by[static_cast<size_t>(s.rng.range(0, 5))];
            vec3 size = alongZ ? vec3(2.5f, 2.6f, 12.2f) : vec3(12.2f, 2.6f, 2.5f);
            m.box(vec3(x, top + 1.3f + 2.6f * k, z), size, UvRect{0, 0, 1, 1});
        }
    };
    // Beside the approach: rows of stacks, lower near the road.
    for (float z = 130; z < L.northEnd - 10; z += 13.5f) {
        for (float sx : {-1.0f, 1.0f}) {
            for (int row = 0; row < 4; ++row) {
                if (s.rng.chance(0.15)) {
                    continue;
                }
                float x = sx * (e + 4 + row * 3.0f);
                stack(x, z, true, std::min(5, 1 + row + s.rng.range(0, 2)));
            }
        }
    }
    // The yards along the dock road, beyond the junction's buildings.
    for (float x = 90; x < kBoulevardHalf - 10; x += 14) {
        for (float sx : {-1.0f, 1.0f}) {
            for (int row = 0; row < 3; ++row) {
                if (s.rng.chance(0.2)) {
                    continue;
                }
                stack(sx * x, e + 4 + row * 3.0f, false, 1 + s.rng.range(0, 4));
                stack(sx * x, -e - 4 - row * 3.0f, false, 1 + s.rng.range(0, 4));
            }
        }
    }
    for (size_t i = 0; i < by.size(); ++i) {
        t.meshNode("Buildings_Containers" + std::to_string(i + 1), by[i]);
    }
}

// Sheds along the quay, the gantry cranes over the basin, the ships and the
// city across the water: static and merged, the far ones without collider.
void skyline(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    const float top = L.top(), e = L.blockEdge();
    int shedMat = t.tiled("Facade3_Material", "Textures/Facade3_Texture");
    MeshBuilder sheds = partBuilder(vec3(0), shedMat);
    MeshBuilder roofs = partBuilder(vec3(0), t.world);
    auto shed = [&](float cx, float cz, float wx, float wz, float h) {
        tiledBox(sheds, vec3(cx, top + h * 0.5f, cz), vec3(wx, h, wz), 5, false);
        roofs.taperedBox(vec3(cx, top + h + 1.2f, cz), vec3(wx + 0.6f, 2.4f, wz + 0.6f),
                         vec2(wx + 0.6f, 1.0f), vec2(0),
                         MeshBuilder::BoxCells::all(world(wCorrugated)));
    };
    for (float z = -90; z > L.southEnd + 40; z -= 42) {
        shed(-e - 24, z, 30, 34, s.rng.uniform(9, 13));
        shed(e + 24, z - 10, 30, 34, s.rng.uniform(9, 13));
    }
    t.meshNode("Buildings_Sheds", sheds);
    t.meshNode("Buildings_ShedRoofs", roofs);

    // Gantry cranes on the south quay, booms out over the basin.
    MeshBuilder g = partBuilder(vec3(0), t.world);
    for (float x : {-230.0f, -150.0f, 120.0f, 200.0f, 280.0f}) {
        const float z = L.southEnd + 6;
        for (float dx : {-6.0f, 6.0f}) {
            for (float dz : {-5.0f, 5.0f}) {
                g.box(vec3(x + dx, top + 16, z + dz), vec3(1.2f, 32, 1.2f), world(wSteelYellow));
            }
        }
        g.box(vec3(x, top + 32, z - 18), vec3(3, 2.5f, 60), world(wSteelYellow));
        g.box(vec3(x, top + 36, z + 2), vec3(10, 6, 8), world(wWhite));
        g.box(vec3(x, top + 20, z), vec3(13, 1.5f, 11), world(wSteelYellow));
    }
    t.meshNode("Buildings_Gantries", g);

    // Ships in the basin, laden with containers.
    MeshBuilder ships = partBuilder(vec3(0), t.world);
    struct Ship {
        float x, z, len;
    };
    const Ship fleet[] = {{-190, -330, 200}, {210, -345, 240}, {-20, -460, 260}};
    for (const Ship& sh : fleet) {
        ships.box(
            vec3(sh.x, 5, sh.z), vec3(sh.len, 12, 30),
            B{world(wRed), world(wBlack), world(wBlack), world(wBlack), world(wRed), world(wRed)});
        ships.box(vec3(sh.x + sh.len * 0.4f, 19, sh.z), vec3(16, 16, 24), world(wWhite));
        for (float k = -0.4f; k < 0.3f; k += 0.1f) {
            ships.box(vec3(sh.x + sh.len * k, 14, sh.z),
                      vec3(sh.len * 0.09f, 6 + 4 * std::abs(std::sin(k * 9)), 26),
                      world(k < 0 ? wBlue : wOrange));
        }
    }
    t.meshNode("Far_Ships", ships);

    // The city across the water: lit towers on the far shores, merged.
    int facades[2] = {t.tiled("Facade1_Material", "Textures/Facade1_Texture"),
                      t.tiled("Facade4_Material", "Textures/Facade4_Texture")};
    MeshBuilder city[2] = {partBuilder(vec3(0), facades[0]), partBuilder(vec3(0), facades[1])};
    for (int k = 0; k < 40; ++k) {
        float a = -1.2f + 2.4f * k / 39.0f + s.rng.uniform(-0.02f, 0.02f);
        float r = s.rng.uniform(400, 520);
        vec3 c(std::sin(a) * r, 0, -std::cos(a) * r - 80);
        float h = s.rng.uniform(30, 110), w = s.rng.uniform(24, 44);
        tiledBox(city[k % 2], vec3(c.x, h * 0.5f, c.z), vec3(w, h, w), 8);
    }
    for (int k = 0; k < 24; ++k) {
        // Beyond the sea to the east and west, behind the start.
        float side = k % 2 ? 1.0f : -1.0f;
        vec3 c(side * s.rng.uniform(420, 520), 0, s.rng.uniform(-100, 600));
        float h = s.rng.uniform(20, 70), w = s.rng.uniform(24, 40);
        tiledBox(city[k % 2], vec3(c.x, h * 0.5f, c.z), vec3(w, h, w), 8);
    }
    t.meshNode("Far_City1", city[0]);
    t.meshNode("Far_City2", city[1]);

    // Sodium lamps along the approach and the dock road.
    MeshBuilder f = partBuilder(vec3(0), t.world);
    for (float z = 30; z < L.northEnd - 10; z += 32) {
        for (float sx : {-1.0f, 1.0f}) {
            f.box(vec3(sx * (kRoadHalf + 1.0f), top + 5, z), vec3(0.25f, 10, 0.25f),
                  world(wSteelGrey));
            f.box(vec3(sx * (kRoadHalf + 0.2f), top + 10, z), vec3(1.8f, 0.25f, 0.5f),
                  world(wLampGlow));
        }
    }
    t.meshNode("SignalPoles", f);
}

std::vector<BuildingPlace> harbourBuildings(const Layout& L) {
    return {cornerPlace(L, "Warehouse", {-5.25f, 350}), cornerPlace(L, "Crane", {-1.75f, 250}),
            cornerPlace(L, "Kiosk", {1.75f, 175}), cornerPlace(L, "PoliceHangar", {-12.25f, 140}),
            cornerPlace(L, "Parking", {12.25f, 300})};
}

void props(TrackDoc& t) {
    Rng rng(2202);
    // Pallets of crates dropped on the quay road.
    propGroups(t, {.pieces = {{.type = "Pallet"},
                              {.type = "Crate", .dy = 0.2f},
                              {.type = "Crate", .dy = 1.4f},
                              {.type = "Crate", .xAdd = -1.4f, .dz = 1.5f}},
                   .z0 = 370,
                   .step = 44,
                   .x = 8.75f,
                   .firstEast = true});
    rampCrates(t, 118, -1.75f, 3.5f);
    // Barrels and fences on the quayside walks.
    furniture(t, rng,
              {.kinds = {"Barrel", "Barrel", "Fence", "Dumpster", "Hydrant", "Barrier"},
               .step = 21,
               .offset = 1.8f});
    landingClutter(t, rng, 12, 3, -60);
    rampFunnel(t);
}

void trafficAndObjects(TrackDoc& t) {
    const Layout& L = t.layout;
    Rng rng(2203);
    parkedTraffic(
        t, rng,
        {.kinds = {"Van", "Pickup", "Sedan", "Van", "Compact", "Taxi"}, .step = 18, .chance = 0.6});
    object(t, "BeachBall", vec3(-4, L.streetY, 320));
    object(t, "BoomGate", vec3(kRoadHalf, L.streetY, 260), 180);
    object(t, "BoomGate", vec3(-kRoadHalf, L.streetY, 210), 0);
}

} // namespace

void generateTrack2(Output& out) {
    TrackDoc t(harbourLayout());
    Scenery s{t, out};
    quays(s);
    containers(s);
    skyline(s);
    bounds(t);
    ramp(t);
    lanes(t);
    const std::vector<BuildingPlace> places = harbourBuildings(t.layout);
    buildings(t, places);
    props(t);
    trafficAndObjects(t);
    pickUps(t);
    start(t);
    const float y = t.layout.streetY;
    const std::vector<Shot> intro = {
        {"00", {-40, 75, -490}, {-20, 45, -290}, {0, y + 10, -40}},
        {"01", {70, 26, 300}, {40, 18, 200}, {0, y, 100}},
        {"02", {0, 11, 102}, {0, 8, 80}, {0, y + 4, -20}},
        {"03", {120, 45, -60}, {60, 35, -100}, {0, y, -40}},
        {"04", {-24, 9, 300}, {-16, 12, 360}, {0, y, 400}},
    };
    cameras(t, intro, places);
    save(out, t);
}

} // namespace gen
