// Track 1: a long avenue running south (towards -z) from the start to a big
// junction with an east-west boulevard, a ramp that launches the car over the
// junction into the parked traffic beyond it, an elevated east-west highway
// whose middle span is the "Bridge" building, and the eight buildings around
// the junction. The city stands on an island: falling off its ends drops the
// car below the height at which the run manager blows it up.
//
// The roads, lanes, ramp, bounds, pick-ups and cameras come from the track
// kit; this file adds the city: lawns, blocks of flats, the traffic lights and
// the sea.
#include "Build.h"
#include "Cars.h"
#include "Content.h"
#include "Output.h"
#include "Rng.h"
#include "Textures.h"
#include "TrackKit.h"

#include <cmath>
#include <string>
#include <vector>

namespace gen {
namespace {

using namespace kit;

Layout cityLayout() {
    Layout L;
    L.number = 1;
    L.streetY = 5.0f;
    L.northEnd = 480;
    L.southEnd = -280;
    L.startZ = 420;
    L.rampStart = 74;
    L.rampLip = 44;
    L.rampHeight = 6.5f;
    L.rampHalfWidth = 6.5f;
    L.highway = true;
    L.highwayZ = -60;
    return L;
}

// The blocks between the roads: lawns with the buildings on them.
void lawns(TrackDoc& t) {
    const Layout& L = t.layout;
    MeshBuilder g = partBuilder(vec3(0), t.tiled("Grass_Material", "Textures/Grass_Texture"));
    const float e = L.blockEdge();
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            float x0 = sx > 0 ? e : -kBoulevardHalf, x1 = sx > 0 ? kBoulevardHalf : -e;
            float z0 = sz > 0 ? e : L.southEnd, z1 = sz > 0 ? L.northEnd : -e;
            slab(g, x0, x1, z0, z1, L.streetY - 1, L.top(), 6);
        }
    }
    t.meshNode("Buildings_Blocks", g);
}

// The skyline: plain blocks of flats along the streets, away from the eight buildings.
void skyline(TrackDoc& t) {
    const Layout& L = t.layout;
    const float e = L.blockEdge(), top = L.top();
    Rng rng(5150);
    std::vector<MeshBuilder> sky;
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        sky.push_back(partBuilder(
            vec3(0), t.tiled("Facade" + n + "_Material", "Textures/Facade" + n + "_Texture")));
    }
    MeshBuilder roofs = partBuilder(vec3(0), t.tiled("Roof_Material", "Textures/Roof_Texture"));
    auto tower = [&](float cx, float cz, float wx, float wz, float h) {
        MeshBuilder& m = sky[static_cast<size_t>(rng.range(0, 4))];
        const vec3 c(cx, top + h * 0.5f, cz), hs = vec3(wx, h, wz) * 0.5f;
        tiledBox(m, c, vec3(wx, h, wz), 4, false);
        roofs.quad(c + vec3(-hs.x, hs.y, hs.z), c + vec3(hs.x, hs.y, hs.z),
                   c + vec3(hs.x, hs.y, -hs.z), c + vec3(-hs.x, hs.y, -hs.z),
                   UvRect{0, 0, wx / 8, wz / 8});
    };
    // Along the approach avenue: both sides, from the buildings' blocks to the start.
    for (float z = 140; z < 470; z += rng.uniform(22, 30)) {
        tower(-e - 12, z, 18, rng.uniform(14, 20), rng.uniform(14, 40));
        tower(e + 12, z + 8, 18, rng.uniform(14, 20), rng.uniform(14, 40));
    }
    // Along the boulevard, beyond the junction's buildings.
    for (float x = 80; x < 320; x += rng.uniform(24, 34)) {
        for (float sx : {-1.0f, 1.0f}) {
            tower(sx * x, e + 12, rng.uniform(16, 22), 18, rng.uniform(12, 36));
            tower(sx * (x + 10), -e - 12, rng.uniform(16, 22), 18, rng.uniform(12, 36));
        }
    }
    // South of the highway.
    for (float z = -100; z > -270; z -= rng.uniform(24, 32)) {
        tower(-e - 12, z, 18, 18, rng.uniform(12, 30));
        tower(e + 12, z - 6, 18, 18, rng.uniform(12, 30));
    }
    for (size_t i = 0; i < sky.size(); ++i) {
        t.meshNode("Buildings_Skyline" + std::to_string(i + 1), sky[i]);
    }
    t.meshNode("Buildings_Roofs", roofs);
}

// Street furniture that is not breakable: lamps and the junction's traffic lights.
void signalPoles(TrackDoc& t) {
    const float top = t.layout.top();
    MeshBuilder f = partBuilder(vec3(0), t.world);
    for (float z = 30; z < 470; z += 30) {
        for (float sx : {-1.0f, 1.0f}) {
            f.box(vec3(sx * (kRoadHalf + 1.0f), top + 3.5f, z), vec3(0.2f, 7, 0.2f),
                  world(wSteelGrey));
            f.box(vec3(sx * (kRoadHalf + 0.3f), top + 7.0f, z), vec3(1.6f, 0.2f, 0.4f),
                  world(wLampGlow));
        }
    }
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            vec3 p(sx * (kRoadHalf + 1.5f), top, sz * (kRoadHalf + 1.5f));
            f.box(p + vec3(0, 3, 0), vec3(0.3f, 6, 0.3f), world(wBlack));
            f.box(p + vec3(-sx * 2, 6, 0), vec3(4, 0.3f, 0.3f), world(wBlack));
            for (int k = 0; k < 3; ++k) {
                f.box(p + vec3(-sx * 3.5f, 5.6f - 0.5f * k, 0), vec3(0.5f, 0.45f, 0.5f),
                      world(k == 0   ? wRed
                            : k == 1 ? wOrange
                                     : wGreen));
            }
        }
    }
    t.meshNode("SignalPoles", f);
}

// The sea round the island city, far below the street: no collider.
void sea(TrackDoc& t) {
    MeshBuilder water = partBuilder(vec3(0), t.tiled("Sea_Material", "Textures/Water_Texture"));
    ground(water, -900, 900, -900, 1100, 0.0f, 24);
    t.meshNode("Sea", water);
}

std::vector<BuildingPlace> cityBuildings(const Layout& L) {
    return {
        cornerPlace(L, "OfficeBuilding", {-8.75f, 330}), cornerPlace(L, "CarDealer", {5.25f, 290}),
        cornerPlace(L, "Crane", {-1.75f, 250}),          cornerPlace(L, "Bridge", {8.75f, 210}),
        cornerPlace(L, "Warehouse", {-5.25f, 370}),      cornerPlace(L, "Kiosk", {1.75f, 170}),
        cornerPlace(L, "PoliceHangar", {-12.25f, 140}),  cornerPlace(L, "Parking", {12.25f, 400})};
}

void props(TrackDoc& t) {
    const Layout& L = t.layout;
    const float walkY = L.top();
    // Crate stacks and pallets on the approach lanes: smash through them.
    propGroups(t, {.pieces = {{.type = "Pallet"},
                              {.type = "Crate", .dy = 0.2f},
                              {.type = "Crate", .dy = 1.4f},
                              {.type = "Crate", .xAdd = 1.4f, .dz = 1.5f}},
                   .z0 = 380,
                   .step = 42,
                   .x = 8.75f});
    rampCrates(t, 120, -1.75f, 3.5f);
    // Hedges on the sidewalk edges, with round ends.
    for (float z = 160; z < 460; z += 40) {
        for (float sx : {-1.0f, 1.0f}) {
            const float x = sx * (kRoadHalf + 3.0f);
            prop(t, "HedgeEnd", vec3(x, walkY, z - 2.2f));
            prop(t, "Hedge", vec3(x, walkY, z), 90);
            prop(t, "Hedge", vec3(x, walkY, z + 3), 90);
            prop(t, "HedgeEnd", vec3(x, walkY, z + 5.2f));
        }
    }
    rampFunnel(t);
    Rng rng(6060);
    furniture(t, rng,
              {.kinds = {"Bench", "Hydrant", "Mailbox", "Dumpster", "Barrel", "Fence"},
               .z0 = 150,
               .step = 23,
               .offset = 1.8f});
    landingClutter(t, rng, 10, 2, -60);
    for (float x : {-16.0f, 16.0f}) {
        for (float z : {-16.0f, 16.0f}) {
            prop(t, "Hydrant", vec3(x, walkY, z));
        }
    }
}

void trafficAndObjects(TrackDoc& t) {
    const Layout& L = t.layout;
    Rng rng(7070);
    // Cars parked along the kerbs of the approach.
    parkedTraffic(t, rng,
                  {.kinds = {"Sedan", "Taxi", "Hatchback", "Van", "Compact", "Pickup", "Police",
                             "IceCreamTruck"},
                   .chance = 0.7});
    object(t, "BeachBall", vec3(4, L.streetY, 330));
    object(t, "BeachBall", vec3(-6, L.streetY, 60));
    object(t, "BoomGate", vec3(-kRoadHalf, L.streetY, 230), 0);
}

} // namespace

void generateTrack(Output& out) {
    TrackDoc t(cityLayout());
    streets(t, t.tiled("Street_Material", "Textures/Road_Texture"),
            t.flat("RoadLines_Material", vec4(0.97f, 0.97f, 0.95f, 1)));
    sidewalks(t, t.tiled("Sidewalk_Material", "Textures/Sidewalk_Texture"));
    lawns(t);
    skyline(t);
    highway(t);
    signalPoles(t);
    bounds(t);
    sea(t);
    ramp(t);
    lanes(t);
    const std::vector<BuildingPlace> places = cityBuildings(t.layout);
    buildings(t, places);
    props(t);
    trafficAndObjects(t);
    pickUps(t);
    start(t);
    const float y = t.layout.streetY, deck = t.layout.deckY(), foot = t.layout.rampStart;
    const std::vector<Shot> intro = {
        {"00", {60, 70, 160}, {20, 45, 90}, {0, y, 0}},
        {"01", {-90, 30, -20}, {-70, 25, 40}, {0, y + 5, 0}},
        {"02", {0, 12, foot + 30}, {0, 9, foot + 8}, {0, y + 4, -20}},
        {"03", {80, 40, -90}, {30, 30, -110}, {0, deck, t.layout.highwayZ}},
        // Down the avenue from its north end, over the car at the start: the
        // city ahead, not the sea behind.
        {"04", {8, 16, 472}, {-6, 12, 436}, {0, y, 330}},
    };
    cameras(t, intro, places);
    save(out, t);
}

} // namespace gen
