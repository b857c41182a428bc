// The generated content the game loads by name: every resource exists under
// the asset root, the templates hold the child names the game looks for, the
// track holds its markers and camera dummies, and the files face the right way
// for the engine's glTF import.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
const std::string kAssets = std::string(PILEUP_BUILD_DIR) + "/assets/";

// The name is a path under the asset root without extension, and one file of any listed kind is
// enough. The check therefore cannot tell a texture from a template that has the same name.
bool resourceExists(const std::string& name) {
    for (const char* ext : {".glb", ".png", ".wav", ".mat", ".physmat.json"}) {
        if (std::filesystem::exists(kAssets + name + ext)) {
            return true;
        }
    }
    return false;
}

// Both ends are included: prefix "Audio/Crash", 1 to 3 and suffix "_SFX" give Audio/Crash1_SFX,
// Audio/Crash2_SFX and Audio/Crash3_SFX. When from is greater than to, the list is empty.
std::vector<std::string> numbered(const std::string& prefix, int from, int to,
                                  const std::string& suffix) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) {
        out.push_back(prefix + std::to_string(i) + suffix);
    }
    return out;
}

const std::vector<std::string> kVehicles = {"Mustang",     "ChevyNova", "Schoolbus", "MonsterTruck",
                                            "WheelLoader", "Tank",      "Boeing"};
const std::vector<std::string> kBuildings = {"OfficeBuilding", "CarDealer", "Crane",
                                             "Bridge",         "Warehouse", "Kiosk",
                                             "PoliceHangar",   "Parking",   "WaterTower"};

// Fixed names come first, then the numbered families, then the names built from kVehicles and
// kBuildings. A vehicle or building added to those tables is therefore checked without touching
// this list. A name that gets in twice does no harm, it is just looked up twice.
std::vector<std::string> requiredResources() {
    std::vector<std::string> r = {
        "Track1_Prefab",
        "Track2_Prefab",
        "Track3_Prefab",
        "Track4_Prefab",
        "Track5_Prefab",
        "Track6_Prefab",
        "Prefabs/Destructibles/Destructible_C4",
        "Prefabs/Destructibles/Destructible_Crate",
        "Prefabs/Destructibles/Destructible_Pallet",
        "Prefabs/Destructibles/Destructible_Hedge",
        "Prefabs/Destructibles/Destructible_HedgeEnd",
        "Nuke",
        "Shockwave",
        "ExplosionDecal_Prefab",
        "BuildingDebris_Concrete_Prefab",
        // Pick-ups.
        "PickUp_Coin",
        "PickUp_Shadow",
        "PickUp_ExplosionTrigger",
        "PickUp_ExplosionTriggerLocked",
        "PickUp_SecretCrate",
        "PickUp_HiddenPackage",
        "PickUp_ScoreMultiplierx2",
        "PickUp_ScoreMultiplierx4",
        "PickUp_InstantNitro",
        "PickUp_Shield",
        "PickUp_TimeBonus",
        "PickUp_QuadDamage",
        "PickUp_InstantExplosion",
        "PickUp_CashBonus",
        "PickUp_CashBonusBig",
        "PickUp_DetonatorUpgrade",
        // Vehicle resources.
        "_BaseMap0_Texture",
        "_BaseMap1_Texture",
        "_BaseMap2_Texture",
        "_BaseMap3_Texture",
        "CarExploded_Texture",
        "DamagedSmoke_PS",
        "Spark_PS",
        "CarDebrisExplosion_PS",
        "ExhaustSmoke_PS",
        "Nitro_PS",
        "WheelSmoke_PS",
        "MustangAmerican",
        "MustangGold",
        "MustangFromHell",
        "SchoolbusDash",
        "TankFire_PS",
        "TankShellTrail_PS",
        "DebrisDust_PS",
        "TankShellExplosion_PS",
        "BoeingEngineGlide_PS",
        "Materials/TrailMaterial",
        "TrafficFade_Material",
        // Traffic and props.
        "Traffic_Material",
        "Materials/Traffic_Material",
        "Textures/TrafficDamage1_Texture",
        "Textures/TrafficDamage2_Texture",
        "Textures/TrafficDamage3_Texture",
        "Textures/CarExploded_Texture",
        "Physic/Traffic_PhysicsMaterial",
        "Explosion_PS",
        "CarFire_PS",
        "Misc/SmallDebrisMaterial",
        // Coins.
        "Materials/PickUpsCoin_Material",
        "StarParticle_PS",
        // Sounds: music, flow and interface, vehicles, pick-ups, traffic.
        "Audio/Title_MSC",
        "Audio/InGame_MSC",
        "Audio/Stats_MSC",
        "Audio/Ambient_SFX",
        "Audio/GetReadyJingle_SFX",
        "Audio/Go_SFX",
        "Audio/DamageWarning_SFX",
        "Audio/NukeAlarm_SFX",
        "Audio/Select_SFX",
        "Audio/Back_SFX",
        "Audio/Pause_SFX",
        "Audio/UnPause_SFX",
        "Audio/Buy_SFX",
        "Audio/CannotBuy_SFX",
        "Audio/Equip_SFX",
        "Audio/MissionCleared_SFX",
        "Audio/ItemUnlocked_SFX",
        "Audio/Level_SFX",
        "Audio/Star_SFX",
        "Audio/NewHighscore_SFX",
        "Audio/StuntCounter_SFX",
        "Audio/StuntBonusBig_SFX",
        "Audio/StuntBonusSmall_SFX",
        "Audio/Driving_SFX",
        "Audio/StartAccelerate_SFX",
        "Audio/Stationair_SFX",
        "Audio/TruckStartAccelerate_SFX",
        "Audio/Skid_SFX",
        "Audio/CarAsphalt_SFX",
        "Audio/Slide_SFX",
        "Audio/CarExplosion_SFX",
        "Audio/Fire_SFX",
        "Audio/CrashGlass1_SFX",
        "Audio/CrashGlass2_SFX",
        "Audio/Respawn_SFX",
        "Audio/Nuke_SFX",
        "Audio/SchoolbusPush_SFX",
        "Audio/MonsterTruckJump_SFX",
        "Audio/MonsterTruckPound_SFX",
        "Audio/TankFire_SFX",
        "Audio/TankFireImpact_SFX",
        "Audio/WheelLoaderScoop_SFX",
        "Audio/BoeingGlide_SFX",
        "Audio/PickUpCoin_SFX",
        "Audio/PickUpHiddenPackage_SFX",
        "Audio/PickUpExplosionTrigger_SFX",
        "Audio/PickUpScoreMultiplierx2_SFX",
        "Audio/PickUpScoreMultiplierx4_SFX",
        "Audio/PickUpSecretCrate_SFX",
        "Audio/PickUpInstantNitro_SFX",
        "Audio/PickUpShield_SFX",
        "Audio/PickUpTimeBonus_SFX",
        "Audio/PickUpQuadDamage_SFX",
        "Audio/PickUpInstantExplosion_SFX",
        "Audio/PickUpCashBonus_SFX",
        "Audio/PickUpCashBonusBig_SFX",
        "Audio/PickUpDetonatorUpgrade_SFX",
        "Audio/Explosion_SFX",
    };
    auto add = [&r](const std::vector<std::string>& v) { r.insert(r.end(), v.begin(), v.end()); };
    add(numbered("CarExplosionDetonator", 1, 5, ""));
    add(numbered("DetonatorShockwave", 1, 5, "_PS"));
    add(numbered("Textures/CoinFrame", 1, 8, "_Texture"));
    add(numbered("Audio/Crash", 1, 3, "_SFX"));
    add(numbered("Audio/Clunk", 1, 3, "_SFX"));
    add(numbered("Audio/DebrisSounds/Debris_Impact", 1, 5, "_SFX"));
    for (const std::string& v : kVehicles) {
        r.push_back(v + "_Prefab");
        r.push_back("Textures/" + v + "Skin1_Texture");
        // Idle and driving loops per audio type (the vehicle's name), a start sound for all but the
        // tank.
        r.push_back("Audio/" + v + "Stationair_SFX");
        r.push_back("Audio/" + v + "Driving_SFX");
        if (v != "Tank") {
            r.push_back("Audio/" + v + "StartAccelerate_SFX");
        }
    }
    // Skin 1 is already in the list from the loop above; only the Mustang is asked for three more.
    add(numbered("Textures/MustangSkin", 2, 4, "_Texture"));
    // Buildings come in pairs, the whole one and the broken one: Crane_Prefab and
    // CraneDestroyed_Prefab. BuildingsBreakIntoPiecesOfChunks looks inside both.
    for (const std::string& b : kBuildings) {
        r.push_back(b + "_Prefab");
        r.push_back(b + "Destroyed_Prefab");
    }
    return r;
}

// EXPECT instead of ASSERT, so that a single run reports all the missing names and not just the
// first.
TEST(GeneratedContent, EveryNamedResourceExists) {
    for (const std::string& name : requiredResources()) {
        EXPECT_TRUE(resourceExists(name)) << "missing resource " << name;
    }
}

// ---- reading templates

struct Glb {
    // The JSON part of the file. The node, mesh and accessor numbers passed around in these tests
    // are positions in its arrays.
    json doc;
    // The binary part, without its chunk head, so that buffer view offsets count from element 0.
    std::vector<uint8_t> bin;

    // Needs a document that was read: on the null one readGlb returns after a failure, this lookup
    // throws.
    const json& nodes() const { return doc["nodes"]; }
    // Gives the first node of that name at whatever depth, or -1. A node without a name compares
    // as the empty string.
    int find(const std::string& name) const {
        for (size_t i = 0; i < nodes().size(); ++i) {
            if (nodes()[i].value("name", "") == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Accepts -1, so the result of a find that failed can be passed straight in and yields no
    // children. Only direct children are listed, in file order.
    std::vector<int> children(int n) const {
        std::vector<int> out;
        if (n >= 0 && nodes()[n].contains("children")) {
            for (const auto& c : nodes()[n]["children"]) {
                out.push_back(c.get<int>());
            }
        }
        return out;
    }
    std::string name(int n) const { return nodes()[n].value("name", ""); }
    // Expects 32-bit float components packed without gaps, since neither the component type nor a
    // stride is looked at. The result is flat: for a VEC3 accessor, element i starts at 3 * i,
    // which is how the triangle tests index it.
    std::vector<float> floats(int accessor) const {
        const json& a = doc["accessors"][accessor];
        const json& v = doc["bufferViews"][a["bufferView"].get<int>()];
        size_t comps = a["type"] == "VEC3"   ? 3
                       : a["type"] == "VEC2" ? 2
                       : a["type"] == "VEC4" ? 4
                                             : 1;
        // From here on count is in floats, not elements: 100 VEC3 elements make 300 floats and
        // 1200 bytes to copy.
        size_t count = a["count"].get<size_t>() * comps;
        std::vector<float> out(count);
        // The view's offset and the accessor's offset add up. glTF lets either be left out,
        // meaning 0, hence the defaults.
        std::memcpy(out.data(), bin.data() + v.value("byteOffset", 0) + a.value("byteOffset", 0),
                    count * 4);
        return out;
    }
    // Returns 32-bit indices whichever width the file uses, so that callers need only one triangle
    // loop.
    std::vector<uint32_t> indices(int accessor) const {
        const json& a = doc["accessors"][accessor];
        const json& v = doc["bufferViews"][a["bufferView"].get<int>()];
        size_t count = a["count"].get<size_t>();
        const uint8_t* p = bin.data() + v.value("byteOffset", 0) + a.value("byteOffset", 0);
        std::vector<uint32_t> out(count);
        for (size_t i = 0; i < count; ++i) {
            // 5123 is glTF's component type for unsigned short; those are widened one by one.
            // Anything else is read as 4 bytes per index, so an accessor with byte indices must
            // not be passed.
            if (a["componentType"] == 5123) {
                uint16_t s;
                std::memcpy(&s, p + 2 * i, 2);
                out[i] = s;
            } else {
                std::memcpy(&out[i], p + 4 * i, 4);
            }
        }
        return out;
    }
};

// A binary glTF file is a 12-byte header followed by chunks, each with an 8-byte head of length
// and type. The JSON chunk comes first, so its length stands at byte 12 and its text starts at
// byte 20.
Glb readGlb(const std::string& resource) {
    std::ifstream in(kAssets + resource + ".glb", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    Glb g;
    // 20 bytes are the header and the first chunk head. A shorter or missing file is recorded as a
    // failure and gives an empty Glb. ASSERT cannot be used in a function that returns a value, so
    // the caller runs on and must stop by itself if it needs the document.
    if (bytes.size() < 20) {
        ADD_FAILURE() << "cannot read " << resource;
        return g;
    }
    uint32_t jsonLen;
    std::memcpy(&jsonLen, bytes.data() + 12, 4);
    g.doc = json::parse(bytes.begin() + 20, bytes.begin() + 20 + jsonLen);
    size_t binStart = 20 + jsonLen;
    // The binary chunk is optional; without it bin stays empty. With 1000 bytes of JSON its head
    // starts at 1020 and its data at 1028.
    if (bytes.size() > binStart + 8) {
        g.bin.assign(bytes.begin() + static_cast<long>(binStart) + 8, bytes.end());
    }
    return g;
}

// A set merges nodes that share a name. Tests that care about repeated names have to count over
// nodes() instead.
std::set<std::string> nodeNames(const Glb& g) {
    std::set<std::string> out;
    for (const auto& n : g.nodes()) {
        out.insert(n.value("name", ""));
    }
    return out;
}

TEST(GeneratedContent, VehiclesHaveTheChildrenTheGameFinds) {
    for (const std::string& v : kVehicles) {
        Glb g = readGlb(v + "_Prefab");
        std::set<std::string> names = nodeNames(g);
        // Part names carry the vehicle's name in front, such as MustangWheel_LF. They are looked
        // for at any depth, so this list alone does not fix where in the tree a part hangs.
        std::vector<std::string> required = {v + "Wheel_LF",      v + "Wheel_RF",    v + "Wheel_LB",
                                             v + "Wheel_RB",      v + "Smoke_Dummy", v + "Glass",
                                             v + "Exhaust1_Dummy"};
        if (v == "Tank") {
            required.insert(required.end(), {"TankTrackLeft", "TankTrackRight"});
        }
        if (v == "WheelLoader") {
            required.insert(required.end(), {"WheelLoaderArms", "WheelLoaderScoop"});
        }
        for (const std::string& n : required) {
            EXPECT_TRUE(names.count(n)) << v << " lacks " << n;
        }
        // The root is the body: a mesh and a collider the car keeps.
        const json& root = g.nodes()[g.doc["scenes"][0]["nodes"][0].get<int>()];
        EXPECT_TRUE(root.contains("mesh")) << v;
        // The left-front wheel's height is the wheel radius: positive.
        int lf = g.find(v + "Wheel_LF");
        // Without the wheel lf is -1 and the next line would index the nodes with it, so the test
        // has to stop here.
        ASSERT_GE(lf, 0);
        EXPECT_GT(g.nodes()[lf]["translation"][1].get<float>(), 0.2f) << v;
    }
    // The plane's nested rudders and engines.
    Glb boeing = readGlb("Boeing_Prefab");
    // Each row is a chain from parent to child. Only its first name may be anywhere in the file;
    // the second must be a direct child of the first, and the third of the second.
    const std::vector<std::array<const char*, 3>> paths = {
        {"BoeingDebris07", "BoeingDebris05", "BoeingRudderRear"},
        {"BoeingDebris13", "BoeingDebris16", "BoeingRudderLeft"},
        {"BoeingDebris14", "BoeingDebris15", "BoeingRudderRight"}};
    for (const auto& path : paths) {
        int n = boeing.find(path[0]);
        ASSERT_GE(n, 0) << path[0];
        // One level per round: n moves to the child just found, and the next name is searched
        // among that node's children. A rudder that exists but hangs under the wrong part
        // therefore fails.
        for (int k = 1; k < 3; ++k) {
            int next = -1;
            for (int c : boeing.children(n)) {
                if (boeing.name(c) == path[k]) {
                    next = c;
                }
            }
            ASSERT_GE(next, 0) << path[k - 1] << "/" << path[k];
            n = next;
        }
    }
    for (const char* e : {"BoeingDebris02", "BoeingDebris03"}) {
        EXPECT_GE(boeing.find(e), 0) << e;
    }
    // Overlay children.
    EXPECT_TRUE(nodeNames(readGlb("MustangAmerican")).count("MustangDash1"));
    EXPECT_TRUE(nodeNames(readGlb("MustangAmerican")).count("MustangDash2"));
    EXPECT_TRUE(nodeNames(readGlb("MustangAmerican")).count("AmericanStar_PS"));
    EXPECT_TRUE(nodeNames(readGlb("MustangAmerican")).count("MustangPush_PS"));
    EXPECT_TRUE(nodeNames(readGlb("SchoolbusDash")).count("SchoolbusDash1"));
    EXPECT_TRUE(nodeNames(readGlb("SchoolbusDash")).count("SchoolbusDash2"));
    EXPECT_TRUE(nodeNames(readGlb("Nuke")).count("NukeFire"));
    EXPECT_TRUE(nodeNames(readGlb("Nuke")).count("NukeSmoke"));
    for (int i = 1; i <= 5; ++i) {
        Glb d = readGlb("CarExplosionDetonator" + std::to_string(i));
        int bursts = 0;
        for (int c : d.children(0)) {
            // Only direct children of node 0 count. One with "Burst" in its name is enough, and
            // the number may differ between the five detonators.
            bursts += d.name(c).find("Burst") != std::string::npos ? 1 : 0;
        }
        EXPECT_GT(bursts, 0) << "CarExplosionDetonator" << i;
    }
}

// World-space box of a node's mesh, from its accessors' bounds (no rotations in vehicles).
bool meshBox(const Glb& g, int node, std::array<float, 3>& lo, std::array<float, 3>& hi,
             std::array<float, 3> offset) {
    const json& n = g.nodes()[node];
    if (!n.contains("mesh")) {
        // lo and hi are left unset here, so callers must test the result before they read them.
        return false;
    }
    // The box starts inside out, so that the first primitive replaces all six bounds whatever
    // their sign.
    lo = {1e9f, 1e9f, 1e9f};
    hi = {-1e9f, -1e9f, -1e9f};
    for (const auto& p : g.doc["meshes"][n["mesh"].get<int>()]["primitives"]) {
        const json& a = g.doc["accessors"][p["attributes"]["POSITION"].get<int>()];
        for (int k = 0; k < 3; ++k) {
            // The accessor's bounds are in the mesh's own space and the offset is the sum of
            // translations down from the root: a minimum x of -0.5 with an offset of 1 becomes
            // 0.5. glTF requires min and max on POSITION, so the vertices need not be read.
            lo[k] = std::min(lo[k], a["min"][k].get<float>() + offset[k]);
            hi[k] = std::max(hi[k], a["max"][k].get<float>() + offset[k]);
        }
    }
    return true;
}

// Loose parts must not stand where a suspension ray runs: straight down
// through each wheel hub, from twice the radius to the ground.
TEST(GeneratedContent, LoosePartsClearTheSuspensionRays) {
    for (const std::string& v : kVehicles) {
        Glb g = readGlb(v + "_Prefab");
        int lf = g.find(v + "Wheel_LF");
        ASSERT_GE(lf, 0);
        // The left-front hub's height is taken as the radius for the rays of all four wheels. That
        // holds because a vehicle's origin lies at ground level.
        float r = g.nodes()[lf]["translation"][1].get<float>();
        std::vector<std::array<float, 2>> rays;
        for (const char* w : {"Wheel_LF", "Wheel_RF", "Wheel_LB", "Wheel_RB"}) {
            const json& t = g.nodes()[g.find(v + w)]["translation"];
            // The rays are vertical, so x and z of the hub describe one fully.
            rays.push_back({t[0].get<float>(), t[2].get<float>()});
        }
        // Walk the tree with accumulated offsets.
        std::vector<std::pair<int, std::array<float, 3>>> stack = {
            {g.doc["scenes"][0]["nodes"][0].get<int>(), {0, 0, 0}}};
        while (!stack.empty()) {
            auto [n, base] = stack.back();
            stack.pop_back();
            // A child is tested while its parent is being handled, which is where its summed
            // offset is known. The root is never tested itself: it is the body, not a loose part.
            for (int c : g.children(n)) {
                std::array<float, 3> off = base;
                if (g.nodes()[c].contains("translation")) {
                    for (int k = 0; k < 3; ++k) {
                        off[k] += g.nodes()[c]["translation"][k].get<float>();
                    }
                }
                // Pushed before the name is checked, so that debris hanging under a node with
                // another name is still reached.
                stack.push_back({c, off});
                if (g.name(c).find("Debris") == std::string::npos) {
                    continue;
                }
                std::array<float, 3> lo, hi;
                if (!meshBox(g, c, lo, hi, off)) {
                    continue;
                }
                for (const auto& ray : rays) {
                    // A part is in the way when the hub's x and z fall within its box and its
                    // underside is lower than twice the radius. With r = 0.4 a part over the hub
                    // that starts at height 0.9 passes, and one that starts at 0.7 fails, however
                    // high it reaches.
                    bool inside = ray[0] >= lo[0] && ray[0] <= hi[0] && ray[1] >= lo[2] &&
                                  ray[1] <= hi[2] && lo[1] < 2 * r;
                    EXPECT_FALSE(inside) << v << ": " << g.name(c) << " stands in a suspension ray";
                }
            }
        }
    }
}

TEST(GeneratedContent, TrafficTemplatesHaveWheelsGlassAndShadow) {
    for (const char* type : {"Taxi", "Police", "BigTruck", "IceCreamTruck", "Van", "Sedan",
                             "Pickup", "Hatchback", "CityBus", "Compact"}) {
        Glb g = readGlb(std::string("Prefabs/Traffic/Traffic_") + type);
        int root = g.doc["scenes"][0]["nodes"][0].get<int>();
        // The root is named after the template's file, without the folder: Traffic_Taxi.
        EXPECT_EQ(g.name(root), std::string("Traffic_") + type);
        EXPECT_TRUE(g.nodes()[root].contains("mesh")) << type;
        int wheels = 0, glass = 0, shadow = 0;
        for (int c : g.children(root)) {
            // Each comparison adds 0 or 1. Only direct children are counted, so a wheel nested
            // deeper is missed and the count of 4 fails. Glass may come in several panes, while a
            // second shadow is an error.
            wheels += g.name(c).find("Wheel") != std::string::npos;
            glass += g.name(c).find("Glass") != std::string::npos;
            shadow += g.name(c).find("Shadow") != std::string::npos;
        }
        EXPECT_EQ(wheels, 4) << type;
        EXPECT_GE(glass, 1) << type;
        EXPECT_EQ(shadow, 1) << type;
    }
}

// Every track the game offers, with the buildings standing on it and whether an
// elevated road with bridge traffic crosses it.
struct TrackCase {
    int number;
    // Base names without suffix. From each one the track test derives the building's marker, its
    // charge, its trigger and its camera dummy.
    std::vector<std::string> buildings;
    // Works both ways: true demands the two bridge lanes, false forbids them.
    bool bridge;
    std::string prefab() const { return "Track" + std::to_string(number) + "_Prefab"; }
};

// Built on the first call and shared by the track tests, so a new track is added here once and all
// of them pick it up. The lists must agree with what the generated tracks hold.
const std::vector<TrackCase>& trackCases() {
    static const std::vector<TrackCase> cases = {
        {1,
         {"OfficeBuilding", "CarDealer", "Crane", "Bridge", "Warehouse", "Kiosk", "PoliceHangar",
          "Parking"},
         true},
        {2, {"Warehouse", "Crane", "Kiosk", "PoliceHangar", "Parking"}, false},
        {3,
         {"CarDealer", "Kiosk", "Warehouse", "PoliceHangar", "Parking", "Bridge", "WaterTower"},
         true},
        {4, {"OfficeBuilding", "Kiosk", "Warehouse", "PoliceHangar", "Parking"}, false},
        {5, {"OfficeBuilding", "CarDealer", "Crane", "PoliceHangar", "Parking"}, false},
        {6,
         {"OfficeBuilding", "CarDealer", "Warehouse", "Kiosk", "PoliceHangar", "Parking"},
         false},
    };
    return cases;
}

// Local bounds of a node's mesh from its POSITION accessors (in file space).
bool meshBounds(const Glb& g, int node, std::array<float, 3>& lo, std::array<float, 3>& hi) {
    // Takes -1 from a find that failed and answers false. Unlike meshBox it adds no offset, so
    // callers who compare the result with marker positions rely on the node standing at the
    // origin.
    if (node < 0 || !g.nodes()[node].contains("mesh")) {
        return false;
    }
    lo = {1e30f, 1e30f, 1e30f};
    hi = {-1e30f, -1e30f, -1e30f};
    for (const auto& p : g.doc["meshes"][g.nodes()[node]["mesh"].get<int>()]["primitives"]) {
        const json& a = g.doc["accessors"][p["attributes"]["POSITION"].get<int>()];
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], a["min"][k].get<float>());
            hi[k] = std::max(hi[k], a["max"][k].get<float>());
        }
    }
    return true;
}

// The position relative to the parent, with nothing added from further up. A node without a
// translation stands at 0, 0, 0 by glTF's rule, and a missing node (-1) gets the same answer, so
// this call does not reveal that a marker is absent.
std::array<float, 3> translation(const Glb& g, int node) {
    std::array<float, 3> t{0, 0, 0};
    if (node >= 0 && g.nodes()[node].contains("translation")) {
        for (int k = 0; k < 3; ++k) {
            t[k] = g.nodes()[node]["translation"][k].get<float>();
        }
    }
    return t;
}

TEST(GeneratedContent, EachTrackHoldsItsMarkersAndCameraDummies) {
    for (const TrackCase& tc : trackCases()) {
        SCOPED_TRACE(tc.prefab());
        Glb g = readGlb(tc.prefab());
        // readGlb has already reported the failure; stopping here keeps the lookups below from
        // running on a null document.
        ASSERT_FALSE(g.doc.is_null());
        int root = g.doc["scenes"][0]["nodes"][0].get<int>();
        EXPECT_EQ(g.name(root), tc.prefab());
        std::set<std::string> names = nodeNames(g);
        EXPECT_GE(tc.buildings.size(), 4u);
        // Four directions with eight lanes each, so 32 markers from Lane_S1 to Lane_W8.
        for (const char* d : {"S", "E", "N", "W"}) {
            for (int i = 1; i <= 8; ++i) {
                EXPECT_TRUE(names.count(std::string("Lane_") + d + std::to_string(i)))
                    << "Lane_" << d << i;
            }
        }
        for (const char* n : {"StartPos", "Crosses", "InvisibleWall", "Ramp"}) {
            EXPECT_TRUE(names.count(n)) << n;
        }
        for (const char* n : {"BridgeLane_E1", "BridgeLane_W1"}) {
            // Comparing against the flag also catches a bridge lane on a track that has no bridge.
            EXPECT_EQ(names.count(n) > 0, tc.bridge) << n;
        }
        for (const std::string& b : tc.buildings) {
            // For Crane the three names are Crane_Building, Destructible_C4_Crane001 and
            // PickUp_ExplosionTrigger_Crane001. Only the first of the numbered ones is asked for;
            // a building may have more.
            EXPECT_TRUE(names.count(b + "_Building")) << b;
            EXPECT_TRUE(names.count("Destructible_C4_" + b + "001")) << b;
            EXPECT_TRUE(names.count("PickUp_ExplosionTrigger_" + b + "001")) << b;
        }
        for (int set = 1; set <= 3; ++set) {
            EXPECT_TRUE(names.count("PickUp_SecretCrate" + std::to_string(set) + "_001")) << set;
        }
        int streets = 0, buildingsGeometry = 0, coins = 0, props = 0, traffic = 0;
        std::map<std::string, int> seen;
        for (const std::string& n : names) {
            // find accepts the word anywhere in the name, whereas rfind with position 0 accepts it
            // only at the start. The bool adds 0 or 1. As names is a set, these are counts of
            // different names, not of nodes.
            streets += n.find("Street") != std::string::npos;
            buildingsGeometry += n.find("Buildings") != std::string::npos;
            coins += n.rfind("PickUp_Coin", 0) == 0;
            props += n.rfind("Destructible_", 0) == 0;
            traffic += n.rfind("Traffic_", 0) == 0;
        }
        EXPECT_GT(streets, 0);
        EXPECT_GT(buildingsGeometry, 0);
        EXPECT_GT(coins, 50);
        EXPECT_GT(props, 30);
        EXPECT_GT(traffic, 5);
        // Marker serials: names are unique, so every marker becomes its own object.
        std::map<std::string, int> count;
        // Counted over the nodes, because the set above has already merged repeats and could not
        // show them.
        for (const auto& n : g.nodes()) {
            ++count[n.value("name", "")];
        }
        for (const auto& [n, c] : count) {
            if (n.rfind("PickUp_", 0) == 0 || n.rfind("Destructible_", 0) == 0 ||
                n.rfind("Traffic_", 0) == 0) {
                EXPECT_EQ(c, 1) << n << " appears " << c << " times";
            }
        }

        // Track<n> is a direct child of the prefab and holds the dummies directly.
        int track = -1;
        // Searched among the root's direct children only; find would also accept a Track node
        // buried deeper.
        for (int c : g.children(root)) {
            if (g.name(c) == "Track" + std::to_string(tc.number)) {
                track = c;
            }
        }
        ASSERT_GE(track, 0);
        std::set<std::string> dummies;
        int genericIntros = 0, outros = 0;
        for (int c : g.children(track)) {
            std::string n = g.name(c);
            dummies.insert(n);
            // This prefix leaves out Camera_IntroMustangAnimation00_Dummy, which has its vehicle's
            // name in the middle and is asked for separately below.
            if (n.rfind("Camera_IntroAnimation", 0) == 0) {
                std::vector<int> kids = g.children(c);
                ASSERT_FALSE(kids.empty()) << n << " needs its dummy as first child";
                std::string first = g.name(kids[0]);
                // The prefix Camera_IntroAnimation is 21 characters long, so a two-digit number
                // behind it takes positions 21 and 22. A name needs 23 characters before those may
                // be read. For intros the number is on the first child, for outros on the dummy
                // itself.
                ASSERT_GE(first.size(), 23u);
                EXPECT_TRUE(std::isdigit(first[21]) && std::isdigit(first[22])) << first;
                ++genericIntros;
            }
            if (n.rfind("Camera_OutroAnimation", 0) == 0) {
                EXPECT_TRUE(std::isdigit(n[21]) && std::isdigit(n[22])) << n;
                ++outros;
            }
        }
        EXPECT_GT(genericIntros, 0);
        EXPECT_EQ(outros, 10);
        EXPECT_TRUE(dummies.count("Camera_IntroMustangAnimation00_Dummy"));
        for (const std::string& b : tc.buildings) {
            std::string n = "Camera_" + b + "Animation01_Dummy";
            // ASSERT, because a missing dummy would otherwise show up a second time below as one
            // without children.
            ASSERT_TRUE(dummies.count(n)) << n;
            EXPECT_FALSE(g.children(g.find(n)).empty())
                << n << " needs a first child for the camera";
        }
        ASSERT_TRUE(g.doc.contains("animations"));
        // At least the first animation has to move something; an animation with no channels would
        // still be present in the file.
        EXPECT_FALSE(g.doc["animations"][0]["channels"].empty());
    }
}

// The ten golden wrenches are spread over the tracks: each number on exactly one.
TEST(GeneratedContent, EveryHiddenPackageLiesOnExactlyOneTrack) {
    // Maps a package number to the tracks that hold it. A number repeated within one track under
    // the same node name is merged by nodeNames and counts once here; the marker check in
    // EachTrackHoldsItsMarkersAndCameraDummies is what catches that.
    std::map<int, std::vector<int>> found;
    for (const TrackCase& tc : trackCases()) {
        for (const std::string& n : nodeNames(readGlb(tc.prefab()))) {
            if (n.rfind("PickUp_HiddenPackage", 0) == 0) {
                // PickUp_HiddenPackage has 20 characters, so the number starts at position 20:
                // PickUp_HiddenPackage07 gives 7. stoi throws when no digits follow.
                found[std::stoi(n.substr(20))].push_back(tc.number);
            }
        }
    }
    for (int i = 1; i <= 10; ++i) {
        // Looking up an absent number creates an empty entry, so a package that lies nowhere fails
        // with size 0.
        ASSERT_EQ(found[i].size(), 1u) << "package " << i << " on " << found[i].size() << " tracks";
    }
    // The loop has made sure that 1 to 10 are in the map, so a size above 10 can only come from
    // some other number.
    EXPECT_EQ(found.size(), 10u) << "a package numbered outside 1-10";
}

// Every queue stands on a street of its track, the ramp's lip stands over the
// north queues, and the flight from it to the south queues crosses no wall.
TEST(GeneratedContent, EachTracksLanesLieOnItsRoadsAndTheLeapLandsInTraffic) {
    for (const TrackCase& tc : trackCases()) {
        SCOPED_TRACE(tc.prefab());
        Glb g = readGlb(tc.prefab());
        // Lowest and highest corner of each street's mesh, collected first because every lane is
        // compared with all of them.
        std::vector<std::pair<std::array<float, 3>, std::array<float, 3>>> streets;
        for (size_t i = 0; i < g.nodes().size(); ++i) {
            std::array<float, 3> lo, hi;
            // Nodes that bear the name but have no mesh give no box and are left out.
            if (g.name(static_cast<int>(i)).rfind("Street_", 0) == 0 &&
                meshBounds(g, static_cast<int>(i), lo, hi)) {
                streets.emplace_back(lo, hi);
            }
        }
        ASSERT_FALSE(streets.empty());
        // The leap runs towards smaller z. The smallest z among the S lanes is therefore the far
        // end of the flight, and the largest among the N lanes is the queue nearest the ramp. The
        // start values are replaced by the first lane of each kind.
        float southQueues = 1e30f, northQueues = -1e30f, streetY = 0;
        for (const char* d : {"S", "E", "N", "W"}) {
            for (int i = 1; i <= 8; ++i) {
                const std::string lane = std::string("Lane_") + d + std::to_string(i);
                const std::array<float, 3> p = translation(g, g.find(lane));
                bool onRoad = false;
                for (const auto& [lo, hi] : streets) {
                    // A lane lies on a street when its x and z are within the box and its height
                    // is within 0.05 of the box's top. Streets may overlap, so one match is
                    // enough; |= keeps it while the rest are tried.
                    onRoad |= p[0] >= lo[0] && p[0] <= hi[0] && p[2] >= lo[2] && p[2] <= hi[2] &&
                              std::fabs(p[1] - hi[1]) < 0.05f;
                }
                EXPECT_TRUE(onRoad) << lane << " at (" << p[0] << ", " << p[1] << ", " << p[2]
                                    << ") is on no street";
                if (*d == 'S') {
                    southQueues = std::min(southQueues, p[2]);
                }
                if (*d == 'N') {
                    northQueues = std::max(northQueues, p[2]);
                    // Set again by each N lane, so the last one gives the ground level that the
                    // ramp and wall checks below measure from.
                    streetY = p[1];
                }
            }
        }
        std::array<float, 3> rlo, rhi;
        ASSERT_TRUE(meshBounds(g, g.find("Ramp"), rlo, rhi));
        // The ramp's edge with the smallest z is where the car leaves it; rhi[2] is the end where
        // it drives on.
        const float lip = rlo[2];
        EXPECT_GT(rhi[1] - streetY, 5.0f) << "the ramp is too low to leap the junction";
        EXPECT_GT(lip, northQueues) << "the north queues stand under the ramp";
        // Together with the line above this puts the nearest N lane less than 12 beyond the lip.
        // With the lip at z 100, a lane at 90 passes, one at 101 is under the ramp and one at 85
        // is too far.
        EXPECT_LT(lip - northQueues, 12.0f) << "the north queues wait too far beyond the lip";
        EXPECT_LT(lip - southQueues, 260.0f);
        // No wall face reaches into the corridor over the centre lanes.
        const json& wall = g.nodes()[g.find("InvisibleWall")];
        for (const auto& p : g.doc["meshes"][wall["mesh"].get<int>()]["primitives"]) {
            std::vector<float> pos = g.floats(p["attributes"]["POSITION"].get<int>());
            std::vector<uint32_t> idx = g.indices(p["indices"].get<int>());
            // Goes face by face, because one box around the whole wall could span the corridor
            // although no face enters it.
            for (size_t t = 0; t + 2 < idx.size(); t += 3) {
                std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
                for (size_t v = 0; v < 3; ++v) {
                    for (int k = 0; k < 3; ++k) {
                        lo[k] = std::min(lo[k], pos[3 * idx[t + v] + k]);
                        hi[k] = std::max(hi[k], pos[3 * idx[t + v] + k]);
                    }
                }
                // Two boxes overlap only if they do so on all three axes. The corridor is 16 wide
                // around x = 0, runs from the farthest S lane to the back of the ramp, and is 25
                // high from the street up. A face with x from 9 to 12 is outside it whatever its z
                // and height. As the face's box is tested, a slanting face can fail that merely
                // passes close by.
                const bool inCorridor = hi[0] > -8 && lo[0] < 8 && hi[2] > southQueues &&
                                        lo[2] < rhi[2] && hi[1] > streetY && lo[1] < streetY + 25;
                // ASSERT ends the test at the first such face; a misplaced wall could otherwise
                // print one failure per triangle.
                ASSERT_FALSE(inCorridor)
                    << "a wall stands in the leap at z " << lo[2] << ".." << hi[2];
            }
        }
    }
}

TEST(GeneratedContent, BuildingsBreakIntoPiecesOfChunks) {
    for (const std::string& b : kBuildings) {
        Glb whole = readGlb(b + "_Prefab");
        EXPECT_TRUE(whole.nodes()[0].contains("mesh")) << b;
        Glb broken = readGlb(b + "Destroyed_Prefab");
        // The broken model has two levels that must both be there: pieces directly under node 0,
        // and chunks with a mesh directly under each piece. A mesh on the piece itself does not
        // replace its chunks.
        std::vector<int> pieces = broken.children(0);
        // With a single piece the building would not come apart.
        ASSERT_GE(pieces.size(), 2u) << b;
        for (int p : pieces) {
            std::vector<int> chunks = broken.children(p);
            EXPECT_FALSE(chunks.empty()) << b << "/" << broken.name(p);
            for (int c : chunks) {
                EXPECT_TRUE(broken.nodes()[c].contains("mesh"))
                    << b << "/" << broken.name(p) << "/" << broken.name(c);
            }
        }
    }
    // The car dealer's glass, a direct child the game turns into props.
    Glb dealer = readGlb("CarDealer_Prefab");
    int glass = 0;
    for (int c : dealer.children(0)) {
        glass += dealer.name(c).find("CarDealerGlass") != std::string::npos;
    }
    EXPECT_GT(glass, 0);
}

// The engine mirrors x and reverses the winding on import; written the other
// way, every triangle's winding in the file agrees with its stored normal.
TEST(GeneratedContent, TrianglesFaceTheirNormalsInTheFile) {
    for (const char* res :
         {"Mustang_Prefab", "Prefabs/Traffic/Traffic_Taxi", "Track1_Prefab", "Track2_Prefab",
          "Track3_Prefab", "Track4_Prefab", "Track5_Prefab", "Track6_Prefab",
          "OfficeBuilding_Prefab", "PickUp_Coin", "Prefabs/Destructibles/Destructible_Crate"}) {
        Glb g = readGlb(res);
        int checked = 0, wrong = 0;
        for (const auto& mesh : g.doc["meshes"]) {
            for (const auto& p : mesh["primitives"]) {
                std::vector<float> pos = g.floats(p["attributes"]["POSITION"].get<int>());
                std::vector<float> nrm = g.floats(p["attributes"]["NORMAL"].get<int>());
                std::vector<uint32_t> idx = g.indices(p["indices"].get<int>());
                for (size_t t = 0; t + 2 < idx.size(); t += 3) {
                    // An index counts vertices and pos counts floats, hence the factor 3: vertex 5
                    // starts at float 15.
                    const float* a = &pos[3 * idx[t]];
                    const float* b = &pos[3 * idx[t + 1]];
                    const float* c = &pos[3 * idx[t + 2]];
                    float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                    float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                    // Counter-clockwise fronts: the right-handed cross product.
                    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                  u[0] * v[1] - u[1] * v[0]};
                    // The first corner's normal stands for the whole triangle. Neither vector is
                    // brought to length 1, since only the sign of their product is used.
                    const float* s = &nrm[3 * idx[t]];
                    // For corners (0,0,0), (1,0,0) and (0,1,0) n is (0,0,1); with a stored normal
                    // of (0,0,1) d is 1. Swapping the last two corners turns n round and makes d
                    // -1.
                    float d = n[0] * s[0] + n[1] * s[1] + n[2] * s[2];
                    // The length of n is twice the triangle's area. A triangle with practically
                    // none has no direction to compare, so it is counted neither as checked nor as
                    // wrong.
                    if (std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]) < 1e-8f) {
                        continue;
                    }
                    ++checked;
                    // Negative means more than 90 degrees apart. A normal lying exactly in the
                    // triangle's plane gives 0 and still passes.
                    wrong += d < 0 ? 1 : 0;
                }
            }
        }
        // Guards against passing for the wrong reason: a file with no usable triangles would have
        // no wrong ones either.
        EXPECT_GT(checked, 0) << res;
        EXPECT_EQ(wrong, 0) << res << ": " << wrong << " of " << checked
                            << " triangles face away from their normal";
    }
}

} // namespace
