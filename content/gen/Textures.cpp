// The pictures: vehicle skins laid out as atlases, damage overlays, the
// charred wreck, the traffic atlas and its damage stages, coin frames,
// pick-up badges, particle sprites, the world atlas and tiling surfaces.
// Bold, saturated colours with a little painted-on shading, so the toy city
// reads on a small screen.
#include "Textures.h"

#include "Atlas.h"
#include "Content.h"
#include "Output.h"
#include "Rng.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace gen {
namespace {

constexpr float kPi = 3.14159265358979f;

// ---------------------------------------------------------------- vehicle atlas cells

struct CellBox {
    // The cell is square, and x1 and y1 are one past its last pixel, which suits the half-open
    // loops and rectangles used throughout.
    int x0, y0, s; // top-left and size in pixels
    int x1() const { return x0 + s; }
    int y1() const { return y0 + s; }
    float cx() const { return x0 + s * 0.5f; }
    float cy() const { return y0 + s * 0.5f; }
};

// Cells are numbered row by row from the top left. With a grid of 4 and a size of 256, s is 64 and
// index 5 lands in column 1, row 1, at pixel (64, 64). The divisions are whole-number ones, so
// size should be a multiple of grid, or a strip at the right and bottom belongs to no cell.
CellBox cellBox(int index, int grid, int size) {
    int s = size / grid;
    return {(index % grid) * s, (index / grid) * s, s};
}

// Paint with a soft top-lit gradient.
void paintFill(Image& img, CellBox b, Rgba c) {
    // One rectangle per pixel row. The factor falls from 1.12 at the top to just above 0.87 at the
    // bottom, so c itself appears a little above the middle (t = 0.48).
    for (int y = b.y0; y < b.y1(); ++y) {
        float t = static_cast<float>(y - b.y0) / b.s;
        img.fillRect(b.x0, y, b.x1(), y + 1, shade(c, 1.12f - 0.25f * t));
    }
}

enum class Decal { None, Flames, Stars, Checker, Camo, Hazard, Text, Gold, Bus, Airline };

// The colour tables below fill this by position, so a new field belongs at the end or every table
// entry has to change. Where a table writes {} for textColor, the colour is value-initialised and
// the white default here is not used; those entries have decals that draw no text. The seed drives
// both the random decals and the grain, which makes a skin come out the same on each run.
struct SkinDef {
    Rgba paint, paintDark, stripe;
    Decal decal = Decal::None;
    std::string text;
    Rgba textColor{1, 1, 1, 1};
    uint64_t seed = 1;
};

// Lays five flames side by side over the base paint. Their feet are 0.22 of the cell wide but only
// 0.2 apart, so neighbours overlap slightly and no paint shows between them at the bottom edge.
// Heights are random, from 0.5 to 0.9 of the cell.
void drawFlames(Image& img, CellBox b, Rgba base, uint64_t seed) {
    paintFill(img, b, base);
    Rng rng(seed);
    for (int k = 0; k < 5; ++k) {
        float x = b.x0 + b.s * (0.1f + 0.2f * k);
        float h = b.s * rng.uniform(0.5f, 0.9f);
        std::vector<std::pair<float, float>> pts = {{x - b.s * 0.1f, static_cast<float>(b.y1())},
                                                    {x - b.s * 0.02f, b.y1() - h * 0.6f},
                                                    {x + b.s * 0.04f, b.y1() - h},
                                                    {x + b.s * 0.06f, b.y1() - h * 0.5f},
                                                    {x + b.s * 0.12f, static_cast<float>(b.y1())}};
        img.polygon(pts, rgb(255, 120, 0));
        // Reuses the outline for the yellow core by pulling each point towards the bottom edge, to
        // 0.6 of its height. The feet are already on that edge and stay put. This has to follow
        // the orange polygon, which needs the full height.
        for (auto& p : pts) {
            p.second = b.y1() - (b.y1() - p.second) * 0.6f;
        }
        img.polygon(pts, rgb(255, 220, 40));
    }
}

// Fills the whole cell first in each case, so nothing of the grey background is left, and then
// adds the pattern. Stars and Gold bring their own ground colour and ignore s.paint.
void drawDecal(Image& img, CellBox b, const SkinDef& s) {
    switch (s.decal) {
    case Decal::None:
        paintFill(img, b, s.paint);
        break;
    case Decal::Flames:
        drawFlames(img, b, s.paint, s.seed);
        break;
    case Decal::Stars: {
        paintFill(img, b, rgb(20, 50, 150));
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                // Centres fall at 0.2, 0.5 and 0.8 of the cell in both directions, and the outer
                // radius of 0.12 keeps the points clear of the edges.
                img.star(b.x0 + b.s * (0.2f + 0.3f * i), b.y0 + b.s * (0.2f + 0.3f * j),
                         b.s * 0.12f, b.s * 0.05f, 5, 0, rgb(255, 255, 255));
            }
        }
        break;
    }
    case Decal::Checker: {
        paintFill(img, b, s.paint);
        // Only rows 3 and 4 of an eight-by-eight board are drawn, which makes a two-square band
        // across the middle. sq is rounded down, so a cell size that is not a multiple of 8 leaves
        // a plain strip on the right.
        int n = 8, sq = b.s / n;
        for (int i = 0; i < n; ++i) {
            for (int j = 3; j < 5; ++j) {
                if ((i + j) % 2 == 0) {
                    img.fillRect(b.x0 + i * sq, b.y0 + j * sq, b.x0 + (i + 1) * sq,
                                 b.y0 + (j + 1) * sq, rgb(20, 20, 20));
                }
            }
        }
        break;
    }
    case Decal::Camo: {
        paintFill(img, b, s.paint);
        Rng rng(s.seed);
        for (int k = 0; k < 10; ++k) {
            // Odd patches take the skin's dark paint and even ones a fixed brown, so each of the
            // two tones gets five patches. Later patches lie over earlier ones.
            img.fillEllipse(b.x0 + rng.uniform(0, b.s), b.y0 + rng.uniform(0, b.s),
                            rng.uniform(b.s * 0.08f, b.s * 0.2f),
                            rng.uniform(b.s * 0.05f, b.s * 0.14f),
                            k % 2 ? s.paintDark : rgb(70, 60, 35));
        }
        break;
    }
    case Decal::Hazard: {
        paintFill(img, b, s.paint);
        for (int k = -b.s; k < b.s * 2; k += b.s / 4) {
            img.line(b.x0 + k, b.y1(), b.x0 + k + b.s, b.y0, b.s / 8.0f, rgb(20, 20, 20));
        }
        break;
    }
    case Decal::Gold: {
        for (int y = b.y0; y < b.y1(); ++y) {
            float t = static_cast<float>(y - b.y0) / b.s;
            // The sine runs through one and a half cycles from top to bottom, giving bright bands
            // of 1.1 at one sixth and five sixths of the height and a dark one of 0.4 in the
            // middle.
            float shine = 0.75f + 0.35f * std::sin(t * kPi * 3);
            img.fillRect(b.x0, y, b.x1(), y + 1, shade(rgb(240, 190, 40), shine));
        }
        break;
    }
    case Decal::Text:
    case Decal::Bus:
    case Decal::Airline: {
        paintFill(img, b, s.paint);
        // An airliner gets one stripe below the lettering, from 5/8 to 6/8 of the height. The
        // other two kinds get a pair of thin stripes, each 1/16 high and 1/8 in from the top and
        // bottom edges.
        if (s.decal == Decal::Airline) {
            img.fillRect(b.x0, b.y0 + b.s * 5 / 8, b.x1(), b.y0 + b.s * 6 / 8, s.stripe);
        } else {
            img.fillRect(b.x0, b.y0 + b.s / 8, b.x1(), b.y0 + b.s / 8 + b.s / 16, s.stripe);
            img.fillRect(b.x0, b.y1() - b.s / 8 - b.s / 16, b.x1(), b.y1() - b.s / 8, s.stripe);
        }
        // Starts from a lettering size that grows with the cell, for example 3 for a 128-pixel
        // cell, and steps down until the text leaves 4 pixels spare in total. Scale 1 is the
        // floor, so a text too long even for that is still drawn, centred, and runs past both
        // sides.
        int scale = std::max(1, b.s / 40);
        int w = textWidth(s.text, scale);
        while (w > b.s - 4 && scale > 1) {
            --scale;
            w = textWidth(s.text, scale);
        }
        drawText(img, s.text, b.x0 + (b.s - w) / 2, b.y0 + b.s / 2 - 4 * scale, scale, s.textColor);
        break;
    }
    }
}

// The cells every vehicle shares; `paint` frames the windows.
void drawSharedCells(Image& img, int grid, int size, Rgba paint) {
    // The Cell constants serve directly as cell numbers, so a shared part has the same number in a
    // vehicle skin and in the traffic atlas. Only grid and size differ between the two, and with
    // them the pixel position.
    auto B = [&](Cell c) { return cellBox(c, grid, size); };
    {
        CellBox b = B(kWindow);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), paint);
        // The frame is a twelfth of the cell but at least 2 pixels, so it survives in small cells.
        // The gradient below is measured from the cell's top edge, not the glass's, and so starts
        // slightly past its first colour.
        int f = std::max(2, b.s / 12);
        for (int y = b.y0 + f; y < b.y1() - f; ++y) {
            float t = static_cast<float>(y - b.y0) / b.s;
            img.fillRect(b.x0 + f, y, b.x1() - f, y + 1,
                         mixColor(rgb(120, 190, 235), rgb(25, 55, 110), t));
        }
        img.line(b.x0 + b.s * 0.25f, b.y1() - f * 2.0f, b.x0 + b.s * 0.6f, b.y0 + f * 2.0f,
                 b.s * 0.1f, rgb(255, 255, 255, 110));
    }
    {
        CellBox b = B(kHeadlight);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(200, 200, 205));
        img.fillCircle(b.cx(), b.cy(), b.s * 0.42f, rgb(255, 250, 215));
        img.fillCircle(b.cx() - b.s * 0.1f, b.cy() - b.s * 0.1f, b.s * 0.15f, rgb(255, 255, 255));
    }
    {
        CellBox b = B(kTaillight);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(60, 10, 10));
        img.fillRect(b.x0 + b.s / 8, b.y0 + b.s / 8, b.x1() - b.s / 8, b.y1() - b.s / 8,
                     rgb(230, 30, 30));
    }
    {
        CellBox b = B(kTyre);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(35, 35, 38));
        for (int k = 0; k < 8; ++k) {
            // Multiplying by b.s before dividing spreads the rounding over the grooves. Dividing
            // first would lose the same fraction each time and leave a gap on the right.
            int x = b.x0 + k * b.s / 8;
            img.fillRect(x, b.y0, x + std::max(1, b.s / 20), b.y1(), rgb(15, 15, 15));
        }
    }
    {
        CellBox b = B(kRim);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(30, 30, 32));
        img.fillCircle(b.cx(), b.cy(), b.s * 0.38f, rgb(200, 205, 215));
        img.fillCircle(b.cx(), b.cy(), b.s * 0.14f, rgb(120, 125, 135));
        for (int k = 0; k < 5; ++k) {
            // Five spokes, 72 degrees apart, starting from the right. They are drawn over the hub
            // and end at 0.34 of the cell, inside the rim's radius of 0.38.
            float a = k * 2 * kPi / 5;
            img.line(b.cx(), b.cy(), b.cx() + std::cos(a) * b.s * 0.34f,
                     b.cy() + std::sin(a) * b.s * 0.34f, b.s * 0.07f, rgb(150, 155, 165));
        }
    }
    {
        CellBox b = B(kChrome);
        for (int y = b.y0; y < b.y1(); ++y) {
            float t = static_cast<float>(y - b.y0) / b.s;
            img.fillRect(b.x0, y, b.x1(), y + 1,
                         mixColor(rgb(245, 245, 250), rgb(120, 125, 135), t));
        }
    }
    img.fillRect(B(kTrim).x0, B(kTrim).y0, B(kTrim).x1(), B(kTrim).y1(), rgb(30, 30, 34));
    {
        CellBox b = B(kGrille);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(25, 25, 28));
        // Starts at 1 so that no bar sits on the top edge; the five bars fall on the sixths of the
        // height. Each is at least one pixel high.
        for (int k = 1; k < 6; ++k) {
            int y = b.y0 + k * b.s / 6;
            img.fillRect(b.x0, y, b.x1(), y + std::max(1, b.s / 24), rgb(170, 175, 185));
        }
    }
    img.fillRect(B(kInterior).x0, B(kInterior).y0, B(kInterior).x1(), B(kInterior).y1(),
                 rgb(70, 45, 35));
    {
        CellBox b = B(kPlate);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(250, 215, 40));
        // The lettering grows by one step for each 32 pixels of cell size and does not drop below
        // 1, so the plate still carries text in the smallest cells.
        int sc = std::max(1, b.s / 32);
        drawText(img, "PU1", b.x0 + (b.s - textWidth("PU1", sc)) / 2, b.y0 + b.s / 2 - 4 * sc, sc,
                 rgb(20, 20, 20));
    }
    img.fillRect(B(kLightRed).x0, B(kLightRed).y0, B(kLightRed).x1(), B(kLightRed).y1(),
                 rgb(255, 40, 40));
    img.fillRect(B(kLightBlue).x0, B(kLightBlue).y0, B(kLightBlue).x1(), B(kLightBlue).y1(),
                 rgb(40, 110, 255));
    paintFill(img, B(kMetal), rgb(150, 155, 160));
    img.fillRect(B(kAmber).x0, B(kAmber).y0, B(kAmber).x1(), B(kAmber).y1(), rgb(255, 160, 20));
    paintFill(img, B(kCanvas), rgb(150, 140, 95));
    {
        CellBox b = B(kTread);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(45, 45, 45));
        for (int k = 0; k < 6; ++k) {
            int y = b.y0 + k * b.s / 6;
            img.fillRect(b.x0, y, b.x1(), y + b.s / 14, rgb(110, 110, 105));
        }
    }
}

// Fills four cells in a row of numbers from base: plain paint, dark paint, paint with twin
// stripes, and the decal. The order is a contract with whatever picks cells by base plus offset.
// Only Gold also shows its pattern in the first cell; the other decals stay in the fourth.
void drawPaintCells(Image& img, int grid, int size, int base, const SkinDef& s) {
    auto B = [&](int i) { return cellBox(base + i, grid, size); };
    if (s.decal == Decal::Gold) {
        drawDecal(img, B(0), s);
    } else {
        paintFill(img, B(0), s.paint);
    }
    paintFill(img, B(1), s.paintDark);
    CellBox st = B(2);
    paintFill(img, st, s.decal == Decal::Gold ? rgb(230, 180, 40) : s.paint);
    // The stripes mirror each other about the centre line, with a tenth of the cell between them.
    // In a 128-pixel cell they cover columns 38 to 56 and 70 to 88.
    img.fillRect(st.x0 + st.s * 3 / 10, st.y0, st.x0 + st.s * 9 / 20, st.y1(), s.stripe);
    img.fillRect(st.x0 + st.s * 11 / 20, st.y0, st.x0 + st.s * 7 / 10, st.y1(), s.stripe);
    drawDecal(img, B(3), s);
}

// The grey start colour remains visible in cells that nothing fills. The grain comes last so that
// it covers shared parts and paint alike; run earlier, it would be painted over.
Image skin(const SkinDef& s) {
    Image img(kSkinSize, kSkinSize, rgb(128, 128, 128));
    drawSharedCells(img, kSkinGrid, kSkinSize, s.paint);
    drawPaintCells(img, kSkinGrid, kSkinSize, kPaint, s);
    img.grain(0.03f, s.seed, 1);
    return img;
}

// ---------------------------------------------------------------- traffic

struct TrafficLook {
    std::string name;
    SkinDef skin;
};

// The position in this list decides which cells a vehicle gets in the traffic atlas, and
// trafficTypeNames reports the names in the same order. Reordering or inserting entries therefore
// moves the paint of each vehicle after that point. The list is built on the first call and kept
// for the rest of the run.
const std::vector<TrafficLook>& trafficLooks() {
    static const std::vector<TrafficLook> looks = {
        {"Taxi",
         {rgb(255, 200, 20), rgb(200, 150, 10), rgb(20, 20, 20), Decal::Checker, "", {}, 11}},
        {"Police",
         {rgb(245, 245, 250), rgb(25, 35, 80), rgb(25, 35, 80), Decal::Text, "POLICE",
          rgb(25, 35, 80), 12}},
        {"BigTruck",
         {rgb(210, 40, 40), rgb(140, 25, 25), rgb(250, 250, 250), Decal::Text, "CARGO",
          rgb(255, 255, 255), 13}},
        {"IceCreamTruck",
         {rgb(255, 190, 215), rgb(120, 210, 230), rgb(255, 255, 255), Decal::Text, "ICE CREAM",
          rgb(200, 40, 120), 14}},
        {"Van",
         {rgb(90, 160, 230), rgb(50, 100, 170), rgb(255, 255, 255), Decal::Text, "DELIVERY",
          rgb(255, 255, 255), 15}},
        {"Sedan",
         {rgb(60, 180, 90), rgb(35, 120, 60), rgb(240, 240, 240), Decal::None, "", {}, 16}},
        {"Pickup",
         {rgb(240, 120, 30), rgb(170, 80, 20), rgb(40, 40, 40), Decal::Flames, "", {}, 17}},
        {"Hatchback",
         {rgb(150, 80, 200), rgb(100, 50, 140), rgb(255, 230, 80), Decal::None, "", {}, 18}},
        {"CityBus",
         {rgb(30, 150, 200), rgb(20, 100, 140), rgb(250, 220, 40), Decal::Text, "CITY",
          rgb(255, 255, 255), 19}},
        {"Compact",
         {rgb(240, 70, 90), rgb(170, 40, 60), rgb(255, 255, 255), Decal::None, "", {}, 20}},
    };
    return looks;
}

Image trafficAtlas() {
    Image img(kTrafficSize, kTrafficSize, rgb(128, 128, 128));
    // Every traffic vehicle shares these window cells, so the frame colour is a neutral dark grey
    // where a skin would pass its own paint.
    drawSharedCells(img, kTrafficGrid, kTrafficSize, rgb(60, 60, 65));
    for (size_t t = 0; t < trafficLooks().size(); ++t) {
        // The sixteen shared cells come first, then four cells per vehicle. The sixth entry,
        // Sedan, has t = 5 and gets cells 36 to 39. Ten vehicles end at cell 55, so the grid must
        // hold at least 56 cells, and one more vehicle needs four more.
        drawPaintCells(img, kTrafficGrid, kTrafficSize, 16 + 4 * static_cast<int>(t),
                       trafficLooks()[t].skin);
    }
    img.grain(0.03f, 77, 1);
    return img;
}

// Scratches, dents and soot as an overlay; stage 0 is clear.
Image damageOverlay(int stage, int size) {
    Image img(size, size, {0, 0, 0, 0});
    if (stage == 0) {
        return img;
    }
    // Each stage has its own seed, so its dents and scratches fall in new places instead of adding
    // to those of the stage before.
    Rng rng(9000 + static_cast<uint64_t>(stage));
    // Feature sizes are written for a 256-pixel picture and scaled by k, so the damage looks
    // equally coarse at other sizes.
    float k = size / 256.0f;
    // Soot and grime patches.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The noise seed is the same for each stage, unlike the one above. As the threshold
            // drops from 0.62 at stage 1 to 0.36 at stage 3, the soot patches grow outwards from
            // the same spots.
            float n = fractalNoise(x / (32.0f * k), y / (32.0f * k), 64, 3, 900);
            float thresh = 0.75f - 0.13f * stage;
            if (n > thresh) {
                // The opacity rises from 0 at the threshold, which gives the patches soft borders,
                // and levels off a quarter above it. The ceiling is 0.5, 0.7 and 0.9 for stages 1
                // to 3.
                float a = std::min(1.0f, (n - thresh) * 4) * (0.3f + 0.2f * stage);
                img.blend(x, y, {0.12f, 0.1f, 0.08f, a});
            }
        }
    }
    // Dents: dark rings with a light rim.
    for (int d = 0; d < 12 * stage; ++d) {
        // The count grows with the stage: 12, 24 and 36 dents. Separate declarations draw their
        // random numbers in written order, which keeps the picture repeatable.
        float cx = rng.uniform(0, size), cy = rng.uniform(0, size), r = rng.uniform(3, 9) * k;
        img.fillCircle(cx, cy, r, {0.1f, 0.1f, 0.1f, 0.45f});
        // The ring is shifted up and to the left by a fifth of the radius, so the light edge sits
        // to one side of the dark disc and reads as depth.
        img.ring(cx - r * 0.2f, cy - r * 0.2f, r * 0.8f, r, {1, 1, 1, 0.25f});
    }
    // Scratches: bare metal lines.
    for (int s = 0; s < 25 * stage; ++s) {
        float x = rng.uniform(0, size), y = rng.uniform(0, size);
        // Angles stay within about 34 degrees of horizontal, so the scratches run mainly along the
        // picture instead of in all directions.
        float a = rng.uniform(-0.6f, 0.6f), len = rng.uniform(6, 24) * k;
        img.line(x, y, x + std::cos(a) * len, y + std::sin(a) * len, 1.2f * k,
                 {0.85f, 0.85f, 0.85f, 0.8f});
    }
    return img;
}

// Paints the overlay over a freshly made traffic atlas of the same size. The cell layout does not
// change, so a vehicle can switch between the plain atlas and a damaged one without new texture
// coordinates.
Image trafficDamage(int stage) {
    Image base = trafficAtlas();
    Image over = damageOverlay(stage, kTrafficSize);
    for (int y = 0; y < kTrafficSize; ++y) {
        for (int x = 0; x < kTrafficSize; ++x) {
            base.blend(x, y, over.get(x, y));
        }
    }
    // The heaviest stage gets a second, coarser grain on top of the soot, where the atlas's own
    // grain lies beneath it.
    if (stage == 3) {
        base.grain(0.08f, 4242, 2);
    }
    return base;
}

Image charred(int size) {
    Image img(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The coordinates run from 0 to 8 whatever the size, so a larger picture shows the
            // same pattern in finer detail.
            float fx = x * 8.0f / size, fy = y * 8.0f / size;
            float n = fractalNoise(fx, fy, 8, 4, 31);
            float r = fractalNoise(fx * 2, fy * 2, 16, 2, 32);
            Rgba c = mixColor(rgb(18, 16, 15), rgb(70, 62, 55), n);
            // Rust appears only where the second noise exceeds 0.7. Its share starts from 0 at
            // that point, which avoids a hard outline; a value of 0.8 mixes in 0.3 of the rust
            // colour.
            if (r > 0.7f) {
                c = mixColor(c, rgb(150, 70, 25), (r - 0.7f) * 3);
            }
            img.set(x, y, c);
        }
    }
    return img;
}

// ---------------------------------------------------------------- coins, badges, sprites

Image coinFrame(int frame) {
    const int s = 128;
    Image img(s, s, {0, 0, 0, 0});
    // Frames count from 1 and step by 22.5 degrees. Frame 1 is face on, frame 5 edge on, and a
    // ninth would be face on again, so eight frames make a half turn that repeats without a jump.
    float ang = (frame - 1) * kPi / 8;
    // The width follows the cosine, made positive because past the edge the back looks like the
    // front. The floor of 0.1 keeps a sliver visible in frame 5, where the cosine is practically
    // 0.
    float w = std::max(0.1f, std::fabs(std::cos(ang)));
    float cx = s * 0.5f, cy = s * 0.5f, r = s * 0.44f;
    // The rim shows as the coin turns edge-on.
    float rim = (1 - w) * r * 0.18f;
    img.fillEllipse(cx + rim, cy, r * w + 2, r, rgb(170, 110, 10));
    img.fillEllipse(cx, cy, r * w, r, rgb(255, 200, 30));
    img.fillEllipse(cx, cy, r * w * 0.8f, r * 0.8f, rgb(240, 170, 20));
    // The star is left out when the coin is too narrow to show it. Among the eight frames that is
    // only frame 5, since its neighbours have a width of 0.38.
    if (w > 0.3f) {
        std::vector<std::pair<float, float>> pts;
        for (int i = 0; i < 10; ++i) {
            // Ten points at steps of 36 degrees alternate between the outer and inner radius.
            // Subtracting a quarter turn puts the first tip at the top, as y grows downwards. Only
            // x is squeezed by w, so the star turns with the coin.
            float a = kPi * i / 5 - kPi / 2;
            float rr = (i % 2 == 0 ? 0.55f : 0.24f) * r;
            pts.push_back({cx + std::cos(a) * rr * w, cy + std::sin(a) * rr});
        }
        img.polygon(pts, rgb(255, 240, 140));
    }
    img.fillEllipse(cx - r * w * 0.35f, cy - r * 0.45f, r * w * 0.2f, r * 0.12f,
                    rgb(255, 255, 255, 170));
    return img;
}

// Draws from back to front: a shadow 3 pixels lower, the ring, the coloured disc, a gloss spot and
// then the symbol. The symbol callback receives the centre and the disc's radius, and sizes its
// shapes from that radius. It runs before badge returns, so the lambdas below may capture local
// variables by reference.
Image badge(Rgba ring, Rgba fill, const std::function<void(Image&, float, float, float)>& symbol) {
    const int s = 128;
    Image img(s, s, {0, 0, 0, 0});
    float c = s * 0.5f;
    img.fillCircle(c, c + 3, s * 0.47f, rgb(0, 0, 0, 90));
    img.fillCircle(c, c, s * 0.46f, ring);
    img.fillCircle(c, c, s * 0.38f, fill);
    img.fillEllipse(c - s * 0.12f, c - s * 0.2f, s * 0.16f, s * 0.08f, rgb(255, 255, 255, 90));
    symbol(img, c, c, s * 0.38f);
    return img;
}

void centeredText(Image& img, const std::string& t, float cx, float cy, int scale, Rgba col) {
    int w = textWidth(t, scale);
    drawText(img, t, static_cast<int>(cx - w / 2.0f), static_cast<int>(cy - 3.5f * scale), scale,
             col);
}

// Picks a symbol by exact name. The names must match pickUpKinds, which supplies them when the
// registry is built; a name without a branch here reaches the throw at the end, and only when that
// picture is first asked for.
Image pickUpIcon(const std::string& kind) {
    const Rgba white = rgb(255, 255, 255), dark = rgb(30, 30, 30);
    if (kind == "ScoreMultiplierx2" || kind == "ScoreMultiplierx4") {
        // The two names differ only in their last character, so that alone selects the text and
        // the disc colour.
        bool four = kind.back() == '4';
        return badge(white, four ? rgb(250, 120, 20) : rgb(150, 60, 200),
                     [&](Image& i, float x, float y, float) {
                         centeredText(i, four ? "x4" : "x2", x, y, 6, white);
                     });
    }
    if (kind == "InstantNitro") {
        return badge(white, rgb(30, 140, 220), [&](Image& i, float x, float y, float r) {
            i.polygon({{x - r * 0.3f, y + r * 0.6f},
                       {x + r * 0.35f, y - r * 0.1f},
                       {x, y - r * 0.1f},
                       {x + r * 0.25f, y - r * 0.7f},
                       {x - r * 0.35f, y + 0.05f * r},
                       {x, y + 0.05f * r}},
                      rgb(255, 240, 120));
        });
    }
    if (kind == "Shield") {
        return badge(white, rgb(250, 200, 40), [&](Image& i, float x, float y, float r) {
            i.polygon({{x - r * 0.6f, y - r * 0.6f},
                       {x + r * 0.6f, y - r * 0.6f},
                       {x + r * 0.55f, y},
                       {x, y + r * 0.75f},
                       {x - r * 0.55f, y}},
                      rgb(40, 110, 200));
            // A lighter patch over the left half, ending at the centre line, gives the shield a
            // lit and a shaded side.
            i.polygon({{x - r * 0.4f, y - r * 0.45f},
                       {x, y - r * 0.45f},
                       {x, y + r * 0.5f},
                       {x - r * 0.38f, y}},
                      rgb(90, 160, 240));
        });
    }
    if (kind == "TimeBonus") {
        return badge(white, rgb(60, 190, 90), [&](Image& i, float x, float y, float r) {
            i.fillCircle(x, y, r * 0.7f, white);
            i.ring(x, y, r * 0.62f, r * 0.72f, dark);
            i.line(x, y, x, y - r * 0.5f, r * 0.1f, dark);
            i.line(x, y, x + r * 0.35f, y + r * 0.1f, r * 0.1f, dark);
        });
    }
    if (kind == "QuadDamage") {
        return badge(white, rgb(180, 35, 175), [&](Image& i, float x, float y, float r) {
            i.polygon({{x + r * 0.1f, y - r * 0.75f},
                       {x - r * 0.45f, y + r * 0.1f},
                       {x - r * 0.02f, y + r * 0.1f},
                       {x - r * 0.15f, y + r * 0.75f},
                       {x + r * 0.45f, y - r * 0.15f},
                       {x + r * 0.02f, y - r * 0.15f}},
                      rgb(255, 240, 90));
        });
    }
    if (kind == "InstantExplosion") {
        return badge(white, rgb(220, 40, 30), [&](Image& i, float x, float y, float r) {
            i.star(x, y, r * 0.8f, r * 0.4f, 10, 0.1f, rgb(255, 160, 20));
            i.star(x, y, r * 0.5f, r * 0.25f, 8, 0.3f, rgb(255, 240, 100));
        });
    }
    if (kind == "CashBonus" || kind == "CashBonusBig") {
        bool big = kind == "CashBonusBig";
        return badge(big ? rgb(255, 210, 80) : white, big ? rgb(230, 160, 20) : rgb(90, 200, 95),
                     [&](Image& i, float x, float y, float) {
                         centeredText(i, big ? "$$" : "$", x, y, big ? 6 : 8, white);
                     });
    }
    if (kind == "DetonatorUpgrade") {
        return badge(white, rgb(190, 30, 30), [&](Image& i, float x, float y, float r) {
            // k runs over -1, 0 and 1, placing three sticks 0.3 of the radius apart. Each is 0.26
            // wide, which leaves a narrow gap. The dark band that follows is drawn across all
            // three and so has to come after them.
            for (int k = -1; k <= 1; ++k) {
                i.fillRect(static_cast<int>(x + k * r * 0.3f - r * 0.13f),
                           static_cast<int>(y - r * 0.4f),
                           static_cast<int>(x + k * r * 0.3f + r * 0.13f),
                           static_cast<int>(y + r * 0.6f), rgb(230, 60, 40));
            }
            i.fillRect(static_cast<int>(x - r * 0.5f), static_cast<int>(y - r * 0.05f),
                       static_cast<int>(x + r * 0.5f), static_cast<int>(y + r * 0.12f), dark);
            i.line(x, y - r * 0.4f, x + r * 0.3f, y - r * 0.8f, r * 0.07f, dark);
            i.fillCircle(x + r * 0.32f, y - r * 0.82f, r * 0.12f, rgb(255, 220, 60));
        });
    }
    if (kind == "ExplosionTrigger" || kind == "ExplosionTriggerLocked") {
        bool locked = kind == "ExplosionTriggerLocked";
        return badge(
            locked ? rgb(150, 150, 150) : rgb(255, 210, 80),
            locked ? rgb(90, 90, 95) : rgb(240, 135, 20), [&](Image& i, float x, float y, float r) {
                if (locked) {
                    // The ring comes first because the body covers its lower part. What remains
                    // above looks like the shackle of a padlock.
                    i.ring(x, y - r * 0.2f, r * 0.25f, r * 0.38f, white);
                    i.fillRect(static_cast<int>(x - r * 0.45f), static_cast<int>(y - r * 0.15f),
                               static_cast<int>(x + r * 0.45f), static_cast<int>(y + r * 0.55f),
                               white);
                    i.fillCircle(x, y + r * 0.15f, r * 0.1f, dark);
                } else {
                    i.fillRect(static_cast<int>(x - r * 0.5f), static_cast<int>(y),
                               static_cast<int>(x + r * 0.5f), static_cast<int>(y + r * 0.6f),
                               rgb(120, 70, 30));
                    i.fillRect(static_cast<int>(x - r * 0.06f), static_cast<int>(y - r * 0.6f),
                               static_cast<int>(x + r * 0.06f), static_cast<int>(y), dark);
                    i.fillRect(static_cast<int>(x - r * 0.35f), static_cast<int>(y - r * 0.7f),
                               static_cast<int>(x + r * 0.35f), static_cast<int>(y - r * 0.55f),
                               dark);
                    centeredText(i, "TNT", x, y + r * 0.3f, 3, rgb(255, 230, 80));
                }
            });
    }
    if (kind == "SecretCrate") {
        return badge(rgb(255, 210, 80), rgb(150, 95, 45), [&](Image& i, float x, float y, float r) {
            i.fillRect(static_cast<int>(x - r * 0.6f), static_cast<int>(y - r * 0.6f),
                       static_cast<int>(x + r * 0.6f), static_cast<int>(y + r * 0.6f),
                       rgb(200, 140, 70));
            // One diagonal brace on the crate; the question mark is drawn after it so that it
            // stays readable.
            i.line(x - r * 0.6f, y - r * 0.6f, x + r * 0.6f, y + r * 0.6f, r * 0.12f,
                   rgb(120, 75, 35));
            centeredText(i, "?", x, y, 7, white);
        });
    }
    if (kind == "HiddenPackage") {
        return badge(white, rgb(255, 200, 40), [&](Image& i, float x, float y, float r) {
            Rgba metal = rgb(120, 80, 10);
            i.line(x - r * 0.45f, y + r * 0.45f, x + r * 0.3f, y - r * 0.3f, r * 0.22f, metal);
            i.fillCircle(x + r * 0.38f, y - r * 0.38f, r * 0.32f, metal);
            // The hole in the key's head is painted in the disc colour, not cut out. If the
            // badge's fill colour changes, this one has to change with it.
            i.fillCircle(x + r * 0.5f, y - r * 0.5f, r * 0.16f, rgb(255, 200, 40));
        });
    }
    throw std::runtime_error("no pick-up icon for " + kind);
}

// Soft round particle: white core fading out, tinted by the particle colour.
Image softSprite(int s, float hardness, uint64_t seed, float noiseAmount) {
    // The colour is white even where the pixel is fully transparent, so the shape lives in the
    // alpha alone and blending between neighbouring pixels cannot bring in a dark edge.
    Image img(s, s, {1, 1, 1, 0});
    for (int y = 0; y < s; ++y) {
        for (int x = 0; x < s; ++x) {
            float dx = (x + 0.5f) / s * 2 - 1, dy = (y + 0.5f) / s * 2 - 1;
            float d = std::sqrt(dx * dx + dy * dy);
            float n = noiseAmount > 0 ? fractalNoise(x * 4.0f / s, y * 4.0f / s, 4, 3, seed) : 0.5f;
            // Hardness steepens the fall-off, and the clamp turns the excess into a solid core. At
            // 0.5 the slope is 2.5 and the sprite is opaque out to 0.6 of the radius; at 0 it
            // fades in a straight line from the centre. Corners lie beyond distance 1 and clamp to
            // 0.
            float a = std::clamp((1 - d) * (1 + hardness * 3), 0.0f, 1.0f);
            // Noise thins or thickens the puff. A noise value of 0.625 leaves the alpha as it is,
            // since 0.625 * 1.6 = 1, and higher values brighten it, which is why the result is
            // clamped again below.
            a *= 1 - noiseAmount + noiseAmount * n * 1.6f;
            img.set(x, y, {1, 1, 1, std::clamp(a, 0.0f, 1.0f)});
        }
    }
    return img;
}

// Builds each sprite in plain white on a transparent ground and leaves the colour to the particle.
// The names must match particleKinds; an unknown one throws.
Image particle(const std::string& kind) {
    if (kind == "Smoke") {
        return softSprite(64, 0.2f, 51, 0.7f);
    }
    if (kind == "Dust") {
        return softSprite(64, 0.1f, 52, 0.5f);
    }
    if (kind == "Fire" || kind == "Flash") {
        Image img = softSprite(64, kind == "Flash" ? 0.0f : 0.5f, 53, kind == "Flash" ? 0 : 0.4f);
        return img;
    }
    if (kind == "Spark") {
        Image img(32, 32, {1, 1, 1, 0});
        img.fillEllipse(16, 16, 15, 3, {1, 1, 1, 1});
        img.fillEllipse(16, 16, 4, 4, {1, 1, 1, 1});
        return img;
    }
    if (kind == "Star") {
        Image img(64, 64, {1, 1, 1, 0});
        img.star(32, 33, 30, 13, 5, 0, {1, 1, 1, 1});
        return img;
    }
    if (kind == "Ring") {
        Image img(128, 128, {1, 1, 1, 0});
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                float d = std::hypot(x + 0.5f - 64, y + 0.5f - 64) / 64;
                // A bell curve around 0.8 of the radius with a width of 0.1. At the rim it has
                // dropped to exp(-4), about 0.02, so cutting it off at distance 1 leaves no
                // visible edge.
                float a = std::exp(-std::pow((d - 0.8f) / 0.1f, 2.0f));
                img.set(x, y, {1, 1, 1, d < 1 ? a : 0});
            }
        }
        return img;
    }
    if (kind == "Debris" || kind == "Glass" || kind == "Splinter" || kind == "Leaf") {
        Image img(32, 32, {1, 1, 1, 0});
        if (kind == "Leaf") {
            img.fillEllipse(16, 16, 13, 7, {1, 1, 1, 1});
        } else if (kind == "Splinter") {
            img.polygon({{3, 14}, {29, 12}, {27, 19}, {5, 18}}, {1, 1, 1, 1});
        } else {
            // Debris and Glass share this uneven five-sided chip.
            img.polygon({{6, 4}, {26, 8}, {28, 24}, {12, 28}, {3, 18}}, {1, 1, 1, 1});
        }
        return img;
    }
    throw std::runtime_error("no particle sprite " + kind);
}

// ---------------------------------------------------------------- world atlas and surfaces

void windowGrid(Image& img, CellBox b, Rgba wall, Rgba glass, int cols, int rows, float frame) {
    img.fillRect(b.x0, b.y0, b.x1(), b.y1(), wall);
    float cw = static_cast<float>(b.s) / cols, ch = static_cast<float>(b.s) / rows;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            int x0 = static_cast<int>(b.x0 + i * cw + cw * frame),
                x1 = static_cast<int>(b.x0 + (i + 1) * cw - cw * frame);
            int y0 = static_cast<int>(b.y0 + j * ch + ch * frame),
                y1 = static_cast<int>(b.y0 + (j + 1) * ch - ch * frame);
            for (int y = y0; y < y1; ++y) {
                float t = static_cast<float>(y - y0) / std::max(1, y1 - y0);
                img.fillRect(x0, y, x1, y + 1, mixColor(glass, shade(glass, 0.6f), t));
            }
            img.line(x0 + (x1 - x0) * 0.2f, y1 - 2.0f, x0 + (x1 - x0) * 0.5f, y0 + 2.0f, 2,
                     rgb(255, 255, 255, 80));
        }
    }
}

void sign(Image& img, CellBox b, Rgba bg, const std::string& text, Rgba fg) {
    img.fillRect(b.x0, b.y0, b.x1(), b.y1(), bg);
    img.fillRect(b.x0 + 2, b.y0 + 2, b.x1() - 2, b.y0 + 4, shade(bg, 1.3f));
    int scale = 3;
    // Shrinks the lettering until 3 pixels remain free on each side. Scale 1 ends the search even
    // if the text is still too wide.
    while (textWidth(text, scale) > b.s - 6 && scale > 1) {
        --scale;
    }
    centeredText(img, text, b.cx(), b.cy(), scale, fg);
}

// Draws each building and prop material into its own cell. Many of the offsets are plain pixel
// counts laid out for 64-pixel cells, such as four bands of 16, so a change to kWorldSize or
// kWorldGrid that alters the cell size means reworking them. Within a cell the order matters,
// because later shapes cover earlier ones.
Image worldAtlas() {
    Image img(kWorldSize, kWorldSize, rgb(128, 128, 128));
    auto B = [](WorldCell c) { return cellBox(c, kWorldGrid, kWorldSize); };
    auto fill = [&](WorldCell c, Rgba col) { paintFill(img, B(c), col); };
    fill(wConcrete, rgb(185, 180, 170));
    {
        CellBox b = B(wBrick);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(230, 225, 215));
        for (int r = 0; r < 8; ++r) {
            // Odd rows are shifted by half a brick, so they need an extra one starting left of the
            // cell; that is why c begins at -1. The min and max below trim it: in an odd row the
            // first brick would start at -8 and shows as pixels 0 to 6. The one-pixel margins
            // leave the pale ground as mortar.
            for (int c = -1; c < 4; ++c) {
                int x = b.x0 + c * 16 + (r % 2) * 8, y = b.y0 + r * 8;
                img.fillRect(std::max(b.x0, x + 1), y + 1, std::min(b.x1(), x + 15), y + 7,
                             rgb(190, 80, 55));
            }
        }
    }
    windowGrid(img, B(wOfficeWindow), rgb(235, 235, 240), rgb(90, 160, 220), 2, 2, 0.12f);
    windowGrid(img, B(wShopWindow), rgb(60, 60, 70), rgb(150, 210, 240), 1, 1, 0.06f);
    {
        CellBox b = B(wGlass);
        for (int y = b.y0; y < b.y1(); ++y) {
            img.fillRect(
                b.x0, y, b.x1(), y + 1,
                mixColor(rgb(170, 225, 250, 170), rgb(60, 130, 190, 200), (y - b.y0) / 64.0f));
        }
        img.line(b.x0 + 10.0f, b.y1() - 6.0f, b.x0 + 34.0f, b.y0 + 6.0f, 5,
                 rgb(255, 255, 255, 120));
    }
    fill(wRoof, rgb(95, 95, 100));
    {
        CellBox b = B(wDoor);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(230, 225, 215));
        img.fillRect(b.x0 + 14, b.y0 + 10, b.x1() - 14, b.y1(), rgb(120, 70, 40));
        img.fillCircle(b.x1() - 20.0f, b.cy() + 6, 2.5f, rgb(240, 200, 60));
    }
    {
        CellBox b = B(wWood);
        for (int k = 0; k < 4; ++k) {
            paintFill(img, {b.x0, b.y0 + k * 16, 16}, rgb(170, 115, 60));
            img.fillRect(b.x0, b.y0 + k * 16, b.x1(), b.y0 + k * 16 + 15,
                         rgb(175 - k * 8, 118 - k * 5, 62));
        }
    }
    {
        CellBox b = B(wCrate);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(205, 150, 80));
        for (int k = 1; k < 4; ++k) {
            img.fillRect(b.x0, b.y0 + k * 16, b.x1(), b.y0 + k * 16 + 2, rgb(150, 100, 50));
        }
        img.fillRect(b.x0, b.y0, b.x1(), b.y0 + 6, rgb(160, 105, 50));
        img.fillRect(b.x0, b.y1() - 6, b.x1(), b.y1(), rgb(160, 105, 50));
        img.fillRect(b.x0, b.y0, b.x0 + 6, b.y1(), rgb(160, 105, 50));
        img.fillRect(b.x1() - 6, b.y0, b.x1(), b.y1(), rgb(160, 105, 50));
        img.line(b.x0 + 4.0f, b.y1() - 4.0f, b.x1() - 4.0f, b.y0 + 4.0f, 6, rgb(160, 105, 50));
    }
    {
        CellBox b = B(wPallet);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(90, 70, 45));
        for (int k = 0; k < 5; ++k) {
            // Slats 10 pixels wide every 13 pixels leave 3 pixels of the dark ground between them,
            // and the fifth ends at pixel 62.
            img.fillRect(b.x0 + k * 13, b.y0, b.x0 + k * 13 + 10, b.y1(), rgb(215, 180, 120));
        }
    }
    {
        CellBox b = B(wHedge);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(45, 130, 45));
        Rng rng(61);
        for (int k = 0; k < 60; ++k) {
            img.fillCircle(b.x0 + rng.uniform(0, 64), b.y0 + rng.uniform(0, 64), rng.uniform(2, 5),
                           k % 3 ? rgb(70, 170, 60) : rgb(30, 100, 35));
        }
    }
    {
        CellBox b = B(wHedgeEnd);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(40, 120, 40));
        img.fillCircle(b.cx(), b.cy(), 24, rgb(75, 175, 65));
    }
    fill(wSteelYellow, rgb(250, 190, 20));
    fill(wSteelGrey, rgb(130, 135, 145));
    {
        CellBox b = B(wCorrugated);
        for (int x = b.x0; x < b.x1(); ++x) {
            // One wave takes 8 pixels, so exactly eight ridges fit in the 64-pixel cell and the
            // pattern meets itself when cells stand side by side. Brightness moves between 0.6 and
            // 1.0.
            float t = 0.8f + 0.2f * std::sin((x - b.x0) * kPi / 4);
            img.fillRect(x, b.y0, x + 1, b.y1(), shade(rgb(150, 175, 190), t));
        }
    }
    fill(wRed, rgb(220, 45, 40));
    fill(wBlue, rgb(40, 100, 210));
    fill(wWhite, rgb(245, 245, 245));
    fill(wBlack, rgb(35, 35, 38));
    {
        CellBox b = B(wHazard);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(250, 250, 250));
        for (int k = 0; k < 4; ++k) {
            img.fillRect(b.x0, b.y0 + k * 16, b.x1(), b.y0 + k * 16 + 8, rgb(240, 90, 20));
        }
    }
    {
        CellBox b = B(wC4);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(200, 40, 30));
        for (int k = 0; k < 4; ++k) {
            img.fillRect(b.x0 + 4 + k * 15, b.y0 + 4, b.x0 + 14 + k * 15, b.y1() - 4,
                         rgb(230, 70, 50));
        }
        // The strap goes over the sticks, the box over the strap and the red lamp over the box, so
        // these three calls must stay in this order.
        img.fillRect(b.x0, b.y0 + 26, b.x1(), b.y0 + 36, rgb(30, 30, 30));
        img.fillRect(b.x0 + 22, b.y0 + 20, b.x0 + 42, b.y0 + 42, rgb(60, 60, 60));
        img.fillCircle(b.x0 + 32.0f, b.y0 + 31.0f, 4, rgb(255, 40, 40));
    }
    sign(img, B(wSignDealer), rgb(30, 120, 220), "CARS", rgb(255, 255, 255));
    sign(img, B(wSignPolice), rgb(25, 35, 90), "POLICE", rgb(255, 255, 255));
    sign(img, B(wSignParking), rgb(30, 90, 200), "P", rgb(255, 255, 255));
    sign(img, B(wSignKiosk), rgb(230, 50, 60), "NEWS", rgb(255, 240, 120));
    sign(img, B(wSignWarehouse), rgb(240, 140, 30), "DEPOT", rgb(30, 30, 30));
    sign(img, B(wSignOffice), rgb(40, 40, 50), "OFFICE", rgb(255, 220, 80));
    {
        CellBox b = B(wAwning);
        for (int k = 0; k < 8; ++k) {
            img.fillRect(b.x0 + k * 8, b.y0, b.x0 + k * 8 + 8, b.y1(),
                         k % 2 ? rgb(250, 250, 250) : rgb(230, 50, 60));
        }
    }
    fill(wGreen, rgb(70, 170, 70));
    fill(wOrange, rgb(250, 120, 20));
    {
        CellBox b = B(wBridge);
        paintFill(img, b, rgb(200, 195, 185));
        img.fillRect(b.x0, b.y0, b.x1(), b.y0 + 8, rgb(230, 60, 50));
        img.fillRect(b.x0, b.y1() - 8, b.x1(), b.y1(), rgb(120, 115, 110));
    }
    {
        CellBox b = B(wTyreStack);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(30, 30, 32));
        for (int k = 0; k < 4; ++k) {
            img.fillRect(b.x0, b.y0 + k * 16 + 6, b.x1(), b.y0 + k * 16 + 8, rgb(60, 60, 62));
        }
    }
    {
        CellBox b = B(wBeachBall);
        const Rgba cols[6] = {rgb(230, 40, 40),   rgb(250, 250, 250), rgb(40, 110, 230),
                              rgb(250, 250, 250), rgb(250, 200, 30),  rgb(250, 250, 250)};
        for (int k = 0; k < 6; ++k) {
            img.fillRect(b.x0 + k * 64 / 6, b.y0, b.x0 + (k + 1) * 64 / 6 + 1, b.y1(), cols[k]);
        }
    }
    fill(wTrunk, rgb(110, 75, 45));
    {
        CellBox b = B(wLampGlow);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(255, 240, 180));
    }
    {
        CellBox b = B(wHangar);
        for (int x = b.x0; x < b.x1(); ++x) {
            float t = 0.85f + 0.15f * std::sin((x - b.x0) * kPi / 3);
            img.fillRect(x, b.y0, x + 1, b.y1(), shade(rgb(110, 130, 160), t));
        }
    }
    {
        CellBox b = B(wParkingDeck);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(175, 175, 170));
        img.fillRect(b.x0, b.y0 + 26, b.x1(), b.y0 + 46, rgb(40, 40, 45));
        img.fillRect(b.x0, b.y0 + 22, b.x1(), b.y0 + 26, rgb(240, 200, 40));
    }
    // These facade cells use the same routine as the office windows but with wider frames, so more
    // wall shows between the panes.
    windowGrid(img, B(wFacadeBlue), rgb(90, 140, 210), rgb(200, 230, 250), 2, 2, 0.15f);
    windowGrid(img, B(wFacadeCream), rgb(245, 225, 180), rgb(80, 130, 180), 2, 2, 0.18f);
    {
        CellBox b = B(wRubble);
        img.fillRect(b.x0, b.y0, b.x1(), b.y1(), rgb(150, 145, 135));
        Rng rng(71);
        for (int k = 0; k < 30; ++k) {
            img.fillCircle(b.x0 + rng.uniform(0, 64), b.y0 + rng.uniform(0, 64), rng.uniform(2, 6),
                           shade(rgb(150, 145, 135), rng.uniform(0.6f, 1.2f)));
        }
    }
    // One grain over the finished atlas gives the flat fills some texture, so no cell needs its
    // own.
    img.grain(0.04f, 5, 1);
    return img;
}

// Tiling surfaces for big areas: one picture per few metres, repeated.
Image asphalt() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // The picture spans 256 / 16 = 16 noise units, the same number as the third argument.
            // Keep the two in step when changing the scale, because the surface is laid edge to
            // edge.
            float n = fractalNoise(x / 16.0f, y / 16.0f, 16, 4, 81);
            img.set(x, y, shade(rgb(72, 74, 80), 0.85f + 0.3f * n));
        }
    }
    img.grain(0.08f, 82, 1);
    return img;
}

Image paving() {
    Image img(256, 256, rgb(200, 195, 185));
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            // The remainder picks one of four tones, from 0.93 to 1.0. Slab (0, 0) gets 0.93, and
            // slab (1, 0) has 7 % 4 = 3 and gets 1.0. Slabs that share an edge always differ in
            // tone, also across the seam where the picture repeats.
            Rgba c = shade(rgb(205, 200, 190), 0.93f + 0.07f * ((i * 7 + j * 3) % 4) / 3.0f);
            // Each slab stops 2 pixels short of its square, so joints are 4 pixels wide inside the
            // picture and also where two copies meet.
            img.fillRect(i * 64 + 2, j * 64 + 2, i * 64 + 62, j * 64 + 62, c);
        }
    }
    img.grain(0.05f, 83, 1);
    return img;
}

Image grass() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float n = fractalNoise(x / 32.0f, y / 32.0f, 8, 4, 84);
            img.set(x, y, mixColor(rgb(70, 150, 55), rgb(110, 185, 70), n));
        }
    }
    img.grain(0.1f, 85, 1);
    return img;
}

Image water() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Dividing y by 16 but x by 32 squeezes the noise vertically, so the ripples come out
            // twice as wide as they are high. Down the picture that makes 16 units, two full runs
            // of the 8 used across.
            float n = fractalNoise(x / 32.0f, y / 16.0f, 8, 3, 86);
            img.set(x, y, mixColor(rgb(30, 110, 170), rgb(80, 170, 220), n));
        }
    }
    return img;
}

// One bay of a facade: wall with a window; tiled across building faces.
Image facade(Rgba wall, Rgba glass, bool sill) {
    Image img(128, 128, wall);
    // The grain is added before the window is drawn, so it roughens the wall and leaves the glass
    // smooth.
    img.grain(0.04f, 87, 2);
    for (int y = 20; y < 100; ++y) {
        img.fillRect(22, y, 106, y + 1, mixColor(glass, shade(glass, 0.55f), (y - 20) / 80.0f));
    }
    // The bar at 62 to 65 stands in the middle of the glass, which runs from 22 to 105.
    img.fillRect(62, 20, 66, 100, shade(wall, 0.7f));
    img.line(34, 92, 56, 28, 6, rgb(255, 255, 255, 70));
    if (sill) {
        // The sill starts right below the glass and sticks out 6 pixels on each side.
        img.fillRect(16, 100, 112, 108, shade(wall, 0.75f));
    }
    return img;
}

Image roofTiles() {
    Image img(128, 128, rgb(100, 100, 105));
    img.grain(0.1f, 88, 2);
    img.fillRect(0, 0, 128, 6, rgb(80, 80, 85));
    return img;
}

Image scorch() {
    Image img(128, 128, {0, 0, 0, 0});
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            float d = std::hypot(x + 0.5f - 64, y + 0.5f - 64) / 64;
            float n = fractalNoise(x / 16.0f, y / 16.0f, 8, 3, 89);
            // The factor 1.6 saturates the middle, and the noise makes the border ragged, since it
            // changes how fast each spot fades. Opacity stops at 0.95 and is 0 from distance 1
            // outwards, so the decal does not show its square outline.
            float a = std::clamp((1 - d) * 1.6f * (0.6f + 0.6f * n), 0.0f, 0.95f);
            img.set(x, y, {0.05f, 0.04f, 0.03f, a});
        }
    }
    return img;
}

Image shadowBlob() {
    Image img(64, 64, {0, 0, 0, 0});
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            float d = std::hypot(x + 0.5f - 32, y + 0.5f - 32) / 32;
            // One minus the squared distance stays dark around the centre and drops faster near
            // the rim. The darkest value is just under 0.6, which lets the ground show through.
            img.set(x, y, {0, 0, 0, std::clamp(1 - d * d, 0.0f, 1.0f) * 0.6f});
        }
    }
    return img;
}

// Vertically tiling swirls for the nuke's fire and smoke and the gold paint.
Image swirl(Rgba a, Rgba b, uint64_t seed, float alpha) {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            float n = fractalNoise(x / 16.0f, y / 16.0f, 8, 4, seed);
            // Stretches the contrast: noise below about 0.14 gives pure a and above about 0.86
            // pure b, with a blend between. Without it the swirls would stay close to the average
            // of the two colours.
            Rgba c = mixColor(a, b, std::clamp(n * 1.4f - 0.2f, 0.0f, 1.0f));
            // Replaces whatever alpha the mixed colour had, so the whole picture gets one opacity.
            c.a = alpha;
            img.set(x, y, c);
        }
    }
    return img;
}

Image trail() {
    Image img(64, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x) {
            // v is 0 at the top and bottom edges and nearly 1 on the two middle rows. Squaring it
            // narrows the bright core: the outermost rows have an alpha of about 0.004 and the
            // middle ones 0.88. Nothing changes along x.
            float v = 1 - std::fabs((y + 0.5f) / 8 - 1);
            img.set(x, y, {1, 1, 1, v * v});
        }
    }
    return img;
}

Image flamesOverlay() {
    Image img(256, 128, {0, 0, 0, 0});
    Rng rng(90);
    for (int k = 0; k < 14; ++k) {
        float x = rng.uniform(0, 256), h = rng.uniform(50, 120), w = rng.uniform(14, 30);
        // The flames stand on the bottom edge and reach 50 to 120 of the 128 pixels. Each draws
        // its orange body and then its smaller yellow core, so a later flame can cover the core of
        // an earlier one.
        img.polygon({{x - w, 128},
                     {x - w * 0.3f, 128 - h * 0.6f},
                     {x + w * 0.2f, 128 - h},
                     {x + w * 0.4f, 128 - h * 0.5f},
                     {x + w, 128}},
                    rgb(255, 110, 0, 220));
        img.polygon({{x - w * 0.6f, 128},
                     {x - w * 0.1f, 128 - h * 0.4f},
                     {x + w * 0.2f, 128 - h * 0.65f},
                     {x + w * 0.6f, 128}},
                    rgb(255, 230, 60, 230));
    }
    return img;
}

// ---------------------------------------------------------------- the registry

const std::vector<std::string>& pickUpKinds() {
    static const std::vector<std::string> kinds = {
        "ScoreMultiplierx2", "ScoreMultiplierx4", "InstantNitro",     "Shield",
        "TimeBonus",         "QuadDamage",        "InstantExplosion", "CashBonus",
        "CashBonusBig",      "DetonatorUpgrade",  "ExplosionTrigger", "ExplosionTriggerLocked",
        "SecretCrate",       "HiddenPackage"};
    return kinds;
}

// Works the same way for the sprites: each name goes into a texture name and must have a branch in
// particle.
const std::vector<std::string>& particleKinds() {
    static const std::vector<std::string> kinds = {"Smoke", "Dust",     "Fire", "Flash",
                                                   "Spark", "Star",     "Ring", "Debris",
                                                   "Glass", "Splinter", "Leaf"};
    return kinds;
}

using Maker = std::function<Image()>;

// Pairs each texture name with a function that paints it. Building the list paints nothing; a
// picture is made when texture calls its function. The list is built once, and its order is the
// order in which generateTextures writes the files.
const std::vector<std::pair<std::string, Maker>>& makers() {
    static const std::vector<std::pair<std::string, Maker>> list = [] {
        std::vector<std::pair<std::string, Maker>> m;
        // The functions are kept long after this block has ended, so the lambdas passed in must
        // capture by value. A reference to white, a loop counter or m would be left dangling.
        auto add = [&m](const std::string& name, Maker f) { m.push_back({name, std::move(f)}); };
        const Rgba white = rgb(250, 250, 250);
        add("Textures/MustangSkin1_Texture", [=] {
            return skin({rgb(215, 25, 30), rgb(140, 15, 20), white, Decal::None, "", {}, 101});
        });
        add("Textures/MustangSkin2_Texture", [=] {
            return skin({rgb(250, 250, 250),
                         rgb(200, 30, 40),
                         rgb(200, 30, 40),
                         Decal::Stars,
                         "",
                         {},
                         102});
        });
        add("Textures/MustangSkin3_Texture", [=] {
            return skin(
                {rgb(240, 190, 40), rgb(170, 120, 20), rgb(30, 30, 30), Decal::Gold, "", {}, 103});
        });
        add("Textures/MustangSkin4_Texture", [=] {
            return skin(
                {rgb(25, 25, 28), rgb(90, 10, 10), rgb(220, 30, 20), Decal::Flames, "", {}, 104});
        });
        add("Textures/ChevyNovaSkin1_Texture", [=] {
            return skin({rgb(30, 180, 170), rgb(240, 230, 200), white, Decal::None, "", {}, 105});
        });
        add("Textures/SchoolbusSkin1_Texture", [=] {
            return skin({rgb(255, 195, 10), rgb(200, 140, 0), rgb(25, 25, 25), Decal::Bus,
                         "SCHOOL BUS", rgb(25, 25, 25), 106});
        });
        add("Textures/MonsterTruckSkin1_Texture", [=] {
            return skin({rgb(120, 220, 40),
                         rgb(110, 40, 160),
                         rgb(110, 40, 160),
                         Decal::Flames,
                         "",
                         {},
                         107});
        });
        add("Textures/WheelLoaderSkin1_Texture", [=] {
            return skin(
                {rgb(250, 185, 20), rgb(60, 60, 60), rgb(30, 30, 30), Decal::Hazard, "", {}, 108});
        });
        add("Textures/TankSkin1_Texture", [=] {
            return skin(
                {rgb(95, 120, 60), rgb(60, 80, 40), rgb(200, 200, 180), Decal::Camo, "", {}, 109});
        });
        add("Textures/BoeingSkin1_Texture", [=] {
            return skin({rgb(245, 245, 250), rgb(30, 70, 160), rgb(30, 70, 160), Decal::Airline,
                         "PILEUP AIR", rgb(30, 70, 160), 110});
        });
        // Stage 0, a fully transparent overlay, is registered as well, so there is a picture for
        // each stage from 0 to 3.
        for (int s = 0; s <= 3; ++s) {
            add("_BaseMap" + std::to_string(s) + "_Texture",
                [s] { return damageOverlay(s, kSkinSize); });
        }
        // The same picture is registered under two names. The cache works by name, so it is
        // painted once for each.
        add("CarExploded_Texture", [] { return charred(256); });
        add("Textures/CarExploded_Texture", [] { return charred(256); });
        add("Textures/Traffic_Texture", [] { return trafficAtlas(); });
        // Starts at 1, as the undamaged look is the traffic atlas itself.
        for (int s = 1; s <= 3; ++s) {
            add("Textures/TrafficDamage" + std::to_string(s) + "_Texture",
                [s] { return trafficDamage(s); });
        }
        // Starts at 1 because coinFrame counts its frames from 1.
        for (int f = 1; f <= 8; ++f) {
            add("Textures/CoinFrame" + std::to_string(f) + "_Texture",
                [f] { return coinFrame(f); });
        }
        for (const std::string& k : pickUpKinds()) {
            add("Textures/PickUps/" + k + "_Texture", [k] { return pickUpIcon(k); });
        }
        add("Textures/PickUps/Shadow_Texture", [] { return shadowBlob(); });
        for (const std::string& k : particleKinds()) {
            add("Textures/Particles/" + k + "_Texture", [k] { return particle(k); });
        }
        add("Textures/World_Texture", [] { return worldAtlas(); });
        add("Textures/Road_Texture", [] { return asphalt(); });
        add("Textures/Sidewalk_Texture", [] { return paving(); });
        add("Textures/Grass_Texture", [] { return grass(); });
        add("Textures/Water_Texture", [] { return water(); });
        add("Textures/Facade1_Texture",
            [] { return facade(rgb(235, 230, 220), rgb(90, 150, 210), true); });
        add("Textures/Facade2_Texture",
            [] { return facade(rgb(200, 90, 70), rgb(110, 170, 220), true); });
        add("Textures/Facade3_Texture",
            [] { return facade(rgb(90, 150, 200), rgb(210, 235, 250), false); });
        add("Textures/Facade4_Texture",
            [] { return facade(rgb(250, 215, 120), rgb(80, 120, 170), true); });
        add("Textures/Roof_Texture", [] { return roofTiles(); });
        add("Textures/ExplosionDecal_Texture", [] { return scorch(); });
        add("Textures/NukeFire_Texture",
            [] { return swirl(rgb(255, 80, 0), rgb(255, 230, 90), 91, 1); });
        add("Textures/NukeSmoke_Texture",
            [] { return swirl(rgb(70, 60, 55), rgb(170, 160, 150), 92, 1); });
        // The only swirl with a lower opacity, so what lies beneath it can show through.
        add("Textures/Gold_Texture",
            [] { return swirl(rgb(200, 140, 20), rgb(255, 240, 150), 93, 0.55f); });
        add("Textures/Flames_Texture", [] { return flamesOverlay(); });
        add("Textures/Trail_Texture", [] { return trail(); });
        add("Textures/TankTrack_Texture", [] {
            Image img(64, 64, rgb(45, 45, 45));
            for (int k = 0; k < 4; ++k) {
                // A full-width bar of 6 pixels followed by a 10-pixel link in the middle makes a
                // 16-pixel unit. Four units fill the height exactly, so the track repeats without
                // a seam.
                img.fillRect(0, k * 16, 64, k * 16 + 6, rgb(105, 105, 100));
                img.fillRect(28, k * 16 + 6, 36, k * 16 + 16, rgb(80, 80, 78));
            }
            return img;
        });
        add("Textures/Dash_Texture", [] {
            Image img(128, 32, {1, 1, 1, 0});
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 128; ++x) {
                    float v = 1 - std::fabs((y + 0.5f) / 16 - 1);
                    float u = static_cast<float>(x) / 128;
                    // The same soft cross-section as the trail, multiplied by u, so the streak
                    // fades in from nothing at the left to full strength at the right.
                    img.set(x, y, {1, 1, 1, v * v * u});
                }
            }
            return img;
        });
        return m;
    }();
    return list;
}

// Holds the two forms of one texture, each filled when first needed. A null image means not
// painted yet, and an empty png means not encoded yet.
struct Cached {
    std::unique_ptr<Image> image;
    std::vector<uint8_t> png;
};

// Entries are added but not removed. A std::map does not move its elements when others are
// inserted, so the references handed out by texture and texturePng stay valid as the cache grows.
std::map<std::string, Cached>& cache() {
    static std::map<std::string, Cached> c;
    return c;
}

} // namespace

const std::vector<std::string>& textureNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, f] : makers()) {
            n.push_back(name);
        }
        return n;
    }();
    return names;
}

// Lists the vehicles in atlas order: the name at position i belongs to the four cells starting at
// 16 + 4 * i.
const std::vector<std::string>& trafficTypeNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const TrafficLook& l : trafficLooks()) {
            n.push_back(l.name);
        }
        return n;
    }();
    return names;
}

const Image& texture(const std::string& name) {
    // The lookup creates an empty entry if there is none, even for a name that turns out to be
    // unknown. That entry keeps a null image, so a second request for the same name searches again
    // and throws again.
    Cached& c = cache()[name];
    if (!c.image) {
        for (const auto& [n, f] : makers()) {
            if (n == name) {
                // The result is stored only after the function has returned. If it throws, the
                // entry stays empty and the next call tries again.
                c.image = std::make_unique<Image>(f());
                break;
            }
        }
        if (!c.image) {
            throw std::runtime_error("unknown texture " + name);
        }
    }
    return *c.image;
}

const std::vector<uint8_t>& texturePng(const std::string& name) {
    // Goes through texture first, which paints the picture if needed and throws on an unknown
    // name. By the next line the entry therefore exists with its image, and only the encoding can
    // still be outstanding.
    const Image& img = texture(name);
    Cached& c = cache()[name];
    if (c.png.empty()) {
        c.png = img.encodePng();
    }
    return c.png;
}

// Paints, encodes and writes each registered texture in list order, using its name plus .png as
// the path. Pictures and encoded data remain in the cache afterwards, so memory holds the full set
// by the end. An exception from any picture stops the run with the earlier files already passed to
// out.
void generateTextures(Output& out) {
    for (const std::string& name : textureNames()) {
        out.write(name + ".png", texturePng(name));
    }
}

} // namespace gen
