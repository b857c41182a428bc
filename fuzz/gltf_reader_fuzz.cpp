// libFuzzer target for the model import (glTF, both the JSON and the binary
// form): any input may be refused with std::runtime_error or load with
// warnings; nothing else may happen: no crash, no sanitizer report, no other
// exception, no file read from outside (it has no folder to read from).
#include "engine/anim/Animation.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::setQuiet(true);
    // The components a model's extras may name that need no sound or physics.
    engine::MeshRenderer::registerType();
    engine::ParticleSystem::registerType();
    engine::Light::registerType();
    engine::Camera::registerType();
    engine::Animation::registerType();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
    engine::log::Capture quiet; // keeps warnings off stderr
    engine::Runtime rt;
    // "glTF" magic: the binary form; anything else is read as JSON.
    bool binary =
        aSize >= 4 && aData[0] == 'g' && aData[1] == 'l' && aData[2] == 'T' && aData[3] == 'F';
    try {
        auto t = engine::loadGltfTemplateFromMemory(rt, aData, aSize, binary, "", "Fuzz/Model");
        if (t && t->root) {
            // A copy plays its clips, as the game would.
            engine::Object* copy = rt.instantiate(*t->root);
            copy->visit([](engine::Object& o) {
                for (auto* a : o.getAll<engine::Animation>()) {
                    for (size_t i = 0; i < a->clips.size(); ++i) {
                        a->state(i)->time = 0.5f;
                    }
                    a->sample();
                }
                return true;
            });
        }
    } catch (const std::runtime_error&) {
        // refused with a message
    }
    return 0;
}
