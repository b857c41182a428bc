/*
 * Builds a viewing scene around one template. Registration only checks that the template loads and
 * stores a builder; the work happens when the scene is built. The builder places the template,
 * adds a further template at each marker whose name it can translate, then a sun, fog and ambient
 * light. The camera is either mounted on a named dummy or set back far enough to frame the whole
 * model. Lighting has to come before the camera, which takes its clear colour from the fog and may
 * push the fog distances out.
 */
#include "game/PreviewScene.h"

#include "engine/anim/Animation.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/core/Data.h"
#include "game/core/DicEntry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace {

// True for a name ending in three digits with at least one character before them, so cutting the
// digits off never leaves an empty name. The casts are needed because std::isdigit is undefined
// for negative values.
bool endsWithSerial(const std::string& name) {
    return name.size() > 3 && std::isdigit(static_cast<unsigned char>(name[name.size() - 1])) &&
           std::isdigit(static_cast<unsigned char>(name[name.size() - 2])) &&
           std::isdigit(static_cast<unsigned char>(name[name.size() - 3]));
}

// The template a track marker stands for, as the run manager will place it.
std::string templateForMarker(const std::string& name) {
    // Tested before the serial number, so a start marker counts with or without digits at its end.
    if (name.find("StartPos") != std::string::npos) {
        return Data::playerCar + "_Prefab"; // the player's car waits at the start
    }
    if (!endsWithSerial(name)) {
        size_t b = name.find("_Building");
        // Whatever follows "_Building" is dropped: "Bank_Building_A" gives "Bank_Prefab". A name
        // that starts with "_Building" has nothing to build from and is no marker.
        if (b != std::string::npos && b > 0) {
            return name.substr(0, b) + "_Prefab";
        }
        return "";
    }
    std::string base = name.substr(0, name.size() - 3);
    // The specific pick-ups come before the general "PickUp_" case because they drop any variant
    // suffix: "PickUp_CoinGold012" gives "PickUp_Coin", where the general case would give
    // "PickUp_CoinGold".
    if (base.rfind("PickUp_Coin", 0) == 0) {
        return "PickUp_Coin";
    }
    if (base.rfind("PickUp_SecretCrate", 0) == 0) {
        return "PickUp_SecretCrate";
    }
    if (base.rfind("PickUp_ExplosionTrigger", 0) == 0) {
        return "PickUp_ExplosionTrigger";
    }
    if (base.rfind("PickUp_", 0) == 0) {
        return base;
    }
    if (base.rfind("Destructible_C4", 0) == 0) {
        return "Prefabs/Destructibles/Destructible_C4";
    }
    if (base.rfind("Destructible_", 0) == 0) {
        return "Prefabs/Destructibles/" + base;
    }
    if (base.rfind("TrafficStatic_", 0) == 0) {
        // 14 is the length of "TrafficStatic_", so "TrafficStatic_Van003" gives
        // "Prefabs/Traffic/Traffic_Van", the same template as the moving "Traffic_Van003".
        return "Prefabs/Traffic/Traffic_" + base.substr(14);
    }
    if (base.rfind("Traffic_", 0) == 0) {
        return "Prefabs/Traffic/" + base;
    }
    if (base.rfind("Object_", 0) == 0) {
        return base;
    }
    // An empty result tells the caller that the object is not a marker.
    return "";
}

// Writes a full set of defaults first, then overrides only the values the shared data has, so a
// template without track settings keeps the clear day.
void applyTrackLighting(engine::Runtime& rt, const std::string& templateName) {
    auto* render = rt.subsystem<engine::RenderSystem>();
    if (!render) {
        return;
    }
    engine::RenderSettings& s = render->settings();
    // A clear day until the track's own settings say otherwise.
    s.ambient = engine::Color(0.45f, 0.47f, 0.52f, 0);
    s.fog = true;
    s.fogMode = engine::RenderSettings::FogMode::Linear;
    s.fogColor = engine::Color(0.72f, 0.82f, 0.95f, 1);
    s.fogStart = 150;
    s.fogEnd = 700;
    // "Track1_Prefab" is lit by "TrackSettings"/"Track1" when the data has it.
    std::string key = templateName.substr(0, templateName.find("_Prefab"));
    try {
        const DicEntry* ts = Data::Shared.find("TrackSettings");
        const DicEntry* t = ts ? ts->d().find(key) : nullptr;
        if (!t) {
            return;
        }
        const EntryDict& d = t->d();
        auto floats = [](const DicEntry* e) {
            std::vector<float> v;
            for (const auto& x : e->l()) {
                v.push_back(x->f());
            }
            return v;
        };
        // A list shorter than three makes at() throw, which ends the overrides there: with a short
        // "FC" the ambient colour from "AL" stays applied, while "FSD" and "FED" are not read.
        if (const DicEntry* al = d.find("AL")) {
            auto v = floats(al);
            s.ambient = engine::Color(v.at(0), v.at(1), v.at(2), 0);
        }
        if (const DicEntry* fc = d.find("FC")) {
            auto v = floats(fc);
            s.fogColor = engine::Color(v.at(0), v.at(1), v.at(2), 1);
        }
        if (const DicEntry* e = d.find("FSD")) {
            s.fogStart = e->f();
        }
        if (const DicEntry* e = d.find("FED")) {
            s.fogEnd = e->f();
        }
    } catch (const std::exception& e) {
        engine::log::warning(std::string("Preview: track lighting not applied: ") + e.what());
    }
}

} // namespace

bool RegisterPreviewScene(engine::Runtime& runtime, const std::string& templateName,
                          const std::string& viewDummy) {
    // Loading here lets a wrong name fail at registration, before any scene is built.
    if (!runtime.resources().load<engine::Template>(templateName)) {
        engine::log::error("Preview: no template named " + templateName);
        return false;
    }
    // Both names are captured by value because the builder outlives this call.
    runtime.registerScene("Preview", [templateName, viewDummy](engine::Runtime& rt) {
        auto tpl = rt.resources().load<engine::Template>(templateName);
        engine::Object* placed = rt.instantiate(*tpl->root);

        // A track shows what its markers will become.
        std::vector<engine::Object*> markers;
        placed->visit([&](engine::Object& o) {
            // The root is left out, so a template whose own name reads like a marker is not placed
            // a second time on itself.
            if (&o != placed && !templateForMarker(o.name()).empty()) {
                markers.push_back(&o);
            }
            return true;
        });
        // Placing waits until the walk is over, so no objects are created while the tree is being
        // visited. A marker whose template does not load is passed over.
        for (engine::Object* m : markers) {
            std::string name = templateForMarker(m->name());
            if (auto t = rt.resources().load<engine::Template>(name)) {
                rt.instantiate(*t->root, m->transform().position(), m->transform().rotation());
            }
        }

        engine::Object* sun = rt.createObject("Directional light");
        auto* light = sun->add<engine::Light>();
        light->type = engine::Light::Type::Directional;
        light->intensity = 1.9f; // in linear values, as bright as the game's street
        sun->transform().setRotation(engine::euler(50, -30, 0));
        applyTrackLighting(rt, templateName);

        engine::Object* camObj = rt.createObject("Main Camera");
        auto* cam = camObj->add<engine::Camera>();
        cam->fieldOfView = Data::carFoV;
        cam->farClip = 2000;
        if (auto* render = rt.subsystem<engine::RenderSystem>()) {
            cam->clearColor = render->settings().fogColor; // the horizon melts into the fog
        }
        engine::Object* dummy = viewDummy.empty() ? nullptr : placed->findInDescendants(viewDummy);
        if (!viewDummy.empty() && !dummy) {
            engine::log::warning("Preview: no dummy named " + viewDummy + "; showing an overview");
        }
        if (dummy) {
            // Views are posed by the track's camera animation: play it.
            for (engine::Object* o = dummy; o; o = o->parent()) {
                if (auto* anim = o->get<engine::Animation>()) {
                    anim->play();
                    anim->sample();
                    break;
                }
            }
            // Ride the dummy, so an animated view moves as it will in the game.
            engine::Object* mount = dummy->childCount() > 0 ? dummy->child(0) : dummy;
            camObj->setParent(mount, false);
            camObj->transform().setLocalPosition(engine::Vec3(0));
            // The race camera hangs on its dummies turned half round.
            camObj->transform().setLocalRotation(engine::euler(0, 180, 0));
        } else {
            // Three-quarter view over what the template draws: its renderers' bounds (its
            // node positions when it draws nothing), far enough back that all of it shows.
            bool any = false;
            engine::Bounds b(placed->transform().position(), engine::Vec3(0));
            placed->visit([&](engine::Object& o) {
                if (auto* r = o.get<engine::MeshRenderer>()) {
                    engine::Bounds rb = r->bounds();
                    // The first renderer replaces the starting point instead of growing it;
                    // otherwise a root far from its meshes would stretch the bounds and push the
                    // camera back.
                    if (!any) {
                        b = rb;
                        any = true;
                    } else {
                        b.encapsulate(rb);
                    }
                }
                return true;
            });
            if (!any) {
                placed->visit([&](engine::Object& o) {
                    b.encapsulate(o.transform().position());
                    return true;
                });
            }
            // The floor keeps a template with a single node, or none that spread out, from giving
            // a distance of zero.
            float radius = std::max(engine::length(b.extents), 0.05f);
            float halfFov = cam->fieldOfView * 0.5f * engine::kDeg2Rad;
            // Distance at which a sphere of this radius fits the view angle, plus a tenth: radius
            // 10 at 60 degrees gives 10 / 0.5 * 1.1 = 22. The 0.1 rad floor keeps a very narrow
            // view from dividing by almost zero.
            float distance = radius / std::sin(std::max(halfFov, 0.1f)) * 1.1f;
            engine::Vec3 dir = engine::normalize(engine::Vec3(0.9f, 0.7f, 0.9f));
            camObj->transform().setPosition(b.center + dir * distance);
            camObj->transform().lookAt(b.center);
            // The clip planes only ever widen: a tiny model at distance 0.11 pulls the near plane
            // in to 0.0011 at most, and a huge one pushes the far plane out.
            cam->nearClip = std::min(cam->nearClip, std::max(distance * 0.01f, 0.001f));
            cam->farClip = std::max(cam->farClip, distance * 4 + radius * 2);
            // From this far out the game's fog would hide it all: thin it past the model.
            if (auto* render = rt.subsystem<engine::RenderSystem>()) {
                engine::RenderSettings& s = render->settings();
                // With radius 500 and distance 1100 the fog runs from 1100 to 2100, so it starts
                // at the model's centre and is about half thick at its far side. Small models keep
                // the track's values.
                s.fogStart = std::max(s.fogStart, distance);
                s.fogEnd = std::max(s.fogEnd, distance + radius * 2);
            }
        }
        // What the template animates plays, looping, so an artist sees it move (a copy of
        // each clip: the template's own stay as they are).
        placed->visit([&](engine::Object& o) {
            for (engine::Animation* anim : o.getAll<engine::Animation>()) {
                // An animation already playing, such as one started for the view above, keeps its
                // clips and wrap modes.
                if (anim->clips.empty() || anim->isPlaying()) {
                    continue;
                }
                for (auto& clip : anim->clips) {
                    if (clip && clip->wrapMode == engine::WrapMode::Once) {
                        auto looping = std::make_shared<engine::AnimationClip>(*clip);
                        looping->wrapMode = engine::WrapMode::Loop;
                        // The clip is a reference into this component's list, so the assignment
                        // swaps the looping copy in before play. Clips with other wrap modes stay
                        // shared.
                        clip = looping;
                    }
                }
                anim->play();
            }
            return true;
        });
    });
    return true;
}
