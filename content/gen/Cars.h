// Building blocks of road vehicles, shared by the player's vehicles and the
// traffic: a body with its loose panels, a glass cabin and four wheels, all
// sampling one atlas through a palette.
#pragma once

#include "Atlas.h"
#include "Gltf.h"

#include <functional>
#include <string>

namespace gen {

// Adds a node whose pivot sits at `worldPivot` (parents carry no rotation).
int addPart(Document& doc, const std::string& name, int parent, vec3 worldPivot);
// A builder whose coordinates are in the vehicle's space, relative to `worldPivot`.
MeshBuilder partBuilder(vec3 worldPivot, int material);

struct CarShape {
    float length = 4.4f; // m
    float width = 1.8f;  // m
    float bodyBottom = 0.3f;
    float beltY = 0.85f; // top of the lower body
    float roofY = 1.35f;
    float cabinBack = -1.1f; // z where the cabin meets the deck at the back
    float cabinFront = 0.6f; // z where the windscreen meets the hood
    float screenRun = 0.55f; // horizontal run of the windscreen
    float rearRun = 0.45f;   // horizontal run of the rear window
    float noseDrop = 0.12f;  // the nose slopes down by this much
    float wheelRadius = 0.34f;
    float wheelWidth = 0.26f;
    float axleFront = 1.35f;
    float axleBack = -1.3f;
    float wheelX = 0.78f;
    bool bed = false; // open pickup bed behind the cabin
    bool spoiler = false;
    bool bumpers = true;
    bool mirrors = true;
};

// Part roles: the namer gives each one its node name; an empty name merges the
// piece into the body instead.
enum class Role {
    Hood,
    Trunk,
    BumperFront,
    BumperBack,
    DoorLeft,
    DoorRight,
    MirrorLeft,
    MirrorRight,
    Spoiler,
    Glass
};
using Namer = std::function<std::string(Role)>;

struct CarResult {
    int root;
    int glass = -1;
    vec3 bodyMin{0}, bodyMax{0}; // the lower body, for a collider
};

// Builds body, panels, cabin and lights under `root` (the body mesh goes on
// `root`). Wheels are added separately with addWheel.
CarResult buildCar(Document& doc, int root, const CarShape& shape, const Palette& pal, int bodyMat,
                   const Namer& name);
// A wheel node with its pivot at the hub; the cylinder runs along x.
int addWheel(Document& doc, const std::string& name, int parent, vec3 hub, float radius,
             float width, const Palette& pal, int material, int segments = 12);

} // namespace gen
