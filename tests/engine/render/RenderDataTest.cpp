// Presentation settings read from template and scene data: particle bursts and
// over-life keys, the particle shape by name, and camera layer masks.
#include "engine/app/App.h"
#include "engine/core/Field.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct RenderData : ::testing::Test {
    Runtime rt;
    FieldContext ctx;

    void SetUp() override {
        registerPresentationTypes();
        ctx.resources = &rt.resources();
    }
    // json is JSON text, so a string value carries its own quotes, as in R"("Sphere")". Exceptions
    // pass straight through to the caller, which the tests of refused data rely on.
    void set(Component& c, const std::string& field, const std::string& json) {
        Registry::instance().setField(c, field, FieldValue::parseJson(json), ctx);
    }
};

TEST_F(RenderData, ParticleBurstsAndKeysComeFromData) {
    auto* ps = rt.createObject("Sparks_PS")->add<ParticleSystem>();
    set(*ps, "bursts", R"([{"time": 0.5, "count": 7}, [0.1, 3]])");
    set(*ps, "sizeOverLifetime", R"([[1, 3], {"t": 0, "size": 1}])");
    set(*ps, "colorOverLifetime", R"([[0, [1, 1, 1, 1]], {"t": 1, "color": [1, 0, 0, 0]}])");
    set(*ps, "shape", R"("Sphere")");
    ASSERT_EQ(ps->bursts.size(), 2u);
    // In time order, whatever the data's order.
    EXPECT_FLOAT_EQ(ps->bursts[0].time, 0.1f);
    EXPECT_EQ(ps->bursts[0].count, 3);
    EXPECT_EQ(ps->bursts[1].count, 7);
    EXPECT_EQ(ps->shape, ParticleSystem::Shape::Sphere);

    // What was read drives the simulation.
    ps->playOnAwake = false;
    ps->rateOverTime = 0;
    ps->startLifetime = 2;
    ps->startSize = 0.5f;
    ps->looping = false;
    ps->play();
    // Time 0.2 is past the burst at 0.1: 3 particles. The next step reaches 0.6, past the burst at
    // 0.5, and adds 7.
    ps->simulate(0.2f);
    EXPECT_EQ(ps->particleCount(), 3u);
    ps->simulate(0.4f);
    ASSERT_EQ(ps->particleCount(), 10u);
    const ParticleSystem::Particle& first = ps->particles().front(); // 0.4 s of 2 s old
    // The burst's particles start at age 0 in the step that emits them, and the 0.4 s step then
    // takes them to 0.4 / 2 = 0.2 of their life. Size goes from 1 to 3, so 1 + 0.2 * 2 = 1.4 times
    // the start size; green goes from 1 to 0, so 0.8.
    EXPECT_NEAR(ps->size(first), 0.5f * 1.4f, 1e-4f);
    EXPECT_NEAR(first.color.g, 0.8f, 1e-4f);
}

TEST_F(RenderData, BadParticleDataIsRefusedWithTheReason) {
    auto* ps = rt.createObject("Smoke_PS")->add<ParticleSystem>();
    const std::pair<const char*, const char*> bad[] = {
        {"shape", R"("Donut")"},
        {"shape", "7"},
        {"bursts", R"([{"time": 1}])"},
        {"bursts", "[[1, -4]]"},
        {"sizeOverLifetime", "[[0, 1, 2]]"},
    };
    for (const auto& [field, json] : bad) {
        EXPECT_THROW(set(*ps, field, json), std::runtime_error) << field << " " << json;
    }
    EXPECT_TRUE(ps->bursts.empty()); // a refused list leaves the old one
}

TEST_F(RenderData, CameraMasksByLayerName) {
    auto* cam = rt.createObject("Cam")->add<Camera>();
    const uint32_t car = 1u << rt.layerOf("Car"), part = 1u << rt.layerOf("CarPart");
    const uint32_t ui = 1u << rt.layerOf("Interface");
    // A bare number is the mask itself, while a number in a list is a layer: 5 sets bits 0 and 2,
    // but the 0 in the list adds 1u << 0.
    struct Case {
        const char* json;
        uint32_t mask;
    } cases[] = {
        {"5", 5u},
        {R"("Interface")", ui},
        {R"(["Car", "CarPart", 0])", car | part | 1u},
        {R"({"except": ["Car", "CarPart"]})", ~(car | part)},
        {R"("Everything")", 0xFFFFFFFFu},
        {R"("Nothing")", 0u},
    };
    // One camera takes the cases in turn, so each value has to replace the mask, not add to it.
    for (const Case& c : cases) {
        set(*cam, "cullingMask", c.json);
        EXPECT_EQ(cam->cullingMask, c.mask) << c.json;
    }
    // 32 is refused because the mask's 32 bits stand for layers 0 to 31.
    for (const char* bad : {R"(["Car", "Cars"])", "-1", "1.5", R"([32])", R"({"but": []})"}) {
        EXPECT_THROW(set(*cam, "cullingMask", bad), std::runtime_error) << bad;
    }
}

} // namespace
