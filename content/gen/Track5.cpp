// Track 5: downtown in the rain. The approach runs south down a wet avenue
// between office towers, under the elevated rail line and its station, to
// the junction in the middle of the grid. Towers close every street; further
// out the skyline fades into the grey overcast, and rain falls over the route.
#include "Build.h"
#include "Cars.h"
#include "Content.h"
#include "Image.h"
#include "Output.h"
#include "Rng.h"
#include "TrackKit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace gen {
namespace {

using namespace kit;
using B = MeshBuilder::BoxCells;

// Where the rail line crosses the avenue.
constexpr float kRailZ = 250.0f;

Layout downtownLayout() {
    Layout L;
    L.number = 5;
    L.streetY = 5.0f;
    L.northEnd = 470;
    L.southEnd = -280;
    L.startZ = 410;
    L.rampStart = 74;
    L.rampLip = 44;
    L.rampHeight = 6.5f;
    L.rampHalfWidth = 6.5f;
    return L;
}

// The overcast's light, as the track's settings give it: far scenery is drawn
// unlit with it baked in.
const Sunlight kOvercast{{0.56f, 0.59f, 0.64f}, {0.78f, 0.8f, 0.86f}, 1.1f};

float railDeck(const Layout& L) {
    return L.streetY + 11.0f;
}

// Asphalt soaked by the rain: dark, with puddles holding the grey sky.
Image wetRoad() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float n = fractalNoise(x / 24.0f, y / 24.0f, 8, 4, 501);
            float p = fractalNoise(x / 48.0f + 3, y / 64.0f, 4, 3, 502);
            Rgba c = shade(rgb(58, 60, 66), 0.85f + 0.25f * n);
            // Puddles: smooth, lighter and bluer where the sky lies on them.
            if (p > 0.6f) {
                float k = std::min(1.0f, (p - 0.6f) * 10);
                c = mixColor(c, rgb(84, 90, 102), 0.6f * k);
            }
            img.set(x, y, c);
        }
    }
    // Streaks of reflected light running along the lanes.
    for (int k = 0; k < 6; ++k) {
        float x = 20.0f + k * 41.0f;
        img.line(x, 0, x + 3, 256, 2, rgb(150, 156, 168, 40));
    }
    img.grain(0.05f, 503, 1);
    return img;
}

// Neon signs on the towers: one picture, each sign takes a quarter.
Image neonSigns() {
    Image img(256, 256, rgb(20, 18, 26));
    struct Sign {
        const char* text;
        Rgba ink;
    };
    const Sign signs[] = {{"HOTEL", rgb(255, 70, 160)},
                          {"BAR", rgb(60, 230, 255)},
                          {"OPEN 24", rgb(255, 210, 60)},
                          {"PIZZA", rgb(120, 255, 110)}};
    for (int i = 0; i < 4; ++i) {
        int y0 = i * 64;
        img.fillRect(0, y0, 256, y0 + 64, rgb(22, 20, 30));
        img.fillRect(4, y0 + 4, 252, y0 + 7, signs[i].ink);
        img.fillRect(4, y0 + 57, 252, y0 + 60, signs[i].ink);
        int w = textWidth(signs[i].text, 5);
        drawText(img, signs[i].text, (256 - w) / 2, y0 + 15, 5, signs[i].ink);
    }
    return img;
}

// A raindrop's streak: a thin bright line fading at both ends.
Image rainStreak() {
    Image img(32, 32);
    for (int y = 0; y < 32; ++y) {
        float f = std::sin(3.14159f * y / 31.0f);
        int a = static_cast<int>(230 * f);
        img.set(14, y, rgb(220, 230, 245, a / 3));
        img.set(15, y, rgb(225, 232, 245, a));
        img.set(16, y, rgb(225, 232, 245, a));
        img.set(17, y, rgb(220, 230, 245, a / 3));
    }
    return img;
}

struct Scenery {
    TrackDoc& t;
    Output& out;
    Rng rng{5501};
};

void streetsAndGround(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    int road = t.picture(s.out, "Street_Material", "Textures/WetRoad_Texture", wetRoad());
    int lines = t.flat("RoadLines_Material", vec4(0.82f, 0.82f, 0.8f, 1));
    streets(t, road, lines);
    // Wet paving reads darker than dry.
    int walk = t.tiled("Sidewalk_Material", "Textures/Sidewalk_Texture");
    const vec4 wet(0.58f, 0.6f, 0.64f, 1);
    GltfMaterial& wm = t.doc.materials[static_cast<size_t>(walk)];
    wm.baseColor = wet;
    wm.extras["colors"] = {{"_BaseColor", {wet.x, wet.y, wet.z, wet.w}}};
    sidewalks(t, walk);
    // The blocks between the roads: paved plazas, dark with rain.
    MeshBuilder g = partBuilder(vec3(0), walk);
    g.color = vec4(0.85f, 0.85f, 0.86f, 1);
    const float e = L.blockEdge(), top = L.top();
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            float x0 = sx > 0 ? e : -kBoulevardHalf, x1 = sx > 0 ? kBoulevardHalf : -e;
            float z0 = sz > 0 ? e : L.southEnd, z1 = sz > 0 ? L.northEnd : -e;
            slab(g, x0, x1, z0, z1, L.streetY - 1, top, 6);
        }
    }
    t.meshNode("Buildings_Plazas", g);
    // The grid's other streets and the city beyond: one plane below the blocks.
    MeshBuilder far = partBuilder(vec3(0), road);
    ground(far, -1500, 1500, -1500, 1500, L.streetY - 0.3f, 12);
    t.bakedNode("Far_Streets", far, kOvercast);
}

// Towers standing on a block: merged per facade so the whole grid is a few draws.
// They go into the meshes from north to south, the way the player drives: the
// nearer towers are drawn first and hide the faces of the ones behind them.
struct Towers {
    std::vector<MeshBuilder> facades;
    MeshBuilder roofs;
    Rng& rng;
    float top;
    struct Plot {
        vec3 c;
        float wx, wz, h;
    };
    std::vector<Plot> plots = {};

    void add(vec3 c, float wx, float wz, float h) { plots.push_back({c, wx, wz, h}); }
    void build() {
        std::stable_sort(plots.begin(), plots.end(),
                         [](const Plot& a, const Plot& b) { return a.c.z > b.c.z; });
        for (const Plot& p : plots) {
            place(p.c, p.wx, p.wz, p.h);
        }
    }
    void place(vec3 c, float wx, float wz, float h) {
        MeshBuilder& m = facades[static_cast<size_t>(rng.range(0, 4))];
        tiledBox(m, vec3(c.x, top + h * 0.5f, c.z), vec3(wx, h, wz), 4.5f, false);
        roofs.box(vec3(c.x, top + h + 0.2f, c.z), vec3(wx, 0.4f, wz), world(wRoof));
        if (rng.chance(0.5)) {
            // A water tank on legs, the grid's rooftop landmark.
            vec3 w(c.x + rng.uniform(-wx, wx) * 0.25f, top + h, c.z + rng.uniform(-wz, wz) * 0.25f);
            for (float dx : {-1.2f, 1.2f}) {
                for (float dz : {-1.2f, 1.2f}) {
                    roofs.box(w + vec3(dx, 1.5f, dz), vec3(0.3f, 3, 0.3f), world(wSteelGrey));
                }
            }
            roofs.cylinder(w + vec3(0, 4.6f, 0), 1, 2.2f, 3.2f, 10, world(wWood), world(wRoof));
            roofs.cylinder(w + vec3(0, 6.8f, 0), 1, 2.3f, 1.2f, 10, world(wRoof), world(wRoof),
                           0.2f);
        } else {
            roofs.box(vec3(c.x, top + h + 1.4f, c.z), vec3(wx * 0.4f, 2.4f, wz * 0.35f),
                      world(wConcrete));
        }
    }
};

void downtown(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    const float e = L.blockEdge(), top = L.top();
    const char* facadeTex[] = {"Textures/Facade1_Texture", "Textures/Facade2_Texture",
                               "Textures/Facade3_Texture", "Textures/Facade4_Texture"};
    Towers near{{}, partBuilder(vec3(0), t.world), s.rng, top};
    Towers farTowers{{}, partBuilder(vec3(0), t.world), s.rng, top};
    int facadeMat[4];
    for (int i = 0; i < 4; ++i) {
        facadeMat[i] = t.tiled("Facade" + std::to_string(i + 1) + "_Material", facadeTex[i]);
        const int mat = facadeMat[i];
        // Rain-darkened, a little blue.
        MeshBuilder m = partBuilder(vec3(0), mat);
        m.color = vec4(0.5f, 0.52f, 0.58f, 1);
        near.facades.push_back(m);
        m.color = vec4(0.44f, 0.46f, 0.52f, 1);
        farTowers.facades.push_back(m);
    }
    // Side streets cross the avenue; the rail line runs down one of them.
    auto crossing = [&](float z) {
        for (float c : {170.0f, kRailZ, 330.0f, 410.0f}) {
            if (std::abs(z - c) < 12) {
                return true;
            }
        }
        return false;
    };
    // The avenue's walls: two rows of towers, the inner one lower.
    for (float sx : {-1.0f, 1.0f}) {
        for (float z = 136; z < L.northEnd + 40;) {
            float len = s.rng.uniform(18, 30);
            float mid = z + len * 0.5f;
            if (!crossing(mid) && !crossing(z) && !crossing(z + len)) {
                near.add(vec3(sx * (e + 2 + 11), 0, mid), 22, len - 1.5f, s.rng.uniform(24, 60));
                farTowers.add(vec3(sx * (e + 40), 0, mid), 26, len - 1.5f, s.rng.uniform(50, 110));
            }
            z += len;
        }
        // Along the cross street, beyond the junction's buildings.
        for (float x = 86; x < kBoulevardHalf + 40;) {
            float len = s.rng.uniform(20, 34);
            float mid = x + len * 0.5f;
            near.add(vec3(sx * mid, 0, e + 13), len - 1.5f, 22, s.rng.uniform(26, 70));
            near.add(vec3(sx * mid, 0, -e - 13), len - 1.5f, 22, s.rng.uniform(26, 70));
            farTowers.add(vec3(sx * mid, 0, e + 44), len - 1.5f, 26, s.rng.uniform(50, 120));
            farTowers.add(vec3(sx * mid, 0, -e - 44), len - 1.5f, 26, s.rng.uniform(50, 120));
            x += len;
        }
        // Down the south arm, beyond the landing zone.
        for (float z = -86; z > L.southEnd - 40;) {
            float len = s.rng.uniform(20, 30);
            float mid = z - len * 0.5f;
            near.add(vec3(sx * (e + 13), 0, mid), 22, len - 1.5f, s.rng.uniform(26, 64));
            farTowers.add(vec3(sx * (e + 42), 0, mid), 26, len - 1.5f, s.rng.uniform(50, 110));
            z -= len;
        }
    }
    // Across the ends of the avenue and of the south arm: the view stops at towers.
    for (float x = -60; x < 60; x += 24) {
        near.add(vec3(x + 12, 0, L.northEnd + 22), 22, 24, s.rng.uniform(30, 45));
        near.add(vec3(x + 12, 0, L.southEnd - 22), 22, 24, s.rng.uniform(40, 90));
    }
    near.build();
    farTowers.build();
    for (size_t i = 0; i < near.facades.size(); ++i) {
        t.meshNode("Buildings_Towers" + std::to_string(i + 1), near.facades[i]);
        t.bakedNode("Far_Towers" + std::to_string(i + 1), farTowers.facades[i], kOvercast);
    }
    t.meshNode("Buildings_Rooftops", near.roofs);
    t.bakedNode("Far_Rooftops", farTowers.roofs, kOvercast);

    // The skyline: the rest of the grid's towers, fading into the overcast.
    MeshBuilder sky[2] = {partBuilder(vec3(0), facadeMat[0]), partBuilder(vec3(0), facadeMat[2])};
    sky[0].color = vec4(0.42f, 0.44f, 0.5f, 1);
    sky[1].color = vec4(0.42f, 0.44f, 0.5f, 1);
    // The rest of the grid: a block of towers every 40 m out into the fog,
    // leaving the avenue, the cross street and the rail street open.
    int k = 0;
    // Beyond about 400 m from the route the fog hides everything, so the grid stops there.
    for (float x = -380; x <= 380; x += 40) {
        for (float z = -380; z <= 540; z += 40) {
            const bool avenue = (std::abs(x) < 80 && z > L.southEnd - 70 && z < L.northEnd + 60) ||
                                (std::abs(x) < 40 && z > 0);
            const bool cross = std::abs(z) < 80 && std::abs(x) < kBoulevardHalf + 70;
            const bool rail = std::abs(z - kRailZ) < 24;
            const bool junction = std::abs(x) < 110 && std::abs(z) < 150;
            if (avenue || cross || rail || junction) {
                continue;
            }
            float h = s.rng.uniform(30, 150), w = s.rng.uniform(24, 32);
            tiledBox(sky[(k++) % 2], vec3(x, top + h * 0.5f, z), vec3(w, h, w), 9, false);
        }
    }
    t.bakedNode("Far_Skyline1", sky[0], kOvercast);
    t.bakedNode("Far_Skyline2", sky[1], kOvercast);

    // Neon signs hanging off the avenue's towers, facing the oncoming driver.
    int neonMat = t.picture(s.out, "Neon_Material", "Textures/Neon_Texture", neonSigns());
    t.doc.materials[static_cast<size_t>(neonMat)].extras["shader"] = "Unlit";
    MeshBuilder neon = partBuilder(vec3(0), neonMat);
    int n = 0;
    for (float z = 150; z < L.northEnd - 20; z += 38, ++n) {
        if (crossing(z)) {
            continue;
        }
        float sx = n % 2 ? 1.0f : -1.0f;
        float v0 = (n % 4) * 0.25f;
        UvRect face{0, v0, 1, v0 + 0.25f};
        UvRect dark = world(wBlack);
        neon.box(vec3(sx * (e + 1.6f), top + 9 + (n % 3) * 3, z), vec3(0.3f, 2.2f, 8.5f),
                 B{dark, dark, dark, dark, sx > 0 ? face : dark, sx > 0 ? dark : face},
                 euler(0, sx * 10, 0));
    }
    t.meshNode("NeonSigns", neon);

    // Street lamps and traffic lights along the avenue.
    MeshBuilder f = partBuilder(vec3(0), t.world);
    for (float z = 26; z < L.northEnd - 10; z += 30) {
        for (float sx : {-1.0f, 1.0f}) {
            f.box(vec3(sx * (kRoadHalf + 1.2f), top + 4.5f, z), vec3(0.25f, 9, 0.25f),
                  world(wSteelGrey));
            f.box(vec3(sx * (kRoadHalf + 0.2f), top + 9, z), vec3(2.2f, 0.25f, 0.5f),
                  world(wLampGlow));
        }
    }
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            vec3 p(sx * (kRoadHalf + 1.5f), top, sz * (kRoadHalf + 1.5f));
            f.box(p + vec3(0, 3.5f, 0), vec3(0.3f, 7, 0.3f), world(wBlack));
            f.box(p + vec3(-sx * 4, 6.8f, 0), vec3(8, 0.25f, 0.25f), world(wBlack));
            f.box(p + vec3(-sx * 7, 6.0f, 0), vec3(0.5f, 1.6f, 0.5f), world(wSteelYellow));
        }
    }
    t.meshNode("SignalPoles", f);
}

// The elevated rail line crossing the avenue on steel pillars, its station
// over the road and a train waiting at the platforms.
void railLine(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    const float deck = railDeck(L), top = L.top(), len = kBoulevardHalf + 60;
    MeshBuilder r = partBuilder(vec3(0), t.world);
    const UvRect steel = world(wSteelGrey), dark = world(wBlack);
    // Deck and the two girders, deeper over the avenue's span.
    r.box(vec3(0, deck - 0.4f, kRailZ), vec3(2 * len, 0.8f, 7),
          B{world(wConcrete), steel, steel, steel, steel, steel});
    for (float dz : {-3.6f, 3.6f}) {
        r.box(vec3(0, deck - 0.6f, kRailZ + dz), vec3(2 * len, 1.6f, 0.5f), world(wBridge));
        r.box(vec3(0, deck - 1.4f, kRailZ + dz), vec3(56, 3.2f, 0.6f), steel);
        // Lattice posts of the truss over the avenue.
        for (float x = -26; x <= 26; x += 4) {
            r.box(vec3(x, deck + 1.0f, kRailZ + dz), vec3(0.3f, 2.2f, 0.3f), steel);
        }
        r.box(vec3(0, deck + 2.2f, kRailZ + dz), vec3(56, 0.4f, 0.4f), steel);
    }
    // Rails.
    for (float dz : {-2.4f, -0.9f, 0.9f, 2.4f}) {
        r.box(vec3(0, deck + 0.08f, kRailZ + dz), vec3(2 * len, 0.16f, 0.14f), dark);
    }
    // Pillars: clear of the sidewalks, then along the rail street.
    for (float x = 24; x < len; x += 26) {
        for (float sx : {-1.0f, 1.0f}) {
            for (float dz : {-3.2f, 3.2f}) {
                r.box(vec3(sx * x, (top + deck - 1) * 0.5f, kRailZ + dz),
                      vec3(0.9f, deck - 1 - top, 0.9f), steel);
            }
            r.box(vec3(sx * x, deck - 1.3f, kRailZ), vec3(1.2f, 1, 8), steel);
        }
    }
    // The station: platforms either side of the tracks over the road, a canopy
    // on posts and stairs down to the sidewalks.
    for (float dz : {-5.6f, 5.6f}) {
        r.box(vec3(0, deck - 0.2f, kRailZ + dz), vec3(64, 0.9f, 4), world(wConcrete));
        r.box(vec3(0, deck + 0.6f, kRailZ + dz + (dz > 0 ? 1.9f : -1.9f)), vec3(64, 1.0f, 0.2f),
              world(wSteelGrey));
        for (float x = -28; x <= 28; x += 8) {
            r.box(vec3(x, deck + 1.6f, kRailZ + dz), vec3(0.25f, 3.2f, 0.25f), steel);
        }
        r.box(vec3(0, deck + 3.3f, kRailZ + dz * 0.8f), vec3(66, 0.3f, 6), world(wCorrugated));
    }
    // Stair towers at the platforms' ends, down to the rail street.
    for (float sx : {-1.0f, 1.0f}) {
        for (float dz : {-5.6f, 5.6f}) {
            r.box(vec3(sx * 34, (top + deck + 3) * 0.5f, kRailZ + dz),
                  vec3(3.5f, deck + 3 - top, 3.5f),
                  B{world(wRoof), steel, world(wGlass), world(wGlass), steel, steel});
        }
    }
    t.meshNode("Buildings_RailLine", r, true);

    // A train stands at the platforms: silver cars with a window band.
    MeshBuilder train = partBuilder(vec3(0), t.world);
    const UvRect windows = world(wOfficeWindow), body = world(wWhite);
    for (int k = 0; k < 4; ++k) {
        float x = -48.0f + k * 19.0f;
        train.box(vec3(x, deck + 2.1f, kRailZ - 1.65f), vec3(18, 3.6f, 3),
                  B{steel, dark, windows, windows, body, body});
        train.box(vec3(x, deck + 0.8f, kRailZ - 1.65f), vec3(18.2f, 0.6f, 3.1f), world(wRed));
    }
    t.meshNode("RailTrain", train);
}

// Rain over the route: a few emitters falling over the avenue and the
// junction, each a box of streaks; it falls from just above what the chase
// view sees, so few drops are alive at once.
void rain(Scenery& s) {
    TrackDoc& t = s.t;
    const Layout& L = t.layout;
    const std::string mat = "Materials/Particles/Rain_Material";
    s.out.write("Textures/Particles/Rain_Texture.png", rainStreak().encodePng());
    Json m = {{"shader", "Unlit"},
              {"blend", "Alpha"},
              {"textures", {{"_MainTex", {{"texture", "Textures/Particles/Rain_Texture"}}}}}};
    s.out.write(mat + ".mat", m.dump(2) + "\n");
    ParticleDesc d;
    d.material = mat;
    d.looping = true;
    d.duration = 5;
    d.shape = "Box";
    d.boxSize = vec3(40, 90, 1);
    d.startSpeed = 24;
    d.startLifetime = 0.72f;
    d.startVariation = 0.1f;
    // Fewer, slightly longer and brighter streaks: the same rain for the eye at
    // about 60 % of the drops to simulate and draw.
    d.startSize = 1.35f;
    d.startColor = vec4(0.88f, 0.9f, 0.96f, 0.72f);
    d.rateOverTime = 400;
    d.maxParticles = 380;
    int k = 0;
    for (float z : {380.0f, 290.0f, 200.0f, 110.0f, 20.0f, -70.0f}) {
        // +z of the box points down: the streaks fall straight.
        int n = t.doc.addNode("Rain" + serial3(++k) + "_PS", t.root, vec3(0, L.streetY + 17, z),
                              euler(90, 0, 0));
        t.doc.addComponent(n, "ParticleSystem", particleFields(d));
    }
}

// The buildings of the city's junction, mirrored east for west, with the
// office tower and the construction crane of the grid.
// The triggers wait in the avenue's lanes, spread along the approach.
std::vector<BuildingPlace> downtownBuildings(const Layout& L) {
    return {cornerPlace(L, "OfficeBuilding", {-8.75f, 380}, true),
            cornerPlace(L, "CarDealer", {5.25f, 300}, true),
            cornerPlace(L, "Crane", {-1.75f, 200}, true),
            cornerPlace(L, "PoliceHangar", {12.25f, 140}, true),
            cornerPlace(L, "Parking", {-12.25f, 340}, true)};
}

void props(TrackDoc& t) {
    Rng rng(5502);
    // A burst main: road works fenced off with barriers and cones in the outer lanes.
    propGroups(t, {.pieces = {{.type = "Barrier"},
                              {.type = "Barrier", .dz = -4},
                              {.type = "Cone", .inward = 2.5f, .dz = 4},
                              {.type = "Cone", .inward = 2.5f, .dz = -8},
                              {.type = "Pallet", .dz = -9},
                              {.type = "Crate", .dy = 0.2f, .dz = -9}},
                   .count = 5,
                   .z0 = 392,
                   .step = 56,
                   .x = 11});
    // Crates either side of the line to the ramp.
    rampCrates(t, 130);
    // Street furniture on the sidewalks: hydrants, mailboxes, benches, bins.
    furniture(
        t, rng,
        {.kinds = {"Hydrant", "Mailbox", "Bench", "Dumpster", "Hydrant", "Fence"}, .jitter = 4});
    landingClutter(t, rng);
    rampFunnel(t);
}

void trafficAndObjects(TrackDoc& t) {
    const Layout& L = t.layout;
    Rng rng(5503);
    // Taxis and delivery vans parked along the kerbs, none under the rail line.
    parkedTraffic(t, rng,
                  {.kinds = {"Taxi", "Sedan", "Van", "Taxi", "Compact", "Police"},
                   .z0 = 160,
                   .step = 17,
                   .chance = 0.55,
                   .skip = [](float z) { return std::abs(z - kRailZ) <= 8; }});
    object(t, "BoomGate", vec3(-kRoadHalf, L.streetY, 230), 0);
    object(t, "TyreStack", vec3(kRoadHalf - 1, L.streetY, 286));
    object(t, "BeachBall", vec3(2, L.streetY, 360));
}

} // namespace

void generateTrack5(Output& out) {
    TrackDoc t(downtownLayout());
    Scenery s{t, out};
    streetsAndGround(s);
    downtown(s);
    railLine(s);
    rain(s);
    bounds(t);
    ramp(t);
    lanes(t);
    const std::vector<BuildingPlace> places = downtownBuildings(t.layout);
    buildings(t, places);
    props(t);
    trafficAndObjects(t);
    pickUps(t);
    start(t);
    const float y = t.layout.streetY, deck = railDeck(t.layout);
    const std::vector<Shot> intro = {
        {"00", {0, 100, 600}, {0, 45, 380}, {0, y, 150}},
        {"01", {70, deck + 8, kRailZ + 40}, {30, deck + 4, kRailZ + 24}, {0, deck + 2, kRailZ}},
        {"02", {0, 12, 112}, {0, 9, 88}, {0, y + 4, -20}},
        {"03", {0, 44, -220}, {0, 28, -130}, {0, y, -10}},
        {"04", {-11, 9, 310}, {-8, 12, 370}, {0, y, 410}},
    };
    cameras(t, intro, places);
    save(out, t);
}

} // namespace gen
