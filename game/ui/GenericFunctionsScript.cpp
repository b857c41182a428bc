/*
 * Carries out fades requested by preset name and offers the small scene and text helpers used
 * around the race display. A fade request can start a screen fade through the UI system, or be
 * translated into an operation name and offered to the behaviours on the object "Interface" until
 * one accepts it. The flare helper builds its object from a layout and leaves its own tween
 * callbacks to remove it later. Functions that touch the scene first check that a runtime exists,
 * and the conversions depend on nothing but their arguments.
 */
#include "game/ui/GenericFunctionsScript.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTween.h"
#include "game/core/GameError.h"

#include <cstdlib>
#include <map>

void GenericFunctionsScript::Fade(const std::string& fadePreset) {
    engine::log::info("FOLOSIM FADER-UL");
    // The presets that carry an action, and the interface operation each runs.
    static const std::map<std::string, std::string> kActions{
        {"ToBlackAndStartGame", "StartGame"}, {"ToBlackAndMenu", "QuitToMenu"},
        {"ToBlackAndRestart", "Restart"},     {"ToBlackAndRetry", "Retry"},
        {"ToBlackAndContinue", "Continue"},   {"ToBlackAndComplete", "Complete"},
    };
    // The table holds "ToBlackAnd..." names and the fade below wants a "From" prefix, so a preset
    // takes one path or the other.
    auto action = kActions.find(fadePreset);
    if (engine::Runtime::exists() && fadePreset.rfind("From", 0) == 0) {
        // The "From..." presets fade the screen in from white or black.
        if (auto* ui = engine::UiSystem::current()) {
            // "FromWhite..." starts at 85% white and other "From" names at full black; "Quick"
            // anywhere in the name shortens 0.5 to 0.2. The target colour keeps r, g and b and
            // drops alpha to 0, so the tint does not shift on the way out.
            const bool white = fadePreset.rfind("FromWhite", 0) == 0;
            const engine::Color c =
                white ? engine::Color(1, 1, 1, 0.85f) : engine::Color(0, 0, 0, 1);
            const bool quick = fadePreset.find("Quick") != std::string::npos;
            ui->fade(c, engine::Color(c.r, c.g, c.b, 0), quick ? 0.2f : 0.5f);
        }
    }
    if (action == kActions.end() || !engine::Runtime::exists()) {
        return;
    }
    engine::Object* interface = engine::Runtime::current().find("Interface");
    if (interface == nullptr) {
        return;
    }
    // The interface controller answers by operation name; the first behaviour
    // of the object that has the operation runs it.
    for (size_t i = 0; i < interface->componentCount(); ++i) {
        // The cast gives null for a component that is not a behaviour, and one already marked for
        // destruction is passed over. Stopping at the first success keeps the action from running
        // twice.
        auto* behaviour = dynamic_cast<engine::Behaviour*>(interface->component(i));
        if (behaviour != nullptr && !behaviour->destroyRequested() &&
            behaviour->invoke(action->second)) {
            return;
        }
    }
}

engine::Object* GenericFunctionsScript::FindChild(engine::Object* anObject,
                                                  const std::string& aName) {
    if (anObject == nullptr) {
        return nullptr;
    }
    // The index is unsigned, so it is tested before it is decremented: three children give 2, 1,
    // 0, and an object without children skips the loop.
    for (size_t i = anObject->childCount(); i-- > 0;) {
        engine::Object* child = anObject->child(i);
        if (engine::Object* deeper = FindChild(child, aName)) {
            return deeper;
        }
        if (child->name() == aName) {
            return child;
        }
    }
    return nullptr;
}

engine::Object* GenericFunctionsScript::StarParticle(engine::Vec3 pos, float scale) {
    if (!engine::Runtime::exists()) {
        return nullptr;
    }
    engine::Runtime& rt = engine::Runtime::current();
    engine::Object* logo = rt.find("LogoPanel");
    if (logo == nullptr) {
        return nullptr;
    }
    engine::Object* flare = engine::loadUiLayout(rt, "Prefabs/Flare", logo);
    if (flare == nullptr) {
        return nullptr;
    }
    // Drawn after (over) everything else on the logo: the flare's depth of 10.
    if (auto* r = flare->get<engine::UiRect>()) {
        // With both anchors in the middle, pos.x and pos.y are offsets from the centre of the
        // logo; pos.z is not used.
        r->anchorMin = r->anchorMax = engine::Vec2(0.5f);
        r->position = engine::Vec2(pos.x, pos.y);
    }
    // The callback below outlives this call, so it keeps a handle and checks it before destroying
    // the flare, which may have gone by then.
    engine::Handle<engine::Object> handle(flare);
    for (auto* t : flare->getAll<engine::UiTween>()) {
        if (t->property == engine::UiTween::Property::Scale) {
            t->to = engine::Vec2(90 * scale, 90 * scale);
            t->style = engine::UiTween::Style::Once;
            // This runs at both ends of the tween: after growing it starts the way back, and after
            // shrinking it destroys the flare.
            t->onFinished = [t, handle] {
                if (t->forward()) {
                    t->playReverse();
                } else if (engine::Object* o = handle.get()) {
                    engine::Runtime::current().destroy(o);
                }
            };
            // The restart comes after the new target, style and callback are set, so the whole run
            // uses them.
            t->resetToBeginning();
            t->playForward();
        }
    }
    return flare;
}

void GenericFunctionsScript::Medal(int medalNumber) {
    (void)medalNumber;
}

std::string GenericFunctionsScript::convertTimeToStringMSS(float aTime) {
    // A clock that ran past zero shows 0:00, never a negative second count.
    int t = aTime > 0.0f ? static_cast<int>(aTime) : 0;
    if (t > 599) {
        return "9:59";
    }
    // 65.9 has been cut to 65, which gives 1 minute and 5 seconds; the padding zero makes it
    // "1:05".
    int seconds = t % 60;
    return std::to_string(t / 60) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

std::string GenericFunctionsScript::AddCommasInMoney(long long tMoney) {
    std::string digits = std::to_string(tMoney < 0 ? -tMoney : tMoney);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for 1234567 that
        // is at i = 1 (six left) and i = 4 (three left). The test on i stops 123456 from starting
        // with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return tMoney < 0 ? "-" + out : out;
}

engine::Vec3 GenericFunctionsScript::VectorFromList(const EntryList& aList) {
    if (aList.size() < 3) {
        throw GameError("VectorFromList: expected 3 values, found " + std::to_string(aList.size()));
    }
    return engine::Vec3(aList[0]->f(), aList[1]->f(), aList[2]->f());
}
