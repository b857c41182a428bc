// Texture atlas layouts shared by the pictures and the meshes that sample them.
#pragma once

#include "Mesh.h"

namespace gen {

// Vehicle atlas cells. The first sixteen are the same picture on every skin;
// the paint cells carry the paint job. The traffic atlas repeats the layout
// with one group of paint cells per traffic type.
enum Cell : int {
    kWindow,
    kHeadlight,
    kTaillight,
    kTyre,
    kRim,
    kChrome,
    kTrim,
    kGrille,
    kInterior,
    kPlate,
    kLightRed,
    kLightBlue,
    kMetal,
    kAmber,
    kCanvas,
    kTread,
    kPaint,
    kPaintDark,
    kStripe,
    kDecal,
};

constexpr int kSkinGrid = 8;
constexpr int kSkinSize = 256;
constexpr int kTrafficGrid = 8;
constexpr int kTrafficSize = 512;
constexpr int kTrafficTypes = 10;

// Maps a vehicle cell to its place in a particular atlas.
struct Palette {
    int grid = kSkinGrid;
    int size = kSkinSize;
    int paintBase = kPaint; // where this vehicle's four paint cells start

    UvRect operator()(Cell c) const {
        int index = c >= kPaint ? paintBase + (c - kPaint) : c;
        return atlasCell(index, grid, size);
    }
    static Palette skin() { return {}; }
    static Palette traffic(int type) { return {kTrafficGrid, kTrafficSize, 16 + 4 * type}; }
};

// World atlas cells: props, building parts and signs.
enum WorldCell : int {
    wConcrete,
    wBrick,
    wOfficeWindow,
    wShopWindow,
    wGlass,
    wRoof,
    wDoor,
    wWood,
    wCrate,
    wPallet,
    wHedge,
    wHedgeEnd,
    wSteelYellow,
    wSteelGrey,
    wCorrugated,
    wRed,
    wBlue,
    wWhite,
    wBlack,
    wHazard,
    wC4,
    wSignDealer,
    wSignPolice,
    wSignParking,
    wSignKiosk,
    wSignWarehouse,
    wSignOffice,
    wAwning,
    wGreen,
    wOrange,
    wBridge,
    wTyreStack,
    wBeachBall,
    wTrunk,
    wLampGlow,
    wHangar,
    wParkingDeck,
    wFacadeBlue,
    wFacadeCream,
    wRubble,
};

constexpr int kWorldGrid = 8;
constexpr int kWorldSize = 512;
inline UvRect world(WorldCell c) {
    return atlasCell(c, kWorldGrid, kWorldSize);
}

} // namespace gen
