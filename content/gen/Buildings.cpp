// The buildings, each twice: <Name>_Prefab, whole, with static mesh
// colliders and its breakable glass as direct children ("<n>_<Type>Glass"),
// and <Name>Destroyed_Prefab, the same building cut into named pieces (direct
// children) made of chunks (their children), which the collapse script throws.
// Piece names, by building, are listed in buildingPieces() for the data.
#include "Build.h"
#include "Cars.h"
#include "Content.h"
#include "Output.h"
#include "Textures.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace gen {
namespace {

using B = MeshBuilder::BoxCells;

// An upright box in building space, given by its centre and full size, with no rotation. The order
// of a design's blocks counts: writeDestroyed creates pieces in order of first appearance and
// numbers chunks in block order.
struct Block {
    vec3 center, size;
    WorldCell side, top;
    std::string piece; // the destroyed building's piece this block belongs to
};

// A breakable pane. writeIntact gives it a node of its own under the root; writeDestroyed doesn't
// read the panes, so the destroyed building has none.
struct Glass {
    std::string name; // "<n>_<Type>Glass"
    vec3 center, size;
};

struct BuildingDef {
    std::string name;
    std::vector<Block> blocks;
    std::vector<Glass> glass;
};

// A box whose faces are tiled so a cell repeats every `tile` metres.
void tiledBox(MeshBuilder& b, vec3 c, vec3 s, WorldCell side, WorldCell top, float tile = 4.0f) {
    vec3 h = s * 0.5f;
    // An atlas cell can't repeat by wrapping its UVs, which would run into neighbouring cells, so
    // the face is cut into quads that each show the whole cell. The count is rounded: 10 m at a
    // tile of 4 gives 2.5, so 3 quads of 3.33 m, and the picture stretches to fit.
    auto face = [&](vec3 origin, vec3 uAxis, vec3 vAxis, float uLen, float vLen, WorldCell cell) {
        int nu = std::max(1, static_cast<int>(std::round(uLen / tile)));
        int nv = std::max(1, static_cast<int>(std::round(vLen / tile)));
        for (int i = 0; i < nu; ++i) {
            for (int j = 0; j < nv; ++j) {
                vec3 a = origin + uAxis * (uLen * i / nu) + vAxis * (vLen * j / nv);
                vec3 bb = origin + uAxis * (uLen * (i + 1) / nu) + vAxis * (vLen * j / nv);
                vec3 cc = origin + uAxis * (uLen * (i + 1) / nu) + vAxis * (vLen * (j + 1) / nv);
                vec3 d = origin + uAxis * (uLen * i / nu) + vAxis * (vLen * (j + 1) / nv);
                b.quad(a, bb, cc, d, world(cell));
            }
        }
    };
    // Each face: origin at its top-left as seen from outside, u to the right, v down.
    face(c + vec3(-h.x, h.y, h.z), vec3(1, 0, 0), vec3(0, 0, -1), s.x, s.z, top);
    // On all six faces uAxis cross vAxis points out of the box, which gives the quads one common
    // winding. Reversing a single axis would flip that face against the others as well as mirror
    // its picture.
    face(c + vec3(h.x, h.y, h.z), vec3(-1, 0, 0), vec3(0, -1, 0), s.x, s.y, side);
    face(c + vec3(-h.x, h.y, -h.z), vec3(1, 0, 0), vec3(0, -1, 0), s.x, s.y, side);
    face(c + vec3(-h.x, h.y, h.z), vec3(0, 0, -1), vec3(0, -1, 0), s.z, s.y, side);
    face(c + vec3(h.x, h.y, -h.z), vec3(0, 0, 1), vec3(0, -1, 0), s.z, s.y, side);
    face(c + vec3(-h.x, -h.y, -h.z), vec3(1, 0, 0), vec3(0, 0, 1), s.x, s.z, wConcrete);
}

// A sign is one picture per face, however wide: tiled like a wall, a 9 m
// sign read "DEPOTDEPOT".
float tileFor(WorldCell side) {
    switch (side) {
    case wSignOffice:
    case wSignDealer:
    case wSignWarehouse:
    case wSignKiosk:
    case wSignPolice:
    case wSignParking:
        // tiledBox divides the face length by this: 9 / 1000 rounds to 0 and is raised to 1, so
        // one quad covers the face. The side cell decides, but the block's top and bottom use the
        // value too.
        return 1000.0f;
    default:
        return 4.0f;
    }
}

// ---- the designs (local space: pivot on the ground at the footprint's centre, front +z)

BuildingDef office() {
    BuildingDef d{"OfficeBuilding", {}, {}};
    const float w = 16, depth = 16, floorH = 4;
    d.blocks.push_back({vec3(0, 2, 0), vec3(w, 4, depth), wShopWindow, wRoof, "Floor01"});
    for (int f = 1; f < 9; ++f) {
        char piece[16];
        // f counts the ground floor as 0 and piece names start at 1, so f = 8 is Floor09, from y =
        // 32 to 36, where the roof slab begins.
        std::snprintf(piece, sizeof piece, "Floor%02d", f + 1);
        d.blocks.push_back({vec3(0, 2 + f * floorH, 0), vec3(w, floorH, depth),
                            f % 2 ? wOfficeWindow : wFacadeBlue, wRoof, piece});
    }
    d.blocks.push_back({vec3(0, 36.6f, 0), vec3(w - 2, 1.2f, depth - 2), wConcrete, wRoof, "Roof"});
    d.blocks.push_back({vec3(0, 38.5f, 0), vec3(4, 2.6f, 4), wSignOffice, wRoof, "Roof"});
    for (int i = 0; i < 4; ++i) {
        // Centres at x = -6, -2, 2 and 6 leave 0.4 m between panes. Their backs lie 2.5 cm in
        // front of the wall at z = 8, so the two surfaces don't coincide.
        d.glass.push_back({"Pane" + std::to_string(i + 1) + "_OfficeGlass",
                           vec3(-6 + 4 * i, 1.8f, depth * 0.5f + 0.1f), vec3(3.6f, 3.2f, 0.15f)});
    }
    return d;
}

BuildingDef carDealer() {
    BuildingDef d{"CarDealer", {}, {}};
    d.blocks.push_back({vec3(0, 3.5f, -3), vec3(24, 7, 8), wFacadeCream, wRoof, "Back"});
    d.blocks.push_back({vec3(0, 6.6f, 3), vec3(24, 0.8f, 6), wWhite, wRoof, "Roof"});
    for (float x : {-11.6f, -4.0f, 4.0f, 11.6f}) {
        d.blocks.push_back(
            {vec3(x, 3.1f, 5.6f), vec3(0.6f, 6.2f, 0.6f), wWhite, wWhite, "Pillars"});
    }
    d.blocks.push_back(
        {vec3(0, 8.4f, 5.8f), vec3(8, 2.6f, 0.5f), wSignDealer, wSignDealer, "Sign"});
    for (int i = 0; i < 6; ++i) {
        d.glass.push_back({"Window" + std::to_string(i + 1) + "_CarDealerGlass",
                           vec3(-9.6f + 3.85f * i, 3.1f, 5.7f), vec3(3.6f, 6.0f, 0.12f)});
    }
    return d;
}

BuildingDef crane() {
    BuildingDef d{"Crane", {}, {}};
    d.blocks.push_back({vec3(0, 1, 0), vec3(6, 2, 6), wConcrete, wConcrete, "Base"});
    for (int s = 0; s < 8; ++s) {
        char piece[16];
        std::snprintf(piece, sizeof piece, "Mast%02d", s + 1);
        // Centre of a 5 m section: the first starts at y = 2, the top of the base, and the last
        // ends at 42, where the cab begins. Legs and collar of a section share its piece.
        float y = 2 + s * 5 + 2.5f;
        for (float x : {-1.4f, 1.4f}) {
            for (float z : {-1.4f, 1.4f}) {
                d.blocks.push_back(
                    {vec3(x, y, z), vec3(0.35f, 5, 0.35f), wSteelYellow, wSteelYellow, piece});
            }
        }
        d.blocks.push_back(
            {vec3(0, y - 2.2f, 0), vec3(3.1f, 0.3f, 3.1f), wSteelYellow, wSteelYellow, piece});
    }
    d.blocks.push_back({vec3(0, 43.5f, 0), vec3(3.6f, 3, 3.6f), wSteelYellow, wWhite, "Cab"});
    d.blocks.push_back({vec3(0, 46, 14), vec3(1.6f, 1.6f, 30), wSteelYellow, wSteelYellow, "Jib"});
    d.blocks.push_back(
        {vec3(0, 46, -8), vec3(1.6f, 1.6f, 12), wSteelYellow, wSteelYellow, "CounterJib"});
    d.blocks.push_back({vec3(0, 44.5f, -12), vec3(3, 3, 3), wConcrete, wConcrete, "CounterJib"});
    d.blocks.push_back({vec3(0, 36, 24), vec3(0.1f, 18, 0.1f), wBlack, wBlack, "Hook"});
    d.blocks.push_back({vec3(0, 26.5f, 24), vec3(3, 1.5f, 3), wHazard, wHazard, "Hook"});
    return d;
}

BuildingDef bridge() {
    // An east-west span over the street; its deck carries the bridge lanes.
    BuildingDef d{"Bridge", {}, {}};
    const float len = 64, width = 10, deckY = 12;
    for (int s = 0; s < 4; ++s) {
        char piece[16];
        std::snprintf(piece, sizeof piece, "Deck%02d", s + 1);
        // Centres of four 16 m decks laid end to end: -32 + 8 + 16 * s gives -24, -8, 8 and 24.
        float x = -len * 0.5f + len / 8 + s * len / 4;
        d.blocks.push_back(
            {vec3(x, deckY - 0.6f, 0), vec3(len / 4, 1.2f, width), wBridge, wConcrete, piece});
        for (float z : {-width * 0.5f + 0.2f, width * 0.5f - 0.2f}) {
            d.blocks.push_back(
                {vec3(x, deckY + 0.5f, z), vec3(len / 4, 1.0f, 0.3f), wRed, wRed, piece});
        }
    }
    // The pillars end at the underside of the deck, y = 10.8. The inner ones leave 31.5 m clear
    // between them, and the sign of x sorts all four into two pieces.
    for (float x : {-len * 0.5f + 2, -17.0f, 17.0f, len * 0.5f - 2}) {
        std::string piece = x < 0 ? "PillarsWest" : "PillarsEast";
        d.blocks.push_back({vec3(x, (deckY - 1.2f) * 0.5f, 0), vec3(2.5f, deckY - 1.2f, 6),
                            wConcrete, wConcrete, piece});
    }
    return d;
}

BuildingDef warehouse() {
    BuildingDef d{"Warehouse", {}, {}};
    d.blocks.push_back({vec3(-7.5f, 5, 0), vec3(15, 10, 20), wCorrugated, wRoof, "WallsWest"});
    d.blocks.push_back({vec3(7.5f, 5, 0), vec3(15, 10, 20), wCorrugated, wRoof, "WallsEast"});
    d.blocks.push_back({vec3(0, 10.6f, 0), vec3(31, 1.2f, 21), wSteelGrey, wRoof, "Roof"});
    d.blocks.push_back(
        {vec3(0, 8, 10.2f), vec3(9, 2.5f, 0.5f), wSignWarehouse, wSignWarehouse, "Sign"});
    for (float x : {-8.0f, 8.0f}) {
        // Each panel joins the wall half it stands against, so the names must match the two pieces
        // above; another spelling would start a new piece.
        d.blocks.push_back({vec3(x, 3, 10.1f), vec3(6, 6, 0.3f), wSteelGrey, wSteelGrey,
                            x < 0 ? "WallsWest" : "WallsEast"});
    }
    for (int i = 0; i < 3; ++i) {
        d.glass.push_back({"Skylight" + std::to_string(i + 1) + "_WarehouseGlass",
                           vec3(-10 + 10 * i, 11.3f, 0), vec3(5, 0.2f, 12)});
    }
    return d;
}

BuildingDef kiosk() {
    BuildingDef d{"Kiosk", {}, {}};
    d.blocks.push_back({vec3(0, 1.4f, 0), vec3(4, 2.8f, 3), wRed, wRoof, "Booth"});
    d.blocks.push_back({vec3(0, 3.1f, 0.4f), vec3(4.6f, 0.4f, 4.0f), wAwning, wAwning, "Awning"});
    d.blocks.push_back({vec3(0, 3.9f, 0), vec3(3, 1.2f, 0.3f), wSignKiosk, wSignKiosk, "Sign"});
    d.glass.push_back({"Front_KioskGlass", vec3(0, 1.6f, 1.55f), vec3(3.2f, 1.4f, 0.1f)});
    return d;
}

BuildingDef policeHangar() {
    BuildingDef d{"PoliceHangar", {}, {}};
    // An arched roof of slabs over two long walls.
    const float span = 24, length = 30;
    d.blocks.push_back({vec3(-span * 0.5f, 3, 0), vec3(1, 6, length), wHangar, wRoof, "WallWest"});
    d.blocks.push_back({vec3(span * 0.5f, 3, 0), vec3(1, 6, length), wHangar, wRoof, "WallEast"});
    for (int i = 0; i < 6; ++i) {
        float a0 = 3.14159f * i / 6, a1 = 3.14159f * (i + 1) / 6;
        float am = (a0 + a1) * 0.5f;
        char piece[16];
        std::snprintf(piece, sizeof piece, "Arch%02d", i + 1);
        // Slab centres lie on half an ellipse, 12 m to each side and 8 m high, that starts at the
        // wall tops. The minus sign runs it from west to east: the first slab, at 15 degrees,
        // lands near x = -11.6, y = 8.1.
        vec3 c(-std::cos(am) * span * 0.5f, 6 + std::sin(am) * 8, 0);
        // The chord of this arc step becomes the slab's width, about 4.3 m at the walls and 6.1 m
        // at the crown. A block can't be tilted, so each slab lies level.
        float segLen = std::hypot(span * 0.5f * (std::cos(a0) - std::cos(a1)),
                                  8 * (std::sin(a1) - std::sin(a0)));
        d.blocks.push_back({c, vec3(segLen + 0.4f, 0.6f, length), wHangar, wHangar, piece});
    }
    d.blocks.push_back(
        {vec3(0, 3, -length * 0.5f), vec3(span, 6, 1), wHangar, wHangar, "BackWall"});
    d.blocks.push_back({vec3(0, 11, length * 0.5f + 0.3f), vec3(10, 2.5f, 0.5f), wSignPolice,
                        wSignPolice, "Sign"});
    return d;
}

BuildingDef parking() {
    BuildingDef d{"Parking", {}, {}};
    const float w = 30, depth = 30;
    for (int level = 0; level < 4; ++level) {
        char piece[16];
        std::snprintf(piece, sizeof piece, "Deck%02d", level + 1);
        // Floor height of the level. Columns take up the first 2.9 m and the slab ends at 3.5,
        // where the next level starts, so a piece is one slab with the 12 columns under it.
        float y = level * 3.5f;
        d.blocks.push_back(
            {vec3(0, y + 3.2f, 0), vec3(w, 0.6f, depth), wParkingDeck, wConcrete, piece});
        for (float x : {-14.0f, -4.7f, 4.7f, 14.0f}) {
            for (float z : {-14.0f, 0.0f, 14.0f}) {
                d.blocks.push_back(
                    {vec3(x, y + 1.45f, z), vec3(0.8f, 2.9f, 0.8f), wConcrete, wConcrete, piece});
            }
        }
    }
    // The sign joins the top level's piece by name. Deck04 has to follow the loop above: with
    // fewer levels the sign would become a piece of its own.
    d.blocks.push_back({vec3(w * 0.5f - 2, 16.5f, depth * 0.5f), vec3(3, 3, 0.5f), wSignParking,
                        wSignParking, "Deck04"});
    return d;
}

BuildingDef waterTower() {
    // A wooden tank with steel bands on four braced steel legs, a walkway
    // round its foot and a stepped roof: the legs blow pair by pair and the
    // tank drops.
    BuildingDef d{"WaterTower", {}, {}};
    const float a = 3.2f, legH = 18, foot = 0.8f, deck = foot + legH;
    for (float x : {-a, a}) {
        // The bars along z join the pair of legs they connect. The bars along x link both pairs,
        // so they form a separate piece, Braces.
        const std::string piece = x < 0 ? "LegsWest" : "LegsEast";
        for (float z : {-a, a}) {
            d.blocks.push_back({vec3(x, foot * 0.5f, z), vec3(1.6f, foot, 1.6f), wConcrete,
                                wConcrete, "Footings"});
            d.blocks.push_back({vec3(x, foot + legH * 0.5f, z), vec3(0.5f, legH, 0.5f), wSteelGrey,
                                wSteelGrey, piece});
        }
        for (float y : {6.0f, 12.0f}) {
            d.blocks.push_back(
                {vec3(x, y, 0), vec3(0.25f, 0.25f, 2 * a), wSteelGrey, wSteelGrey, piece});
        }
    }
    for (float z : {-a, a}) {
        for (float y : {6.0f, 12.0f}) {
            d.blocks.push_back(
                {vec3(0, y, z), vec3(2 * a, 0.25f, 0.25f), wSteelGrey, wSteelGrey, "Braces"});
        }
    }
    d.blocks.push_back(
        {vec3(0, deck + 0.15f, 0), vec3(9.6f, 0.3f, 9.6f), wSteelGrey, wSteelGrey, "Walkway"});
    for (float s : {-1.0f, 1.0f}) {
        d.blocks.push_back(
            {vec3(s * 4.75f, deck + 0.8f, 0), vec3(0.1f, 0.1f, 9.6f), wRed, wRed, "Walkway"});
        d.blocks.push_back(
            {vec3(0, deck + 0.8f, s * 4.75f), vec3(9.6f, 0.1f, 0.1f), wRed, wRed, "Walkway"});
    }
    // The tank stands on the walkway and ends at deck + 6.9, where the first roof step begins. The
    // bands are 0.2 m wider, so they stand out 0.1 m instead of lying in its surface.
    d.blocks.push_back({vec3(0, deck + 3.6f, 0), vec3(8, 6.6f, 8), wWood, wRoof, "Tank"});
    for (float y : {deck + 1.4f, deck + 5.8f}) {
        d.blocks.push_back(
            {vec3(0, y, 0), vec3(8.2f, 0.35f, 8.2f), wSteelGrey, wSteelGrey, "Tank"});
    }
    // The town's red band round the tank.
    d.blocks.push_back({vec3(0, deck + 3.6f, 0), vec3(8.2f, 1.2f, 8.2f), wRed, wRed, "Tank"});
    const float roof[] = {8.4f, 6.0f, 3.6f, 1.2f};
    for (int i = 0; i < 4; ++i) {
        d.blocks.push_back({vec3(0, deck + 7.3f + 0.8f * i, 0), vec3(roof[i], 0.8f, roof[i]), wRoof,
                            wRoof, "Roof"});
    }
    return d;
}

std::vector<BuildingDef> designs() {
    return {office(), carDealer(),    crane(),   bridge(),    warehouse(),
            kiosk(),  policeHangar(), parking(), waterTower()};
}

// Merges the blocks into one mesh on the root, while each pane becomes a child node with its own
// mesh, so that it can be broken by itself.
void writeIntact(Output& out, const BuildingDef& d) {
    Document doc;
    int root = doc.addNode(d.name + "_Prefab");
    int mat = worldMaterial(doc);
    MeshBuilder b = partBuilder(vec3(0), mat);
    for (const Block& bl : d.blocks) {
        tiledBox(b, bl.center, bl.size, bl.side, bl.top, tileFor(bl.side));
    }
    doc.setMesh(root, b.build(d.name));
    doc.addComponent(root, "MeshCollider");
    // The panes sample the same atlas as the walls but need alpha blending, hence a second
    // material. It is added even when a design has no glass, as with the crane.
    GltfMaterial gm;
    gm.name = "BuildingGlass_Material";
    gm.texture = doc.addTexture("Textures/World_Texture", texturePng("Textures/World_Texture"));
    gm.alphaMode = "BLEND";
    gm.extras = {{"shader", "Lit"},
                 {"blend", "Alpha"},
                 {"textures", {{"_MainTex", "Textures/World_Texture"}}}};
    int glassMat = doc.addMaterial(gm);
    for (const Glass& g : d.glass) {
        int n = doc.addNode(g.name, root, g.center);
        // Node and builder get the same pivot, so the box can be given in building coordinates and
        // still end up centred on its node.
        MeshBuilder gb = partBuilder(g.center, glassMat);
        gb.box(g.center, g.size, world(wGlass));
        doc.setMesh(n, gb.build(g.name));
    }
    saveTemplate(out, d.name + "_Prefab", doc);
}

void writeDestroyed(Output& out, const BuildingDef& d) {
    Document doc;
    int root = doc.addNode(d.name + "Destroyed_Prefab");
    int mat = worldMaterial(doc);
    // Pieces in order of first appearance; each block becomes chunks.
    std::vector<std::string> order;
    // Groups the blocks by name; the separate order list is needed because a map iterates
    // alphabetically. The pointers refer to d.blocks, which must not change while they are in use.
    std::map<std::string, std::vector<const Block*>> byPiece;
    for (const Block& bl : d.blocks) {
        if (!byPiece.count(bl.piece)) {
            order.push_back(bl.piece);
        }
        byPiece[bl.piece].push_back(&bl);
    }
    for (const std::string& piece : order) {
        // Bounding box of the piece's blocks, whose centre becomes the pivot. The bridge's Deck01,
        // rails included, spans x -32 to -16, y 10.8 to 13 and z -5 to 5, so its pivot is (-24,
        // 11.9, 0).
        vec3 lo(1e9f), hi(-1e9f);
        for (const Block* bl : byPiece[piece]) {
            lo = glm::min(lo, bl->center - bl->size * 0.5f);
            hi = glm::max(hi, bl->center + bl->size * 0.5f);
        }
        vec3 pivot = (lo + hi) * 0.5f;
        int pn = doc.addNode(piece, root, pivot);
        int chunk = 0;
        for (const Block* bl : byPiece[piece]) {
            // Split long blocks along their longest axes into chunks of about 6 m.
            int nx = std::max(1, static_cast<int>(bl->size.x / 6)),
                nz = std::max(1, static_cast<int>(bl->size.z / 6));
            // The division is cut to a whole number, so an axis is split only from 12 m upwards:
            // half of the warehouse, 15 x 10 x 20, becomes 2 x 1 x 3 chunks. Signs under 12 m stay
            // whole; a wider one would show its full picture on each chunk.
            int ny = std::max(1, static_cast<int>(bl->size.y / 6));
            vec3 cs = bl->size / vec3(nx, ny, nz);
            for (int i = 0; i < nx; ++i) {
                for (int j = 0; j < ny; ++j) {
                    for (int k = 0; k < nz; ++k) {
                        vec3 c =
                            bl->center - bl->size * 0.5f + cs * vec3(i + 0.5f, j + 0.5f, k + 0.5f);
                        char cname[48];
                        std::snprintf(cname, sizeof cname, "%sChunk%02d", piece.c_str(), ++chunk);
                        // c is in building space, but the parent node sits at the pivot, so the
                        // pivot is taken off here. The builder keeps the full c as its origin.
                        int cn = doc.addNode(cname, pn, c - pivot);
                        MeshBuilder cb = partBuilder(c, mat);
                        // Shrinking by 2 % leaves a narrow gap between neighbouring chunks, 15 cm
                        // for those 7.5 m wide, so their faces don't coincide. Each chunk is a
                        // closed box, inner faces included.
                        tiledBox(cb, c, cs * 0.98f, bl->side, bl->top, tileFor(bl->side));
                        doc.setMesh(cn, cb.build(cname));
                    }
                }
            }
        }
    }
    saveTemplate(out, d.name + "Destroyed_Prefab", doc);
}

} // namespace

// Each design gives two templates built from the same blocks, so a change to a block reaches both
// the whole and the destroyed building.
void generateBuildings(Output& out) {
    for (const BuildingDef& d : designs()) {
        writeIntact(out, d);
        writeDestroyed(out, d);
    }
}

} // namespace gen
