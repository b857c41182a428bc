/*
 * Draws the game's interface pictures in code and packs them into one PNG sheet with a JSON index
 * of where each one lies. Small helpers paint shapes such as a car, a coin or an arrow onto an
 * Image, and entries() combines them into a list of named drawing functions with their sizes.
 * generateUiSprites() first gives each entry a place, then runs its function on an image of its
 * own and pastes the result. No drawing happens until that second pass, so the functions must own
 * whatever they use. Lettering is the one shared object: it is built at first use and read by the
 * pictures that carry text.
 */
#include "Image.h"
#include "Output.h"
#include "UiContent.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace gen {

namespace {

constexpr float kPi = 3.14159265f;
// The sheet is always this wide. With the gap of 2 between pictures, fifteen 128-pixel cells fit
// in a row: the fifteenth ends at 14 * 130 + 128 = 1948, and a sixteenth would end at 2078.
constexpr int kSheetW = 2048;
constexpr int kSheetH = 2048; // at most
// The drawing code below uses plain numbers for a 128 x 128 cell, with 64 as its centre. Changing
// this value alone would resize the images but not the pictures in them.
constexpr int kCell = 128;

// DejaVu from the system's fonts package, for the lettering on the pictures.
class Lettering {
public:
    // Takes the first of the two paths that opens. If neither does, or the data is no font, pOk
    // stays false and the other methods fall back on the built-in bitmap lettering, so the
    // pictures still come out but look different on a machine without these fonts.
    explicit Lettering(bool bold) {
        const char* paths[] = {bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                    : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               bold ? "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"
                                    : "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
        for (const char* p : paths) {
            std::ifstream in(p, std::ios::binary);
            if (in) {
                pTtf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                break;
            }
        }
        // The empty test comes first because stbtt_InitFont reads the data straight away. The font
        // info then keeps a pointer into pTtf, so pTtf must not change afterwards, and a copied
        // Lettering would still point into the buffer of the one it was copied from.
        pOk = !pTtf.empty() && stbtt_InitFont(&pInfo, pTtf.data(), 0);
    }
    // The width is the sum of the glyphs' advances, without kerning. draw() moves its pen by the
    // same sums, so centring by this width agrees with what gets drawn.
    float width(const std::string& text, float px) const {
        if (!pOk) {
            return static_cast<float>(textWidth(text, 1)) * px / 8;
        }
        const float s = stbtt_ScaleForPixelHeight(&pInfo, px);
        float w = 0;
        for (char c : text) {
            int adv = 0, lsb = 0;
            // A plain char may be signed, and the cast keeps bytes above 127 from turning into
            // negative code points. Each byte counts as one character, so UTF-8 sequences are not
            // put together here or in draw().
            stbtt_GetCodepointHMetrics(&pInfo, static_cast<unsigned char>(c), &adv, &lsb);
            w += static_cast<float>(adv) * s;
        }
        return w;
    }
    // Text with its top-left corner at (x, y), px tall.
    void draw(Image& img, const std::string& text, float x, float y, float px, Rgba c) const {
        if (!pOk) {
            // The bitmap letters grow in whole steps only: 26 px gives scale 3, and anything below
            // 16 px gives scale 1, as a scale of 0 would draw nothing.
            drawText(img, text, static_cast<int>(x), static_cast<int>(y),
                     std::max(1, static_cast<int>(px / 8)), c);
            return;
        }
        const float s = stbtt_ScaleForPixelHeight(&pInfo, px);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&pInfo, &ascent, &descent, &gap);
        // stb_truetype places glyphs relative to the baseline, while callers give the top of the
        // text. Adding the scaled ascent turns one into the other; yo is then usually negative and
        // lifts the bitmap above the baseline.
        const float base = y + static_cast<float>(ascent) * s;
        float pen = x;
        for (char ch : text) {
            const int cp = static_cast<unsigned char>(ch);
            int w = 0, h = 0, xo = 0, yo = 0;
            // The library allocates a new coverage bitmap for each glyph, which has to be freed
            // below. A glyph without an outline, such as a space, comes back with zero size, so
            // the loops do nothing and only the pen moves on.
            unsigned char* bmp = stbtt_GetCodepointBitmap(&pInfo, s, s, cp, &w, &h, &xo, &yo);
            for (int j = 0; j < h; ++j) {
                for (int i = 0; i < w; ++i) {
                    const float a = bmp[j * w + i] / 255.0f;
                    if (a > 0) {
                        Rgba cc = c;
                        // Coverage scales the colour's own alpha, so glyph edges stay smooth and a
                        // see-through colour stays see-through.
                        cc.a *= a;
                        img.blend(static_cast<int>(pen) + xo + i, static_cast<int>(base) + yo + j,
                                  cc);
                    }
                }
            }
            stbtt_FreeBitmap(bmp, nullptr);
            int adv = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&pInfo, cp, &adv, &lsb);
            pen += static_cast<float>(adv) * s;
        }
    }
    // Centres the text on (cx, cy). Vertically it goes by 0.55 of the pixel height and not by the
    // real glyph shapes, so callers shift cy by a pixel or two where the eye needs it. The default
    // outline has alpha 0, which means none.
    void centred(Image& img, const std::string& text, float cx, float cy, float px, Rgba c,
                 Rgba outline = {0, 0, 0, 0}) const {
        const float x = cx - width(text, px) * 0.5f, y = cy - px * 0.55f;
        if (outline.a > 0) {
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    // Leaves out the four corners of the 5 x 5 square of offsets, where 2 * 2 + 2
                    // * 2 = 8, and so draws 21 copies in a roughly round outline two pixels wide.
                    // The copies blend over each other, so a see-through outline would grow denser
                    // where they overlap. The real text must come last to lie on top.
                    if (dx * dx + dy * dy <= 5) {
                        draw(img, text, x + dx, y + dy, px, outline);
                    }
                }
            }
        }
        draw(img, text, x, y, px, c);
    }

private:
    std::vector<unsigned char> pTtf;
    stbtt_fontinfo pInfo{};
    bool pOk = false;
};

// The font is read once, on the first call, and lives until the program ends. Returning a
// reference avoids a copy, whose font info would point into another object's data.
const Lettering& bold() {
    static Lettering l(true);
    return l;
}

const Rgba kWhite = rgb(255, 255, 255);
const Rgba kBlack = rgb(20, 20, 24);
const Rgba kGold = rgb(255, 200, 60);
const Rgba kRed = rgb(220, 40, 30);
const Rgba kOrange = rgb(245, 130, 20);
const Rgba kBlue = rgb(40, 140, 230);
const Rgba kGreen = rgb(80, 200, 90);
const Rgba kGrey = rgb(150, 150, 160);
const Rgba kPurple = rgb(170, 50, 190);

// A rounded box, anti-aliased, blended once per pixel (so a see-through box
// has no darker overlaps).
void roundRect(Image& img, float x0, float y0, float x1, float y1, float r, Rgba c) {
    for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); ++y) {
        for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float qx = std::max(std::max(x0 + r - px, px - (x1 - r)), 0.0f);
            const float qy = std::max(std::max(y0 + r - py, py - (y1 - r)), 0.0f);
            const float d = std::sqrt(qx * qx + qy * qy) - r; // < 0 inside
            const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (cover > 0) {
                Rgba cc = c;
                cc.a *= cover;
                img.blend(x, y, cc);
            }
        }
    }
}

// A round badge in the category's colour, the icons' common ground.
void badge(Image& img, Rgba c) {
    img.fillCircle(64, 66, 60, rgb(0, 0, 0, 110));
    img.fillCircle(64, 64, 58, shade(c, 0.6f));
    img.fillCircle(64, 62, 53, c);
    img.ring(64, 62, 46, 53, shade(c, 1.25f));
}

// A side view with its nose to the right, from cx - 44 * s to cx + 46 * s, so at cx = 64 and scale
// 1 it runs from 20 to 110. With big set the wheels grow from radius 11 to 17. They are drawn last
// so that they overlap the lower edge of the body.
void car(Image& img, Rgba body, float cx, float cy, float s, bool big = false) {
    const float wy = cy + 14 * s;
    img.polygon({{cx - 44 * s, cy + 10 * s},
                 {cx - 42 * s, cy - 6 * s},
                 {cx - 20 * s, cy - 8 * s},
                 {cx - 8 * s, cy - 24 * s},
                 {cx + 20 * s, cy - 24 * s},
                 {cx + 32 * s, cy - 8 * s},
                 {cx + 46 * s, cy - 4 * s},
                 {cx + 46 * s, cy + 10 * s}},
                body);
    img.polygon({{cx - 4 * s, cy - 20 * s},
                 {cx + 17 * s, cy - 20 * s},
                 {cx + 26 * s, cy - 9 * s},
                 {cx - 14 * s, cy - 9 * s}},
                rgb(170, 220, 250));
    const float wr = (big ? 17 : 11) * s;
    for (float dx : {-26.0f, 28.0f}) {
        // The larger wheels are raised by two whole pixels, whatever the scale.
        img.fillCircle(cx + dx * s, wy - (big ? 2 : 0), wr, kBlack);
        img.fillCircle(cx + dx * s, wy - (big ? 2 : 0), wr * 0.45f, kGrey);
    }
}

// A block with lit windows of 7 x 8 pixels, repeated every 13 across and 14 down. The loop tests
// keep windows off the right and bottom edges, so a very small block gets none. The office block,
// 56 wide and 90 high, gets 4 columns (x = 42 to 81) and 6 rows (y = 22 to 92).
void building(Image& img, Rgba c, float x0, float y0, float x1, float y1) {
    img.fillRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                 static_cast<int>(y1), c);
    for (float y = y0 + 8; y + 8 < y1; y += 14) {
        for (float x = x0 + 6; x + 8 < x1; x += 13) {
            img.fillRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + 7),
                         static_cast<int>(y + 8), rgb(255, 230, 140));
        }
    }
}

// The shape is turned about (cx, cy), which lies near its middle and not at the tip. As y grows
// downwards, positive angles turn clockwise: -kPi / 2 takes the tip from (34, 0) to (0, -34), so
// the arrow points up, and kPi / 2 makes it point down.
void arrow(Image& img, float cx, float cy, float s, float angle, Rgba c) {
    // Points along +x before rotation.
    std::vector<std::pair<float, float>> pts = {{-30, -10}, {4, -10}, {4, -26}, {34, 0},
                                                {4, 26},    {4, 10},  {-30, 10}};
    for (auto& p : pts) {
        // Both old coordinates are copied before p is overwritten, because each new coordinate
        // needs both of them.
        const float x = p.first * s, y = p.second * s;
        p = {cx + x * std::cos(angle) - y * std::sin(angle),
             cy + x * std::sin(angle) + y * std::cos(angle)};
    }
    img.polygon(pts, c);
}

void coin(Image& img, float cx, float cy, float r) {
    img.fillCircle(cx, cy + 2, r, rgb(150, 100, 10));
    img.fillCircle(cx, cy, r, kGold);
    img.ring(cx, cy, r * 0.7f, r * 0.8f, rgb(220, 160, 30));
    bold().centred(img, "$", cx, cy, r * 1.1f, rgb(200, 140, 20));
}

void burst(Image& img, float cx, float cy, float r, Rgba outer, Rgba inner) {
    img.star(cx, cy, r, r * 0.55f, 10, 0.1f, outer);
    img.star(cx, cy, r * 0.6f, r * 0.35f, 8, 0.3f, inner);
}

void bolt(Image& img, float cx, float cy, float s, Rgba c) {
    img.polygon({{cx + 6 * s, cy - 36 * s},
                 {cx - 18 * s, cy + 4 * s},
                 {cx - 2 * s, cy + 4 * s},
                 {cx - 8 * s, cy + 36 * s},
                 {cx + 18 * s, cy - 6 * s},
                 {cx + 2 * s, cy - 6 * s}},
                c);
}

// A band of a ring from angle a0 to a1 (radians, clockwise from +x on screen).
void arc(Image& img, float cx, float cy, float r0, float r1, float a0, float a1, Rgba c) {
    std::vector<std::pair<float, float>> pts;
    const int n = 24;
    for (int i = 0; i <= n; ++i) {
        const float a = a0 + (a1 - a0) * i / n;
        pts.push_back({cx + r1 * std::cos(a), cy + r1 * std::sin(a)});
    }
    for (int i = n; i >= 0; --i) {
        const float a = a0 + (a1 - a0) * i / n;
        pts.push_back({cx + r0 * std::cos(a), cy + r0 * std::sin(a)});
    }
    img.polygon(pts, c);
}

// A horseshoe that opens upwards: the arc from 0 to kPi is the lower half of the ring, and the
// legs stand on its ends. The legs reach one pixel below cy so that no seam shows, and the white
// tips are painted over their upper ends.
void magnet(Image& img, float cx, float cy, float s) {
    arc(img, cx, cy, 14 * s, 30 * s, 0, kPi, kRed);
    img.fillRect(static_cast<int>(cx - 30 * s), static_cast<int>(cy - 26 * s),
                 static_cast<int>(cx - 14 * s), static_cast<int>(cy + 1), kRed);
    img.fillRect(static_cast<int>(cx + 14 * s), static_cast<int>(cy - 26 * s),
                 static_cast<int>(cx + 30 * s), static_cast<int>(cy + 1), kRed);
    img.fillRect(static_cast<int>(cx - 30 * s), static_cast<int>(cy - 34 * s),
                 static_cast<int>(cx - 14 * s), static_cast<int>(cy - 24 * s), kWhite);
    img.fillRect(static_cast<int>(cx + 14 * s), static_cast<int>(cy - 34 * s),
                 static_cast<int>(cx + 30 * s), static_cast<int>(cy - 24 * s), kWhite);
}

void clockFace(Image& img, float cx, float cy, float r, Rgba c) {
    img.fillCircle(cx, cy, r, kWhite);
    img.ring(cx, cy, r * 0.85f, r, c);
    img.line(cx, cy, cx, cy - r * 0.65f, 5, kBlack);
    img.line(cx, cy, cx + r * 0.45f, cy + r * 0.2f, 5, kBlack);
}

// Three sticks, each 14 wide and set 16 apart, leave gaps of 2 (all times s). The black band goes
// over them afterwards and juts out by one on either side, and the fuse with its spark leaves from
// the middle stick.
void dynamite(Image& img, float cx, float cy, float s) {
    for (float dx : {-16.0f, 0.0f, 16.0f}) {
        img.fillRect(static_cast<int>(cx + (dx - 7) * s), static_cast<int>(cy - 22 * s),
                     static_cast<int>(cx + (dx + 7) * s), static_cast<int>(cy + 28 * s), kRed);
    }
    img.fillRect(static_cast<int>(cx - 24 * s), static_cast<int>(cy - 2 * s),
                 static_cast<int>(cx + 24 * s), static_cast<int>(cy + 6 * s), kBlack);
    img.line(cx, cy - 22 * s, cx + 10 * s, cy - 36 * s, 3 * s, kBlack);
    img.star(cx + 11 * s, cy - 38 * s, 9 * s, 4 * s, 6, 0, kGold);
}

// Made for one to three stars in a 128-pixel cell. Three stand at x = 24, 64 and 104 with the
// middle one 8 higher; a fourth would push the first to x = 4, where its radius of 21 runs off the
// edge, so longer rows go through starRow(). With empty set, all are grey whatever filled says.
void stars(Image& img, int filled, int total, bool empty) {
    const float w = 40;
    const float x0 = 64 - w * (total - 1) * 0.5f;
    for (int i = 0; i < total; ++i) {
        const float cx = x0 + w * i, cy = 64 + (total == 3 && i == 1 ? -8 : 0);
        img.star(cx, cy + 2, 22, 10, 5, 0, rgb(0, 0, 0, 120));
        if (!empty && i < filled) {
            img.star(cx, cy, 21, 9, 5, 0, kGold);
            img.star(cx, cy - 2, 12, 5, 5, 0, rgb(255, 235, 150));
        } else {
            img.star(cx, cy, 21, 9, 5, 0, rgb(90, 90, 100));
            img.star(cx, cy, 15, 6.5f, 5, 0, rgb(50, 50, 60));
        }
    }
}

// Up to `total` stars in a row across a w x h picture, the first `filled` gold.
void starRow(Image& img, int filled, int total, int w, int h, bool empty) {
    // Guards the divisions by total below. StarCount0 relies on this and comes out as a blank
    // picture.
    if (total <= 0) {
        return;
    }
    // The radius is limited by the height or by each star's share of the width, whichever is
    // smaller. Five stars in 224 x 128 get r = min(53.8, 20.2) = 20.2 and a step of 44.4, so the
    // first is centred at about 23.3 and the shadow's tip still ends some two pixels inside the
    // picture.
    const float r = std::min(h * 0.42f, w * 0.45f / total);
    const float step = std::min(2.2f * r, static_cast<float>(w) / total);
    const float x0 = w * 0.5f - step * (total - 1) * 0.5f, cy = h * 0.5f;
    for (int i = 0; i < total; ++i) {
        const float cx = x0 + step * i;
        img.star(cx, cy + 2, r * 1.05f, r * 0.46f, 5, 0, rgb(0, 0, 0, 120));
        if (!empty && i < filled) {
            img.star(cx, cy, r, r * 0.43f, 5, 0, kGold);
            img.star(cx, cy - r * 0.1f, r * 0.57f, r * 0.24f, 5, 0, rgb(255, 235, 150));
        } else {
            img.star(cx, cy, r, r * 0.43f, 5, 0, rgb(90, 90, 100));
            img.star(cx, cy, r * 0.7f, r * 0.31f, 5, 0, rgb(50, 50, 60));
        }
    }
}

// The ribbons are drawn first so that the disc hides their crossed lower ends. The mark is written
// over the star and may be empty.
void medal(Image& img, Rgba c, const std::string& mark) {
    img.polygon({{44, 4}, {60, 4}, {70, 50}, {54, 50}}, kBlue);
    img.polygon({{84, 4}, {68, 4}, {58, 50}, {74, 50}}, kRed);
    img.fillCircle(64, 80, 40, shade(c, 0.6f));
    img.fillCircle(64, 78, 36, c);
    img.star(64, 78, 24, 11, 5, 0, shade(c, 1.3f));
    if (!mark.empty()) {
        bold().centred(img, mark, 64, 80, 26, kBlack);
    }
}

void cup(Image& img, Rgba c) {
    img.polygon({{30, 20}, {98, 20}, {90, 64}, {64, 80}, {38, 64}}, c);
    img.ring(30, 40, 12, 18, c);
    img.ring(98, 40, 12, 18, c);
    img.fillRect(58, 78, 70, 100, shade(c, 0.8f));
    img.fillRect(40, 100, 88, 112, shade(c, 0.7f));
    img.polygon({{40, 24}, {52, 24}, {48, 56}, {42, 52}}, shade(c, 1.3f));
}

// Even variants get a white stripe down the helmet, odd ones a gold star, so neighbouring pictures
// differ by more than their colours. The visor is a bar from y = 50 to 60, just above the eyes,
// which start at y = 64.
void face(Image& img, Rgba skin, Rgba helmet, Rgba visor, int variant) {
    img.fillCircle(64, 64, 60, shade(helmet, 0.5f));
    img.fillCircle(64, 66, 52, helmet);
    img.fillEllipse(64, 72, 34, 30, skin);
    img.fillEllipse(52, 70, 5, 6, kBlack);
    img.fillEllipse(76, 70, 5, 6, kBlack);
    img.line(54, 88, 74, 88, 4, shade(skin, 0.5f));
    img.fillRect(28, 50, 100, 60, visor);
    if (variant % 2 == 0) {
        img.fillRect(60, 14, 68, 48, kWhite); // helmet stripe
    } else {
        img.star(64, 30, 12, 5, 5, 0, kGold);
    }
}

// The rainy downtown: grey overcast, towers, the elevated line across them.
void rainTile(Image& img, int w, int h) {
    for (int y = 0; y < h; ++y) {
        img.fillRect(0, y, w, y + 1,
                     mixColor(rgb(120, 128, 138), rgb(70, 76, 86), static_cast<float>(y) / h));
    }
    for (int i = 0; i < 9; ++i) {
        const float bx = static_cast<float>(i) * w / 9.0f;
        // The absolute sine varies the towers between 0.45 and 0.75 of the picture's height
        // without a table.
        const float bh = h * (0.45f + 0.3f * std::fabs(std::sin(i * 2.7f + 1)));
        building(img, rgb(60 + 8 * (i % 3), 66, 80), bx + 2, h - bh - 20, bx + w / 9.0f - 2,
                 h - 20.0f);
    }
    const float deck = h * 0.6f;
    img.fillRect(0, static_cast<int>(deck), w, static_cast<int>(deck) + 8, rgb(40, 44, 50));
    for (int x = 20; x < w; x += 60) {
        img.fillRect(x, static_cast<int>(deck) + 8, x + 6, h - 22, rgb(40, 44, 50));
    }
    img.fillRect(w / 3, static_cast<int>(deck) - 14, w / 3 + 110, static_cast<int>(deck),
                 rgb(190, 40, 40));
    img.fillRect(0, h - 22, w, h, rgb(40, 42, 48));
    for (int k = 0; k < 70; ++k) {
        // Unequal steps wrapped at the picture's size scatter the 70 streaks so that they show no
        // plain grid. The height wraps at h - 30, which keeps the 12-pixel streaks inside the
        // picture.
        const float x = std::fmod(k * 37.3f, static_cast<float>(w));
        const float y = std::fmod(k * 53.7f, static_cast<float>(h - 30));
        img.line(x, y, x - 2, y + 12, 1, rgb(210, 220, 235, 150));
    }
}

// The coast at sunset: the low sun over the sea, the pier and its big wheel.
void sunsetTile(Image& img, int w, int h) {
    const float sea = h * 0.62f;
    for (int y = 0; y < static_cast<int>(sea); ++y) {
        img.fillRect(0, y, w, y + 1,
                     mixColor(rgb(120, 70, 130), rgb(250, 160, 80), static_cast<float>(y) / sea));
    }
    // The sun's centre is only 6 above the horizon and its radius is 26, so its lower part reaches
    // into the sea. The water rows painted next cut it off at the horizon, which is why the sun
    // must come before them.
    img.fillCircle(w * 0.3f, sea - 6, 26, rgb(255, 230, 150));
    for (int y = static_cast<int>(sea); y < h; ++y) {
        img.fillRect(0, y, w, y + 1,
                     mixColor(rgb(200, 110, 90), rgb(70, 50, 90), (y - sea) / (h - sea)));
    }
    // The sun's reflection: eight bars below it, each 4 narrower than the one above, from 40 wide
    // down to 12.
    for (int k = 0; k < 8; ++k) {
        const float y = sea + 4 + k * 6.0f;
        img.fillRect(static_cast<int>(w * 0.3f - 20 + k * 2), static_cast<int>(y),
                     static_cast<int>(w * 0.3f + 20 - k * 2), static_cast<int>(y) + 2,
                     rgb(255, 210, 130));
    }
    const Rgba dark = rgb(50, 30, 50);
    img.fillRect(static_cast<int>(w * 0.45f), static_cast<int>(sea) + 10, w,
                 static_cast<int>(sea) + 16, dark);
    for (int x = static_cast<int>(w * 0.47f); x < w; x += 18) {
        img.fillRect(x, static_cast<int>(sea) + 16, x + 3, h, dark);
    }
    img.ring(w * 0.72f, sea - 22, 30, 33, dark);
    for (int k = 0; k < 8; ++k) {
        // 0.785 is about kPi / 4, so the eight spokes are spread evenly round the wheel. The two
        // legs after them end at sea + 10, where the pier's deck begins.
        const float a = k * 0.785f;
        img.line(w * 0.72f, sea - 22, w * 0.72f + std::cos(a) * 30, sea - 22 + std::sin(a) * 30, 2,
                 dark);
    }
    img.line(w * 0.72f, sea - 22, w * 0.66f, sea + 10, 3, dark);
    img.line(w * 0.72f, sea - 22, w * 0.78f, sea + 10, 3, dark);
    for (int i = 0; i < 4; ++i) {
        const float x = 8.0f + i * 22;
        img.line(x, h - 6.0f, x + 6, h - 50.0f, 3, dark);
        img.fillEllipse(x + 6, h - 52.0f, 14, 5, dark);
    }
}

// Draws the tile for track n, counted from 1; a smaller n would give a negative index into the sky
// colours. Tracks 5 and 6 have whole scenes of their own and return early. The others share the
// sky, the road and the ramp and differ in what stands between them: mesas for 3, mountains for 4,
// a skyline for the rest.
void trackTile(Image& img, int w, int h, int n) {
    if (n == 5 || n == 6) {
        n == 5 ? rainTile(img, w, h) : sunsetTile(img, w, h);
        return;
    }
    const Rgba sky[] = {rgb(120, 170, 220), rgb(240, 150, 90),  rgb(235, 200, 140),
                        rgb(40, 52, 92),    rgb(200, 120, 160), rgb(90, 130, 180)};
    const Rgba top = sky[(n - 1) % 6];
    for (int y = 0; y < h; ++y) {
        img.fillRect(0, y, w, y + 1, mixColor(top, shade(top, 0.5f), static_cast<float>(y) / h));
    }
    // The desert track shows mesas under its noon haze, the others a skyline.
    for (int i = 0; n == 3 && i < 3; ++i) {
        const float x0 = w * (0.05f + 0.33f * i), x1 = x0 + w * 0.28f;
        // The mesa's upper edge, which hides the sky colour of the same name inside this loop. In
        // a 160-high tile it alternates between y = 56 and y = 75.2.
        const float top = h * (0.35f + 0.12f * (i % 2));
        img.polygon(
            {{x0, h - 22.0f}, {x0 + w * 0.05f, top}, {x1 - w * 0.05f, top}, {x1, h - 22.0f}},
            rgb(170 - 15 * i, 95, 55));
    }
    // The mountain pass: moonlit snowy peaks under the night sky.
    if (n == 4) {
        img.fillCircle(w * 0.8f, h * 0.22f, h * 0.09f, rgb(235, 238, 220));
        for (int i = 0; i < 4; ++i) {
            const float cx = w * (0.12f + 0.26f * i), half = w * (0.2f + 0.03f * (i % 2));
            const float peak = h * (0.2f + 0.14f * (i % 2)), foot = h - 22.0f;
            img.polygon({{cx - half, foot}, {cx, peak}, {cx + half, foot}}, rgb(70, 78, 104));
            const float f = 0.3f; // the snow cap's share of the slope
            // Taking the same share of the half width and of the height puts the cap's corners
            // exactly on the slopes. The first peak in a 320 x 160 tile has its top at 32, foot at
            // 138 and half width 64, so its cap ends at y = 63.8 and reaches 19.2 to each side.
            img.polygon({{cx - half * f, peak + (foot - peak) * f},
                         {cx, peak},
                         {cx + half * f, peak + (foot - peak) * f}},
                        rgb(225, 232, 245));
        }
    }
    for (int i = 0; n != 3 && n != 4 && i < 9; ++i) {
        const float bx = static_cast<float>(i) * w / 9.0f;
        // Multiplying the sine by a large number and keeping the fraction gives heights that look
        // random but are fixed for each i and n. The fraction keeps its sign, between -1 and 1, so
        // the buildings stand between 0.3 and 0.7 of the tile's height.
        const float bh =
            static_cast<float>(h) *
            (0.3f + 0.4f * std::fmod(std::sin(i * 12.9898f + n) * 43758.5f, 1.0f + 0.0f) * 0.5f +
             0.2f);
        building(img, rgb(40 + 10 * (i % 3), 45, 60), bx + 2, static_cast<float>(h) - bh - 20,
                 bx + w / 9.0f - 2, static_cast<float>(h) - 20);
    }
    img.fillRect(0, h - 22, w, h, rgb(50, 50, 55));
    for (int x = 10; x < w; x += 40) {
        img.fillRect(x, h - 12, x + 20, h - 9, kGold);
    }
    img.polygon({{w * 0.55f, h - 22.0f}, {w * 0.85f, h - 60.0f}, {w * 0.85f, h - 22.0f}}, kOrange);
}

// One picture waiting to be drawn. draw is handed an image of w x h pixels. border holds the
// widths of the edges that keep their size when a frame is stretched; zeros mean the picture has
// no such edges, and the entries below use the same value for all four sides.
struct Entry {
    std::string name;
    int w = kCell, h = kCell;
    std::function<void(Image&)> draw;
    int border[4] = {0, 0, 0, 0};
};

// Builds the list in the order in which the pictures are laid out on the sheet. The names become
// keys in the index, unescaped and without a check for duplicates, so each must be unique and free
// of quotes and backslashes. The drawing functions run after this one has returned: they must
// capture locals by value, never by reference.
std::vector<Entry> entries() {
    std::vector<Entry> e;
    // Registers an ordinary 128 x 128 picture. Like sized, it holds a reference to e, so neither
    // may outlive this call.
    auto add = [&](std::string name, std::function<void(Image&)> f) {
        e.push_back({std::move(name), kCell, kCell, std::move(f), {0, 0, 0, 0}});
    };
    auto sized = [&](std::string name, int w, int h, std::function<void(Image&)> f, int b = 0) {
        e.push_back({std::move(name), w, h, std::move(f), {b, b, b, b}});
    };

    // ---- vehicles (and their one-run copies share the picture in the sprite table)
    const std::pair<const char*, Rgba> vehicles[] = {
        {"Unlock_Vehicle_ChevyNova", rgb(60, 170, 120)}, {"Unlock_Vehicle_Schoolbus", kGold},
        {"Unlock_Vehicle_WheelLoader", kOrange},         {"Unlock_Vehicle_MonsterTruck", kPurple},
        {"Unlock_Vehicle_Tank", rgb(90, 120, 60)},       {"Unlock_Vehicle_Boeing", kWhite}};
    for (const auto& [name, colour] : vehicles) {
        // Plain copies, because C++17 does not let a lambda capture the names of a structured
        // binding, and the table itself is gone by the time the picture is drawn.
        const std::string n = name;
        const Rgba c = colour;
        add(n, [n, c](Image& img) {
            badge(img, rgb(60, 80, 110));
            // The shape is picked by a word in the name. Anything that matches none of these falls
            // through to the ordinary car, which gets big wheels if its name contains "Monster"; a
            // new vehicle therefore needs a branch here only if it should look different.
            if (n.find("Schoolbus") != std::string::npos) {
                roundRect(img, 16, 40, 112, 84, 8, c);
                for (int x = 24; x < 100; x += 18) {
                    img.fillRect(x, 48, x + 12, 60, rgb(170, 220, 250));
                }
                img.fillCircle(36, 86, 11, kBlack);
                img.fillCircle(92, 86, 11, kBlack);
            } else if (n.find("Tank") != std::string::npos) {
                roundRect(img, 16, 70, 112, 94, 10, shade(c, 0.7f));
                img.polygon({{24, 70}, {104, 70}, {96, 54}, {32, 54}}, c);
                img.fillCircle(64, 50, 16, c);
                img.line(64, 48, 116, 40, 7, shade(c, 0.8f));
                for (int x = 28; x <= 100; x += 18) {
                    img.fillCircle(static_cast<float>(x), 82, 7, kBlack);
                }
            } else if (n.find("Boeing") != std::string::npos) {
                img.fillEllipse(64, 64, 50, 12, c);
                img.polygon({{54, 62}, {80, 62}, {50, 100}, {40, 100}}, kGrey);
                img.polygon({{54, 62}, {80, 62}, {50, 28}, {40, 28}}, kGrey);
                img.polygon({{18, 62}, {26, 62}, {14, 40}, {8, 40}}, kRed);
                for (int x = 50; x < 106; x += 9) {
                    img.fillCircle(static_cast<float>(x), 60, 2.5f, kBlue);
                }
            } else if (n.find("WheelLoader") != std::string::npos) {
                roundRect(img, 34, 50, 96, 84, 6, c);
                img.fillRect(66, 30, 92, 54, c);
                img.fillRect(70, 34, 88, 48, rgb(170, 220, 250));
                img.polygon({{8, 62}, {30, 56}, {34, 84}, {10, 90}}, kGrey);
                img.fillCircle(48, 88, 15, kBlack);
                img.fillCircle(88, 88, 15, kBlack);
            } else {
                car(img, c, 64, 66, 1.0f, n.find("Monster") != std::string::npos);
            }
        });
    }
    // The player's first car, in the shop beside the others.
    add("Unlock_Vehicle_Mustang", [](Image& img) {
        badge(img, rgb(60, 80, 110));
        car(img, kRed, 64, 66, 1.0f);
        img.fillRect(40, 50, 90, 53, kWhite);
    });
    // ---- traffic types (rewards that bring new traffic onto the streets)
    const std::pair<const char*, Rgba> traffic[] = {
        {"Sedan", rgb(70, 110, 200)},    {"Taxi", kGold},
        {"Van", rgb(230, 230, 235)},     {"Hatchback", kGreen},
        {"Compact", rgb(240, 120, 160)}, {"Pickup", rgb(150, 90, 50)},
        {"Police", rgb(30, 40, 80)},     {"IceCreamTruck", rgb(250, 190, 220)},
        {"BigTruck", rgb(200, 60, 40)},  {"CityBus", rgb(240, 160, 30)}};
    for (const auto& [name, colour] : traffic) {
        const std::string n = name;
        const Rgba c = colour;
        add("Unlock_Traffic_" + n, [n, c](Image& img) {
            badge(img, rgb(90, 100, 110));
            // These four types share a box-shaped body instead of the car outline. The names are
            // compared whole, so they must match the table exactly.
            const bool big =
                n == "BigTruck" || n == "CityBus" || n == "IceCreamTruck" || n == "Van";
            if (big) {
                roundRect(img, 14, 38, 114, 86, 8, c);
                img.fillRect(86, 44, 108, 60, rgb(170, 220, 250));
                for (float dx : {34.0f, 94.0f}) {
                    img.fillCircle(dx, 88, 11, kBlack);
                    img.fillCircle(dx, 88, 5, kGrey);
                }
            } else {
                car(img, c, 64, 68, 0.95f, n == "Pickup");
            }
            // The extras go on after the body, at a height that meets the car's roof: 68 - 24 *
            // 0.95 is about y = 45.
            if (n == "Police") {
                img.fillRect(54, 36, 64, 44, kRed);
                img.fillRect(64, 36, 74, 44, kBlue);
            } else if (n == "Taxi") {
                img.fillRect(54, 38, 74, 46, kBlack);
            }
        });
    }
    // ---- props broken in a run (the results' rows)
    add("PropCone", [](Image& img) {
        badge(img, rgb(90, 100, 110));
        img.polygon({{64, 22}, {88, 96}, {40, 96}}, kOrange);
        img.polygon({{56, 48}, {72, 48}, {76, 60}, {52, 60}}, kWhite);
        img.fillRect(30, 96, 98, 104, kOrange);
    });
    add("PropBarrel", [](Image& img) {
        badge(img, rgb(90, 100, 110));
        roundRect(img, 40, 28, 88, 102, 8, rgb(40, 120, 200));
        img.fillRect(40, 48, 88, 53, rgb(20, 70, 130));
        img.fillRect(40, 78, 88, 83, rgb(20, 70, 130));
    });
    add("PropCrate", [](Image& img) {
        badge(img, rgb(90, 100, 110));
        roundRect(img, 30, 34, 98, 100, 4, rgb(170, 120, 60));
        img.line(34, 38, 94, 96, 6, rgb(120, 80, 40));
        img.line(94, 38, 34, 96, 6, rgb(120, 80, 40));
    });
    // ---- paint jobs
    add("Unlock_Pimp_MustangNormal", [](Image& img) {
        badge(img, rgb(60, 80, 110));
        car(img, kRed, 64, 66, 1.0f);
    });
    add("Unlock_Pimp_MustangAmerican", [](Image& img) {
        badge(img, rgb(60, 80, 110));
        car(img, kWhite, 64, 66, 1.0f);
        img.fillRect(22, 56, 108, 61, kRed);
        img.fillRect(22, 66, 108, 71, kRed);
        img.fillRect(58, 42, 82, 56, kBlue);
        img.star(70, 49, 6, 2.5f, 5, 0, kWhite);
    });
    add("Unlock_Pimp_MustangXformGold", [](Image& img) {
        badge(img, rgb(60, 80, 110));
        car(img, kGold, 64, 66, 1.0f);
        img.line(30, 60, 100, 60, 3, rgb(255, 250, 200));
    });
    add("Unlock_Pimp_MustangFromHell", [](Image& img) {
        badge(img, rgb(60, 20, 20));
        car(img, kBlack, 64, 66, 1.0f);
        for (int i = 0; i < 4; ++i) {
            const float x = 30.0f + i * 16;
            // Four flames, 16 apart, along the car's side, with red on the even ones and orange on
            // the odd ones.
            img.polygon({{x, 74}, {x + 14, 74}, {x + 10, 52}, {x + 6, 62}}, i % 2 ? kOrange : kRed);
        }
    });
    // ---- buildings and their triggers
    const char* buildings[] = {"OfficeBuilding", "CarDealer", "Crane",
                               "Bridge",         "Warehouse", "Kiosk",
                               "PoliceHangar",   "Parking",   "WaterTower"};
    for (const char* b : buildings) {
        const std::string name = b;
        // Kept in a variable because two pictures use it: the building itself and its trigger,
        // which takes its own copy and paints a warning sign on top. Names without a branch, here
        // just the office block, end in the plain tower at the bottom.
        auto draw = [name](Image& img) {
            badge(img, rgb(70, 70, 90));
            if (name == "Crane") {
                img.line(50, 110, 50, 20, 8, kGold);
                img.line(20, 26, 112, 26, 7, kGold);
                img.line(100, 26, 100, 64, 2, kBlack);
                img.fillRect(92, 64, 108, 74, kGrey);
            } else if (name == "Bridge") {
                // Only the top of this ring matters. Centred at y = 110, it rises to y = 60 and
                // forms the arch under the roadway, which is drawn over it.
                img.ring(64, 110, 40, 50, kGrey);
                img.fillRect(8, 54, 120, 64, shade(kGrey, 0.8f));
                for (int x = 30; x <= 98; x += 17) {
                    img.line(static_cast<float>(x), 64, static_cast<float>(x), 100, 4, kGrey);
                }
            } else if (name == "Kiosk") {
                building(img, rgb(170, 90, 60), 36, 56, 92, 100);
                img.polygon({{28, 58}, {100, 58}, {88, 40}, {40, 40}}, kRed);
            } else if (name == "Parking") {
                building(img, rgb(110, 110, 120), 20, 40, 108, 100);
                bold().centred(img, "P", 64, 68, 40, kWhite, rgb(40, 90, 200));
            } else if (name == "PoliceHangar") {
                building(img, rgb(60, 80, 140), 18, 56, 110, 100);
                // An inner radius of 0 turns the band into a solid half disc, the hangar's round
                // roof. The blue strip that follows covers the joint between roof and walls.
                arc(img, 64, 58, 0, 46, kPi, 2 * kPi, rgb(60, 80, 140));
                img.fillRect(18, 56, 110, 60, kBlue);
                img.star(64, 44, 12, 5, 5, 0, kGold);
            } else if (name == "Warehouse") {
                building(img, rgb(140, 110, 80), 14, 50, 114, 100);
                img.polygon({{14, 52}, {64, 30}, {114, 52}}, rgb(110, 80, 60));
            } else if (name == "WaterTower") {
                for (float x : {44.0f, 84.0f}) {
                    img.line(x, 110, x + (x < 64 ? 6.0f : -6.0f), 62, 5, kGrey);
                }
                img.line(48, 90, 80, 76, 3, kGrey);
                img.line(48, 76, 80, 90, 3, kGrey);
                img.fillRect(34, 34, 94, 64, rgb(150, 100, 60));
                img.fillRect(34, 44, 94, 52, kRed);
                img.polygon({{30, 36}, {98, 36}, {64, 14}}, shade(kGrey, 0.8f));
            } else if (name == "CarDealer") {
                building(img, rgb(80, 150, 190), 16, 46, 112, 100);
                bold().centred(img, "CARS", 64, 38, 18, kWhite, kBlack);
            } else {
                building(img, rgb(80, 90, 110), 36, 14, 92, 104);
            }
        };
        add(name, draw);
        // The office block has no trigger picture, so nine buildings yield eight triggers.
        if (name != "OfficeBuilding") {
            add("Unlock_Trigger_" + name, [draw](Image& img) {
                draw(img);
                img.fillCircle(98, 96, 22, kRed);
                img.fillRect(95, 80, 101, 100, kWhite);
                img.fillRect(95, 104, 101, 110, kWhite);
            });
        }
    }
    // ---- upgrades
    add("Unlock_Upgrade_ArmorStrength", [](Image& img) {
        badge(img, kBlue);
        img.polygon({{64, 22}, {100, 36}, {96, 76}, {64, 106}, {32, 76}, {28, 36}}, kGrey);
        img.polygon({{64, 30}, {92, 41}, {89, 74}, {64, 97}, {39, 74}, {36, 41}},
                    rgb(200, 205, 215));
        arrow(img, 64, 66, 0.55f, -kPi / 2, kGreen);
    });
    add("Unlock_Upgrade_Speed", [](Image& img) {
        badge(img, kBlue);
        arc(img, 64, 74, 30, 40, kPi, 2 * kPi, kWhite);
        img.line(64, 74, 90, 48, 6, kRed);
        img.fillCircle(64, 74, 8, kBlack);
    });
    add("Unlock_Upgrade_Handling", [](Image& img) {
        badge(img, kBlue);
        img.ring(64, 64, 30, 40, kBlack);
        img.line(26, 64, 102, 64, 8, kBlack);
        img.line(64, 64, 64, 102, 8, kBlack);
        img.fillCircle(64, 64, 10, kGrey);
    });
    add("Unlock_Upgrade_NitroLength", [](Image& img) {
        badge(img, kBlue);
        roundRect(img, 46, 26, 76, 96, 9, rgb(70, 160, 255));
        img.polygon({{48, 96}, {74, 96}, {61, 118}}, kGold);
        bold().centred(img, "N2O", 61, 58, 13, kWhite);
        arrow(img, 96, 54, 0.45f, 0, kGreen);
    });
    add("Unlock_Upgrade_ShieldLength", [](Image& img) {
        badge(img, kBlue);
        img.ring(64, 64, 32, 42, rgb(120, 200, 255));
        img.fillCircle(64, 64, 30, rgb(120, 200, 255, 90));
        car(img, kRed, 64, 70, 0.5f);
    });
    add("Unlock_Upgrade_QuadDamageLength", [](Image& img) {
        badge(img, kBlue);
        img.fillCircle(64, 64, 36, rgb(255, 60, 200, 120));
        bold().centred(img, "x4", 64, 62, 44, kWhite, kBlack);
    });
    add("Unlock_Upgrade_TimerUpgrade", [](Image& img) {
        badge(img, kBlue);
        clockFace(img, 60, 66, 34, kBlack);
        arrow(img, 98, 40, 0.5f, -kPi / 2, kGreen);
    });
    add("Unlock_Upgrade_AirControlStrength", [](Image& img) {
        badge(img, kBlue);
        img.polygon({{20, 70}, {64, 40}, {108, 70}, {64, 58}}, kWhite);
        arrow(img, 64, 88, 0.5f, -kPi / 2, kGreen);
    });
    add("Unlock_Upgrade_CoinMagnetRadius", [](Image& img) {
        badge(img, kBlue);
        img.ring(64, 64, 40, 44, rgb(255, 255, 255, 150));
        magnet(img, 64, 72, 1.0f);
    });
    // ---- gadgets (also the run's gadget icons on the display)
    add("Unlock_Gadget_AfterBlast", [](Image& img) {
        badge(img, kOrange);
        burst(img, 50, 70, 30, kRed, kGold);
        burst(img, 80, 54, 24, kOrange, kWhite);
    });
    add("Unlock_Gadget_CoinMagnet", [](Image& img) {
        badge(img, kOrange);
        magnet(img, 54, 76, 0.9f);
        coin(img, 94, 44, 14);
    });
    add("Unlock_Gadget_UltraDamage", [](Image& img) {
        badge(img, kOrange);
        bolt(img, 64, 64, 1.2f, kGold);
    });
    add("Unlock_Gadget_PulseBursts", [](Image& img) {
        badge(img, kOrange);
        // Goes from the outer ring to the inner one, with outer radii 42, 28 and 14 and alphas 90,
        // 140 and 190, so the pulse fades outwards.
        for (int i = 3; i >= 1; --i) {
            img.ring(64, 62, i * 14.0f - 5, i * 14.0f, rgb(255, 255, 255, 90 + 50 * (3 - i)));
        }
        img.fillCircle(64, 62, 8, kWhite);
    });
    add("Unlock_Gadget_CoinDuplicator", [](Image& img) {
        badge(img, kOrange);
        coin(img, 50, 70, 22);
        coin(img, 78, 54, 22);
    });
    add("Unlock_Gadget_TimerFreeze", [](Image& img) {
        badge(img, rgb(70, 170, 230));
        clockFace(img, 64, 64, 34, rgb(120, 200, 255));
        for (int i = 0; i < 6; ++i) {
            const float a = i * kPi / 3;
            img.line(64 + 36 * std::cos(a), 64 + 36 * std::sin(a), 64 + 48 * std::cos(a),
                     64 + 48 * std::sin(a), 4, kWhite);
        }
    });
    add("Unlock_Gadget_NuclearDetonator", [](Image& img) {
        badge(img, rgb(230, 200, 30));
        img.fillCircle(64, 62, 40, kBlack);
        for (int i = 0; i < 3; ++i) {
            // The three blades are centred on -90, 30 and 150 degrees. Each is a fan one radian
            // wide: the centre point and nine points on the rim, from a - 0.5 to a + 0.5.
            const float a = -kPi / 2 + i * 2 * kPi / 3;
            std::vector<std::pair<float, float>> pts = {{64, 62}};
            for (int k = 0; k <= 8; ++k) {
                const float t = a - 0.5f + k * 1.0f / 8;
                pts.push_back({64 + 36 * std::cos(t), 62 + 36 * std::sin(t)});
            }
            img.polygon(pts, rgb(230, 200, 30));
        }
        // Has to follow the blades, as it covers the point where their tips meet.
        img.fillCircle(64, 62, 9, rgb(230, 200, 30));
        img.fillCircle(64, 62, 6, kBlack);
    });
    add("Unlock_Gadget_FullForceNitro", [](Image& img) {
        badge(img, kOrange);
        roundRect(img, 48, 30, 80, 100, 10, kBlue);
        img.polygon({{50, 100}, {78, 100}, {64, 124}}, kGold);
        bold().centred(img, "N2O", 64, 62, 14, kWhite);
    });
    add("Unlock_Gadget_DetonatorUpgrade", [](Image& img) {
        badge(img, kOrange);
        dynamite(img, 64, 70, 1.0f);
    });
    // ---- score extras and bonuses
    add("CashBonusSmall", [](Image& img) {
        badge(img, kGreen);
        coin(img, 64, 64, 30);
    });
    add("CashBonusBig", [](Image& img) {
        badge(img, kGreen);
        coin(img, 46, 74, 22);
        coin(img, 82, 74, 22);
        coin(img, 64, 46, 24);
    });
    add("ScoreMultiplier2X", [](Image& img) {
        badge(img, kPurple);
        bold().centred(img, "2X", 64, 62, 52, kWhite, kBlack);
    });
    add("ScoreMultiplier4X", [](Image& img) {
        badge(img, kRed);
        bold().centred(img, "4X", 64, 62, 52, kGold, kBlack);
    });
    add("BonusSpeed", [](Image& img) {
        badge(img, kBlue);
        for (int i = 0; i < 3; ++i) {
            img.line(18, 46.0f + i * 16, 60, 46.0f + i * 16, 5, kWhite);
        }
        arrow(img, 80, 62, 0.9f, 0, kGold);
    });
    add("BonusJumpHeight", [](Image& img) {
        badge(img, kBlue);
        arrow(img, 64, 66, 1.0f, -kPi / 2, kGold);
        img.fillRect(24, 100, 104, 106, kWhite);
    });
    add("BonusJumpDistance", [](Image& img) {
        badge(img, kBlue);
        // The flight path stops 0.35 radians short of the ground so that the arrow pointing down
        // can take over its end.
        arc(img, 64, 92, 34, 42, kPi, 2 * kPi - 0.35f, kWhite);
        arrow(img, 100, 88, 0.5f, kPi / 2, kGold);
    });
    const char* chains[] = {"ChainReactionSmall", "ChainReactionMedium", "ChainReactionBig"};
    for (int i = 0; i < 3; ++i) {
        add(chains[i], [i](Image& img) {
            badge(img, i == 2 ? kRed : i == 1 ? kOrange : rgb(200, 150, 30));
            for (int k = 0; k <= i; ++k) {
                // Spreads i + 1 bursts evenly about the centre: x = 64 for the small one, 50 and
                // 78 for the medium, 36, 64 and 92 for the big. The radius drops from 26 to 23 to
                // 20 as they multiply, and the second burst is raised by 10 to break the line.
                const float cx = 64 + (k - i * 0.5f) * 28;
                burst(img, cx, 66 - (k == 1 ? 10 : 0), 26 - i * 3.0f, kGold, kWhite);
            }
        });
    }
    // ---- stars: "Star" + value, and "Empty" while a mission is open
    for (int n = 1; n <= 3; ++n) {
        add("Star" + std::to_string(n), [n](Image& img) { stars(img, n, n, false); });
        add("Star" + std::to_string(n) + "Empty", [n](Image& img) { stars(img, 0, n, true); });
    }
    // Missions worth more stars than three get wider pictures.
    for (int n = 4; n <= 5; ++n) {
        // The size stands here twice, once for the image and once for the layout in starRow(), and
        // the two must agree or the row sits off centre. The same goes for the StarCount pictures
        // below.
        sized("Star" + std::to_string(n), 224, 128,
              [n](Image& img) { starRow(img, n, n, 224, 128, false); });
        sized("Star" + std::to_string(n) + "Empty", 224, 128,
              [n](Image& img) { starRow(img, 0, n, 224, 128, true); });
    }
    add("Star", [](Image& img) { stars(img, 1, 1, false); });
    // The level meter's empty slot, and the stars a cleared mission still holds.
    add("StarSlot", [](Image& img) {
        img.star(64, 66, 50, 22, 5, 0, rgb(0, 0, 0, 120));
        img.star(64, 64, 48, 21, 5, 0, rgb(90, 90, 100));
        img.star(64, 64, 34, 15, 5, 0, rgb(40, 40, 50));
    });
    for (int n = 0; n <= 5; ++n) {
        // Shows filled stars only, so the row gets longer with n and stays centred. For n = 0 the
        // picture is blank but still has its place in the index.
        sized("StarCount" + std::to_string(n), 224, 64,
              [n](Image& img) { starRow(img, n, n, 224, 64, false); });
    }
    // ---- medals and cups
    add("MedalBronze", [](Image& img) { medal(img, rgb(205, 127, 50), ""); });
    add("MedalSilver", [](Image& img) { medal(img, rgb(200, 200, 210), ""); });
    add("MedalGold", [](Image& img) { medal(img, kGold, ""); });
    add("MedalLocked", [](Image& img) { medal(img, rgb(90, 90, 100), "?"); });
    // The medals list: a medal won, and one still to win.
    add("MedalOn", [](Image& img) { medal(img, kGold, ""); });
    add("MedalOff", [](Image& img) { medal(img, rgb(80, 80, 92), ""); });
    add("CupBronze", [](Image& img) { cup(img, rgb(205, 127, 50)); });
    add("CupSilver", [](Image& img) { cup(img, rgb(200, 200, 210)); });
    add("CupGold", [](Image& img) { cup(img, kGold); });
    // ---- player pictures "PlayerIcon0".."PlayerIcon5"
    const Rgba skins[] = {rgb(240, 200, 160), rgb(200, 150, 110), rgb(150, 100, 70),
                          rgb(250, 215, 180), rgb(120, 80, 50),   rgb(230, 180, 140)};
    const Rgba helmets[] = {kRed, kBlue, kGreen, kGold, kPurple, kOrange};
    for (int i = 0; i < 6; ++i) {
        add("PlayerIcon" + std::to_string(i),
            [skin = skins[i], helmet = helmets[i], i](Image& img) {
                face(img, skin, helmet, rgb(30, 30, 40), i);
            });
    }
    // ---- the display
    add("Coin", [](Image& img) { coin(img, 64, 64, 54); });
    add("Detonator", [](Image& img) { dynamite(img, 64, 70, 1.5f); });
    add("DetonatorFlare", [](Image& img) {
        // Each smaller disc blends over the larger ones, so the layers add up towards the middle.
        // The rim gets one layer of alpha 8, while the centre gets 30 layers rising to alpha 48,
        // which makes a soft glow. Flare and Glow are built in the same way with weaker steps.
        for (int r = 60; r > 0; r -= 2) {
            img.fillCircle(64, 64, static_cast<float>(r),
                           rgb(255, 120, 40, static_cast<int>(8 + (60 - r) * 0.7f)));
        }
    });
    add("Flare", [](Image& img) {
        for (int r = 40; r > 0; r -= 2) {
            img.fillCircle(64, 64, static_cast<float>(r),
                           rgb(255, 255, 230, static_cast<int>(4 + (40 - r) * 1.2f)));
        }
        img.star(64, 64, 62, 5, 4, 0, rgb(255, 255, 255, 230));
        img.star(64, 64, 34, 4, 4, kPi / 4, rgb(255, 255, 255, 180));
    });
    add("Glow", [](Image& img) {
        for (int r = 62; r > 0; r -= 2) {
            img.fillCircle(64, 64, static_cast<float>(r),
                           rgb(255, 255, 255, static_cast<int>(3 + (62 - r) * 0.25f)));
        }
    });
    add("StatusIcon", [](Image& img) {
        roundRect(img, 40, 8, 88, 120, 14, kBlack);
        img.fillCircle(64, 32, 14, kRed);
        img.fillCircle(64, 64, 14, kGold);
        img.fillCircle(64, 96, 14, kGreen);
    });
    add("AirTime", [](Image& img) {
        badge(img, kBlue);
        car(img, kRed, 64, 70, 0.8f);
        img.polygon({{10, 60}, {40, 54}, {40, 62}}, kWhite);
        img.polygon({{118, 60}, {88, 54}, {88, 62}}, kWhite);
    });
    add("CrashTime", [](Image& img) { burst(img, 64, 64, 60, kRed, kGold); });
    add("Pause", [](Image& img) {
        img.fillCircle(64, 64, 56, rgb(0, 0, 0, 150));
        img.ring(64, 64, 50, 56, kWhite);
        img.fillRect(44, 36, 58, 92, kWhite);
        img.fillRect(70, 36, 84, 92, kWhite);
    });
    add("Item", [](Image& img) {
        badge(img, kRed);
        bolt(img, 64, 64, 1.0f, kWhite);
    });
    add("MissionsUp", [](Image& img) { arrow(img, 64, 64, 1.3f, -kPi / 2, kWhite); });
    add("MissionsDown", [](Image& img) { arrow(img, 64, 64, 1.3f, kPi / 2, kWhite); });
    add("Lock", [](Image& img) {
        arc(img, 64, 50, 18, 28, kPi, 2 * kPi, kGrey);
        img.fillRect(32, 50, 96, 106, kGold);
        img.fillCircle(64, 72, 8, kBlack);
        img.fillRect(60, 72, 68, 92, kBlack);
    });
    add("New", [](Image& img) {
        img.star(64, 64, 60, 44, 14, 0, kRed);
        bold().centred(img, "NEW", 64, 62, 30, kWhite);
    });
    add("Check", [](Image& img) {
        img.fillCircle(64, 64, 50, kGreen);
        img.line(38, 64, 56, 84, 12, kWhite);
        img.line(56, 84, 92, 42, 12, kWhite);
    });
    add("HiddenPackage", [](Image& img) {
        badge(img, rgb(100, 70, 20));
        img.line(36, 96, 86, 46, 14, kGold);
        img.ring(92, 40, 10, 22, kGold);
        // Painted in the badge's own colour to cut a gap out of the ring. If the badge colour
        // changes, this one has to change with it.
        img.fillRect(92, 24, 112, 40, rgb(100, 70, 20));
    });
    add("SecretCrate", [](Image& img) {
        roundRect(img, 18, 28, 110, 108, 6, rgb(150, 100, 50));
        img.line(22, 32, 106, 104, 8, rgb(110, 70, 30));
        img.line(106, 32, 22, 104, 8, rgb(110, 70, 30));
        bold().centred(img, "?", 64, 66, 48, kGold, kBlack);
    });
    // ---- on-screen driving controls
    auto control = [&](const std::string& name, std::function<void(Image&)> symbol) {
        add(name, [symbol](Image& img) {
            img.fillCircle(64, 64, 60, rgb(0, 0, 0, 120));
            img.ring(64, 64, 54, 60, rgb(255, 255, 255, 200));
            symbol(img);
        });
    };
    // Left and right are centred at 60 and 68, because the arrow reaches further forward (34) than
    // back (30). That makes them mirror images: the tips lie at x = 19.2 and 108.8.
    control("CtrlLeft", [](Image& img) { arrow(img, 60, 64, 1.2f, kPi, kWhite); });
    control("CtrlRight", [](Image& img) { arrow(img, 68, 64, 1.2f, 0, kWhite); });
    control("CtrlAccel", [](Image& img) { arrow(img, 64, 60, 1.1f, -kPi / 2, kGreen); });
    control("CtrlBrake", [](Image& img) { arrow(img, 64, 68, 1.1f, kPi / 2, kRed); });
    control("CtrlPowerUp", [](Image& img) { bolt(img, 64, 64, 1.0f, kGold); });
    control("CtrlDetonate", [](Image& img) { dynamite(img, 64, 68, 1.0f); });
    // ---- frames (9-sliced)
    sized(
        "Panel", 64, 64, [](Image& img) { roundRect(img, 0, 0, 64, 64, 18, rgb(16, 20, 34, 225)); },
        20);
    sized(
        "PanelLight", 64, 64,
        [](Image& img) { roundRect(img, 0, 0, 64, 64, 18, rgb(255, 255, 255, 255)); }, 20);
    // The face ends at y = 60 over a darker shape that runs to 64, leaving a lip of four pixels
    // along the bottom, and a lighter patch near the top gives the shine. The three buttons share
    // this build and differ only in colour.
    sized(
        "Button", 64, 64,
        [](Image& img) {
            roundRect(img, 0, 2, 64, 64, 16, rgb(150, 60, 0));
            roundRect(img, 0, 0, 64, 60, 16, kOrange);
            roundRect(img, 4, 3, 60, 26, 12, rgb(255, 170, 70));
        },
        20);
    sized(
        "ButtonBlue", 64, 64,
        [](Image& img) {
            roundRect(img, 0, 2, 64, 64, 16, rgb(15, 60, 120));
            roundRect(img, 0, 0, 64, 60, 16, kBlue);
            roundRect(img, 4, 3, 60, 26, 12, rgb(110, 180, 250));
        },
        20);
    sized(
        "ButtonGrey", 64, 64,
        [](Image& img) {
            roundRect(img, 0, 2, 64, 64, 16, rgb(50, 50, 60));
            roundRect(img, 0, 0, 64, 60, 16, rgb(110, 110, 125));
            roundRect(img, 4, 3, 60, 26, 12, rgb(150, 150, 165));
        },
        20);
    sized(
        "Bar", 32, 32, [](Image& img) { roundRect(img, 0, 0, 32, 32, 10, kWhite); }, 12);
    sized("Round", 64, 64, [](Image& img) { img.fillCircle(32, 32, 31, kWhite); });
    sized("Ring", 128, 128, [](Image& img) { img.ring(64, 64, 50, 62, kWhite); });
    // ---- logo and track tiles
    sized("Logo", 640, 224, [](Image& img) {
        roundRect(img, 8, 20, 632, 210, 40, rgb(30, 20, 20, 235));
        img.star(80, 110, 90, 50, 12, 0.2f, kRed);
        img.star(80, 110, 60, 36, 10, 0.5f, kOrange);
        img.star(80, 110, 34, 20, 8, 0.1f, kGold);
        const Lettering& l = bold();
        const float px = 128;
        const std::string word = "PILEUP";
        float x = 172;
        // Draws letter by letter and finishes each one before the next, so a letter's face lies
        // over the depth of the letter before it.
        for (char c : std::string(word)) {
            const std::string s(1, c);
            // Eight dark copies, from the farthest offset to the nearest, merge into a solid edge
            // to the lower right. The gold face then goes on top at offset 0.
            for (int d = 8; d >= 1; d -= 1) {
                l.draw(img, s, x + d, 40 + d, px, rgb(120, 20, 10));
            }
            l.draw(img, s, x, 40, px, kGold);
            l.draw(img, s, x, 40, px * 0.999f, mixColor(kGold, kWhite, 0.15f));
            // Moves on by slightly less than the letter's full advance, which sets the word a
            // little tighter than normal text.
            x += l.width(s, px) * 0.98f;
        }
    });
    for (int n = 1; n <= 6; ++n) {
        sized("Track" + std::to_string(n), 320, 160,
              [n](Image& img) { trackTile(img, 320, 160, n); });
    }
    sized("MenuBackground", 256, 256, [](Image& img) {
        for (int y = 0; y < 256; ++y) {
            img.fillRect(0, y, 256, y + 1,
                         mixColor(rgb(250, 120, 40), rgb(60, 10, 40), y / 255.0f));
        }
        // The star's radius of 250 is far larger than the picture, so only its faint rays show,
        // running out past the edges.
        img.star(128, 128, 250, 120, 16, 0, rgb(255, 255, 255, 25));
    });
    return e;
}

} // namespace

// Works in two passes because the sheet's height is known only once each picture has its place.
// The full-sheet test belongs to the first pass, so when it throws, nothing has been drawn or
// written yet.
void generateUiSprites(Output& out) {
    // Rows of pictures, then a sheet just as tall as they need (the atlas keeps its
    // glyphs below it).
    const std::vector<Entry> all = entries();
    // Top-left corners, one for each entry and in the same order; the second pass pairs them by
    // index.
    std::vector<std::pair<int, int>> at;
    int x = 0, y = 0, rowH = 0;
    for (const Entry& e : all) {
        // Starts a new row when the picture would cross the right edge. The next row begins below
        // the tallest picture of this one, with two pixels between, and rowH starts again from
        // zero. A picture wider than the sheet would not be caught here, so entries must stay
        // within kSheetW.
        if (x + e.w > kSheetW) {
            x = 0;
            y += rowH + 2;
            rowH = 0;
        }
        if (y + e.h > kSheetH) {
            throw std::runtime_error("UI sprite sheet is full at " + e.name);
        }
        at.emplace_back(x, y);
        // The gap of two pixels keeps neighbouring pictures from bleeding into each other when the
        // sheet is drawn scaled and filtered.
        x += e.w + 2;
        rowH = std::max(rowH, e.h);
    }
    // y is the top of the last row and rowH its height so far, so the sheet ends exactly at the
    // lowest picture of that row.
    Image sheet(kSheetW, y + rowH);
    std::string index = "{\n  \"sprites\": {\n";
    for (size_t i = 0; i < all.size(); ++i) {
        const Entry& e = all[i];
        // Each picture is drawn on its own image, so its coordinates start at (0, 0) and its
        // shapes cannot paint over a neighbour on the sheet.
        Image cell(e.w, e.h);
        e.draw(cell);
        sheet.paste(cell, at[i].first, at[i].second);
        // Each entry is one line: the name, then x, y, width, height and the four borders, all in
        // pixels. The comma goes before every entry but the first, because JSON allows none after
        // the last.
        index += std::string(i == 0 ? "" : ",\n") + "    \"" + e.name + "\": [" +
                 std::to_string(at[i].first) + ", " + std::to_string(at[i].second) + ", " +
                 std::to_string(e.w) + ", " + std::to_string(e.h) + ", " +
                 std::to_string(e.border[0]) + ", " + std::to_string(e.border[1]) + ", " +
                 std::to_string(e.border[2]) + ", " + std::to_string(e.border[3]) + "]";
    }
    index += "\n  }\n}\n";
    out.write("UI/Sprites.png", sheet.encodePng());
    out.write("UI/Sprites.json", index);
}

} // namespace gen
