/*
 * Runs a wait, a fade and a removal on one vehicle object. While pMaterial is empty, update counts
 * fadeDelay down; once pTakeFadeMaterial has filled it, each update lowers pFade, writes it as the
 * alpha and destroys the object when it reaches zero.
 */
#include "game/vehicles/FadeCarScript.h"

#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/core/GameError.h"

#include <algorithm>

void FadeCarScript::start() {
    if (fadeDelay <= 0) {
        pTakeFadeMaterial();
    }
}

void FadeCarScript::pTakeFadeMaterial() {
    auto shared = runtime().resources().load<engine::Material>("TrafficFade_Material");
    if (!shared) {
        throw GameError("Resource not found: TrafficFade_Material");
    }
    // A copy for this shell alone: its alpha can run down without changing the loaded resource
    // that other shells start from.
    pMaterial = std::make_shared<engine::Material>(*shared);
    pMaterial->setMainColor(engine::Color(0.59f, 0.59f, 0.59f, std::max(pFade, 0.0f)));
    engine::Object& shell = object();
    if (auto* r = shell.get<engine::Renderer>()) {
        r->setSharedMaterial(pMaterial);
    }
    for (size_t i = 0; i < shell.childCount(); ++i) {
        if (auto* r = shell.child(i)->get<engine::Renderer>()) {
            r->setSharedMaterial(pMaterial);
        }
    }
}

void FadeCarScript::update() {
    if (!pMaterial) {
        fadeDelay -= runtime().deltaTime();
        if (fadeDelay > 0) {
            return;
        }
        // There is no return after this, so the first fade step falls in the same frame in which
        // the delay ends.
        pTakeFadeMaterial();
    }
    pFade -= runtime().deltaTime();
    pMaterial->setMainColor(engine::Color(0.59f, 0.59f, 0.59f, std::max(pFade, 0.0f)));
    if (pFade <= 0) {
        runtime().destroy(&object());
    }
}
