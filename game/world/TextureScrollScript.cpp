/*
 * Sets the offset from the total time, not step by step: after 2 s a ScrollVector of (0, -1) gives
 * (0, -2).
 */
#include "game/world/TextureScrollScript.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

void TextureScrollScript::update() {
    tScroll += runtime().deltaTime();
    if (auto* renderer = object().get<engine::Renderer>()) {
        if (auto material = renderer->ownMaterial()) {
            material->setTextureOffset("_MainTex", tScroll * ScrollVector);
        }
    }
}
