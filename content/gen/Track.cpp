// Track 1: a long avenue running south (towards -z) from the start to a big
// junction with an east-west boulevard, a ramp that launches the car over the
// junction into the parked traffic beyond it, an elevated east-west highway
// whose middle span is the "Bridge" building, and the eight buildings around
// the junction. The street level is kStreetY: falling off the city ends below
// the height at which the run manager blows the car up.
//
// Lanes: every road carries lanes 1-4 one way and 5-8 the other, 3.5 m apart.
// Each queue grows from its marker towards the junction, so the front of a
// traffic-light queue (E1-4 westbound, W1-4 eastbound) waits at the junction.
#include "Build.h"
#include "Cars.h"
#include "Content.h"
#include "Output.h"
#include "Rng.h"
#include "Textures.h"
#include "TrackKit.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace gen {
namespace {

using B = MeshBuilder::BoxCells;

constexpr float kStreetY = 5.0f;
constexpr float kRoadHalf = 14.0f;     // 8 lanes of 3.5 m
constexpr float kWalk = 6.0f;          // sidewalk width
constexpr float kAvenueNorth = 480.0f; // z of the avenue's north end
constexpr float kAvenueSouth = -280.0f;
constexpr float kBoulevardHalf = 330.0f; // x extent of the east-west road (traffic wraps at 300)
constexpr float kDeckY = kStreetY + 12.0f;
constexpr float kHighwayZ = -60.0f;

std::string serial(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

struct Track {
    Document doc;
    int root;
    int track; // the "Track1" child carrying the camera dummies
    int world;
    int road, walk, grass, facade[4], roofMat, wall, lines;

    Track() {
        root = doc.addNode("Track1_Prefab");
        track = doc.addNode("Track1", root);
        world = worldMaterial(doc);
        road = tiled("Street_Material", "Textures/Road_Texture");
        walk = tiled("Sidewalk_Material", "Textures/Sidewalk_Texture");
        grass = tiled("Grass_Material", "Textures/Grass_Texture");
        for (int i = 0; i < 4; ++i) {
            facade[i] = tiled("Facade" + std::to_string(i + 1) + "_Material",
                              "Textures/Facade" + std::to_string(i + 1) + "_Texture");
        }
        roofMat = tiled("Roof_Material", "Textures/Roof_Texture");
        GltfMaterial inv;
        inv.name = "InvisibleWall_Material";
        inv.baseColor = vec4(1, 1, 1, 0);
        inv.alphaMode = "BLEND";
        inv.extras = {
            {"shader", "Unlit"}, {"blend", "Alpha"}, {"colors", {{"_BaseColor", {1, 1, 1, 0}}}}};
        wall = doc.addMaterial(inv);
        GltfMaterial ln;
        ln.name = "RoadLines_Material";
        ln.baseColor = vec4(0.97f, 0.97f, 0.95f, 1);
        ln.extras = {{"shader", "Lit"}, {"colors", {{"_BaseColor", {0.97, 0.97, 0.95, 1}}}}};
        lines = doc.addMaterial(ln);
    }
    int tiled(const std::string& name, const std::string& tex) {
        return texturedMaterial(doc, name, tex, "Lit", "_MainTex");
    }
    // An empty marker node directly under the prefab.
    int marker(const std::string& name, vec3 p, float yaw = 0) {
        return doc.addNode(name, root, p, euler(0, yaw, 0));
    }
    int meshNode(const std::string& name, MeshBuilder& b, int parent = -1) {
        int n = doc.addNode(name, parent < 0 ? root : parent);
        doc.setMesh(n, b.build(name));
        return n;
    }
};

// A horizontal rectangle facing up, its picture repeating every `tile` metres.
void ground(MeshBuilder& b, float x0, float x1, float z0, float z1, float y, float tile) {
    b.quad(vec3(x0, y, z1), vec3(x1, y, z1), vec3(x1, y, z0), vec3(x0, y, z0),
           UvRect{x0 / tile, -z1 / tile, x1 / tile, -z0 / tile});
}

// A raised slab with kerb sides (sidewalks, plazas).
void slab(MeshBuilder& b, float x0, float x1, float z0, float z1, float y0, float y1, float tile) {
    ground(b, x0, x1, z0, z1, y1, tile);
    UvRect k{0, 0, 1, 0.05f};
    b.quad(vec3(x1, y1, z1), vec3(x0, y1, z1), vec3(x0, y0, z1), vec3(x1, y0, z1), k);
    b.quad(vec3(x0, y1, z0), vec3(x1, y1, z0), vec3(x1, y0, z0), vec3(x0, y0, z0), k);
    b.quad(vec3(x0, y1, z1), vec3(x0, y1, z0), vec3(x0, y0, z0), vec3(x0, y0, z1), k);
    b.quad(vec3(x1, y1, z0), vec3(x1, y1, z1), vec3(x1, y0, z1), vec3(x1, y0, z0), k);
}

void streets(Track& t) {
    MeshBuilder b = partBuilder(vec3(0), t.road);
    // The avenue, north and south of the junction, and the junction itself.
    ground(b, -kRoadHalf, kRoadHalf, kRoadHalf, kAvenueNorth, kStreetY, 8);
    t.meshNode("Street_AvenueNorth", b);
    MeshBuilder s = partBuilder(vec3(0), t.road);
    ground(s, -kRoadHalf, kRoadHalf, kAvenueSouth, -kRoadHalf, kStreetY, 8);
    t.meshNode("Street_AvenueSouth", s);
    MeshBuilder j = partBuilder(vec3(0), t.road);
    ground(j, -kRoadHalf, kRoadHalf, -kRoadHalf, kRoadHalf, kStreetY, 8);
    t.meshNode("Street_Junction", j);
    MeshBuilder e = partBuilder(vec3(0), t.road);
    ground(e, kRoadHalf, kBoulevardHalf, -kRoadHalf, kRoadHalf, kStreetY, 8);
    t.meshNode("Street_BoulevardEast", e);
    MeshBuilder w = partBuilder(vec3(0), t.road);
    ground(w, -kBoulevardHalf, -kRoadHalf, -kRoadHalf, kRoadHalf, kStreetY, 8);
    t.meshNode("Street_BoulevardWest", w);

    // Lane lines (no collider): dashes between lanes, a double line in the middle.
    MeshBuilder l = partBuilder(vec3(0), t.lines);
    const float y = kStreetY + 0.012f;
    auto dash = [&](float x0, float x1, float z0, float z1) {
        l.quad(vec3(x0, y, z1), vec3(x1, y, z1), vec3(x1, y, z0), vec3(x0, y, z0), UvRect{});
    };
    for (float x : {-10.5f, -7.0f, -3.5f, 3.5f, 7.0f, 10.5f}) {
        for (float z = kRoadHalf + 4; z < kAvenueNorth - 4; z += 9) {
            dash(x - 0.08f, x + 0.08f, z, z + 4);
        }
        for (float z = kAvenueSouth + 4; z < -kRoadHalf - 4; z += 9) {
            dash(x - 0.08f, x + 0.08f, z, z + 4);
        }
        for (float xx = kRoadHalf + 4; xx < kBoulevardHalf - 4; xx += 9) {
            dash(xx, xx + 4, x - 0.08f, x + 0.08f);
            dash(-xx - 4, -xx, x - 0.08f, x + 0.08f);
        }
    }
    for (float off : {-0.2f, 0.2f}) {
        dash(off - 0.07f, off + 0.07f, kRoadHalf + 2, kAvenueNorth);
        dash(off - 0.07f, off + 0.07f, kAvenueSouth, -kRoadHalf - 2);
        dash(kRoadHalf + 2, kBoulevardHalf, off - 0.07f, off + 0.07f);
        dash(-kBoulevardHalf, -kRoadHalf - 2, off - 0.07f, off + 0.07f);
    }
    t.meshNode("RoadLines", l);

    // Zebra crossings on the four arms of the junction: traffic ignores them.
    MeshBuilder c = partBuilder(vec3(0), t.lines);
    const float cy = kStreetY + 0.02f;
    for (float k = -kRoadHalf + 1; k < kRoadHalf - 1; k += 1.6f) {
        for (float side : {-1.0f, 1.0f}) {
            float z0 = side * (kRoadHalf + 1), z1 = side * (kRoadHalf + 4);
            c.quad(vec3(k, cy, std::max(z0, z1)), vec3(k + 0.8f, cy, std::max(z0, z1)),
                   vec3(k + 0.8f, cy, std::min(z0, z1)), vec3(k, cy, std::min(z0, z1)), UvRect{});
            c.quad(vec3(std::min(z0, z1), cy, k + 0.8f), vec3(std::max(z0, z1), cy, k + 0.8f),
                   vec3(std::max(z0, z1), cy, k), vec3(std::min(z0, z1), cy, k), UvRect{});
        }
    }
    t.meshNode("Crosses", c);
}

// Sidewalks, city blocks, the skyline and the highway: static geometry.
void cityBlocks(Track& t) {
    const float kerb = 0.12f, top = kStreetY + kerb;
    MeshBuilder w = partBuilder(vec3(0), t.walk);
    // Sidewalks along the avenue and the boulevard, in the four quadrants.
    for (float sx : {-1.0f, 1.0f}) {
        slab(w, sx > 0 ? kRoadHalf : -kRoadHalf - kWalk, sx > 0 ? kRoadHalf + kWalk : -kRoadHalf,
             kRoadHalf, kAvenueNorth, kStreetY - 1, top, 4);
        slab(w, sx > 0 ? kRoadHalf : -kRoadHalf - kWalk, sx > 0 ? kRoadHalf + kWalk : -kRoadHalf,
             kAvenueSouth, -kRoadHalf, kStreetY - 1, top, 4);
        float x0 = sx > 0 ? kRoadHalf + kWalk : -kBoulevardHalf,
              x1 = sx > 0 ? kBoulevardHalf : -kRoadHalf - kWalk;
        slab(w, x0, x1, kRoadHalf, kRoadHalf + kWalk, kStreetY - 1, top, 4);
        slab(w, x0, x1, -kRoadHalf - kWalk, -kRoadHalf, kStreetY - 1, top, 4);
    }
    t.meshNode("Buildings_Sidewalks", w);

    // The blocks between the roads: lawns with the buildings on them.
    MeshBuilder g = partBuilder(vec3(0), t.grass);
    const float e = kRoadHalf + kWalk;
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            float x0 = sx > 0 ? e : -kBoulevardHalf, x1 = sx > 0 ? kBoulevardHalf : -e;
            float z0 = sz > 0 ? e : kAvenueSouth, z1 = sz > 0 ? kAvenueNorth : -e;
            slab(g, x0, x1, z0, z1, kStreetY - 1, top, 6);
        }
    }
    t.meshNode("Buildings_Blocks", g);

    // The skyline: plain blocks of flats along the streets, away from the eight buildings.
    Rng rng(5150);
    MeshBuilder sky[4] = {partBuilder(vec3(0), t.facade[0]), partBuilder(vec3(0), t.facade[1]),
                          partBuilder(vec3(0), t.facade[2]), partBuilder(vec3(0), t.facade[3])};
    MeshBuilder roofs = partBuilder(vec3(0), t.roofMat);
    auto tower = [&](float cx, float cz, float wx, float wz, float h) {
        MeshBuilder& m = sky[rng.range(0, 4)];
        vec3 c(cx, top + h * 0.5f, cz), s(wx, h, wz);
        vec3 hs = s * 0.5f;
        auto face = [&](vec3 o, vec3 u, vec3 v, float ul, float vl) {
            int nu = std::max(1, static_cast<int>(ul / 4)),
                nv = std::max(1, static_cast<int>(vl / 4));
            m.quad(o, o + u * ul, o + u * ul + v * vl, o + v * vl,
                   UvRect{0, 0, static_cast<float>(nu), static_cast<float>(nv)});
        };
        face(c + vec3(hs.x, hs.y, hs.z), vec3(-1, 0, 0), vec3(0, -1, 0), s.x, s.y);
        face(c + vec3(-hs.x, hs.y, -hs.z), vec3(1, 0, 0), vec3(0, -1, 0), s.x, s.y);
        face(c + vec3(-hs.x, hs.y, hs.z), vec3(0, 0, -1), vec3(0, -1, 0), s.z, s.y);
        face(c + vec3(hs.x, hs.y, -hs.z), vec3(0, 0, 1), vec3(0, -1, 0), s.z, s.y);
        roofs.quad(c + vec3(-hs.x, hs.y, hs.z), c + vec3(hs.x, hs.y, hs.z),
                   c + vec3(hs.x, hs.y, -hs.z), c + vec3(-hs.x, hs.y, -hs.z),
                   UvRect{0, 0, s.x / 8, s.z / 8});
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
    for (int i = 0; i < 4; ++i) {
        t.meshNode("Buildings_Skyline" + std::to_string(i + 1), sky[i]);
    }
    t.meshNode("Buildings_Roofs", roofs);

    // The elevated highway: deck and pillars either side of the bridge span.
    MeshBuilder h = partBuilder(vec3(0), t.world);
    for (float sx : {-1.0f, 1.0f}) {
        float x0 = sx > 0 ? 32 : -kBoulevardHalf, x1 = sx > 0 ? kBoulevardHalf : -32;
        h.box(vec3((x0 + x1) * 0.5f, kDeckY - 0.6f, kHighwayZ), vec3(x1 - x0, 1.2f, 10),
              B{world(wConcrete), world(wConcrete), world(wBridge), world(wBridge), world(wBridge),
                world(wBridge)});
        for (float z : {kHighwayZ - 4.8f, kHighwayZ + 4.8f}) {
            h.box(vec3((x0 + x1) * 0.5f, kDeckY + 0.5f, z), vec3(x1 - x0, 1.0f, 0.3f), world(wRed));
        }
        for (float x = x0 + 10; x < x1; x += 24) {
            h.box(vec3(x, (kStreetY + kDeckY - 1.2f) * 0.5f, kHighwayZ),
                  vec3(2.5f, kDeckY - 1.2f - kStreetY, 6), world(wConcrete));
        }
    }
    t.meshNode("Buildings_Highway", h);

    // Street furniture that is not breakable: lamps and signal poles.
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

    // The bounds: invisible walls all round the city, and a lid over the avenue's ends.
    MeshBuilder iw = partBuilder(vec3(0), t.wall);
    auto wallBox = [&](vec3 c, vec3 s) { iw.box(c, s, UvRect{}); };
    const float wy = kStreetY + 15;
    wallBox(vec3(0, wy, kAvenueNorth + 1), vec3(2 * e, 40, 2));
    wallBox(vec3(0, wy, kAvenueSouth - 1), vec3(2 * e, 40, 2));
    wallBox(vec3(-e - 1, wy, (kAvenueNorth + e) * 0.5f), vec3(2, 40, kAvenueNorth - e));
    wallBox(vec3(e + 1, wy, (kAvenueNorth + e) * 0.5f), vec3(2, 40, kAvenueNorth - e));
    wallBox(vec3(-e - 1, wy, (kAvenueSouth - e) * 0.5f), vec3(2, 40, -e - kAvenueSouth));
    wallBox(vec3(e + 1, wy, (kAvenueSouth - e) * 0.5f), vec3(2, 40, -e - kAvenueSouth));
    wallBox(vec3(kBoulevardHalf + 1, wy, 0), vec3(2, 40, 2 * e));
    wallBox(vec3(-kBoulevardHalf - 1, wy, 0), vec3(2, 40, 2 * e));
    for (float sz : {-1.0f, 1.0f}) {
        wallBox(vec3((kBoulevardHalf + e) * 0.5f, wy, sz * (e + 1)),
                vec3(kBoulevardHalf - e, 40, 2));
        wallBox(vec3(-(kBoulevardHalf + e) * 0.5f, wy, sz * (e + 1)),
                vec3(kBoulevardHalf - e, 40, 2));
    }
    t.meshNode("InvisibleWall", iw);

    // The sea round the island city, far below the street: no collider.
    int seaMat =
        texturedMaterial(t.doc, "Sea_Material", "Textures/Water_Texture", "Lit", "_MainTex");
    MeshBuilder water = partBuilder(vec3(0), seaMat);
    ground(water, -900, 900, -900, 1100, 0.0f, 24);
    t.meshNode("Sea", water);
}

// The ramp: a wedge on the avenue's centre lanes; its lip stands over the
// north edge of the junction's queues.
constexpr float kRampStart = 74.0f, kRampLip = 44.0f, kRampHeight = 6.5f, kRampHalfWidth = 6.5f;

void ramp(Track& t) {
    MeshBuilder b = partBuilder(vec3(0), t.world);
    const float y0 = kStreetY, y1 = kStreetY + kRampHeight;
    std::vector<vec2> profile = {{kRampStart, y0}, {kRampLip, y1}, {kRampLip, y0}};
    b.prism(profile, -kRampHalfWidth, kRampHalfWidth,
            {world(wHazard), world(wConcrete), world(wConcrete)}, world(wHazard));
    // Side rails in warning colours.
    for (float sx : {-1.0f, 1.0f}) {
        std::vector<vec2> rail = {
            {kRampStart, y0}, {kRampLip, y1 + 0.6f}, {kRampLip, y1}, {kRampStart - 2, y0}};
        b.prism(rail, sx * kRampHalfWidth - 0.2f, sx * kRampHalfWidth + 0.2f, {}, world(wRed));
    }
    int n = t.meshNode("Ramp", b);
    t.doc.addComponent(n, "MeshCollider");
}

// ---- markers

struct Counter {
    int n = 0;
    int next() { return ++n; }
};

void lanes(Track& t) {
    // Lane centres across a road: lanes 1-4 on one half, 5-8 on the other.
    const float offsets[4] = {1.75f, 5.25f, 8.75f, 12.25f};
    for (int i = 0; i < 4; ++i) {
        // North arm: 1-4 southbound (west half), 5-8 northbound; queues grow south.
        t.marker("Lane_N" + std::to_string(i + 1), vec3(-offsets[i], kStreetY, kRampLip - 6));
        t.marker("Lane_N" + std::to_string(i + 5), vec3(offsets[i], kStreetY, kRampLip - 6));
        // South arm: 1-4 northbound (east half), 5-8 southbound; queues grow north.
        t.marker("Lane_S" + std::to_string(i + 1), vec3(offsets[i], kStreetY, -150));
        t.marker("Lane_S" + std::to_string(i + 5), vec3(-offsets[i], kStreetY, -150));
        // East arm: 1-4 westbound (north half), 5-8 eastbound; queues grow west.
        t.marker("Lane_E" + std::to_string(i + 1), vec3(140, kStreetY, offsets[i]));
        t.marker("Lane_E" + std::to_string(i + 5), vec3(140, kStreetY, -offsets[i]));
        // West arm: 1-4 eastbound (south half), 5-8 westbound; queues grow east.
        t.marker("Lane_W" + std::to_string(i + 1), vec3(-140, kStreetY, -offsets[i]));
        t.marker("Lane_W" + std::to_string(i + 5), vec3(-140, kStreetY, offsets[i]));
    }
    // The highway lanes; the traffic manager moves them 100 m out along x at
    // set-up, which brings both to the middle of the bridge.
    t.marker("BridgeLane_E1", vec3(-100, kDeckY, kHighwayZ - 2.2f));
    t.marker("BridgeLane_W1", vec3(100, kDeckY, kHighwayZ + 2.2f));
}

struct BuildingPlace {
    const char* name;
    vec3 pos;
    float yaw;
    vec3 charge;    // where the charge sits
    vec3 trigger;   // the trigger pick-up on the road
    vec3 viewPivot; // camera pivot for the collapse view
    float viewYaw;  // pivot +z points towards the camera
    // How far the view stands back from the pivot, m; 0: by the pivot's height.
    float viewBack = 0;
};

const std::vector<BuildingPlace>& buildingPlaces() {
    const float y = kStreetY + 0.12f;
    static const std::vector<BuildingPlace> places = {
        {"OfficeBuilding",
         {40, y, 40},
         225,
         {31.5f, y, 34},
         {-8.75f, kStreetY + 1.2f, 330},
         {40, y + 12, 40},
         225},
        {"CarDealer",
         {-42, y, 34},
         90,
         {-34.5f, y, 24},
         {5.25f, kStreetY + 1.2f, 290},
         {-42, y + 4, 34},
         135},
        {"Crane",
         {40, y, -40},
         -90,
         {37, y, -37},
         {-1.75f, kStreetY + 1.2f, 250},
         {40, y + 20, -40},
         315},
        {"Bridge",
         {0, kStreetY, kHighwayZ},
         0,
         {-17, y, kHighwayZ + 3.2f},
         {8.75f, kStreetY + 1.2f, 210},
         {0, kDeckY, kHighwayZ},
         0},
        {"Warehouse",
         {-45, y, -40},
         0,
         {-34, y, -29.2f},
         {-5.25f, kStreetY + 1.2f, 370},
         {-45, y + 5, -40},
         45,
         // The whole 31 m shed and what flies off it, seen across its corner.
         46},
        {"Kiosk",
         {24, y, 24},
         225,
         {22, y, 22},
         {1.75f, kStreetY + 1.2f, 170},
         {24, y + 2, 24},
         225},
        {"PoliceHangar",
         {48, y, 95},
         -90,
         {35.2f, y, 100},
         {-12.25f, kStreetY + 1.2f, 140},
         {48, y + 6, 95},
         270},
        {"Parking",
         {-48, y, 95},
         0,
         {-32.5f, y, 95},
         {12.25f, kStreetY + 1.2f, 400},
         {-48, y + 6, 95},
         90},
    };
    return places;
}

void buildings(Track& t) {
    for (const BuildingPlace& b : buildingPlaces()) {
        std::string n = b.name;
        t.marker(n + "_Building", b.pos, b.yaw);
        t.marker("Destructible_C4_" + n + "001", b.charge, b.yaw);
        t.marker("PickUp_ExplosionTrigger_" + n + "001", b.trigger);
    }
}

void props(Track& t) {
    Counter c;
    auto prop = [&](const std::string& type, vec3 p, float yaw = 0) {
        t.marker("Destructible_" + type + serial(c.next()), p, yaw);
    };
    const float y = kStreetY, walkY = kStreetY + 0.12f;
    // Crate stacks and pallets on the approach lanes: smash through them.
    for (int k = 0; k < 6; ++k) {
        float z = 380 - k * 42.0f, x = (k % 2 ? 1 : -1) * 8.75f;
        prop("Pallet", vec3(x, y, z));
        prop("Crate", vec3(x, y + 0.2f, z));
        prop("Crate", vec3(x, y + 1.4f, z));
        prop("Crate", vec3(x + 1.4f, y, z + 1.5f));
    }
    for (int k = 0; k < 4; ++k) {
        prop("Crate", vec3(-1.75f + 3.5f * (k % 2), y, 120.0f - k * 2));
    }
    // Hedges on the sidewalk edges, with round ends.
    for (float z = 160; z < 460; z += 40) {
        for (float sx : {-1.0f, 1.0f}) {
            float x = sx * (kRoadHalf + 3.0f);
            prop("HedgeEnd", vec3(x, walkY, z - 2.2f));
            prop("Hedge", vec3(x, walkY, z), 90);
            prop("Hedge", vec3(x, walkY, z + 3), 90);
            prop("HedgeEnd", vec3(x, walkY, z + 5.2f));
        }
    }
    // Cones and barriers funnelling towards the ramp.
    for (int k = 0; k < 8; ++k) {
        float z = kRampStart + 6 + k * 5.0f;
        prop("Cone", vec3(-kRampHalfWidth - 1.0f - k * 0.4f, y, z));
        prop("Cone", vec3(kRampHalfWidth + 1.0f + k * 0.4f, y, z));
    }
    prop("Barrier", vec3(-10.5f, y, kRampStart + 2));
    prop("Barrier", vec3(10.5f, y, kRampStart + 2));
    // Street furniture on the sidewalks.
    Rng rng(6060);
    const char* furniture[] = {"Bench", "Hydrant", "Mailbox", "Dumpster", "Barrel", "Fence"};
    for (float z = 150; z < 460; z += 23) {
        for (float sx : {-1.0f, 1.0f}) {
            prop(furniture[rng.range(0, 6)],
                 vec3(sx * (kRoadHalf + 1.8f), walkY, z + rng.uniform(-3, 3)),
                 sx > 0 ? -90.0f : 90.0f);
        }
    }
    // Barrels and cones around the junction's landing zone.
    for (int k = 0; k < 10; ++k) {
        prop(k % 2 ? "Barrel" : "Cone", vec3(rng.uniform(-12, 12), y, rng.uniform(-60, -25)));
    }
    for (float x : {-16.0f, 16.0f}) {
        for (float z : {-16.0f, 16.0f}) {
            prop("Hydrant", vec3(x, walkY, z));
        }
    }
}

void trafficAndObjects(Track& t) {
    Counter c;
    const char* kinds[] = {"Sedan",   "Taxi",   "Hatchback", "Van",
                           "Compact", "Pickup", "Police",    "IceCreamTruck"};
    // Cars parked along the kerbs of the approach.
    Rng rng(7070);
    for (float z = 200; z < 460; z += 19) {
        for (float sx : {-1.0f, 1.0f}) {
            if (rng.chance(0.7)) {
                const char* k = kinds[rng.range(0, 8)];
                t.marker(std::string("Traffic_") + k + serial(c.next()),
                         vec3(sx * 12.25f, kStreetY, z + rng.uniform(-3, 3)),
                         sx > 0 ? 0.0f : 180.0f);
            }
        }
    }
    Counter o;
    t.marker("Object_BeachBall" + serial(o.next()), vec3(4, kStreetY, 330));
    t.marker("Object_BeachBall" + serial(o.next()), vec3(-6, kStreetY, 60));
    for (int k = 0; k < 4; ++k) {
        t.marker("Object_TyreStack" + serial(o.next()),
                 vec3(-kRampHalfWidth - 2.5f, kStreetY, kRampLip + 2 + 2.2f * k));
        t.marker("Object_TyreStack" + serial(o.next()),
                 vec3(kRampHalfWidth + 2.5f, kStreetY, kRampLip + 2 + 2.2f * k));
    }
    t.marker("Object_BoomGate" + serial(o.next()), vec3(-kRoadHalf, kStreetY, 230), 0);
}

void pickUps(Track& t) {
    Counter coins;
    const float cy = kStreetY + 1.2f;
    auto coin = [&](int set, vec3 p) {
        t.marker("PickUp_Coin" + std::to_string(set) + "_" + serial(coins.next()), p);
    };
    // Set 0 (every run): a line down the centre lanes.
    for (float z = 400; z > kRampStart + 4; z -= 9) {
        coin(0, vec3(-1.75f, cy, z));
    }
    // Set 1: a slalom across the lanes.
    for (int k = 0; k < 32; ++k) {
        float z = 395 - k * 9.5f;
        coin(1, vec3(std::sin(k * 0.45f) * 9.0f, cy, z));
    }
    // Set 2: the jump's arc over the junction.
    for (int k = 0; k < 16; ++k) {
        float z = kRampLip - 4 - k * 4.0f;
        float f = static_cast<float>(k) / 15;
        coin(2, vec3(0, kStreetY + kRampHeight + 2 + 7 * std::sin(f * 3.14159f), z));
    }
    for (float z = 380; z > 150; z -= 25) {
        coin(2, vec3(8.75f, cy, z));
    }
    // Set 3: the outer lanes and the sidewalks.
    for (float z = 390; z > 130; z -= 10) {
        coin(3, vec3((static_cast<int>(z) / 10) % 2 ? 12.25f : -12.25f, cy, z));
    }
    // Secret crates, one per coin set, off the beaten track.
    t.marker("PickUp_SecretCrate1_001", vec3(-17, kStreetY + 1.4f, 250));
    t.marker("PickUp_SecretCrate2_001", vec3(0, kStreetY + kRampHeight + 8, 20));
    t.marker("PickUp_SecretCrate3_001", vec3(17, kStreetY + 1.4f, 330));
    // Its share of the ten hidden packages, the golden wrenches.
    const vec3 packages[10] = {{-17, 0, 440},  {17, 0, 180},  {-30, 0, 17}, {30, 0, -17},
                               {-17, 0, -120}, {17, 0, -200}, {150, 0, 17}, {-150, 0, -17},
                               {0, 0, -250},   {-12, 0, 10}};
    for (int i : kit::hiddenPackagesOf(1)) {
        --i;
        t.marker("PickUp_HiddenPackage" + serial(i + 1),
                 vec3(packages[i].x, kStreetY + 1.4f, packages[i].z));
    }
    // Power-ups along the approach and in the landing zone.
    struct P {
        const char* kind;
        vec3 p;
    };
    const P list[] = {
        {"InstantNitro", {5.25f, cy, 360}},
        {"InstantNitro", {-5.25f, cy, 240}},
        {"InstantNitro", {1.75f, cy, 150}},
        {"ScoreMultiplierx2", {-8.75f, cy, 310}},
        {"ScoreMultiplierx4", {0, kStreetY + kRampHeight + 10, 0}},
        {"Shield", {12.25f, cy, 270}},
        {"TimeBonus", {-12.25f, cy, 200}},
        {"TimeBonus", {8.75f, cy, -40}},
        {"QuadDamage", {-1.75f, cy, 100}},
        {"InstantExplosion", {0, cy, -30}},
        {"CashBonus", {5.25f, cy, 220}},
        {"CashBonus", {-8.75f, cy, -20}},
        {"CashBonusBig", {0, kStreetY + kRampHeight + 4, 30}},
        {"DetonatorUpgrade", {-5.25f, cy, 390}},
    };
    Counter ser;
    for (const P& p : list) {
        t.marker(std::string("PickUp_") + p.kind + serial(ser.next()), p.p);
    }
}

// ---- cameras

// A dummy's rotation for a camera at `from` looking at `to`: the camera hangs
// on it turned half round, so the dummy's +z points away from the target.
quat viewRotation(vec3 from, vec3 to) {
    vec3 f = glm::normalize(from - to);
    float yaw = std::atan2(f.x, f.z) * 57.29578f;
    float pitch = -std::asin(std::clamp(f.y, -1.0f, 1.0f)) * 57.29578f;
    return euler(pitch, yaw, 0);
}

struct Shot {
    std::string name;
    vec3 from0, from1; // camera position at the clip's start and end
    vec3 to;           // what it looks at
};

void cameras(Track& t) {
    GltfAnimation anim;
    anim.name = "Track1_Cameras";
    anim.extras = {{"wrapMode", "ClampForever"}, {"node", "Track1"}};
    const float len = 8.0f;
    vec3 start(0, kStreetY, 420);
    // Dummies hang straight under Track1, which sits at the origin: keys are world positions.
    auto animate = [&](int node, vec3 from0, vec3 from1, vec3 to) {
        GltfChannel ch;
        ch.node = node;
        t.doc.nodes[static_cast<size_t>(node)].translation = from0;
        t.doc.nodes[static_cast<size_t>(node)].rotation = viewRotation(from0, to);
        for (int k = 0; k <= 4; ++k) {
            float f = k / 4.0f;
            float e = f * f * (3 - 2 * f);
            vec3 p = from0 + (from1 - from0) * e;
            ch.times.push_back(len * f);
            ch.translations.push_back(p);
            ch.rotations.push_back(viewRotation(p, to));
        }
        anim.channels.push_back(ch);
    };
    // Generic intro views: fly-overs of the junction, the avenue and the buildings.
    const std::vector<Shot> intro = {
        {"00", {60, 70, 160}, {20, 45, 90}, {0, kStreetY, 0}},
        {"01", {-90, 30, -20}, {-70, 25, 40}, {0, kStreetY + 5, 0}},
        {"02", {0, 12, kRampStart + 30}, {0, 9, kRampStart + 8}, {0, kStreetY + 4, -20}},
        {"03", {80, 40, -90}, {30, 30, -110}, {0, kDeckY, kHighwayZ}},
        // Down the avenue from its north end, over the car at the start: the
        // city ahead, not the sea behind.
        {"04", {8, 16, 472}, {-6, 12, 436}, {0, kStreetY, 330}},
    };
    for (const Shot& s : intro) {
        int parent = t.doc.addNode("Camera_IntroAnimation" + s.name, t.track);
        t.doc.addNode("Camera_IntroAnimation" + s.name + "_Dummy", parent);
        animate(parent, s.from0, s.from1, s.to);
    }
    // Per-vehicle intro views: close on the car at the start.
    const char* vehicles[] = {"Mustang",     "Schoolbus", "MonsterTruck",
                              "WheelLoader", "Tank",      "Boeing"};
    for (const char* v : vehicles) {
        std::string vn = v;
        float r = vn == "Boeing" ? 26 : vn == "Schoolbus" || vn == "Tank" ? 16 : 10;
        int a = t.doc.addNode("Camera_Intro" + vn + "Animation00_Dummy", t.track);
        // From the car's side round to its back: looking across and down the
        // avenue; from in front of it the view runs off the city's north end.
        animate(a, start + vec3(r, r * 0.3f, -r * 0.2f), start + vec3(r * 0.5f, r * 0.4f, r * 0.9f),
                start + vec3(0, 1, 0));
        int b = t.doc.addNode("Camera_Intro" + vn + "Animation01_Dummy", t.track);
        animate(b, start + vec3(-r * 0.3f, r * 0.2f, r * 1.3f),
                start + vec3(r * 0.3f, r * 0.25f, r * 1.1f), start + vec3(0, 1, 0));
    }
    // Outro views behind the results: the wreckage field from all sides.
    for (int i = 0; i <= 9; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Camera_OutroAnimation%02d", i);
        float a = i * 36.0f * 0.0174533f;
        // Round the landing zone beyond the junction, where the wreckage lies.
        vec3 c(0, kStreetY, -30);
        vec3 p0 = c + vec3(std::sin(a) * 55, 22 + (i % 3) * 8, std::cos(a) * 55);
        vec3 p1 = c + vec3(std::sin(a + 0.4f) * 45, 18 + (i % 3) * 8, std::cos(a + 0.4f) * 45);
        int n = t.doc.addNode(name, t.track);
        animate(n, p0, p1, c);
    }
    // Building views: a pivot out in front of each building, far enough back for
    // the whole collapse to fit the view (taller buildings further); the camera
    // hangs at the vehicle's offset from the data, turned half round, looking
    // back at it.
    for (const BuildingPlace& b : buildingPlaces()) {
        std::string n = std::string("Camera_") + b.name + "Animation01_Dummy";
        int d = t.doc.addNode(n, t.track);
        const quat turn = euler(0, b.viewYaw, 0);
        const float back = b.viewBack > 0 ? b.viewBack : 20.0f + 2.2f * (b.viewPivot.y - kStreetY);
        t.doc.nodes[static_cast<size_t>(d)].translation =
            b.viewPivot + turn * vec3(0, 0.15f * back, back);
        t.doc.nodes[static_cast<size_t>(d)].rotation = turn;
        int pivot = t.doc.addNode(n + "Pivot", d);
        GltfChannel ch;
        ch.node = pivot;
        for (int k = 0; k <= 2; ++k) {
            ch.times.push_back(len * k / 2);
            ch.rotations.push_back(euler(0, -6.0f + 6.0f * k, 0));
        }
        anim.channels.push_back(ch);
    }
    t.doc.animations.push_back(anim);
}

} // namespace

void generateTrack(Output& out) {
    Track t;
    streets(t);
    cityBlocks(t);
    ramp(t);
    lanes(t);
    buildings(t);
    props(t);
    trafficAndObjects(t);
    pickUps(t);
    t.marker("StartPos", vec3(0, kStreetY + 0.05f, 420), 180);
    cameras(t);
    saveTemplate(out, "Track1_Prefab", t.doc);
}

} // namespace gen
