/*
 * Runs the interface: it lays out the canvases, feeds touches and keys to buttons and text fields,
 * and builds one mesh from the result. dispatchUi calls layout first, which walks the object trees
 * and fills pItems and pButtons in drawing order; input then searches pButtons from the end, and
 * render turns pItems into quads that sample the shared atlas. Objects are held by handles,
 * because callbacks can destroy or hide them between these steps. Label text is laid out only when
 * something it depends on changes. animate advances the tweens and the screen fade separately from
 * layout.
 */
#include "engine/ui/UiSystem.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiLocalizedLabel.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTextInput.h"
#include "engine/ui/UiTween.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace engine {

namespace {
// The box with `by` taken off each side (never below nothing).
Rect inset(const Rect& r, Vec2 by) {
    // The result keeps the box's centre. Taking 18 off each side of a 20 pixel wide box gives
    // width 0 at its middle, not a negative width.
    const float w = std::max(0.0f, r.width - 2 * by.x);
    const float h = std::max(0.0f, r.height - 2 * by.y);
    return {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
}
} // namespace

// What layout leaves for drawing about one active object. The handle must be checked before the
// raw part pointers are used, since they die with the object.
struct UiSystem::Item {
    Handle<Object> object;
    Rect rect;
    float alpha = 1;
    float scale = 1; // screen px per reference px
    // The object's parts, looked up once per layout (valid while the object lives).
    UiImage* image = nullptr;
    UiLabel* label = nullptr;
    UiButton* button = nullptr;
};

namespace {

const Color kFocusColor{1.0f, 0.82f, 0.2f, 1};

Rect inflate(const Rect& r, float d) {
    return {r.x - d, r.y - d, r.width + 2 * d, r.height + 2 * d};
}

Vec2 centre(const Rect& r) {
    return Vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}

// Corners go clockwise from the top left, uv0 belonging to the first and uv1 to the third, and are
// cut into triangles 0-1-2 and 0-2-3. The indices are offset by the vertices already present, so
// quads can be appended freely to one shared mesh.
void addQuad(GuiMesh& m, float x0, float y0, float x1, float y1, Vec2 uv0, Vec2 uv1, Color c) {
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({x0, y0, uv0.x, uv0.y, c.r, c.g, c.b, c.a});
    m.vertices.push_back({x1, y0, uv1.x, uv0.y, c.r, c.g, c.b, c.a});
    m.vertices.push_back({x1, y1, uv1.x, uv1.y, c.r, c.g, c.b, c.a});
    m.vertices.push_back({x0, y1, uv0.x, uv1.y, c.r, c.g, c.b, c.a});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
        m.indices.push_back(base + i);
    }
}

void addTriangle(GuiMesh& m, const GuiVertex& a, const GuiVertex& b, const GuiVertex& c) {
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back(a);
    m.vertices.push_back(b);
    m.vertices.push_back(c);
    m.indices.push_back(base);
    m.indices.push_back(base + 1);
    m.indices.push_back(base + 2);
}

Color withAlpha(Color c, float a) {
    c.a *= a;
    return c;
}

} // namespace

// Puts each argument in place of its numbered mark: "{0} of {1}" with "3" and "5" gives "3 of 5".
// A mark may occur several times or not at all. The search goes on behind the inserted text, so an
// argument that contains its own mark cannot loop forever.
std::string UiLocalizedLabel::Format(std::string aText, const std::vector<std::string>& anArgs) {
    for (size_t i = 0; i < anArgs.size(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        for (size_t at = aText.find(mark); at != std::string::npos;
             at = aText.find(mark, at + anArgs[i].size())) {
            aText.replace(at, mark.size(), anArgs[i]);
        }
    }
    return aText;
}

UiSystem::UiSystem() : pAtlas(std::make_unique<UiAtlas>()) {}
UiSystem::~UiSystem() = default;

// Creates the system on first use, whereas current only looks and gives null when there is no
// runtime or no interface yet.
UiSystem& UiSystem::of(Runtime& runtime) {
    if (auto* s = runtime.subsystem<UiSystem>()) {
        return *s;
    }
    return *runtime.addSubsystem<UiSystem>();
}

UiSystem* UiSystem::current() {
    return Runtime::exists() ? Runtime::current().subsystem<UiSystem>() : nullptr;
}

// An override counts only when both sides are positive. Without one the render target decides, and
// a runtime without a renderer still gets a usable size, so layout works with nothing to draw on.
Vec2 UiSystem::screenSize() const {
    if (pScreenOverride.x > 0 && pScreenOverride.y > 0) {
        return pScreenOverride;
    }
    if (Runtime::exists()) {
        if (auto* r = Runtime::current().subsystem<RenderSystem>()) {
            return Vec2(static_cast<float>(r->targetWidth()),
                        static_cast<float>(r->targetHeight()));
        }
    }
    return Vec2(1280, 720);
}

// The margins are in screen pixels, not reference pixels: layout takes them off the parent's box
// unscaled, for elements that ask for the safe area.
void UiSystem::setSafeArea(float left, float top, float right, float bottom) {
    pSafe[0] = left;
    pSafe[1] = top;
    pSafe[2] = right;
    pSafe[3] = bottom;
}

bool UiSystem::loadSprites(Resources& resources) {
    // The sheet is copied into the atlas: read, not kept in the resource cache
    // (12 MB that nothing else uses).
    std::shared_ptr<Texture> picture;
    if (auto file = resources.locate("UI/Sprites", {".png", ".jpg", ".tga"})) {
        try {
            picture = Texture::fromFile(*file, "UI/Sprites");
        } catch (const std::exception& e) {
            log::error(std::string("UI sprite sheet cannot be read: ") + e.what());
        }
    }
    auto index = resources.load<TextAsset>("UI/Sprites.json");
    if (!picture || !index) {
        log::error("Resource not found: UI/Sprites");
        return false;
    }
    // Nothing in the system has changed up to here, so a failed load leaves the present fonts and
    // their glyphs in use.
    if (!pAtlas->setSprites(picture->width(), picture->height(), picture->pixels(), index->text)) {
        return false;
    }
    // Glyphs baked before lived in the old atlas.
    pFonts[0].reset();
    // The font generation is part of each label's cache key. Raising it makes the next layout
    // rebuild the labels' lines, which drops their cached pointers to glyphs of the fonts released
    // here.
    pFonts[1].reset();
    ++pFontGeneration;
    pSpritesLoaded = true;
    return true;
}

// Made on first use, regular in slot 0 and bold in slot 1. The result can be null, which callers
// check; the next call then tries again.
Font* UiSystem::font(bool bold) {
    auto& f = pFonts[bold ? 1 : 0];
    if (!f) {
        f = Font::system(bold);
    }
    return f.get();
}

// A canvas calls this each time it goes live, so one that is already listed is skipped; otherwise
// it would be laid out and drawn twice.
void UiSystem::addCanvas(UiCanvas* canvas) {
    for (auto& h : pCanvases) {
        if (h.get() == canvas) {
            return;
        }
    }
    pCanvases.emplace_back(canvas);
    // The sprite sheet is the largest picture of a start: decode it while the
    // rest of the scene is set up, ready for the first layout.
    if (!pSpritesLoaded && !pSpritesPrefetched && Runtime::exists()) {
        pSpritesPrefetched = true;
        if (auto file =
                Runtime::current().resources().locate("UI/Sprites", {".png", ".jpg", ".tga"})) {
            texture_prefetch::start(*file);
        }
    }
}

void UiSystem::addTween(UiTween* tween) {
    for (auto& h : pTweens) {
        if (h.get() == tween) {
            return;
        }
    }
    pTweens.emplace_back(tween);
}

// Drops what points into the old scene: held fingers, focus, the edited field, the back action and
// the last layout's lists. Canvases and tweens are left to layout and animate, which remove dead
// handles themselves, and a running fade carries on across the change.
void UiSystem::sceneChanging() {
    pPressed.clear();
    pFocus.reset();
    pEditing.reset();
    pItems.clear();
    pButtons.clear();
    onBack = nullptr;
    focusNavigation = false;
}

// ---------------------------------------------------------------- layout

void UiSystem::layout() {
    if (!pSpritesLoaded && Runtime::exists()) {
        loadSprites(Runtime::current().resources());
        pSpritesLoaded = true; // one try: a missing sheet is logged once
    }
    pItems.clear();
    pButtons.clear();
    // Must come before the loops below, which dereference the handles without checking them.
    std::erase_if(pCanvases, [](const Handle<UiCanvas>& h) { return !h; });
    std::vector<UiCanvas*> canvases;
    for (auto& h : pCanvases) {
        if (h->isActiveAndEnabled()) {
            canvases.push_back(h.get());
        }
    }
    // Lower orders come first and are drawn first. The sort is stable, so canvases of equal order
    // keep the order in which they were registered instead of swapping places from frame to frame.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](UiCanvas* a, UiCanvas* b) { return a->sortOrder < b->sortOrder; });
    if (!pLocalization && Runtime::exists()) {
        if (Object* lo = Runtime::current().find("Localization")) {
            pLocalization = lo->get<Localization>();
        }
    }
    const Localization* loc = pLocalization.get();
    const Vec2 screen = screenSize();
    // Kept for pLayoutObject, which needs the whole screen's shape and size at any depth, not just
    // the parent's box.
    pLayoutScreen = screen;
    // When the screen turns, or a new tree comes, hidden elements turn too: the
    // code that places things inside a screen about to show reads their size.
    const bool portrait = screen.x < screen.y;
    // This sweep runs on a turn or when the number of canvases changes. Elements added to an
    // existing canvas later get their turn from pLayoutObject, once they are active.
    if (portrait != pLastPortrait || pCanvases.size() != pTurnedCanvases) {
        for (auto& h : pCanvases) {
            h->object().visit(
                [&](Object& o) {
                    if (auto* r = o.get<UiRect>()) {
                        pTurn(*r, o.get<UiLabel>(), portrait);
                    }
                    return true;
                },
                true);
        }
        pLastPortrait = portrait;
        pTurnedCanvases = pCanvases.size();
    }
    for (UiCanvas* canvas : canvases) {
        Vec2 ref = canvas->referenceSize;
        // A screen held the other way round than the layout's reference is
        // measured against the turned reference: a phone in portrait shows the
        // interface at the size it has in landscape, not shrunk to the short
        // side's share of the long reference width. Panels wider than the
        // screen then shrink to fit, one by one (pLayoutObject).
        if ((screen.x < screen.y) != (ref.x < ref.y)) {
            ref = canvas->turnedReference.x > 0 && canvas->turnedReference.y > 0
                      ? canvas->turnedReference
                      : Vec2(ref.y, ref.x);
        }
        // The smaller ratio wins, so the whole reference fits. With a 1280 x 720 reference a 1080
        // x 2400 screen is measured against 720 x 1280: min(1.5, 1.875) = 1.5, where the unturned
        // reference would give 0.84. The lower bound of 1 avoids dividing by a zero reference.
        canvas->scale =
            std::min(screen.x / std::max(1.0f, ref.x), screen.y / std::max(1.0f, ref.y));
        Rect full{0, 0, screen.x, screen.y};
        pLayoutObject(canvas->object(), full, canvas->scale, 1.0f, loc, canvas->scale);
    }
}

// The screen turned (or the element is new): the placement for its shape comes in.
void UiSystem::pTurn(UiRect& r, UiLabel* label, bool portrait) {
    // Having the right placement in already is the normal case each frame; swapping again would
    // bring the wrong one back.
    if (!r.portrait || r.portraitInUse == portrait) {
        return;
    }
    // Everything is swapped, not copied: the stored placement then holds the values just replaced,
    // and the next turn restores them, including changes made by code in the meantime.
    UiRect::Placement& other = *r.portrait;
    std::swap(r.anchorMin, other.anchorMin);
    std::swap(r.anchorMax, other.anchorMax);
    std::swap(r.pivot, other.pivot);
    std::swap(r.position, other.position);
    std::swap(r.size, other.size);
    if (other.scale) {
        std::swap(r.scale, *other.scale);
    }
    // A size of 0 means the label keeps its font size. The minimum is only ever lowered: going
    // from size 32 to 8 with minimum 10 makes it 8, and it stays 8 after turning back.
    if (label && other.fontSize > 0) {
        std::swap(label->fontSize, other.fontSize);
        label->minFontSize = std::min(label->minFontSize, label->fontSize);
    }
    r.portraitInUse = portrait;
}

// Lays out one object and then its children, passing down the box, scale and alpha it worked out.
// An inactive object ends the walk for its whole subtree. An object without a UiRect takes its
// parent's values unchanged. canvasScale goes down untouched, because the screen margin must not
// shrink with nested scales.
void UiSystem::pLayoutObject(Object& o, const Rect& parent, float parentScale, float parentAlpha,
                             const Localization* loc, float canvasScale) {
    if (!o.activeSelf()) {
        return;
    }
    // One pass over the parts instead of a look-up per kind.
    UiRect* r = nullptr;
    UiImage* image = nullptr;
    UiLabel* label = nullptr;
    UiButton* button = nullptr;
    UiLocalizedLabel* ll = nullptr;
    UiTextInput* input = nullptr;
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component* c = o.component(i);
        // A part about to be destroyed must not get into the item, whose pointers are used until
        // the next layout.
        if (c->destroyRequested()) {
            continue;
        }
        // The first part of each kind wins. A failed cast leaves the pointer null, and the
        // component goes on to the next test.
        if (!r && (r = dynamic_cast<UiRect*>(c))) {
            continue;
        }
        if (!image && (image = dynamic_cast<UiImage*>(c))) {
            continue;
        }
        if (!label && (label = dynamic_cast<UiLabel*>(c))) {
            continue;
        }
        if (!button && (button = dynamic_cast<UiButton*>(c))) {
            continue;
        }
        if (!ll && (ll = dynamic_cast<UiLocalizedLabel*>(c))) {
            continue;
        }
        if (!input) {
            input = dynamic_cast<UiTextInput*>(c);
        }
    }
    Rect rect = parent;
    float scale = parentScale;
    float alpha = parentAlpha;
    if (r) {
        // Before anything reads the rectangle or the label's font size, as both may be swapped
        // here.
        pTurn(*r, label, pLayoutScreen.x < pLayoutScreen.y);
    }
    if (r) {
        Rect box = parent;
        if (r->safeArea) {
            box.x += pSafe[0];
            box.y += pSafe[1];
            box.width -= pSafe[0] + pSafe[2];
            box.height -= pSafe[1] + pSafe[3];
        }
        const float ax0 = box.x + box.width * r->anchorMin.x;
        const float ay0 = box.y + box.height * r->anchorMin.y;
        const float ax1 = box.x + box.width * r->anchorMax.x;
        const float ay1 = box.y + box.height * r->anchorMax.y;
        // The size comes on top of the span between the anchors. In a 1000 pixel wide parent at
        // scale 1.5, anchors 0 to 1 with size -40 give 1000 - 60 = 940; with both anchors at one
        // point the span is 0 and the size stands alone.
        float w = (ax1 - ax0) + r->size.x * parentScale;
        float h = (ay1 - ay0) + r->size.y * parentScale;
        // The screen point on which the pivot lies: the pivot's share of the anchor span plus the
        // scaled offset. The box is built around it below, so scaling leaves this point where it
        // is.
        const float px = ax0 + (ax1 - ax0) * r->pivot.x + r->position.x * parentScale;
        const float py = ay0 + (ay1 - ay0) * r->pivot.y + r->position.y * parentScale;
        Vec2 s = r->scale;
        // The press effect is part of the scale, so whatever the button holds shrinks with it.
        if (button && button->pressCount > 0 && button->interactable) {
            s *= button->pressedScale;
        }
        // A box of fixed size larger than the screen (a wide panel on a phone in
        // portrait) shrinks, with what it holds, to fit inside a small margin.
        if (r->anchorMin.x == r->anchorMax.x && r->anchorMin.y == r->anchorMax.y) {
            const float margin = 8 * canvasScale;
            const Vec2 screen = pLayoutScreen;
            const float fw = r->size.x * parentScale * s.x;
            const float fh = r->size.y * parentScale * s.y;
            float fit = 1;
            // A box many screens wide means to cover the screen (a blocker): left alone.
            if (fw > 2 * screen.x || fh > 2 * screen.y) {
                fit = 1;
            } else if (fw > screen.x - 2 * margin && fw > 0) {
                // On a 1080 pixel wide screen with canvas scale 1.5 the margin is 12. A panel of
                // 800 reference pixels is 1200 wide and may take 1056, so it is scaled by 0.88.
                // Its children inherit the smaller scale.
                fit = std::min(fit, (screen.x - 2 * margin) / fw);
            }
            if (fh > screen.y - 2 * margin && fh > 0 && fh <= 2 * screen.y) {
                fit = std::min(fit, (screen.y - 2 * margin) / fh);
            }
            // The floor keeps the scale positive even when the margins leave no room on a tiny
            // screen.
            s *= std::max(fit, 0.05f);
        }
        w *= s.x;
        h *= s.y;
        rect = {px - w * r->pivot.x, py - h * r->pivot.y, w, h};
        // The box may be stretched unevenly, but children, fonts and borders get one scale, the
        // smaller. A scale of (2, 1) doubles the width and leaves what is inside at its size.
        scale = parentScale * std::min(s.x, s.y);
        alpha = parentAlpha * r->alpha;
        // Stored on the component because hit tests, tapPoint and focus moves read the box from
        // there, not from pItems.
        r->rect = rect;
        r->worldAlpha = alpha;
        r->pixelScale = scale;
        r->laidOut = true;
    }
    if (ll) {
        // Without a table or a key the label keeps the text it has, so code can still set it
        // directly.
        if (label && loc && !ll->key.empty()) {
            std::string text =
                ll->prefix + UiLocalizedLabel::Format(loc->Get(ll->key), ll->args) + ll->suffix;
            if (text != label->text) {
                label->text = std::move(text);
            }
        }
    }
    if (input) {
        if (label) {
            // The caret shows during the first half of each second. It uses real time, so it goes
            // on blinking while the game is paused. Each change alters the text and makes
            // pLayoutLabel run again.
            const bool blink =
                input->editing &&
                std::fmod(Runtime::exists() ? Runtime::current().time().realTime : 0.0, 1.0) < 0.5;
            label->text = input->text.empty() && !input->editing ? input->placeholder
                                                                 : input->text + (blink ? "|" : "");
        }
    }
    if (label) {
        // Comes after the localised text and the text field have written the label, so the lines
        // match this frame's text. pAddLabel must take off the same padding, or the text would be
        // placed in another box than it was fitted to.
        pLayoutLabel(*label, inset(rect, label->padding * scale), scale);
    }
    // Added before the children, so a parent is drawn beneath them and a later sibling covers an
    // earlier one. pButtons is filled in the same order.
    pItems.push_back({&o, rect, alpha, scale, image, label, button});
    if (button && button->isActiveAndEnabled()) {
        pButtons.emplace_back(button);
    }
    for (size_t i = 0; i < o.childCount(); ++i) {
        pLayoutObject(*o.child(i), rect, scale, alpha, loc, canvasScale);
    }
}

void UiSystem::pLayoutLabel(UiLabel& label, const Rect& rect, float scale) {
    // Compared in place first: a copy of the text every frame for every label is not free.
    const UiLabel::CacheKey& old = label.cacheKey;
    if (old.text == label.text && old.width == rect.width && old.height == rect.height &&
        old.scale == scale && old.fontSize == label.fontSize && old.outline == label.outline &&
        old.wrap == label.wrap && old.bold == label.bold && old.fontGeneration == pFontGeneration) {
        return;
    }
    UiLabel::CacheKey key{label.text,    rect.width, rect.height, scale,          label.fontSize,
                          label.outline, label.wrap, label.bold,  pFontGeneration};
    // Without a font the cache key is left as it was, so the next frame tries again instead of
    // taking the label for finished.
    Font* f = font(label.bold);
    if (!f) {
        return;
    }
    label.cacheKey = std::move(key);
    // Sizes are whole screen pixels and at least 1: size 32 at scale 1.5 starts at 48, and a
    // minimum of 10 stops it at 15.
    int px = std::max(1, static_cast<int>(std::lround(label.fontSize * scale)));
    const int minPx = std::max(1, static_cast<int>(std::lround(label.minFontSize * scale)));
    const float pad = label.outline * scale;
    while (true) {
        // Wrapping leaves room for the outline on both sides. Without wrapping the width passed is
        // 0.
        auto lines = f->layout(label.text, px, label.wrap ? rect.width - 2 * pad : 0);
        float w = 0;
        for (auto& l : lines) {
            w = std::max(w, l.width);
        }
        const float h = f->lineHeight(px) * static_cast<float>(lines.size());
        // Half a pixel of slack keeps rounding in the box size from setting a text smaller that
        // was made to fit exactly.
        const bool fits = w + 2 * pad <= rect.width + 0.5f && h <= rect.height + 0.5f;
        if (fits || !label.shrinkToFit || px <= minPx) {
            label.pixelSize = px;
            label.overflows = !fits;
            label.textWidth = w;
            label.textHeight = h;
            // Pen positions with kerning, once per text, not once per frame.
            label.lines.clear();
            for (auto& l : lines) {
                UiLabel::CachedLine line;
                line.width = l.width;
                float pen = 0;
                // 0 stands for no previous character, so the first glyph of a line gets no
                // kerning.
                uint32_t prev = 0;
                for (size_t i = 0; i < l.text.size();) {
                    const uint32_t cp = utf8Next(l.text, i);
                    if (prev) {
                        pen += f->kerning(prev, cp, px);
                    }
                    // Only code point and pen position are stored. The glyph pointers start empty
                    // and are filled by pAddLabel when the label is first drawn.
                    line.glyphs.push_back({cp, pen});
                    pen += f->advance(cp, px);
                    prev = cp;
                }
                label.lines.push_back(std::move(line));
            }
            return;
        }
        // Steps of a sixteenth, at least one pixel: 48, 45, 43, 41 and so on. Large text gets
        // small enough in few tries, and the size always falls until the minimum ends the loop.
        px = std::max(minPx, px - std::max(1, px / 16));
    }
}

// ---------------------------------------------------------------- drawing

int UiSystem::drawCalls() const {
    int n = 0;
    for (const GuiBatch& b : pMesh.batches) {
        n += b.indexCount > 0 ? 1 : 0;
    }
    return n;
}

// Appends the quads or triangles of one image. The sprite's shape is settled first, then a fill
// mode, if set, draws and returns; slicing applies only to images without a fill.
void UiSystem::pAddImage(const Item& item, GuiMesh& m) {
    const UiImage* img = item.image;
    Rect r = item.rect;
    const Color c = withAlpha(img->color, item.alpha);
    if (c.a <= 0.001f || r.width <= 0 || r.height <= 0) {
        return;
    }
    const UiSprite* s = img->sprite.empty() ? nullptr : pAtlas->sprite(img->sprite);
    if (!img->sprite.empty() && !s) {
        return; // a missing picture draws nothing rather than a white box
    }
    // A plain colour samples a single point of the white block, so the texture leaves the vertex
    // colour as it is. The fill code below can still interpolate, since both corners are equal.
    Vec2 uv0 = pAtlas->whiteUv(), uv1 = uv0;
    float sx = 0, sy = 0, sw = 1, sh = 1;
    if (s) {
        sx = static_cast<float>(s->x);
        sy = static_cast<float>(s->y);
        sw = static_cast<float>(s->width);
        sh = static_cast<float>(s->height);
        uv0 = pAtlas->uv(sx, sy);
        uv1 = pAtlas->uv(sx + sw, sy + sh);
        if (img->preserveAspect) {
            // Fits the sprite inside the box and centres it: a square sprite in a 200 x 100 box
            // becomes 100 wide and moves 50 to the right. What follows uses the reduced box.
            const float a = sw / sh;
            if (r.width / r.height > a) {
                const float w = r.height * a;
                r.x += (r.width - w) * 0.5f;
                r.width = w;
            } else {
                const float h = r.width / a;
                r.y += (r.height - h) * 0.5f;
                r.height = h;
            }
        }
    }
    const float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
    switch (img->fill) {
    case UiImage::Fill::Horizontal:
        if (fill <= 0) {
            return;
        }
        // The texture is cut by the same share as the box, so the picture is uncovered from the
        // left and not squeezed.
        addQuad(m, r.x, r.y, r.x + r.width * fill, r.y + r.height, uv0,
                Vec2(uv0.x + (uv1.x - uv0.x) * fill, uv1.y), c);
        return;
    case UiImage::Fill::Vertical:
        if (fill <= 0) {
            return;
        }
        // Fills from the bottom up: a quarter of an 80 pixel high box starts 60 pixels down, and
        // the upper three quarters of the picture are skipped too.
        addQuad(m, r.x, r.y + r.height * (1 - fill), r.x + r.width, r.y + r.height,
                Vec2(uv0.x, uv0.y + (uv1.y - uv0.y) * (1 - fill)), uv1, c);
        return;
    case UiImage::Fill::Radial: {
        if (fill <= 0) {
            return;
        }
        const Vec2 ctr = centre(r);
        // A fan around the centre with 64 steps for a full turn, so a quarter uses 16 and the
        // steps stay about equally fine at any amount.
        const int segments = std::max(1, static_cast<int>(std::ceil(64 * fill)));
        auto point = [&](float angle) {
            // Clockwise from the top, onto the box's edge.
            const float dx = std::sin(angle), dy = -std::cos(angle);
            // Distance from the centre along the ray to the nearer pair of box sides. In a 100 x
            // 60 box the ray straight up gives 30, the middle of the top edge. A ray parallel to a
            // pair of sides never meets them, hence the huge stand-by value in place of a division
            // by zero.
            const float t = std::min(std::abs(dx) > 1e-6f ? r.width * 0.5f / std::abs(dx) : 1e9f,
                                     std::abs(dy) > 1e-6f ? r.height * 0.5f / std::abs(dy) : 1e9f);
            const float x = ctr.x + dx * t, y = ctr.y + dy * t;
            const float u = uv0.x + (uv1.x - uv0.x) * (x - r.x) / r.width;
            const float v = uv0.y + (uv1.y - uv0.y) * (y - r.y) / r.height;
            return GuiVertex{x, y, u, v, c.r, c.g, c.b, c.a};
        };
        const GuiVertex mid{ctr.x, ctr.y, (uv0.x + uv1.x) * 0.5f, (uv0.y + uv1.y) * 0.5f, c.r, c.g,
                            c.b,   c.a};
        const float total = 6.2831853f * fill;
        for (int i = 0; i < segments; ++i) {
            addTriangle(m, mid, point(total * static_cast<float>(i) / segments),
                        point(total * static_cast<float>(i + 1) / segments));
        }
        return;
    }
    case UiImage::Fill::None:
        break;
    }
    if (s && img->sliced && (s->border[0] || s->border[1] || s->border[2] || s->border[3])) {
        // Nine quads: the borders keep their size (in reference px at this scale).
        const float k = item.scale;
        float bl = s->border[0] * k, bt = s->border[1] * k, br = s->border[2] * k,
              bb = s->border[3] * k;
        // When the box is smaller than its two borders together, they shrink in proportion: two
        // borders of 20 in a 30 pixel box become 15 each. The middle column is then empty and
        // skipped in the loop.
        const float fx = std::min(1.0f, r.width / std::max(1.0f, bl + br));
        const float fy = std::min(1.0f, r.height / std::max(1.0f, bt + bb));
        bl *= fx, br *= fx, bt *= fy, bb *= fy;
        const float xs[4] = {r.x, r.x + bl, r.x + r.width - br, r.x + r.width};
        const float ys[4] = {r.y, r.y + bt, r.y + r.height - bb, r.y + r.height};
        // Cuts in atlas pixels, taken from the unscaled borders. They pair up index by index with
        // the screen cuts, so corners show the whole border art at whatever size it is drawn.
        const float us[4] = {sx, sx + s->border[0], sx + sw - s->border[2], sx + sw};
        const float vs[4] = {sy, sy + s->border[1], sy + sh - s->border[3], sy + sh};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) {
                    continue;
                }
                addQuad(m, xs[i], ys[j], xs[i + 1], ys[j + 1], pAtlas->uv(us[i], vs[j]),
                        pAtlas->uv(us[i + 1], vs[j + 1]), c);
            }
        }
        return;
    }
    addQuad(m, r.x, r.y, r.x + r.width, r.y + r.height, uv0, uv1, c);
}

// Draws the lines that pLayoutLabel stored; nothing is measured here. A pixel size of 0 means the
// label has not been laid out yet. The colours are read afresh, so changing them needs no new
// layout.
void UiSystem::pAddLabel(const Item& item, GuiMesh& m) {
    const UiLabel* label = item.label;
    Font* f = font(label->bold);
    if (!f || label->text.empty() || label->pixelSize <= 0) {
        return;
    }
    const int px = label->pixelSize;
    const Rect r = inset(item.rect, label->padding * item.scale);
    const float pad = label->outline * item.scale;
    const auto& lines = label->lines;
    const float lh = f->lineHeight(px);
    const float total = lh * static_cast<float>(lines.size());
    float y = r.y;
    // Text taller than its box makes the difference negative, so centred text runs over equally at
    // top and bottom.
    if (label->vertical == UiLabel::Align::Center) {
        y += (r.height - total) * 0.5f;
    } else if (label->vertical == UiLabel::Align::End) {
        y += r.height - total;
    }
    struct Pass {
        Vec2 offset;
        Color color;
        int outline = 0; // grown glyphs of this many pixels
    };
    // At most shadow, outline and text: kept on the stack, as every label draws every frame.
    Pass passes[3];
    int passCount = 0;
    if (label->shadow.x != 0 || label->shadow.y != 0) {
        passes[passCount++] = {label->shadow * item.scale, label->shadowColor, 0};
    }
    if (label->outline > 0) {
        Color oc = label->outlineColor;
        if (label->contrastOutline) {
            // Perceived brightness decides: yellow (1, 1, 0) gives 0.886 and a dark outline, while
            // a grey of 0.2 gives 0.2 and a light one.
            const float lum =
                0.299f * label->color.r + 0.587f * label->color.g + 0.114f * label->color.b;
            oc = lum > 0.45f ? Color(0, 0, 0, 0.85f) : Color(1, 1, 1, 0.9f);
        }
        // A requested outline is at least one pixel wide, so it does not vanish on small screens.
        passes[passCount++] = {Vec2(0), oc, std::max(1, static_cast<int>(std::lround(pad)))};
    }
    passes[passCount++] = {Vec2(0), label->color, 0};
    const float ascent = f->ascent(px);
    // The whole text is drawn once per pass, shadow first and the letters last. Doing it glyph by
    // glyph would let one letter's outline cover its neighbour.
    for (int p = 0; p < passCount; ++p) {
        const Pass& pass = passes[p];
        const Color c = withAlpha(pass.color, item.alpha);
        if (c.a <= 0.001f) {
            continue;
        }
        float ly = y;
        for (const auto& line : lines) {
            float x = r.x + pad;
            if (label->horizontal == UiLabel::Align::Center) {
                x = r.x + (r.width - line.width) * 0.5f;
            } else if (label->horizontal == UiLabel::Align::End) {
                x = r.x + r.width - pad - line.width;
            }
            // Snap the pen to whole pixels so glyphs stay crisp.
            const float penX = std::round(x + pass.offset.x);
            const float baseline = std::round(ly + ascent + pass.offset.y);
            for (const UiLabel::CachedGlyph& cg : line.glyphs) {
                // The pointer is remembered in the label's cached glyph, so the font is asked once
                // and not every frame. It stays right because a change of text, size, outline or
                // font generation makes pLayoutLabel build new lines with empty pointers.
                const void*& cached = pass.outline > 0 ? cg.grown : cg.plain;
                if (cached == nullptr) {
                    cached = &f->glyph(cg.codePoint, px, *pAtlas, pass.outline);
                }
                const Font::Glyph& g = *static_cast<const Font::Glyph*>(cached);
                // A glyph without a picture, such as a space, adds no quad; its width is already
                // in the next glyph's pen position.
                if (g.width > 0) {
                    const float gx = std::round(penX + cg.x + g.offsetX), gy = baseline + g.offsetY;
                    addQuad(m, gx, gy, gx + g.width, gy + g.height,
                            pAtlas->uv(static_cast<float>(g.atlasX), static_cast<float>(g.atlasY)),
                            pAtlas->uv(static_cast<float>(g.atlasX + g.width),
                                       static_cast<float>(g.atlasY + g.height)),
                            c);
                }
            }
            ly += lh;
        }
    }
}

// Turns the last layout into vertices, in the order of pItems, and bakes glyphs that are still
// wanting into the atlas on the way. It does not lay out anything itself.
const GuiMesh& UiSystem::buildMesh() {
    // Keep the buffers' room from frame to frame.
    pMesh.vertices.clear();
    pMesh.indices.clear();
    pMesh.batches.clear();
    for (const Item& item : pItems) {
        const Object* o = item.object.get();
        // An input callback may have destroyed the object since layout, and the part pointers
        // would then dangle, so this test comes first.
        if (!o || item.alpha <= 0.001f) {
            continue;
        }
        if (item.image) {
            pAddImage(item, pMesh);
        }
        if (UiButton* b = item.button; b && b->focused && b->interactable) {
            // A frame around the focused button.
            const Rect f = inflate(item.rect, 3 * item.scale);
            const float t = std::max(2.0f, 3 * item.scale);
            const Vec2 w = pAtlas->whiteUv();
            const Color c = withAlpha(kFocusColor, item.alpha);
            // The side bars run between the top and bottom bars. Overlapping corners would show
            // darker when the frame is partly transparent.
            addQuad(pMesh, f.x, f.y, f.x + f.width, f.y + t, w, w, c);
            addQuad(pMesh, f.x, f.y + f.height - t, f.x + f.width, f.y + f.height, w, w, c);
            addQuad(pMesh, f.x, f.y + t, f.x + t, f.y + f.height - t, w, w, c);
            addQuad(pMesh, f.x + f.width - t, f.y + t, f.x + f.width, f.y + f.height - t, w, w, c);
        }
        if (item.label) {
            pAddLabel(item, pMesh);
        }
    }
    // Added last, so the fade covers the whole interface.
    const Color fc = fadeColor();
    if (fc.a > 0.001f) {
        const Vec2 s = screenSize();
        addQuad(pMesh, 0, 0, s.x, s.y, pAtlas->whiteUv(), pAtlas->whiteUv(), fc);
    }
    // Pictures, plain colours, text and the fade all sample the atlas, so one batch holds the lot;
    // an empty mesh gets none.
    if (!pMesh.indices.empty()) {
        GuiBatch b;
        b.texture = pAtlas->texture();
        b.firstIndex = 0;
        b.indexCount = static_cast<uint32_t>(pMesh.indices.size());
        pMesh.batches.push_back(b);
    }
    pAtlas->flush();
    return pMesh;
}

// Uses the boxes of the last layout, so dispatchUi has to run earlier in the frame. Without a
// renderer or a graphics context it does nothing.
void UiSystem::render() {
    if (!Runtime::exists()) {
        return;
    }
    auto* r = Runtime::current().subsystem<RenderSystem>();
    if (!r || !r->hasContext()) {
        return;
    }
    buildMesh();
    r->drawGui(pMesh);
}

// ---------------------------------------------------------------- input

void UiSystem::dispatchUi() {
    // First, so that touches and focus moves meet the boxes of this frame and not those of the
    // previous one.
    layout();
    pDispatchTouches();
    pDispatchKeys();
}

// Searches from the last drawn button back, so the topmost one wins. The state is tested again
// because a callback may have changed it since layout. Buttons that are not interactable or nearly
// invisible let the press through to what lies beneath. A padding of 8 at scale 1.5 adds 12 pixels
// on each side.
UiButton* UiSystem::buttonAt(Vec2 p) const {
    for (auto it = pButtons.rbegin(); it != pButtons.rend(); ++it) {
        UiButton* b = it->get();
        if (!b || !b->interactable || !b->isActiveAndEnabled()) {
            continue;
        }
        auto* r = b->object().get<UiRect>();
        if (!r || r->worldAlpha <= 0.01f) {
            continue;
        }
        if (inflate(r->rect, b->hitPadding * r->pixelScale).contains(p)) {
            return b;
        }
    }
    return nullptr;
}

// Answers only for buttons of the last layout. pDispatchKeys uses that to notice a focused button
// that is no longer shown, for example because a parent was hidden.
std::optional<Vec2> UiSystem::tapPoint(const Object* button) const {
    for (const auto& h : pButtons) {
        if (h && &h->object() == button) {
            if (auto* r = button->get<UiRect>()) {
                return centre(r->rect);
            }
        }
    }
    return std::nullopt;
}

// Only one field is edited at a time: the old one's flag is cleared before the new one is set.
// Passing null just ends the editing.
void UiSystem::beginEditing(UiTextInput* field) {
    if (UiTextInput* old = pEditing.get()) {
        old->editing = false;
    }
    pEditing = field;
    if (field) {
        field->editing = true;
    }
}

UiButton* UiSystem::focusedButton() const {
    return pFocus.get();
}

// Keeps the handle and the flag on the button in step; the flag is what makes buildMesh draw the
// frame.
void UiSystem::setFocus(UiButton* button) {
    if (UiButton* old = pFocus.get()) {
        old->focused = false;
    }
    pFocus = button;
    if (button) {
        button->focused = true;
    }
}

void UiSystem::pClick(UiButton& button) {
    Object* o = &button.object();
    if (!button.onClick && !o->get<UiTextInput>()) {
        return; // a blocker under a panel: nothing was pressed
    }
    // Noted before the callback runs, so the click is on record even if the callback throws.
    pClickLog.push_back(o->name());
    if (auto* input = o->get<UiTextInput>()) {
        input->editing = true;
        pEditing = input;
    }
    if (button.onClick) {
        // An exception from game code is logged here and goes no further, so the rest of the
        // frame's input and drawing still happens.
        try {
            button.onClick(o);
        } catch (const std::exception& e) {
            log::error(std::string("button ") + o->name() + ": " + e.what());
        }
    }
}

void UiSystem::pDispatchTouches() {
    if (!Runtime::exists()) {
        return;
    }
    auto* input = Runtime::current().subsystem<InputSystem>();
    if (!input) {
        return;
    }
    auto guard = [](UiButton::Callback& cb, Object* o) {
        if (cb) {
            try {
                cb(o);
            } catch (const std::exception& e) {
                log::error(std::string("button ") + o->name() + ": " + e.what());
            }
        }
    };
    for (const Touch& t : input->touches()) {
        if (t.phase == Touch::Phase::Began) {
            UiButton* b = buttonAt(t.position);
            // A press anywhere but on the field being edited ends the editing, also when it hits
            // no button.
            if (UiTextInput* field = pEditing.get();
                field && (!b || b->object().get<UiTextInput>() != field)) {
                field->editing = false;
                pEditing.reset();
            }
            if (b) {
                // Remembered per finger, as the release must be matched to the button where this
                // finger went down. The count lets two fingers hold one button, which looks
                // pressed until both are gone.
                pPressed[t.id] = b;
                ++b->pressCount;
                guard(b->onPress, &b->object());
            }
        } else if (t.phase == Touch::Phase::Ended) {
            auto it = pPressed.find(t.id);
            if (it == pPressed.end()) {
                continue;
            }
            UiButton* b = it->second.get();
            // Erased before the callbacks run: they may start a scene change, which clears the map
            // and would leave this iterator invalid.
            pPressed.erase(it);
            if (!b) {
                continue;
            }
            b->pressCount = std::max(0, b->pressCount - 1);
            guard(b->onRelease, &b->object());
            // Asked again after onRelease, which may have hidden or disabled the button. Sliding
            // off before letting go therefore gives a release but no click.
            if (buttonAt(t.position) == b && b->interactable) {
                pClick(*b);
            }
        }
    }
    // A button that went away (hidden, destroyed) lets go of its fingers.
    for (auto it = pPressed.begin(); it != pPressed.end();) {
        UiButton* b = it->second.get();
        if (!b || !b->isActiveAndEnabled()) {
            // The holder still hears onRelease, so whatever it began on press can stop, but there
            // is no click.
            if (b) {
                b->pressCount = std::max(0, b->pressCount - 1);
                guard(b->onRelease, &b->object());
            }
            it = pPressed.erase(it);
        } else {
            ++it;
        }
    }
}

// Each key goes to one taker, in this order: a panel capturing keys, the text field being edited,
// the back action, then focus movement. Each stage returns when it has used the input, so one key
// press does not act twice.
void UiSystem::pDispatchKeys() {
    if (!Runtime::exists()) {
        return;
    }
    auto* input = Runtime::current().subsystem<InputSystem>();
    if (!input) {
        return;
    }
    if (captureKeys) {
        return; // a panel is waiting for the key to bind
    }
    if (UiTextInput* field = pEditing.get()) {
        // A field that was hidden stops editing, and the keys then go on to the normal handling
        // below.
        if (!field->isActiveAndEnabled()) {
            field->editing = false;
            pEditing.reset();
        } else {
            const std::string& typed = input->inputString();
            for (size_t i = 0; i < typed.size();) {
                const size_t start = i;
                const uint32_t cp = utf8Next(typed, i);
                if (cp == '\b') {
                    utf8PopBack(field->text);
                } else if (cp == '\n' || cp == '\r') {
                    // Editing ends before onSubmit is called, so the callback may start editing
                    // again and have that stick. Anything typed after the line break in the same
                    // frame is dropped.
                    field->editing = false;
                    pEditing.reset();
                    if (field->onSubmit) {
                        field->onSubmit(field->text);
                    }
                    break;
                } else if (cp >= 32 && cp != 0x7f && utf8Length(field->text) < field->maxLength) {
                    // Copies all bytes of the character at once: a letter that takes two bytes in
                    // UTF-8 is added whole or, at the length limit, not at all.
                    field->text += typed.substr(start, i - start);
                }
            }
            if (input->keyDown("escape")) {
                field->editing = false;
                pEditing.reset();
            }
            return; // the keys are the field's this frame
        }
    }
    // The pad's start button is Escape; on screens where nothing drives, B backs out too.
    const bool back = input->keyDown("escape") || input->keyDown("pad start") ||
                      (focusNavigation && input->keyDown("pad b"));
    if (back && onBack) {
        try {
            onBack();
        } catch (const std::exception& e) {
            log::error(std::string("back: ") + e.what());
        }
        return;
    }
    // Turning navigation off also takes the focus away, so no frame stays around a button that the
    // keys no longer reach.
    if (!focusNavigation) {
        if (pFocus) {
            setFocus(nullptr);
        }
        return;
    }
    if (UiButton* f = pFocus.get(); f && (!f->isActiveAndEnabled() || !tapPoint(&f->object()))) {
        setFocus(nullptr);
    }
    auto any = [input](std::initializer_list<const char*> aKeys) {
        for (const char* k : aKeys) {
            if (input->keyDown(k)) {
                return true;
            }
        }
        return false;
    };
    // One step per frame at most; the first direction that matches wins.
    if (any({"up", "pad dpad up", "pad left stick up"})) {
        pMoveFocus(Vec2(0, -1));
    } else if (any({"down", "pad dpad down", "pad left stick down"})) {
        pMoveFocus(Vec2(0, 1));
    } else if (any({"left", "a", "pad dpad left", "pad left stick left"})) {
        pMoveFocus(Vec2(-1, 0));
    } else if (any({"right", "d", "pad dpad right", "pad left stick right"})) {
        pMoveFocus(Vec2(1, 0));
    } else if (any({"return", "keypad enter", "space", "pad a"}) && pFocus) {
        // A key press goes straight to the click, without onPress or onRelease, so a button that
        // must work from the keyboard needs onClick.
        pClick(*pFocus);
    }
}

// Moves the focus to the best button in one direction. With no focus yet it picks the first
// candidate in layout order. If nothing lies that way the focus stays put; it does not wrap
// around.
void UiSystem::pMoveFocus(Vec2 dir) {
    std::vector<UiButton*> candidates;
    for (auto& h : pButtons) {
        UiButton* b = h.get();
        if (b && b->focusable && b->interactable && b->object().get<UiRect>() &&
            b->object().get<UiRect>()->worldAlpha > 0.01f) {
            candidates.push_back(b);
        }
    }
    if (candidates.empty()) {
        return;
    }
    UiButton* cur = pFocus.get();
    if (!cur) {
        setFocus(candidates.front());
        return;
    }
    const Vec2 from = centre(cur->object().get<UiRect>()->rect);
    UiButton* best = nullptr;
    float bestScore = 1e30f;
    for (UiButton* b : candidates) {
        if (b == cur) {
            continue;
        }
        const Vec2 d = centre(b->object().get<UiRect>()->rect) - from;
        // Splits the way to the candidate into the part along the direction and the part across
        // it. Buttons level with the current one or behind it are skipped.
        const float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1) {
            continue;
        }
        const float across = std::abs(d.x * dir.y - d.y * dir.x);
        // Sideways distance counts double, so buttons in line are preferred. Going down, one 200
        // straight below scores 200, while one 100 below and 80 aside scores 100 + 160 = 260 and
        // loses.
        const float score = along + 2 * across;
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    if (best) {
        setFocus(best);
    }
}

// ---------------------------------------------------------------- tweens, fade

void UiSystem::animate(float dt) {
    (void)dt;
    // Two clocks are read: tweens that ignore the time scale and the fade use real time, so they
    // keep moving while the game is paused.
    const float real = Runtime::exists() ? Runtime::current().time().realDeltaTime : 0.0f;
    const float game = Runtime::exists() ? Runtime::current().time().deltaTime : 0.0f;
    std::erase_if(pTweens, [](const Handle<UiTween>& h) { return !h; });
    // Stepped from a copy, because a step may run code that adds tweens, and growing the list
    // would invalidate the loop. The handles are checked again, as a step may also destroy a later
    // tween.
    auto tweens = pTweens;
    for (auto& h : tweens) {
        if (UiTween* t = h.get(); t && t->isActiveAndEnabled()) {
            t->step(t->ignoreTimeScale ? real : game);
        }
    }
    if (pFadeTime < pFadeDuration) {
        pFadeTime += real;
    }
}

// Starts at once and replaces a fade still under way. A duration of 0 or less shows the end colour
// immediately.
void UiSystem::fade(Color from, Color to, float duration) {
    pFadeFrom = from;
    pFadeTo = to;
    pFadeTime = 0;
    pFadeDuration = std::max(0.0f, duration);
}

Color UiSystem::fadeColor() const {
    if (pFadeDuration <= 0) {
        return pFadeTo;
    }
    // Halfway from clear to opaque black gives alpha 0.5. After the end the share stays at 1, so
    // the end colour remains over the screen until another fade replaces it.
    const float t = std::clamp(pFadeTime / pFadeDuration, 0.0f, 1.0f);
    return Color(
        pFadeFrom.r + (pFadeTo.r - pFadeFrom.r) * t, pFadeFrom.g + (pFadeTo.g - pFadeFrom.g) * t,
        pFadeFrom.b + (pFadeTo.b - pFadeFrom.b) * t, pFadeFrom.a + (pFadeTo.a - pFadeFrom.a) * t);
}

} // namespace engine
