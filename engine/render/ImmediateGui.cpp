/*
 * Records GUI calls as commands during a pass and later turns them into one textured triangle mesh
 * for the RenderSystem. beginFrame() clears the commands and picks the pass's key event and click,
 * the widgets then append commands in call order, and endFrame() settles the focus. overlay()
 * builds and draws the mesh from whatever the last pass recorded, so it can run several times per
 * pass. Focus and caret persist between passes, and textField() edits the caller's text and
 * returns the result. The free functions in gui forward to the current instance and do nothing
 * much without one.
 */
#include "engine/render/ImmediateGui.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

constexpr float kFontPixels = 16;
constexpr int kFirstChar = 32;
constexpr int kCharCount = 224; // printable ASCII and Latin-1
constexpr int kAtlasSize = 512;
constexpr float kPadding = 4;
const Color kTextColor{0.95f, 0.95f, 0.95f, 1};
const Color kBoxColor{0.08f, 0.08f, 0.1f, 0.8f};
const Color kBorderColor{0.45f, 0.45f, 0.5f, 0.9f};
const Color kFocusBorderColor{0.9f, 0.9f, 0.95f, 1};

// Tried in this order; the first file that loads and bakes is used.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
};

// Keys that change other keys rather than act on their own, and mouse
// buttons: neither makes a key-down event of the pass.
bool isModifierOrButton(const std::string& key) {
    static const char* const kNames[] = {"left shift", "right shift", "left ctrl", "right ctrl",
                                         "left alt",   "right alt",   "left gui",  "right gui",
                                         "capslock",   "modeswitch",  "altgr"};
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (key.rfind("mouse ", 0) == 0) {
        return true;
    }
    for (const char* n : kNames) {
        if (key == n) {
            return true;
        }
    }
    return false;
}

// The code point at byte i of UTF-8 text, moving i past it; malformed bytes read as '?'.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte's high bits give the number of bytes that follow: 110 means one, 1110 two,
    // 11110 three. Anything else, such as a stray continuation byte, gives -1.
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
        ++i;
        return '?';
    }
    // Keeps the payload bits of the lead byte. For the bytes C3 A9, C3 & 1F is 3, and (3 << 6) |
    // 29 is E9, the letter é.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Skips just the lead byte, so decoding resumes at the next one. Each path advances i
            // by at least one, which the loops over text rely on to end.
            ++i;
            return '?';
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return cp;
}

size_t previousBoundary(const std::string& s, size_t i) {
    if (i == 0) {
        return 0;
    }
    --i;
    // Continuation bytes look like 10xxxxxx, so this backs up to the lead byte: from the end of
    // "aé" (offset 3) it stops at 1.
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) {
        --i;
    }
    return i;
}

size_t nextBoundary(const std::string& s, size_t i) {
    if (i >= s.size()) {
        return s.size();
    }
    nextCodePoint(s, i);
    return std::min(i, s.size());
}

} // namespace

// DejaVu Sans baked into one picture, with each glyph's place and advance.
struct ImmediateGui::Font {
    // Indexed by code point minus kFirstChar; glyph() does the mapping.
    std::array<stbtt_bakedchar, kCharCount> chars{};
    std::shared_ptr<Texture> atlas;
    float ascent = 12;
    float lineHeight = 19;

    // Returns null when no listed file can be used; the GUI then still draws boxes and textures,
    // just no text.
    static std::unique_ptr<Font> load() {
        for (const char* file : kFontFiles) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                continue;
            }
            std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
            stbtt_fontinfo info;
            if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), 0)) {
                log::warning(std::string("gui: cannot read the font ") + file);
                continue;
            }
            auto f = std::make_unique<Font>();
            std::vector<unsigned char> alpha(kAtlasSize * kAtlasSize);
            // A result of 0 means that not one glyph fit the atlas, so the next file is tried.
            if (stbtt_BakeFontBitmap(ttf.data(), 0, kFontPixels, alpha.data(), kAtlasSize,
                                     kAtlasSize, kFirstChar, kCharCount, f->chars.data()) == 0) {
                log::warning(std::string("gui: cannot bake the font ") + file);
                continue;
            }
            int ascent = 0, descent = 0, gap = 0;
            stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
            float scale = stbtt_ScaleForPixelHeight(&info, kFontPixels);
            f->ascent = std::round(ascent * scale);
            // descent is negative, below the baseline, so subtracting it adds to the height.
            // Rounding keeps successive lines a whole number of pixels apart.
            f->lineHeight = std::round((ascent - descent + gap) * scale);
            // White glyphs with coverage as alpha, so text takes any colour.
            std::vector<uint8_t> rgba(alpha.size() * 4);
            for (size_t i = 0; i < alpha.size(); ++i) {
                rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
                rgba[i * 4 + 3] = alpha[i];
            }
            f->atlas = Texture::fromPixels(kAtlasSize, kAtlasSize, std::move(rgba), "GuiFont");
            f->atlas->mipmaps = false;
            f->atlas->wrap = Texture::Wrap::Clamp;
            return f;
        }
        log::warning("gui: no font found (install fonts-dejavu-core); text is not drawn");
        return nullptr;
    }

    // Index into chars. 'A' (65) gives 33; a code point outside 32..255 is shown as '?', index 31.
    int glyph(uint32_t cp) const {
        if (cp < kFirstChar || cp >= kFirstChar + kCharCount) {
            cp = '?';
        }
        return static_cast<int>(cp) - kFirstChar;
    }
    // Control characters ("\r" of a "\r\n") take no room and draw nothing.
    float advance(uint32_t cp) const { return cp < 32 ? 0 : chars[glyph(cp)].xadvance; }
    // Width of the bytes from..to, which must start at a character boundary. The default end is
    // cut to the length of the text.
    float width(const std::string& s, size_t from = 0, size_t to = std::string::npos) const {
        to = std::min(to, s.size());
        float w = 0;
        for (size_t i = from; i < to;) {
            w += advance(nextCodePoint(s, i));
        }
        return w;
    }
};

// Defined after Font, so the type is complete where the member that owns it is created and
// destroyed.
ImmediateGui::ImmediateGui() = default;
ImmediateGui::~ImmediateGui() = default;

ImmediateGui* ImmediateGui::current() {
    return Runtime::exists() ? Runtime::current().subsystem<ImmediateGui>() : nullptr;
}

// Must run before the pass's first widget. The focus, the caret and the font are left alone, since
// they carry over from pass to pass.
void ImmediateGui::beginFrame() {
    ++pFrame;
    pCommands.clear();
    pFieldIndex = 0;
    pFocusSeen = false;
    pEvent = gui::Event{};
    pClicked = false;
    pClickClaimed = false;
    auto* input = Runtime::exists() ? Runtime::current().subsystem<InputSystem>() : nullptr;
    if (!input) {
        return;
    }
    // A pass has one key event at most: the first key down that is neither a modifier nor a
    // button. Text fields read the whole key list themselves.
    for (const std::string& k : input->keysDown()) {
        if (!isModifierOrButton(k)) {
            pEvent.type = gui::EventType::KeyDown;
            pEvent.key = k;
            break;
        }
    }
    // The first touch that began this frame is the click; further ones are ignored.
    for (const Touch& t : input->touches()) {
        if (t.phase == Touch::Phase::Began) {
            pClicked = true;
            pClick = t.position;
            break;
        }
    }
}

// False when running without a graphics context; commands are still recorded then, but no font is
// loaded and no mesh is built.
bool ImmediateGui::pDrawing() const {
    auto* render = Runtime::exists() ? Runtime::current().subsystem<RenderSystem>() : nullptr;
    return render && render->hasContext();
}

Vec2 ImmediateGui::screenSize() const {
    auto* render = Runtime::exists() ? Runtime::current().subsystem<RenderSystem>() : nullptr;
    if (!render) {
        return Vec2(0);
    }
    return Vec2(static_cast<float>(render->targetWidth()),
                static_cast<float>(render->targetHeight()));
}

void ImmediateGui::drawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture,
                               Color color) {
    Command c;
    c.kind = Command::Kind::Quad;
    c.rect = rect;
    c.texture = texture;
    c.color = color;
    // The command shares ownership of the texture, so it stays alive while overlay() may still
    // redraw this pass.
    pCommands.push_back(std::move(c));
}

void ImmediateGui::textArea(const Rect& rect, const std::string& text) {
    Command c;
    c.kind = Command::Kind::Text;
    c.rect = rect;
    c.text = text;
    pCommands.push_back(std::move(c));
}

void ImmediateGui::focusControl(const std::string& name) {
    // Asking again for the control that already has the focus changes nothing, so calling this
    // each pass does not move the caret. Call it before the field is drawn: endFrame() drops the
    // focus if no focused field was drawn in the pass.
    if (pFocus != name) {
        pFocus = name;
        pFocusFrame = pFrame;
        pCaret = std::string::npos; // the end of the text, once the field is drawn
    }
}

std::string ImmediateGui::focusedControl() const {
    // Ids starting with '#' are those textField() makes up for unnamed fields, so they are
    // reported as no name.
    return pFocus.empty() || pFocus[0] == '#' ? std::string() : pFocus;
}

std::string ImmediateGui::textField(const Rect& rect, const std::string& text,
                                    const std::string& name) {
    // An unnamed field is known by its position among all fields of the pass, named ones included:
    // the second field drawn is "#1". It keeps its focus only while the fields before it stay the
    // same in number.
    std::string id = name.empty() ? "#" + std::to_string(pFieldIndex) : name;
    ++pFieldIndex;
    std::string out = text;
    // Where fields overlap, the first one drawn takes the click.
    if (pClicked && !pClickClaimed && rect.contains(pClick)) {
        pClickClaimed = true;
        if (pFocus != id) {
            focusControl(id);
        }
        // The caret goes where the click was, between the nearest characters.
        pCaret = out.size();
        if (pDrawing() && !pFont) {
            pFont = Font::load();
        }
        if (pFont) {
            float x = rect.x + kPadding;
            for (size_t i = 0; i < out.size();) {
                size_t at = i;
                float w = pFont->advance(nextCodePoint(out, i));
                // Left of a character's middle puts the caret before it. For a 10 pixel wide
                // character starting at x = 100, a click at 104 lands before it, while one at 106
                // moves on to the next.
                if (pClick.x < x + w * 0.5f) {
                    pCaret = at;
                    break;
                }
                x += w;
            }
        }
    }
    bool focused = pFocus == id;
    if (focused) {
        pFocusSeen = true;
        // Resolves the end marker from focusControl() and also covers a caller that passes shorter
        // text than last time.
        pCaret = std::min(pCaret, out.size());
        // Keys typed before the field had the keyboard stay out of it.
        auto* input = Runtime::exists() ? Runtime::current().subsystem<InputSystem>() : nullptr;
        if (input && pFocusFrame != pFrame) {
            bool took = false;
            const std::string& typed = input->inputString();
            for (size_t i = 0; i < typed.size();) {
                size_t start = i;
                uint32_t cp = nextCodePoint(typed, i);
                // Backspace and delete arrive as characters in the typed text, so they are applied
                // in the order typed. At the start or end of the text they erase nothing but still
                // count as taken.
                if (cp == '\b') {
                    size_t from = previousBoundary(out, pCaret);
                    out.erase(from, pCaret - from);
                    pCaret = from;
                    took = true;
                } else if (cp == 0x7F) {
                    out.erase(pCaret, nextBoundary(out, pCaret) - pCaret);
                    took = true;
                } else if (cp >= 32) {
                    // Copies the original bytes, so the UTF-8 goes in unchanged and the caret
                    // moves by bytes, not characters.
                    std::string piece = typed.substr(start, i - start);
                    out.insert(pCaret, piece);
                    pCaret += piece.size();
                    took = true;
                }
                // Enter and other control characters do not go into one line.
            }
            // Caret keys run after the typed text, so characters from the same frame go in at the
            // old caret position.
            for (const std::string& k : input->keysDown()) {
                if (k == "left") {
                    pCaret = previousBoundary(out, pCaret);
                } else if (k == "right") {
                    pCaret = nextBoundary(out, pCaret);
                } else if (k == "home") {
                    pCaret = 0;
                } else if (k == "end") {
                    // Backspace and delete were already applied from the typed text; here they
                    // only mark the key as taken.
                    pCaret = out.size();
                } else if (k != "backspace" && k != "delete") {
                    continue;
                }
                took = true;
            }
            // Widgets and code later in the pass then see the key as used and leave it alone.
            // Enter edits nothing, so by itself it remains a KeyDown that the caller can act on.
            if (took && pEvent.type == gui::EventType::KeyDown) {
                pEvent.type = gui::EventType::Used;
            }
        }
    }
    Command c;
    c.kind = Command::Kind::Field;
    c.rect = rect;
    c.text = out;
    c.focused = focused;
    // An unfocused field has its caret at 0, so pBuild() shows it from the start of its text.
    c.caret = focused ? pCaret : 0;
    pCommands.push_back(std::move(c));
    return out;
}

// Must come after the pass's last field, because only then is it known whether one claimed the
// click or still holds the focus.
void ImmediateGui::endFrame() {
    // A press away from every field, or a field no longer drawn, ends the typing.
    if ((pClicked && !pClickClaimed) || (!pFocus.empty() && !pFocusSeen)) {
        if (!pFocus.empty()) {
            pFocus.clear();
            pFocusFrame = pFrame;
        }
    }
}

void ImmediateGui::overlay() {
    // Also between logic frames: the last pass's commands are drawn again.
    pLastMesh = GuiMesh{};
    if (pCommands.empty() || !pDrawing()) {
        return;
    }
    // Loaded on first need, and before pBuild(), which leaves out text when there is no font.
    if (!pFont) {
        pFont = Font::load();
    }
    pBuild(pLastMesh);
    Runtime::current().subsystem<RenderSystem>()->drawGui(pLastMesh);
}

namespace {

// Appends quads to a mesh, grouping neighbours with the same texture and clip into one batch.
// begin() must come before the first quad, which is counted in the last batch.
struct MeshWriter {
    GuiMesh& mesh;

    void begin(const std::shared_ptr<Texture>& texture, const Rect& clip) {
        // Only the last batch is compared, never an earlier one, so the drawing order of the
        // commands is kept.
        if (!mesh.batches.empty()) {
            GuiBatch& b = mesh.batches.back();
            bool sameClip = b.clip.x == clip.x && b.clip.y == clip.y &&
                            b.clip.width == clip.width && b.clip.height == clip.height;
            if (b.texture == texture && sameClip) {
                return;
            }
            // Nothing was drawn with the last batch, for example because its text was empty, so it
            // is reused; its firstIndex is still right as no indices were added.
            if (b.indexCount == 0) {
                b.texture = texture;
                b.clip = clip;
                return;
            }
        }
        GuiBatch b;
        b.texture = texture;
        b.clip = clip;
        b.firstIndex = static_cast<uint32_t>(mesh.indices.size());
        mesh.batches.push_back(b);
    }
    // Corners top left, top right, bottom right, bottom left with their (u, v).
    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              Color c) {
        // Indices count from the start of the whole mesh. The second quad has base 4 and gives the
        // triangles 4, 5, 6 and 4, 6, 7.
        auto base = static_cast<uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({x0, y0, u0, v0, c.r, c.g, c.b, c.a});
        mesh.vertices.push_back({x1, y0, u1, v0, c.r, c.g, c.b, c.a});
        mesh.vertices.push_back({x1, y1, u1, v1, c.r, c.g, c.b, c.a});
        mesh.vertices.push_back({x0, y1, u0, v1, c.r, c.g, c.b, c.a});
        mesh.indices.insert(mesh.indices.end(),
                            {base, base + 1, base + 2, base, base + 2, base + 3});
        mesh.batches.back().indexCount += 6;
    }
    void solid(const Rect& r, Color c) {
        quad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 1, 1, 0, c);
    }
};

} // namespace

void ImmediateGui::pBuild(GuiMesh& mesh) {
    MeshWriter w{mesh};
    const Rect none{};
    // The background goes first, then four edges one pixel wide on top of it, inside the
    // rectangle.
    auto box = [&](const Rect& r, bool focused) {
        w.begin(nullptr, none);
        w.solid(r, kBoxColor);
        Color b = focused ? kFocusBorderColor : kBorderColor;
        w.solid({r.x, r.y, r.width, 1}, b);
        w.solid({r.x, r.y + r.height - 1, r.width, 1}, b);
        w.solid({r.x, r.y, 1, r.height}, b);
        w.solid({r.x + r.width - 1, r.y, 1, r.height}, b);
    };
    // One line of glyphs from its left end at pen x, baseline y.
    auto line = [&](const std::string& s, size_t from, size_t to, float x, float baseline) {
        for (size_t i = from; i < to;) {
            uint32_t cp = nextCodePoint(s, i);
            if (cp < 32) {
                continue;
            }
            stbtt_aligned_quad q;
            float y = baseline;
            // Moves x on by the glyph's advance, so x serves as the pen. This is why a space also
            // goes through here although no quad is written for it.
            stbtt_GetBakedQuad(pFont->chars.data(), kAtlasSize, kAtlasSize, pFont->glyph(cp), &x,
                               &y, &q, 1);
            if (cp != ' ') {
                // The atlas is stored top row first and sampled from the bottom up.
                w.quad(q.x0, q.y0, q.x1, q.y1, q.s0, 1 - q.t0, q.s1, 1 - q.t1, kTextColor);
            }
        }
    };
    // Clip area inside the one pixel border, never of negative size for very small rectangles.
    auto inner = [](const Rect& r) {
        return Rect{r.x + 1, r.y + 1, std::max(0.0f, r.width - 2), std::max(0.0f, r.height - 2)};
    };

    for (const Command& c : pCommands) {
        switch (c.kind) {
        case Command::Kind::Quad:
            w.begin(c.texture, none);
            w.quad(c.rect.x, c.rect.y, c.rect.x + c.rect.width, c.rect.y + c.rect.height, 0, 1, 1,
                   0, c.color);
            break;
        case Command::Kind::Text: {
            box(c.rect, false);
            if (!pFont) {
                break;
            }
            w.begin(pFont->atlas, inner(c.rect));
            float maxWidth = c.rect.width - 2 * kPadding;
            float baseline = c.rect.y + kPadding + pFont->ascent;
            // Paragraphs at "\n", each wrapped at spaces (or inside a word longer than a line).
            const float bottom = c.rect.y + c.rect.height;
            size_t start = 0;
            // The <= lets empty text, or an empty paragraph after a final newline, take one turn.
            // Lines whose top is at or below the rectangle's bottom are not laid out.
            while (start <= c.text.size() && baseline - pFont->ascent < bottom) {
                size_t end = c.text.find('\n', start);
                if (end == std::string::npos) {
                    end = c.text.size();
                }
                size_t lineStart = start;
                // Runs at least once per paragraph, so an empty one still moves the baseline down
                // by a line.
                do {
                    size_t lineEnd = lineStart, lastSpace = std::string::npos;
                    float width = 0;
                    while (lineEnd < end) {
                        size_t next = lineEnd;
                        uint32_t cp = nextCodePoint(c.text, next);
                        float a = pFont->advance(cp);
                        // The first character of a line is accepted even if it is too wide;
                        // otherwise a narrow rectangle would never get past it.
                        if (width + a > maxWidth && lineEnd > lineStart) {
                            break;
                        }
                        if (cp == ' ') {
                            lastSpace = lineEnd;
                        }
                        width += a;
                        lineEnd = next;
                    }
                    size_t resume = lineEnd;
                    // Goes back to the last space and drops it. With 10 pixels per character and
                    // 80 of room, "hello world" fits up to "hello wo", breaks at offset 5 and
                    // resumes at 6 with "world". A space at the very start of the line does not
                    // count, since breaking there would leave an empty line.
                    if (lineEnd < end && lastSpace != std::string::npos && lastSpace > lineStart) {
                        lineEnd = lastSpace;
                        resume = lastSpace + 1;
                    }
                    line(c.text, lineStart, lineEnd, c.rect.x + kPadding, baseline);
                    baseline += pFont->lineHeight;
                    lineStart = resume;
                } while (lineStart < end && baseline - pFont->ascent < bottom);
                // Steps over the newline; after the last paragraph this goes past the text's
                // length and ends the loop.
                start = end + 1;
            }
            break;
        }
        case Command::Kind::Field: {
            box(c.rect, c.focused);
            if (!pFont) {
                break;
            }
            w.begin(pFont->atlas, inner(c.rect));
            float room = c.rect.width - 2 * kPadding;
            float caretX = pFont->width(c.text, 0, c.caret);
            // Scrolled so the caret stays in view.
            float scroll = std::max(0.0f, caretX - room + 2);
            float baseline =
                c.rect.y + std::round((c.rect.height - pFont->lineHeight) * 0.5f) + pFont->ascent;
            line(c.text, 0, c.text.size(), c.rect.x + kPadding - scroll, baseline);
            double now = Runtime::exists() ? Runtime::current().time().realTime : 0;
            // On for the first half of each second of real time, off for the second.
            bool blinkOn = std::fmod(now, 1.0) < 0.5;
            if (c.focused && blinkOn) {
                // The caret is a plain quad, so it needs a batch without the atlas, clipped like
                // the text.
                w.begin(nullptr, inner(c.rect));
                float x = std::round(c.rect.x + kPadding - scroll + caretX);
                w.solid({x, baseline - pFont->ascent, 1, pFont->lineHeight}, kTextColor);
            }
            break;
        }
        }
    }
}

namespace gui {

namespace {
// Stands in when there is no GUI. currentEvent() returns a reference, so this has to outlive the
// call.
const Event kRepaint{};
} // namespace

const Event& currentEvent() {
    ImmediateGui* g = ImmediateGui::current();
    return g ? g->event() : kRepaint;
}
Vec2 screenSize() {
    ImmediateGui* g = ImmediateGui::current();
    return g ? g->screenSize() : Vec2(0);
}
void drawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture, Color color) {
    if (ImmediateGui* g = ImmediateGui::current()) {
        g->drawTexture(rect, texture, color);
    }
}
void textArea(const Rect& rect, const std::string& text) {
    if (ImmediateGui* g = ImmediateGui::current()) {
        g->textArea(rect, text);
    }
}
std::string textField(const Rect& rect, const std::string& text, const std::string& name) {
    ImmediateGui* g = ImmediateGui::current();
    // Without a GUI the text comes back unchanged, so callers can assign the result in either
    // case.
    return g ? g->textField(rect, text, name) : text;
}
void focusControl(const std::string& name) {
    if (ImmediateGui* g = ImmediateGui::current()) {
        g->focusControl(name);
    }
}
std::string focusedControl() {
    ImmediateGui* g = ImmediateGui::current();
    return g ? g->focusedControl() : std::string();
}

} // namespace gui

} // namespace engine
