/*
 * Builds the scene document of one track from a Layout: road and sidewalk meshes, ramp, invisible
 * walls, highway, camera animations and named nodes without a mesh that mark where things go. A
 * TrackDoc carries what the free functions share: the glTF document, its two top nodes, the common
 * material, the unlit material copies and the serial counters. The functions append to it, so the
 * order of calls settles node order and serial numbers, and save has to come last. Cars start at
 * high z and drive toward lower z, up the ramp and over the junction at the origin.
 */
#include "TrackKit.h"

#include "Build.h"
#include "Cars.h"
#include "Output.h"
#include "Rng.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace gen::kit {

using B = MeshBuilder::BoxCells;

// The reference points into static storage, so it stays valid after the call. A track outside 1 to
// 6 gets an empty list, not an error.
const std::vector<int>& hiddenPackagesOf(int track) {
    // Ten in the game, never two with one number.
    static const std::map<int, std::vector<int>> shares = {
        {1, {1, 2}}, {2, {3, 4}}, {3, {5, 6}}, {4, {7, 8}}, {5, {9}}, {6, {10}},
    };
    static const std::vector<int> none;
    auto it = shares.find(track);
    return it == shares.end() ? none : it->second;
}

// Pads with zeros to at least three digits: 7 becomes 007, while 1234 keeps its four digits.
std::string serial3(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

// The root node has to exist before the track node, which takes its index as parent. Markers and
// meshes hang under root, camera nodes under track.
TrackDoc::TrackDoc(const Layout& aLayout) : layout(aLayout) {
    const std::string n = "Track" + std::to_string(layout.number);
    root = doc.addNode(n + "_Prefab");
    track = doc.addNode(n, root);
    world = worldMaterial(doc);
}

// Yaw is in degrees about the vertical axis; the node carries a position and a name but no mesh.
int TrackDoc::marker(const std::string& name, vec3 p, float yaw) {
    return doc.addNode(name, root, p, euler(0, yaw, 0));
}

// The node gets no transform, so the builder's vertices must already be in track coordinates.
int TrackDoc::meshNode(const std::string& name, const MeshBuilder& b, bool collider) {
    int n = doc.addNode(name, root);
    doc.setMesh(n, b.build(name));
    if (collider) {
        doc.addComponent(n, "MeshCollider");
    }
    return n;
}

namespace {

// The sRGB curves of the shaders.
float toLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float toDisplay(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}
vec3 toLinear(vec3 c) {
    return vec3(toLinear(c.x), toLinear(c.y), toLinear(c.z));
}

} // namespace

// Returns the unlit twin of a lit material and makes it on first request. The pairs are remembered
// in pUnlit, so several baked meshes with one material share one twin.
int TrackDoc::unlit(int material) {
    for (auto [lit, copy] : pUnlit) {
        if (lit == material) {
            return copy;
        }
    }
    // A full copy, so the texture and colours of the lit material carry over and just the name and
    // the shader differ.
    GltfMaterial m = doc.materials[static_cast<size_t>(material)];
    m.name = "Unlit" + m.name;
    m.extras["shader"] = "Unlit";
    const int copy = doc.addMaterial(m);
    pUnlit.emplace_back(material, copy);
    return copy;
}

// Writes the light into the vertex colours and switches the mesh to unlit materials; with a lit
// shader the light would be applied twice. Normals are used as stored, which is right because the
// node has no rotation of its own.
int TrackDoc::bakedNode(const std::string& name, const MeshBuilder& b, const Sunlight& light) {
    MeshData mesh = b.build(name);
    const float p = glm::radians(light.direction.x), y = glm::radians(light.direction.y);
    // Pitch and yaw give the direction in which the light travels, and the minus turns it toward
    // the sun. A pitch of 90 degrees shines straight down, so toSun is (0, 1, 0) and an upward
    // face gets the full sun.
    const vec3 toSun = -vec3(std::cos(p) * std::sin(y), -std::sin(p), std::cos(p) * std::cos(y));
    const vec3 ambient = toLinear(light.ambient), sun = toLinear(light.sun) * light.intensity;
    for (Primitive& prim : mesh.primitives) {
        prim.material = unlit(prim.material);
        for (Vertex& v : prim.vertices) {
            const float lambert = std::max(glm::dot(glm::normalize(v.normal), toSun), 0.0f);
            // Light adds up correctly in linear space, so the colour is converted, lit and
            // converted back. Intensity scales the sun but not the ambient part. Sums above 1 are
            // clamped by toDisplay, and alpha passes through unchanged.
            const vec3 lit = toLinear(vec3(v.color)) * (ambient + sun * lambert);
            v.color = vec4(toDisplay(lit.x), toDisplay(lit.y), toDisplay(lit.z), v.color.w);
        }
    }
    int n = doc.addNode(name, root);
    doc.setMesh(n, mesh);
    return n;
}

int TrackDoc::tiled(const std::string& name, const std::string& texture) {
    return texturedMaterial(doc, name, texture, "Lit", "_MainTex");
}

int TrackDoc::flat(const std::string& name, vec4 c, bool unlit) {
    GltfMaterial m;
    m.name = name;
    m.baseColor = c;
    m.extras = {{"shader", unlit ? "Unlit" : "Lit"},
                {"colors", {{"_BaseColor", {c.x, c.y, c.z, c.w}}}}};
    return doc.addMaterial(m);
}

// The same PNG bytes go to the output as a file and into the document as a texture, both under the
// texture name, which the material's _MainTex entry also refers to.
int TrackDoc::picture(Output& out, const std::string& name, const std::string& texture,
                      const Image& img) {
    std::vector<uint8_t> png = img.encodePng();
    out.write(texture + ".png", png);
    GltfMaterial m;
    m.name = name;
    m.texture = doc.addTexture(texture, png);
    m.extras = Json::object();
    m.extras["shader"] = "Lit";
    m.extras["textures"] = {{"_MainTex", texture}};
    return doc.addMaterial(m);
}

// Counts from 1 separately for each family string. Callers that should not produce clashing names
// must pass exactly the same family.
int TrackDoc::next(const std::string& family) {
    for (auto& [f, n] : pSerials) {
        if (f == family) {
            return ++n;
        }
    }
    pSerials.emplace_back(family, 1);
    return 1;
}

std::string TrackDoc::serial(const std::string& family) {
    return serial3(next(family));
}

// Texture coordinates come from the track position, not from the piece, so neighbouring pieces
// with the same tile size continue the pattern without a seam. With a tile of 8, x from 8 to 24
// covers u from 1 to 3. Needs x0 < x1 and z0 < z1, because swapping one pair turns the face
// downward.
void ground(MeshBuilder& b, float x0, float x1, float z0, float z1, float y, float tile) {
    b.quad(vec3(x0, y, z1), vec3(x1, y, z1), vec3(x1, y, z0), vec3(x0, y, z0),
           UvRect{x0 / tile, -z1 / tile, x1 / tile, -z0 / tile});
}

// A top and four sides, with no underside. The sides stretch a thin strip of the texture, a
// twentieth of its height, once along their length.
void slab(MeshBuilder& b, float x0, float x1, float z0, float z1, float y0, float y1, float tile) {
    ground(b, x0, x1, z0, z1, y1, tile);
    UvRect k{0, 0, 1, 0.05f};
    b.quad(vec3(x1, y1, z1), vec3(x0, y1, z1), vec3(x0, y0, z1), vec3(x1, y0, z1), k);
    b.quad(vec3(x0, y1, z0), vec3(x1, y1, z0), vec3(x1, y0, z0), vec3(x0, y0, z0), k);
    b.quad(vec3(x0, y1, z1), vec3(x0, y1, z0), vec3(x0, y0, z0), vec3(x0, y0, z1), k);
    b.quad(vec3(x1, y1, z0), vec3(x1, y1, z1), vec3(x1, y0, z1), vec3(x1, y0, z0), k);
}

// Side faces get a whole number of texture repeats so that the pattern is not cut at the corners;
// the top uses the exact ratio instead. There is no bottom face.
void tiledBox(MeshBuilder& m, vec3 c, vec3 s, float tile, bool withTop) {
    vec3 hs = s * 0.5f;
    auto face = [&](vec3 o, vec3 u, vec3 v, float ul, float vl) {
        // At least one repeat: with a tile of 4, a side 10 long rounds 2.5 up to 3 repeats, and
        // one 1 high rounds to 0 and is raised to 1.
        float nu = std::max(1.0f, std::round(ul / tile)),
              nv = std::max(1.0f, std::round(vl / tile));
        m.quad(o, o + u * ul, o + u * ul + v * vl, o + v * vl, UvRect{0, 0, nu, nv});
    };
    face(c + vec3(hs.x, hs.y, hs.z), vec3(-1, 0, 0), vec3(0, -1, 0), s.x, s.y);
    face(c + vec3(-hs.x, hs.y, -hs.z), vec3(1, 0, 0), vec3(0, -1, 0), s.x, s.y);
    face(c + vec3(-hs.x, hs.y, hs.z), vec3(0, 0, -1), vec3(0, -1, 0), s.z, s.y);
    face(c + vec3(hs.x, hs.y, -hs.z), vec3(0, 0, 1), vec3(0, -1, 0), s.z, s.y);
    if (withTop) {
        m.quad(c + vec3(-hs.x, hs.y, hs.z), c + vec3(hs.x, hs.y, hs.z), c + vec3(hs.x, hs.y, -hs.z),
               c + vec3(-hs.x, hs.y, -hs.z), UvRect{0, 0, s.x / tile, s.z / tile});
    }
}

// The five road pieces meet edge to edge at the junction square and become separate nodes, while
// the lane lines share one mesh and the crossings another.
void streets(TrackDoc& t, int roadMat, int lineMat) {
    const Layout& L = t.layout;
    const float h = kRoadHalf;
    struct Piece {
        const char* name;
        float x0, x1, z0, z1;
    };
    const Piece pieces[] = {
        {"Street_AvenueNorth", -h, h, h, L.northEnd},
        {"Street_AvenueSouth", -h, h, L.southEnd, -h},
        {"Street_Junction", -h, h, -h, h},
        {"Street_BoulevardEast", h, kBoulevardHalf, -h, h},
        {"Street_BoulevardWest", -kBoulevardHalf, -h, -h, h},
    };
    for (const Piece& p : pieces) {
        MeshBuilder b = partBuilder(vec3(0), roadMat);
        ground(b, p.x0, p.x1, p.z0, p.z1, L.streetY, 8);
        t.meshNode(p.name, b);
    }
    MeshBuilder l = partBuilder(vec3(0), lineMat);
    // Lifted 12 mm above the road so that the two surfaces don't flicker through each other.
    const float y = L.streetY + 0.012f;
    auto dash = [&](float x0, float x1, float z0, float z1) {
        l.quad(vec3(x0, y, z1), vec3(x1, y, z1), vec3(x1, y, z0), vec3(x0, y, z0), UvRect{});
    };
    // These offsets serve as x on the avenue and as z on the boulevard. Dashes are 4 m long and
    // repeat every 9 m, which leaves gaps of 5 m.
    for (float x : {-10.5f, -7.0f, -3.5f, 3.5f, 7.0f, 10.5f}) {
        for (float z = h + 4; z < L.northEnd - 4; z += 9) {
            dash(x - 0.08f, x + 0.08f, z, z + 4);
        }
        for (float z = L.southEnd + 4; z < -h - 4; z += 9) {
            dash(x - 0.08f, x + 0.08f, z, z + 4);
        }
        for (float xx = h + 4; xx < kBoulevardHalf - 4; xx += 9) {
            dash(xx, xx + 4, x - 0.08f, x + 0.08f);
            dash(-xx - 4, -xx, x - 0.08f, x + 0.08f);
        }
    }
    for (float off : {-0.2f, 0.2f}) {
        dash(off - 0.07f, off + 0.07f, h + 2, L.northEnd);
        dash(off - 0.07f, off + 0.07f, L.southEnd, -h - 2);
        dash(h + 2, kBoulevardHalf, off - 0.07f, off + 0.07f);
        dash(-kBoulevardHalf, -h - 2, off - 0.07f, off + 0.07f);
    }
    t.meshNode("RoadLines", l);

    MeshBuilder c = partBuilder(vec3(0), lineMat);
    // Higher than the lane lines, because the centre lines overlap the crossings.
    const float cy = L.streetY + 0.02f;
    for (float k = -h + 1; k < h - 1; k += 1.6f) {
        for (float side : {-1.0f, 1.0f}) {
            // On the negative side z0 is greater than z1, so the quads below sort the two with min
            // and max; otherwise those stripes would face down.
            float z0 = side * (h + 1), z1 = side * (h + 4);
            c.quad(vec3(k, cy, std::max(z0, z1)), vec3(k + 0.8f, cy, std::max(z0, z1)),
                   vec3(k + 0.8f, cy, std::min(z0, z1)), vec3(k, cy, std::min(z0, z1)), UvRect{});
            c.quad(vec3(std::min(z0, z1), cy, k + 0.8f), vec3(std::max(z0, z1), cy, k + 0.8f),
                   vec3(std::max(z0, z1), cy, k), vec3(std::min(z0, z1), cy, k), UvRect{});
        }
    }
    t.meshNode("Crosses", c);
}

// Avenue strips run right up to the junction, and boulevard strips start one walk width further
// out, so the corner squares are not covered twice. The slabs reach 1 m below the street, which
// leaves no gap at the kerb.
void sidewalks(TrackDoc& t, int walkMat) {
    const Layout& L = t.layout;
    const float top = L.top(), h = kRoadHalf;
    MeshBuilder w = partBuilder(vec3(0), walkMat);
    for (float sx : {-1.0f, 1.0f}) {
        float a0 = sx > 0 ? h : -h - kWalk, a1 = sx > 0 ? h + kWalk : -h;
        slab(w, a0, a1, h, L.northEnd, L.streetY - 1, top, 4);
        slab(w, a0, a1, L.southEnd, -h, L.streetY - 1, top, 4);
        // The bounds are picked per side so that the lower x comes first, as slab needs.
        float x0 = sx > 0 ? h + kWalk : -kBoulevardHalf, x1 = sx > 0 ? kBoulevardHalf : -h - kWalk;
        slab(w, x0, x1, h, h + kWalk, L.streetY - 1, top, 4);
        slab(w, x0, x1, -h - kWalk, -h, L.streetY - 1, top, 4);
    }
    t.meshNode("Buildings_Sidewalks", w);
}

// Closes off the cross-shaped street area with transparent boxes that carry a collider. The boxes
// are 2 m thick and centred 1 m outside the edge, so their inner faces lie exactly on it. They are
// 40 m high around streetY + 15, which spans from 5 m below the street to 35 m above it.
void bounds(TrackDoc& t) {
    const Layout& L = t.layout;
    GltfMaterial inv;
    inv.name = "InvisibleWall_Material";
    inv.baseColor = vec4(1, 1, 1, 0);
    inv.alphaMode = "BLEND";
    inv.extras = {
        {"shader", "Unlit"}, {"blend", "Alpha"}, {"colors", {{"_BaseColor", {1, 1, 1, 0}}}}};
    int mat = t.doc.addMaterial(inv);
    MeshBuilder iw = partBuilder(vec3(0), mat);
    auto wallBox = [&](vec3 c, vec3 s) { iw.box(c, s, UvRect{}); };
    const float e = L.blockEdge(), wy = L.streetY + 15, N = L.northEnd, S = L.southEnd;
    const float H = kBoulevardHalf;
    wallBox(vec3(0, wy, N + 1), vec3(2 * e, 40, 2));
    wallBox(vec3(0, wy, S - 1), vec3(2 * e, 40, 2));
    for (float sx : {-1.0f, 1.0f}) {
        wallBox(vec3(sx * (e + 1), wy, (N + e) * 0.5f), vec3(2, 40, N - e));
        // S is negative, so -e - S is the length from the south end up to the block edge; with e =
        // 20 and S = -200 it is 180.
        wallBox(vec3(sx * (e + 1), wy, (S - e) * 0.5f), vec3(2, 40, -e - S));
        wallBox(vec3(sx * (H + 1), wy, 0), vec3(2, 40, 2 * e));
        for (float sz : {-1.0f, 1.0f}) {
            wallBox(vec3(sx * (H + e) * 0.5f, wy, sz * (e + 1)), vec3(H - e, 40, 2));
        }
    }
    t.meshNode("InvisibleWall", iw, true);
}

// The profile is given as (z, y) pairs and stretched across x from -w to w: a slope from street
// level up to the lip, then a vertical drop.
void ramp(TrackDoc& t, WorldCell face) {
    const Layout& L = t.layout;
    MeshBuilder b = partBuilder(vec3(0), t.world);
    const float y0 = L.streetY, y1 = L.streetY + L.rampHeight, w = L.rampHalfWidth;
    std::vector<vec2> profile = {{L.rampStart, y0}, {L.rampLip, y1}, {L.rampLip, y0}};
    b.prism(profile, -w, w, {world(face), world(wConcrete), world(wConcrete)}, world(face));
    for (float sx : {-1.0f, 1.0f}) {
        // The rail's top edge starts at street level with the slope and climbs to 0.6 m above the
        // lip, so it rises gradually out of the driving surface. It is 0.4 m wide and centred on
        // the ramp's edge.
        std::vector<vec2> rail = {
            {L.rampStart, y0}, {L.rampLip, y1 + 0.6f}, {L.rampLip, y1}, {L.rampStart - 2, y0}};
        b.prism(rail, sx * w - 0.2f, sx * w + 0.2f, {}, world(wRed));
    }
    t.meshNode("Ramp", b, true);
}

// Lanes 1 to 4 take one half of an arm and 5 to 8 the other. Opposite arms are a half turn of each
// other, which is why the signs of o flip between N and S and between E and W. The names are what
// tells the lanes apart, so keep number and side together.
void lanes(TrackDoc& t) {
    const Layout& L = t.layout;
    const float y = L.streetY;
    for (int i = 0; i < 4; ++i) {
        const float o = kLaneOffsets[i];
        const std::string a = std::to_string(i + 1), b = std::to_string(i + 5);
        // North arm: 1-4 southbound (west half); queues grow south from under the lip.
        t.marker("Lane_N" + a, vec3(-o, y, L.rampLip - 6));
        t.marker("Lane_N" + b, vec3(o, y, L.rampLip - 6));
        t.marker("Lane_S" + a, vec3(o, y, L.southLaneZ));
        t.marker("Lane_S" + b, vec3(-o, y, L.southLaneZ));
        t.marker("Lane_E" + a, vec3(L.armLaneX, y, o));
        t.marker("Lane_E" + b, vec3(L.armLaneX, y, -o));
        t.marker("Lane_W" + a, vec3(-L.armLaneX, y, -o));
        t.marker("Lane_W" + b, vec3(-L.armLaneX, y, o));
    }
    if (L.highway) {
        // The traffic manager moves these 100 m out along x, to the bridge's middle.
        t.marker("BridgeLane_E1", vec3(-100, L.deckY(), L.highwayZ - 2.2f));
        t.marker("BridgeLane_W1", vec3(100, L.deckY(), L.highwayZ + 2.2f));
    }
}

// Builds two deck halves that leave 64 m open around x = 0, where cornerPlace puts the Bridge. It
// does not test the layout's highway flag, so that choice lies with the caller.
void highway(TrackDoc& t) {
    const Layout& L = t.layout;
    const float deck = L.deckY();
    MeshBuilder h = partBuilder(vec3(0), t.world);
    for (float sx : {-1.0f, 1.0f}) {
        float x0 = sx > 0 ? 32 : -kBoulevardHalf, x1 = sx > 0 ? kBoulevardHalf : -32;
        // Centred 0.6 m below deck level with a height of 1.2 m, so the top surface is exactly at
        // deckY.
        h.box(vec3((x0 + x1) * 0.5f, deck - 0.6f, L.highwayZ), vec3(x1 - x0, 1.2f, 10),
              B{world(wConcrete), world(wConcrete), world(wBridge), world(wBridge), world(wBridge),
                world(wBridge)});
        for (float z : {L.highwayZ - 4.8f, L.highwayZ + 4.8f}) {
            h.box(vec3((x0 + x1) * 0.5f, deck + 0.5f, z), vec3(x1 - x0, 1.0f, 0.3f), world(wRed));
        }
        for (float x = x0 + 10; x < x1; x += 24) {
            // Pillars fill the space from the street to the underside of the deck, 1.2 m below its
            // top.
            h.box(vec3(x, (L.streetY + deck - 1.2f) * 0.5f, L.highwayZ),
                  vec3(2.5f, deck - 1.2f - L.streetY, 6), world(wConcrete));
        }
    }
    t.meshNode("Buildings_Highway", h, true);
}

// The number 001 is fixed, so a building name may appear just once per track or the markers would
// share names.
void buildings(TrackDoc& t, const std::vector<BuildingPlace>& places) {
    for (const BuildingPlace& b : places) {
        t.marker(b.name + "_Building", b.pos, b.yaw);
        t.marker("Destructible_C4_" + b.name + "001", b.charge, b.yaw);
        t.marker("PickUp_ExplosionTrigger_" + b.name + "001", b.trigger);
    }
}

// Looks up a building's standard plot and fills in the caller's trigger position, where the vec2's
// y is the track's z. An unknown name throws.
BuildingPlace cornerPlace(const Layout& L, const std::string& name, vec2 trigger, bool mirrored) {
    const float s = L.streetY, y = L.top(), hz = L.highwayZ;
    const BuildingPlace plots[] = {
        {"OfficeBuilding", {40, y, 40}, 225, {31.5f, y, 34}, {}, {40, y + 12, 40}, 225},
        {"CarDealer", {-42, y, 34}, 90, {-34.5f, y, 24}, {}, {-42, y + 4, 34}, 135},
        {"Crane", {40, y, -40}, -90, {37, y, -37}, {}, {40, y + 20, -40}, 315},
        {"Bridge", {0, s, hz}, 0, {-17, y, hz + 3.2f}, {}, {0, L.deckY(), hz}, 0},
        // The whole 31 m shed and what flies off it, seen across its corner.
        {"Warehouse", {-45, y, -40}, 0, {-34, y, -29.2f}, {}, {-45, y + 5, -40}, 45, 46},
        {"Kiosk", {24, y, 24}, 225, {22, y, 22}, {}, {24, y + 2, 24}, 225},
        {"PoliceHangar", {48, y, 95}, -90, {35.2f, y, 100}, {}, {48, y + 6, 95}, 270},
        {"Parking", {-48, y, 95}, 0, {-32.5f, y, 95}, {}, {-48, y + 6, 95}, 90},
    };
    for (BuildingPlace b : plots) {
        if (b.name != name) {
            continue;
        }
        b.trigger = vec3(trigger.x, s + 1.2f, trigger.y);
        // Mirroring negates x and both yaws: an office at x = 40 with yaw 225 goes to x = -40 with
        // yaw -225, the same as 135, and still faces the junction. The trigger stays as given, so
        // the caller must pass it for the mirrored side.
        if (mirrored) {
            b.pos.x = -b.pos.x;
            b.charge.x = -b.charge.x;
            b.viewPivot.x = -b.viewPivot.x;
            b.yaw = -b.yaw;
            b.viewYaw = -b.viewYaw;
        }
        return b;
    }
    throw std::runtime_error("no plot for the building " + name);
}

// Lays coins, crates, packages and power-ups along the approach, from 20 m past the start to 4 m
// before the ramp, and along the flight beyond the lip.
void pickUps(TrackDoc& t) {
    const Layout& L = t.layout;
    const float cy = L.streetY + 1.2f;
    const float from = L.startZ - 20, to = L.rampStart + 4;
    // One counter runs through the coin sets, so the numbers continue from set to set instead of
    // restarting.
    auto coin = [&](int set, vec3 p) {
        t.marker("PickUp_Coin" + std::to_string(set) + "_" + t.serial("PickUp_Coin"), p);
    };
    for (float z = from; z > to; z -= 9) {
        coin(0, vec3(-1.75f, cy, z));
    }
    // Rounding down keeps the last coin short of the ramp: an approach of 100 m gives 10 coins,
    // the last one 90.5 m along.
    const int slalom = static_cast<int>((from - to) / 9.5f);
    for (int k = 0; k < slalom; ++k) {
        coin(1, vec3(std::sin(k * 0.45f) * 9.0f, cy, from - 5 - k * 9.5f));
    }
    for (int k = 0; k < 16; ++k) {
        float f = static_cast<float>(k) / 15;
        // Half a sine wave along the jump: 2 m above lip height at both ends and close to 9 m in
        // the middle, from 4 m to 64 m past the lip.
        coin(2, vec3(0, L.streetY + L.rampHeight + 2 + 7 * std::sin(f * 3.14159f),
                     L.rampLip - 4 - k * 4.0f));
    }
    for (float z = from - 20; z > to + 70; z -= 25) {
        coin(2, vec3(8.75f, cy, z));
    }
    for (float z = from - 10; z > to + 50; z -= 10) {
        // Steps of 10 change the quotient by one, so the coins switch sides while z is positive:
        // 95 gives 9 and the +x side, 85 gives 8 and the -x side.
        coin(3, vec3((static_cast<int>(z) / 10) % 2 ? 12.25f : -12.25f, cy, z));
    }
    const float mid = (from + to) * 0.5f;
    t.marker("PickUp_SecretCrate1_001", vec3(-17, L.streetY + 1.4f, mid + 40));
    // Lies on the coin arc: the sixth coin is also 24 m past the lip and about 8 m above it.
    t.marker("PickUp_SecretCrate2_001", vec3(0, L.streetY + L.rampHeight + 8, L.rampLip - 24));
    t.marker("PickUp_SecretCrate3_001", vec3(17, L.streetY + 1.4f, from - 60));
    // The track's golden wrenches: on the sidewalks, behind the junction and on the arms.
    const vec3 spots[] = {{-17, 0, from + 10}, {17, 0, to + 80}, {-30, 0, 17},
                          {150, 0, 17},        {-17, 0, -120},   {0, 0, L.southEnd + 20}};
    const std::vector<int>& mine = hiddenPackagesOf(L.number);
    for (size_t i = 0; i < mine.size(); ++i) {
        // The step of 3 keeps two packages of one track on different spots: track 1 uses spots 1
        // and 4. A third package would land on the first one's spot again. The y in the table is
        // not used.
        const vec3 s = spots[(i * 3 + static_cast<size_t>(L.number)) % 6];
        t.marker("PickUp_HiddenPackage" + serial3(mine[i]), vec3(s.x, L.streetY + 1.4f, s.z));
    }
    struct P {
        const char* kind;
        vec3 p;
    };
    const float span = from - to;
    // Share 0 is the start end of the approach and 1 the ramp end.
    auto at = [&](float share) { return from - span * share; };
    const P list[] = {
        {"InstantNitro", {5.25f, cy, at(0.12f)}},
        {"InstantNitro", {-5.25f, cy, at(0.5f)}},
        {"InstantNitro", {1.75f, cy, at(0.78f)}},
        {"ScoreMultiplierx2", {-8.75f, cy, at(0.3f)}},
        {"ScoreMultiplierx4", {0, L.streetY + L.rampHeight + 10, 0}},
        {"Shield", {12.25f, cy, at(0.42f)}},
        {"TimeBonus", {-12.25f, cy, at(0.62f)}},
        {"TimeBonus", {8.75f, cy, -40}},
        {"QuadDamage", {-1.75f, cy, at(0.9f)}},
        {"InstantExplosion", {0, cy, -30}},
        {"CashBonus", {5.25f, cy, at(0.55f)}},
        {"CashBonus", {-8.75f, cy, -20}},
        {"CashBonusBig", {0, L.streetY + L.rampHeight + 4, L.rampLip - 14}},
        {"DetonatorUpgrade", {-5.25f, cy, at(0.05f)}},
    };
    for (const P& p : list) {
        // The serial is shared by the different kinds, so the first multiplier is 004 after three
        // nitros.
        t.marker(std::string("PickUp_") + p.kind + t.serial("PickUp_Power"), p.p);
    }
}

// Two rows of cones narrow toward the ramp: the farthest pair stands 41 m before it at w + 3.8,
// the nearest 6 m before it at w + 1.
void rampFunnel(TrackDoc& t) {
    const Layout& L = t.layout;
    const float y = L.streetY, w = L.rampHalfWidth;
    auto prop = [&](const std::string& type, vec3 p, float yaw = 0) {
        t.marker("Destructible_" + type + t.serial("Destructible_"), p, yaw);
    };
    for (int k = 0; k < 8; ++k) {
        float z = L.rampStart + 6 + k * 5.0f;
        prop("Cone", vec3(-w - 1.0f - k * 0.4f, y, z));
        prop("Cone", vec3(w + 1.0f + k * 0.4f, y, z));
    }
    prop("Barrier", vec3(-10.5f, y, L.rampStart + 2));
    prop("Barrier", vec3(10.5f, y, L.rampStart + 2));
    for (int k = 0; k < 4; ++k) {
        for (float sx : {-1.0f, 1.0f}) {
            t.marker("Object_TyreStack" + t.serial("Object_"),
                     vec3(sx * (w + 2.5f), y, L.rampLip + 2 + 2.2f * k));
        }
    }
}

// Yaw 180 turns the car toward lower z, where the ramp is.
void start(TrackDoc& t) {
    t.marker("StartPos", vec3(0, t.layout.streetY + 0.05f, t.layout.startZ), 180);
}

// Draws from the same counter as rampFunnel, so names stay distinct whichever runs first.
void prop(TrackDoc& t, const std::string& type, vec3 p, float yaw) {
    t.marker("Destructible_" + type + t.serial("Destructible_"), p, yaw);
}

void object(TrackDoc& t, const std::string& type, vec3 p, float yaw) {
    t.marker("Object_" + type + t.serial("Object_"), p, yaw);
}

// Places groups along the road that switch sides from one to the next.
void propGroups(TrackDoc& t, const PropGroups& g) {
    const float y = t.layout.streetY;
    for (int k = 0; k < g.count; ++k) {
        const float z = g.z0 - k * g.step;
        const float side = (k % 2 == 0) == g.firstEast ? 1.0f : -1.0f, x = side * g.x;
        // The side and z depend on k alone, so a skipped group leaves a gap and does not shift the
        // later ones.
        if (g.skip && g.skip(z)) {
            continue;
        }
        for (const PropPiece& p : g.pieces) {
            // xScale works on the signed x, so a negative value moves the piece across the road.
            // xAdd shifts toward +x on both sides, while inward shifts toward the centre line on
            // either side.
            prop(t, p.type, vec3(x * p.xScale + p.xAdd - side * p.inward, y + p.dy, z + p.dz));
        }
    }
}

// For a group at x = 10.5 the cones stand at 8.5 and 12.5, and the pallet with its two stacked
// crates across the road at -8.4. Fields not named here, such as count, keep the defaults of
// PropGroups.
PropGroups roadWorks(float z0, float step, float pallets) {
    return {.pieces = {{.type = "Barrier"},
                       {.type = "Cone", .xAdd = -2, .dz = 3},
                       {.type = "Cone", .xAdd = 2, .dz = 3},
                       {.type = "Pallet", .xScale = -0.8f, .dz = pallets},
                       {.type = "Crate", .xScale = -0.8f, .dy = 0.2f, .dz = pallets},
                       {.type = "Crate", .xScale = -0.8f, .dy = 1.4f, .dz = pallets}},
            .z0 = z0,
            .step = step,
            .x = 10.5f};
}

void rampCrates(TrackDoc& t, float z0, float x0, float dx) {
    for (int k = 0; k < 4; ++k) {
        prop(t, "Crate", vec3(x0 + dx * (k % 2), t.layout.streetY, z0 - k * 2));
    }
}

// Needs at least one kind and a positive step, or the loop would not end. Props on both sidewalks
// are turned to face the road.
void furniture(TrackDoc& t, Rng& rng, const Furniture& f) {
    const Layout& L = t.layout;
    const int n = static_cast<int>(f.kinds.size());
    for (float z = f.z0; z < L.northEnd - 10; z += f.step) {
        for (float sx : {-1.0f, 1.0f}) {
            // Jitter and kind are drawn in separate statements to fix their order; inside one
            // argument list the order would be up to the compiler, and the same seed could give
            // another track.
            const float jitter = rng.uniform(-f.jitter, f.jitter);
            const std::string& kind = f.kinds[static_cast<size_t>(rng.range(0, n))];
            prop(t, kind, vec3(sx * (kRoadHalf + f.offset), L.top(), z + jitter),
                 sx > 0 ? -90.0f : 90.0f);
        }
    }
}

// Prop 0 and then every coneEvery-th one is a cone: with 3, numbers 0, 3 and 6. coneEvery must not
// be zero, since it is a divisor.
void landingClutter(TrackDoc& t, Rng& rng, int count, int coneEvery, float zFar) {
    for (int k = 0; k < count; ++k) {
        const float z = rng.uniform(zFar, -25), x = rng.uniform(-12, 12);
        prop(t, k % coneEvery ? "Barrel" : "Cone", vec3(x, t.layout.streetY, z));
    }
}

void parkedTraffic(TrackDoc& t, Rng& rng, const Parked& p) {
    const Layout& L = t.layout;
    const int n = static_cast<int>(p.kinds.size());
    for (float z = p.z0; z < L.northEnd - 20; z += p.step) {
        for (float sx : {-1.0f, 1.0f}) {
            // The chance is drawn before skip is asked, so a place ruled out by skip still uses up
            // one random number. Rejected places draw neither jitter nor kind, so changing the
            // chance also changes the cars after them.
            if (!rng.chance(p.chance) || (p.skip && p.skip(z))) {
                continue;
            }
            const float jitter = rng.uniform(-3, 3);
            const std::string& kind = p.kinds[static_cast<size_t>(rng.range(0, n))];
            t.marker("Traffic_" + kind + t.serial("Traffic_"),
                     vec3(sx * 12.25f, L.streetY, z + jitter), sx > 0 ? 0.0f : 180.0f);
        }
    }
}

namespace {

// A dummy's rotation for a camera at `from` looking at `to`: the camera hangs
// on it turned half round, so the dummy's +z points away from the target.
quat viewRotation(vec3 from, vec3 to) {
    // The two points must differ, because a zero vector has no direction.
    vec3 f = glm::normalize(from - to);
    float yaw = std::atan2(f.x, f.z) * 57.29578f;
    // Rounding can push f.y slightly past 1, for which asin has no result, hence the clamp.
    float pitch = -std::asin(std::clamp(f.y, -1.0f, 1.0f)) * 57.29578f;
    return euler(pitch, yaw, 0);
}

} // namespace

// Collects the camera moves into one animation of 8 seconds, made of intro shots, vehicle shots,
// outro shots and one swing per building. Calling it twice would add a second animation with the
// same name.
void cameras(TrackDoc& t, const std::vector<Shot>& intro,
             const std::vector<BuildingPlace>& places) {
    const Layout& L = t.layout;
    const std::string tn = "Track" + std::to_string(L.number);
    GltfAnimation anim;
    anim.name = tn + "_Cameras";
    anim.extras = {{"wrapMode", "ClampForever"}, {"node", tn}};
    const float len = 8.0f;
    const vec3 startPos(0, L.streetY, L.startZ);
    auto animate = [&](int node, vec3 from0, vec3 from1, vec3 to) {
        GltfChannel ch;
        ch.node = node;
        // The rest pose equals the first key, so the camera is already in place before the
        // animation runs.
        t.doc.nodes[static_cast<size_t>(node)].translation = from0;
        t.doc.nodes[static_cast<size_t>(node)].rotation = viewRotation(from0, to);
        for (int k = 0; k <= 4; ++k) {
            float f = k / 4.0f;
            // Eases in and out: the keys at 0, 2, 4, 6 and 8 seconds lie at 0, 0.156, 0.5, 0.844
            // and 1 of the way.
            float e = f * f * (3 - 2 * f);
            vec3 p = from0 + (from1 - from0) * e;
            ch.times.push_back(len * f);
            ch.translations.push_back(p);
            // The rotation is worked out again at the eased position so that the target stays in
            // view during the move.
            ch.rotations.push_back(viewRotation(p, to));
        }
        anim.channels.push_back(ch);
    };
    for (const Shot& s : intro) {
        int parent = t.doc.addNode("Camera_IntroAnimation" + s.name, t.track);
        t.doc.addNode("Camera_IntroAnimation" + s.name + "_Dummy", parent);
        animate(parent, s.from0, s.from1, s.to);
    }
    const char* vehicles[] = {"Mustang",     "Schoolbus", "MonsterTruck",
                              "WheelLoader", "Tank",      "Boeing"};
    for (const char* v : vehicles) {
        std::string vn = v;
        // The distance grows with the vehicle, and the offsets below are multiples of it.
        float r = vn == "Boeing" ? 26 : vn == "Schoolbus" || vn == "Tank" ? 16 : 10;
        int a = t.doc.addNode("Camera_Intro" + vn + "Animation00_Dummy", t.track);
        // From the car's side round to its back, looking across and down the approach.
        animate(a, startPos + vec3(r, r * 0.3f, -r * 0.2f),
                startPos + vec3(r * 0.5f, r * 0.4f, r * 0.9f), startPos + vec3(0, 1, 0));
        // The second shot stays behind the car, since +z is its back, and slides from one side to
        // the other.
        int b = t.doc.addNode("Camera_Intro" + vn + "Animation01_Dummy", t.track);
        animate(b, startPos + vec3(-r * 0.3f, r * 0.2f, r * 1.3f),
                startPos + vec3(r * 0.3f, r * 0.25f, r * 1.1f), startPos + vec3(0, 1, 0));
    }
    for (int i = 0; i <= 9; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Camera_OutroAnimation%02d", i);
        float a = i * 36.0f * 0.0174533f;
        // Round the landing zone beyond the junction, where the wreckage lies.
        vec3 c(0, L.streetY, -30);
        // Ten shots start 36 degrees apart at heights of 22, 30 and 38 m in turn. In its move a
        // camera closes in from 55 m to 45 m, turns by 0.4 radians and sinks 4 m.
        vec3 p0 = c + vec3(std::sin(a) * 55, 22 + (i % 3) * 8, std::cos(a) * 55);
        vec3 p1 = c + vec3(std::sin(a + 0.4f) * 45, 18 + (i % 3) * 8, std::cos(a + 0.4f) * 45);
        int n = t.doc.addNode(name, t.track);
        animate(n, p0, p1, c);
    }
    for (const BuildingPlace& b : places) {
        std::string n = "Camera_" + b.name + "Animation01_Dummy";
        int d = t.doc.addNode(n, t.track);
        const quat turn = euler(0, b.viewYaw, 0);
        // Without a set distance, higher buildings are seen from further away: a pivot 10 m above
        // the street gives 42 m back and, through the 0.15 below, 6.3 m up.
        const float back = b.viewBack > 0 ? b.viewBack : 20.0f + 2.2f * (b.viewPivot.y - L.streetY);
        t.doc.nodes[static_cast<size_t>(d)].translation =
            b.viewPivot + turn * vec3(0, 0.15f * back, back);
        t.doc.nodes[static_cast<size_t>(d)].rotation = turn;
        // The swing sits on a child node, so the dummy keeps its fixed place and heading while the
        // child turns from -6 through 0 to 6 degrees.
        int pivot = t.doc.addNode(n + "Pivot", d);
        GltfChannel ch;
        ch.node = pivot;
        for (int k = 0; k <= 2; ++k) {
            ch.times.push_back(len * k / 2);
            ch.rotations.push_back(euler(0, -6.0f + 6.0f * k, 0));
        }
        anim.channels.push_back(ch);
    }
    // The animation is copied into the document here, so channels have to be added before this
    // point.
    t.doc.animations.push_back(anim);
}

// The template name is the same as that of the root node made in the constructor.
void save(Output& out, TrackDoc& t) {
    saveTemplate(out, "Track" + std::to_string(t.layout.number) + "_Prefab", t.doc);
}

} // namespace gen::kit
