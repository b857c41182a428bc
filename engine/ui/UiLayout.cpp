/*
 * Turns a JSON description of a panel into a tree of interface objects. loadUiLayout fetches the
 * text by panel name and hands it to buildUiLayout, which parses it and lets build create an
 * object per element, add the components its keys ask for and then recurse into the children.
 * Small readers for vectors, colours, alignments and anchors take a fallback, so a key that is
 * left out keeps the default. Bad data travels as an exception: build puts the element's name in
 * front of the message, and buildUiLayout turns it into a null result.
 */
#include "engine/ui/UiLayout.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiLocalizedLabel.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTextInput.h"
#include "engine/ui/UiTween.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace engine {

namespace {

using json = nlohmann::json;

// A single number fills both components, so 2 means (2, 2). Callers pass json() for an absent key,
// which is null and gives the fallback; an array that does not hold exactly two values throws.
Vec2 vec2(const json& j, Vec2 fallback) {
    if (j.is_number()) {
        return Vec2(j.get<float>());
    }
    if (j.is_array() && j.size() == 2) {
        return Vec2(j[0].get<float>(), j[1].get<float>());
    }
    if (j.is_null()) {
        return fallback;
    }
    throw std::runtime_error("expected a number or [x, y], got " + j.dump());
}

Color color(const json& j, Color fallback) {
    if (j.is_null()) {
        return fallback;
    }
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#') {
            s = s.substr(1);
        }
        if (s.size() != 6 && s.size() != 8) {
            throw std::runtime_error("colour \"" + j.get<std::string>() + "\" is not #rrggbb[aa]");
        }
        // Each pair of hex digits becomes 0..1: "#ff8000" gives (1, 0.502, 0), and without a
        // fourth pair the alpha is 1.
        auto part = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
        return Color(part(0), part(2), part(4), s.size() == 8 ? part(6) : 1.0f);
    }
    // The array form counts 0 to 255 for the alpha too, so [255, 255, 255, 128] is white at about
    // half opacity.
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        return Color(j[0].get<float>() / 255, j[1].get<float>() / 255, j[2].get<float>() / 255,
                     j.size() == 4 ? j[3].get<float>() / 255 : 1.0f);
    }
    throw std::runtime_error("bad colour " + j.dump());
}

// One vocabulary serves both axes: "left" and "top" are the same value, as are "right" and
// "bottom". The field the caller assigns decides which axis is meant.
UiLabel::Align align(const json& j, UiLabel::Align fallback) {
    if (j.is_null()) {
        return fallback;
    }
    const std::string s = j.get<std::string>();
    if (s == "left" || s == "top") {
        return UiLabel::Align::Start;
    }
    if (s == "center" || s == "middle") {
        return UiLabel::Align::Center;
    }
    if (s == "right" || s == "bottom") {
        return UiLabel::Align::End;
    }
    throw std::runtime_error("bad alignment \"" + s + "\"");
}

// Anchor presets: where on the parent the element hangs, and its pivot.
void anchor(const json& j, UiRect::Placement& r, bool& stretched) {
    // Cleared first, because a null anchor returns early and must leave the placement as the
    // caller filled it, with no stretching reported.
    stretched = false;
    if (j.is_null()) {
        return;
    }
    if (j.is_array() && j.size() == 4) {
        r.anchorMin = Vec2(j[0].get<float>(), j[1].get<float>());
        r.anchorMax = Vec2(j[2].get<float>(), j[3].get<float>());
        stretched = r.anchorMin != r.anchorMax;
        // The pivot follows the anchors: [0, 0, 1, 0] gives (0.5, 0), the middle of the parent's
        // top edge. A layout that wants another pivot sets it with its own key, which build reads
        // after this.
        r.pivot = (r.anchorMin + r.anchorMax) * 0.5f;
        return;
    }
    const std::string s = j.get<std::string>();
    struct Preset {
        const char* name;
        float x0, y0, x1, y1;
    };
    static const Preset kPresets[] = {
        {"top-left", 0, 0, 0, 0},
        {"top", 0.5f, 0, 0.5f, 0},
        {"top-right", 1, 0, 1, 0},
        {"left", 0, 0.5f, 0, 0.5f},
        {"center", 0.5f, 0.5f, 0.5f, 0.5f},
        {"right", 1, 0.5f, 1, 0.5f},
        {"bottom-left", 0, 1, 0, 1},
        {"bottom", 0.5f, 1, 0.5f, 1},
        {"bottom-right", 1, 1, 1, 1},
        {"stretch", 0, 0, 1, 1},
        {"stretch-top", 0, 0, 1, 0},
        {"stretch-bottom", 0, 1, 1, 1},
        {"stretch-left", 0, 0, 0, 1},
        {"stretch-right", 1, 0, 1, 1},
        {"stretch-middle", 0, 0.5f, 1, 0.5f},
    };
    for (const Preset& p : kPresets) {
        if (s == p.name) {
            r.anchorMin = Vec2(p.x0, p.y0);
            r.anchorMax = Vec2(p.x1, p.y1);
            r.pivot = (r.anchorMin + r.anchorMax) * 0.5f;
            // One differing axis is enough to count as stretched, so "stretch-top" does although
            // its height has no span.
            stretched = r.anchorMin != r.anchorMax;
            return;
        }
    }
    throw std::runtime_error("unknown anchor \"" + s + "\"");
}

// Creates the object for one element and, by recursion, its subtree. The keys are read in a fixed
// order, since later ones lean on earlier ones: the size on the anchor, the portrait placement on
// the finished landscape one, the text field on the button.
Object* build(Runtime& rt, const json& j, Object* parent) {
    if (!j.is_object()) {
        throw std::runtime_error("an element must be an object");
    }
    const std::string name = j.value("name", std::string("Element"));
    Object* o = rt.createObject(name);
    if (parent) {
        o->setParent(parent, false);
    }
    try {
        if (j.contains("canvas")) {
            auto* c = o->add<UiCanvas>();
            const json& cj = j["canvas"];
            if (cj.is_object()) {
                c->referenceSize = vec2(cj.value("reference", json()), c->referenceSize);
                c->sortOrder = cj.value("sort", 0);
            }
        }
        auto* r = o->add<UiRect>();
        bool stretched = false;
        UiRect::Placement hang;
        // A canvas fills the screen unless told otherwise; any other element hangs from its
        // parent's centre.
        anchor(j.value("anchor", json(j.contains("canvas") ? "stretch" : "center")), hang,
               stretched);
        r->anchorMin = hang.anchorMin;
        r->anchorMax = hang.anchorMax;
        r->pivot = hang.pivot;
        // The size is added to the span between the anchors, so the usual default of 100 would
        // make a stretched box overhang its parent. Both axes are zeroed: a "stretch-top" element
        // has no height until "size" gives one, for example [0, 60].
        if (stretched) {
            r->size = Vec2(0);
        }
        r->pivot = vec2(j.value("pivot", json()), r->pivot);
        r->position = vec2(j.value("pos", json()), r->position);
        r->size = vec2(j.value("size", json()), r->size);
        r->scale = vec2(j.value("scale", json()), r->scale);
        r->alpha = j.value("alpha", 1.0f);
        r->safeArea = j.value("safe", false);
        if (j.contains("portrait")) {
            // What differs on a screen taller than wide; the rest stays as above.
            const json& pj = j["portrait"];
            UiRect::Placement p;
            // Starts as a copy of the landscape values, so the layout names just what changes. An
            // element stretched in landscape brings its zero size along and needs a "size" here if
            // its portrait anchor is a point.
            p.anchorMin = r->anchorMin;
            p.anchorMax = r->anchorMax;
            p.pivot = r->pivot;
            p.position = r->position;
            p.size = r->size;
            if (pj.contains("anchor")) {
                bool otherStretched = false;
                anchor(pj["anchor"], p, otherStretched);
                if (otherStretched) {
                    p.size = Vec2(0);
                }
            }
            p.pivot = vec2(pj.value("pivot", json()), p.pivot);
            p.position = vec2(pj.value("pos", json()), p.position);
            p.size = vec2(pj.value("size", json()), p.size);
            p.fontSize = pj.value("font", 0.0f);
            // The scale stays unset without the key, and the interface system then leaves the
            // element's scale alone when the screen turns.
            if (pj.contains("scale")) {
                p.scale = vec2(pj["scale"], Vec2(1));
            }
            r->portrait = p;
        }
        if (j.contains("image")) {
            const json& ij = j["image"];
            auto* img = o->add<UiImage>();
            // The short form "image": "name" sets the sprite and keeps the default white,
            // unfilled, unsliced look.
            if (ij.is_string()) {
                img->sprite = ij.get<std::string>();
            } else {
                img->sprite = ij.value("sprite", std::string());
                img->color = color(ij.value("color", json()), img->color);
                const std::string fill = ij.value("fill", std::string("none"));
                img->fill = fill == "horizontal" ? UiImage::Fill::Horizontal
                            : fill == "vertical" ? UiImage::Fill::Vertical
                            : fill == "radial"   ? UiImage::Fill::Radial
                            : fill == "none"     ? UiImage::Fill::None
                                                 : throw std::runtime_error("bad fill " + fill);
                img->fillAmount = ij.value("amount", 1.0f);
                img->sliced = ij.value("sliced", false);
                img->preserveAspect = ij.value("aspect", false);
            }
        }
        if (j.contains("label")) {
            const json& lj = j["label"];
            auto* l = o->add<UiLabel>();
            l->text = lj.value("text", std::string());
            l->fontSize = lj.value("size", l->fontSize);
            // Needs fontSize to be read already: a label of size 8 gets a minimum of 8, not the
            // default 10, so the minimum never starts above the size unless "min" says so.
            l->minFontSize = lj.value("min", std::min(l->minFontSize, l->fontSize));
            l->bold = lj.value("bold", true);
            l->color = color(lj.value("color", json()), l->color);
            l->horizontal = align(lj.value("align", json()), l->horizontal);
            l->vertical = align(lj.value("valign", json()), l->vertical);
            l->wrap = lj.value("wrap", false);
            l->shrinkToFit = lj.value("shrink", true);
            l->outline = lj.value("outline", 0.0f);
            l->outlineColor = color(lj.value("outlineColor", json()), l->outlineColor);
            l->contrastOutline = lj.value("contrast", false);
            l->shadow = vec2(lj.value("shadow", json()), l->shadow);
            // A text field's text keeps off its frame unless the layout says otherwise.
            l->padding =
                vec2(lj.value("padding", json()), j.contains("input") ? Vec2(18, 0) : l->padding);
            l->shadowColor = color(lj.value("shadowColor", json()), l->shadowColor);
            // With a key the layout pass overwrites the label's text from the localisation table,
            // so "text" is what shows when there is no table.
            if (lj.contains("key")) {
                auto* ll = o->add<UiLocalizedLabel>();
                ll->key = lj["key"].get<std::string>();
                ll->prefix = lj.value("prefix", std::string());
                ll->suffix = lj.value("suffix", std::string());
                for (const json& a : lj.value("args", json::array())) {
                    // Strings go in bare and other values as their JSON text: "5" and 5 both give
                    // 5, without quotes.
                    ll->args.push_back(a.is_string() ? a.get<std::string>() : a.dump());
                }
            }
        }
        if (j.contains("button")) {
            auto* b = o->add<UiButton>();
            const json& bj = j["button"];
            // "button": true is enough for the defaults; only an object carries settings. The
            // callbacks stay empty here and are attached by whoever looks the element up.
            if (bj.is_object()) {
                b->hitPadding = bj.value("padding", b->hitPadding);
                b->focusable = bj.value("focusable", true);
                b->pressedScale = bj.value("pressedScale", b->pressedScale);
            }
        }
        if (j.contains("input")) {
            const json& ij = j["input"];
            auto* in = o->add<UiTextInput>();
            in->placeholder = ij.value("placeholder", std::string());
            in->maxLength = ij.value("max", in->maxLength);
            // Presses are found through buttons, so a text field needs one to be tapped into
            // editing. The check keeps the button that the "button" key may have added above.
            if (!o->get<UiButton>()) {
                o->add<UiButton>();
            }
        }
        if (j.contains("tweens") || j.contains("tween")) {
            // A single "tween" is wrapped into a list so both spellings share the loop; when both
            // keys are present, "tweens" wins. An unknown property throws, while an unknown style
            // plays once.
            json list = j.contains("tweens") ? j["tweens"] : json::array({j["tween"]});
            for (const json& tj : list) {
                auto* t = o->add<UiTween>();
                const std::string prop = tj.value("property", std::string("scale"));
                t->property = prop == "position" ? UiTween::Property::Position
                              : prop == "alpha"  ? UiTween::Property::Alpha
                              : prop == "scale"  ? UiTween::Property::Scale
                                                 : throw std::runtime_error("bad tween " + prop);
                const std::string style = tj.value("style", std::string("once"));
                t->style = style == "loop"       ? UiTween::Style::Loop
                           : style == "pingpong" ? UiTween::Style::PingPong
                                                 : UiTween::Style::Once;
                t->from = vec2(tj.value("from", json()), t->from);
                t->to = vec2(tj.value("to", json()), t->to);
                t->duration = tj.value("duration", t->duration);
                t->delay = tj.value("delay", 0.0f);
                t->playOnEnable = tj.value("auto", false);
            }
        }
        for (const json& c : j.value("children", json::array())) {
            build(rt, c, o);
        }
        // Last, so the children are built while the element counts as shown.
        if (!j.value("active", true)) {
            o->setActive(false);
        }
    } catch (const std::exception& e) {
        // Each level adds its name on the way up, so the message reads like a path: "Panel:
        // Buttons: Start: bad alignment".
        throw std::runtime_error(name + ": " + e.what());
    }
    return o;
}

} // namespace

// Syntax errors from the parser and content errors from build end the same way, as a null result.
// The caller may pass no error string and then learns only that it failed.
Object* buildUiLayout(Runtime& runtime, const std::string& text, Object* parent,
                      std::string* error) {
    try {
        json j = json::parse(text);
        return build(runtime, j, parent);
    } catch (const std::exception& e) {
        if (error) {
            *error = e.what();
        }
        return nullptr;
    }
}

Object* loadUiLayout(Runtime& runtime, const std::string& name, Object* parent) {
    auto text = runtime.resources().load<TextAsset>("Data/Layouts/" + name + ".json");
    if (!text) {
        log::error("Resource not found: Data/Layouts/" + name + ".json");
        return nullptr;
    }
    std::string error;
    // The root is null only after an exception, so the message logged below is filled in whenever
    // it is used.
    Object* root = buildUiLayout(runtime, text->text, parent, &error);
    if (!root) {
        log::error("Layout " + name + ": " + error);
    }
    return root;
}

} // namespace engine
