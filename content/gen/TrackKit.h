// The pieces every junction track is built from: the cross of two 8-lane
// roads with its lane markers, the ramp on the approach, the bounds, the
// buildings with their charges and triggers, the pick-ups and the camera
// dummies. A track file adds its own place around them (its ground, skyline,
// props and traffic) and its own numbers.
//
// The traffic manager's rules fix the frame: the player drives south (-z)
// from the start, the junction sits at the origin, lanes 1-4 of each arm run
// one way and 5-8 the other, 3.5 m apart, and the moving queues of the east
// and west arms wrap within 300 m of the junction.
#pragma once

#include "Atlas.h"
#include "Gltf.h"
#include "Image.h"
#include "Mesh.h"

#include <functional>
#include <string>
#include <vector>

namespace gen {

class Output;
class Rng;

namespace kit {

constexpr float kRoadHalf = 14.0f;       // 8 lanes of 3.5 m
constexpr float kWalk = 6.0f;            // sidewalk width
constexpr float kBoulevardHalf = 330.0f; // x extent of the east-west road
constexpr float kKerb = 0.12f;
// Lane centres across one half of a road.
constexpr float kLaneOffsets[4] = {1.75f, 5.25f, 8.75f, 12.25f};

// The hidden packages a track holds (numbers 1-10, each on exactly one track).
const std::vector<int>& hiddenPackagesOf(int track);

// Where the roads and the ramp of a track lie.
struct Layout {
    int number = 1;          // the track's number: "Track<n>_Prefab"
    float streetY = 5;       // street level, m
    float northEnd = 480;    // z of the approach's north end
    float southEnd = -280;   // z of the south arm's end
    float startZ = 420;      // where the player starts
    float rampStart = 74;    // z of the ramp's foot
    float rampLip = 44;      // ... and of its lip
    float rampHeight = 6.5f; // m above the street
    float rampHalfWidth = 6.5f;
    float southLaneZ = -150; // the south queues' markers (queues grow north)
    float armLaneX = 140;    // the east and west queues' markers
    bool highway = false;    // an elevated east-west road whose middle span is the "Bridge"
    float highwayZ = -60;
    float deckY() const { return streetY + 12; }
    float top() const { return streetY + kKerb; }
    float blockEdge() const { return kRoadHalf + kWalk; }
};

// A track's light as its settings give it ("AL", "SC", "SI", "SD"), to bake
// into scenery drawn unlit.
struct Sunlight {
    vec3 ambient{0.45f, 0.46f, 0.5f};
    vec3 sun{1, 1, 1};
    float intensity = 1.8f;  // the scene's sun without "SI"
    vec2 direction{50, -30}; // degrees down from the horizon, heading
};

struct BuildingPlace {
    std::string name;
    vec3 pos;
    float yaw;
    vec3 charge;    // where the charge sits
    vec3 trigger;   // the trigger pick-up on the road
    vec3 viewPivot; // camera pivot for the collapse view
    float viewYaw;  // pivot +z points towards the camera
    // How far the view stands back from the pivot, m; 0: by the pivot's height.
    float viewBack = 0;
};

// A building on its plot at the junction, the same on every track (the
// Bridge spans the highway), with its trigger on the approach at (x, z);
// `mirrored`: on the plot across the approach, turned the other way.
BuildingPlace cornerPlace(const Layout& L, const std::string& name, vec2 trigger,
                          bool mirrored = false);

// A camera move of the intro: from from0 to from1, looking at `to`.
struct Shot {
    std::string name;
    vec3 from0, from1;
    vec3 to;
};

class TrackDoc {
public:
    explicit TrackDoc(const Layout& aLayout);

    Document doc;
    Layout layout;
    int root = 0;
    int track = 0; // the "Track<n>" child carrying the camera dummies
    int world = 0; // the shared world atlas

    // An empty marker node directly under the prefab.
    int marker(const std::string& name, vec3 p, float yaw = 0);
    int meshNode(const std::string& name, const MeshBuilder& b, bool collider = false);
    // A mesh drawn unlit with `light` baked into its vertex colours, each vertex
    // shaded by its normal as the lit shader would: for far scenery filling much
    // of the view. Unlit draws come after the lit ones, so what the near
    // buildings hide costs little.
    int bakedNode(const std::string& name, const MeshBuilder& b, const Sunlight& light);
    // A copy of a material drawn unlit (one per material).
    int unlit(int material);
    int tiled(const std::string& name, const std::string& texture);
    // A material of one flat colour.
    int flat(const std::string& name, vec4 color, bool unlit = false);
    // A material whose picture is drawn here: written under Textures/ and embedded.
    int picture(Output& out, const std::string& name, const std::string& texture, const Image& img);
    // The next serial of a marker family ("Destructible_", "Traffic_", ...).
    int next(const std::string& family);
    std::string serial(const std::string& family);

private:
    std::vector<std::pair<std::string, int>> pSerials;
    std::vector<std::pair<int, int>> pUnlit;
};

std::string serial3(int n);

// A horizontal rectangle facing up, its picture repeating every `tile` metres.
void ground(MeshBuilder& b, float x0, float x1, float z0, float z1, float y, float tile);
// A raised slab with kerb sides.
void slab(MeshBuilder& b, float x0, float x1, float z0, float z1, float y0, float y1, float tile);
// A box whose faces repeat their picture every `tile` metres (facades, sheds).
void tiledBox(MeshBuilder& b, vec3 center, vec3 size, float tile, bool withTop = true);

// The cross of roads, its lane lines and the zebra "Crosses" the traffic ignores.
void streets(TrackDoc& t, int roadMat, int lineMat);
// The sidewalks along both roads.
void sidewalks(TrackDoc& t, int walkMat);
// Invisible walls round the streets (and the blocks' edges).
void bounds(TrackDoc& t);
// The wedge on the approach's centre lanes, named "Ramp" (the autopilot aims at it).
void ramp(TrackDoc& t, WorldCell face = wHazard);
// Every lane marker the traffic manager looks for (bridge lanes with the highway).
void lanes(TrackDoc& t);
// The elevated road either side of the bridge span.
void highway(TrackDoc& t);
void buildings(TrackDoc& t, const std::vector<BuildingPlace>& places);
// Coin sets 0-3 along the approach and over the jump, the secret crates, the
// track's hidden packages and the power-ups.
void pickUps(TrackDoc& t);
// Intro fly-overs, per-vehicle start views, outro views and building views.
void cameras(TrackDoc& t, const std::vector<Shot>& intro, const std::vector<BuildingPlace>& places);
// Cones and barriers funnelling to the ramp, tyre stacks beside it.
void rampFunnel(TrackDoc& t);
// The StartPos marker, facing south.
void start(TrackDoc& t);

// A breakable prop ("Destructible_<type><serial>").
void prop(TrackDoc& t, const std::string& type, vec3 p, float yaw = 0);

// One prop of a group: at the group's x scaled and shifted, pushed `inward`
// towards the road's middle, and dy, dz from the group's place.
struct PropPiece {
    std::string type;
    float xScale = 1, xAdd = 0, inward = 0, dy = 0, dz = 0;
};
// Groups of props down the approach (road works, pallets of crates): group k
// stands at z0 - k * step, on alternate sides at +-x.
struct PropGroups {
    std::vector<PropPiece> pieces;
    int count = 6;
    float z0 = 380, step = 44, x = 8.75f;
    bool firstEast = false;                    // group 0 on the east (+x) side
    std::function<bool(float)> skip = nullptr; // the z of groups left out (a tunnel)
};
void propGroups(TrackDoc& t, const PropGroups& g);
// Road works: a barrier between two cones in an outer lane, every `step` metres
// on alternate sides, and a pallet with two crates across the road `pallets` metres on.
PropGroups roadWorks(float z0, float step, float pallets);
// Four crates beside the line to the ramp, 2 m apart from z0 south, at x0 and x0 + dx.
void rampCrates(TrackDoc& t, float z0, float x0 = -5.25f, float dx = 10.5f);
// Street furniture on both sidewalks of the approach: one of `kinds` every
// `step` metres (jittered) from z0 to the north end, `offset` from the kerb.
struct Furniture {
    std::vector<std::string> kinds;
    float z0 = 140, step = 22, offset = 2.0f, jitter = 3;
};
void furniture(TrackDoc& t, Rng& rng, const Furniture& f);
// Barrels, with a cone every `coneEvery`, strewn over the landing zone beyond the junction.
void landingClutter(TrackDoc& t, Rng& rng, int count = 10, int coneEvery = 2, float zFar = -58);
// Cars parked on the kerb lanes of the approach from z0 to 20 m short of its
// north end, one of `kinds` with the chance `chance` every `step` metres.
struct Parked {
    std::vector<std::string> kinds;
    float z0 = 200, step = 19;
    double chance = 0.5;
    std::function<bool(float)> skip = nullptr; // the z of stations left free (a crossing)
};
void parkedTraffic(TrackDoc& t, Rng& rng, const Parked& p);
// A non-breakable object ("Object_<type><serial>").
void object(TrackDoc& t, const std::string& type, vec3 p, float yaw = 0);

void save(Output& out, TrackDoc& t);

} // namespace kit
} // namespace gen
