// The generated content as the game puts it together: the Track scene of
// each track built from its markers, with the player's car and the traffic live.
#include "engine/anim/Animation.h"
#include "engine/core/Mesh.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/core/Data.h"
#include "game/race/RaceTestSupport.h"
#include "game/vehicles/CarCubeMap.h"
#include "game/world/TrafficScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class TrackSceneContentTest : public racetest::RaceFixture {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(PILEUP_BUILD_DIR "/assets/Track1_Prefab.glb")) {
            GTEST_SKIP() << "generated content missing: build the content first";
        }
        racetest::RaceFixture::SetUp();
    }
};

} // namespace

// Parked and queued traffic alike stands on the road, the pavement or the
// deck below it, never hanging in the air over it, on every track, with the
// layouts a few seeds draw.
TEST_F(TrackSceneContentTest, TrafficIsHeldOnTheSurfaceBelowIt) {
    for (int track : {1, 2, 3, 4, 5, 6}) {
        for (uint64_t seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE("Track " + std::to_string(track) + ", seed " + std::to_string(seed));
            Data::track = track;
            engine::Random::global().setSeed(seed);
            LoadTrack();
            Frames(2);
            auto& physics = engine::PhysicsWorld::of(*rt);
            int checked = 0;
            for (const auto& handle : Manager().activeTraffic) {
                engine::Object* car = handle.get();
                if (car == nullptr) {
                    continue;
                }
                auto* traffic = car->get<TrafficScript>();
                ASSERT_NE(traffic, nullptr) << car->name();
                const engine::Vec3 p = car->transform().position();
                auto ground = physics.raycast(engine::Vec3(p.x, traffic->heldHeight() + 2.0f, p.z),
                                              engine::Vec3(0, -1, 0), 30.0f,
                                              engine::layers::bit(engine::layers::Default));
                ASSERT_TRUE(ground) << car->name() << " has nothing below it";
                EXPECT_NEAR(traffic->heldHeight(), ground->point.y, 0.1f)
                    << car->name() << " at (" << p.x << ", " << p.z << ")";
                ++checked;
            }
            EXPECT_GT(checked, 10);
        }
    }
    Data::track = 1;
}

TEST_F(TrackSceneContentTest, CarEffectsDrawParticlePicturesNotTheSkin) {
    LoadTrack();
    std::vector<std::pair<std::string, engine::ParticleSystem*>> systems;
    Car().object().visit([&](engine::Object& o) {
        for (engine::Renderer* r : o.getAll<engine::Renderer>()) {
            if (auto* ps = dynamic_cast<engine::ParticleSystem*>(r)) {
                systems.emplace_back(o.name(), ps);
            }
        }
        return true;
    });
    for (const auto& [name, ps] : systems) {
        auto material = ps->sharedMaterial();
        ASSERT_TRUE(material) << name;
        const engine::Material::TextureSlot* main = material->mainSlot();
        ASSERT_TRUE(main != nullptr && main->texture) << name << " (" << material->name << ")";
        EXPECT_EQ(main->texture->name.rfind("Textures/Particles/", 0), 0u)
            << name << " draws " << main->texture->name;
    }
    // Exhaust puffs, nitro flames and their cores, tyre smoke, hood smoke.
    EXPECT_GE(systems.size(), 5u);
}

// Each of the seven vehicles reflects its surroundings in the body.
TEST_F(TrackSceneContentTest, EveryVehicleTemplateCarriesTheCubeMap) {
    for (const char* model :
         {"Mustang", "ChevyNova", "Schoolbus", "MonsterTruck", "WheelLoader", "Tank", "Boeing"}) {
        auto templ = rt->resources().load<engine::Template>(std::string(model) + "_Prefab");
        ASSERT_TRUE(templ && templ->root) << model;
        EXPECT_NE(templ->root->get<CarCubeMap>(), nullptr) << model;
        EXPECT_NE(templ->root->get<engine::Renderer>(), nullptr)
            << model << ": the cube map goes on the body's material";
    }
}

// The tyre smoke stays a haze at the biggest start size the car asks for
// at a launch (10 m), so the chase view does not drive into a white wall.
TEST_F(TrackSceneContentTest, TyreSmokeAtALaunchStaysSmall) {
    auto templ = rt->resources().load<engine::Template>("WheelSmoke_PS");
    ASSERT_TRUE(templ && templ->root);
    engine::Object* smoke = rt->instantiate(*templ->root);
    auto* ps = smoke->get<engine::ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    ps->startSize = 10.0f;
    ps->rateOverTime = 100.0f;
    ps->play();
    float biggest = 0.0f;
    float opacity = 0.0f;
    for (int i = 0; i < 120; ++i) {
        ps->simulate(1.0f / 90.0f);
        for (const auto& p : ps->particles()) {
            biggest = std::max(biggest, ps->size(p));
            opacity = std::max(opacity, p.color.a);
        }
    }
    EXPECT_GT(biggest, 0.5f);
    EXPECT_LE(biggest, 4.5f);
    EXPECT_LE(opacity, 0.5f);
}

// No camera view of the track starts or ends inside a building: from above,
// nothing stands over any camera dummy at any point of its flight.
TEST_F(TrackSceneContentTest, CameraDummiesStayOutOfBuildings) {
    for (int number : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE("Track " + std::to_string(number));
        Data::track = number;
        LoadTrack();
        engine::Object* track = Flow().track->findChild("Track" + std::to_string(number));
        ASSERT_NE(track, nullptr);
        auto* animation = track->get<engine::Animation>();
        ASSERT_NE(animation, nullptr);
        std::vector<engine::Object*> dummies;
        for (size_t i = 0; i < track->childCount(); ++i) {
            engine::Object* d = track->child(i);
            if (d->name().rfind("Camera_", 0) == 0) {
                dummies.push_back(d->childCount() > 0 ? d->child(0) : d);
            }
        }
        ASSERT_GT(dummies.size(), 20u);
        auto& physics = engine::PhysicsWorld::of(*rt);
        for (float t : {0.0f, 2.0f, 4.0f, 6.0f, 8.0f}) {
            animation->rewind();
            animation->play();
            animation->state(0)->time = t;
            animation->sample();
            for (engine::Object* d : dummies) {
                const engine::Vec3 p = d->transform().position();
                // The invisible walls round the city are no view's business.
                std::optional<engine::RaycastHit> over;
                float from = 300.0f;
                for (int k = 0; k < 8 && from > p.y; ++k) {
                    over =
                        physics.raycast(engine::Vec3(p.x, from, p.z), engine::Vec3(0, -1, 0),
                                        from - p.y, engine::layers::bit(engine::layers::Default));
                    if (!over || over->object == nullptr ||
                        over->object->name().find("InvisibleWall") == std::string::npos) {
                        break;
                    }
                    from = over->point.y - 0.01f;
                    over.reset();
                }
                EXPECT_FALSE(over)
                    << d->name() << " at t = " << t << " s, (" << p.x << ", " << p.y << ", " << p.z
                    << ") is under "
                    << (over && over->object ? over->object->name() : std::string("?"));
            }
        }
        animation->stop();
    }
    Data::track = 1;
}

// The rain over the downtown route falls straight down from above the towers'
// lower floors to the street, drawn with its own streak picture.
TEST_F(TrackSceneContentTest, DowntownRainFallsOnTheRoute) {
    Data::track = 5;
    LoadTrack();
    std::vector<engine::ParticleSystem*> rain;
    for (size_t i = 0; i < Flow().track->childCount(); ++i) {
        engine::Object* o = Flow().track->child(i);
        if (o->name().rfind("Rain", 0) == 0) {
            rain.push_back(o->get<engine::ParticleSystem>());
        }
    }
    ASSERT_GE(rain.size(), 6u);
    float north = -1e9f, south = 1e9f;
    for (engine::ParticleSystem* ps : rain) {
        ASSERT_NE(ps, nullptr);
        auto mat = ps->sharedMaterial();
        ASSERT_TRUE(mat && mat->hasTexture("_MainTex"));
        ps->play();
        for (int k = 0; k < 60; ++k) {
            ps->simulate(1.0f / 60.0f);
        }
        ASSERT_GT(ps->particleCount(), 50u);
        for (const auto& p : ps->particles()) {
            EXPECT_LT(p.velocity.y, -15.0f);
            EXPECT_LT(std::abs(p.velocity.x) + std::abs(p.velocity.z), 1.0f);
            EXPECT_GT(p.position.y, 0.0f);
        }
        north = std::max(north, ps->transform().position().z);
        south = std::min(south, ps->transform().position().z);
    }
    // From the start down to the landing zone.
    EXPECT_GT(north, 370.0f);
    EXPECT_LT(south, -20.0f);
    Data::track = 1;
}

// Far downtown is drawn unlit with its light baked in: every vertex shows what
// the lit shader makes of its colour under the track's settings and the sun,
// so the skyline matches the lit towers in front of it.
TEST_F(TrackSceneContentTest, FarDowntownIsBakedInTheLightOfItsSettings) {
    auto linear = [](float c) {
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    auto linear3 = [&](engine::Vec3 c) {
        return engine::Vec3(linear(c.x), linear(c.y), linear(c.z));
    };
    Data::track = 5;
    LoadTrack();
    const EntryDict& settings = Data::Shared.at("TrackSettings")->d().at("Track5")->d();
    auto colour = [&](const char* key) {
        const EntryList& l = settings.at(key)->l();
        return linear3(engine::Vec3(l[0]->f(), l[1]->f(), l[2]->f()));
    };
    const engine::Vec3 ambient = colour("AL"), sun = colour("SC") * settings.at("SI")->f();
    const engine::Vec3 toSun = -rt->find("Directional light")->transform().forward();
    int skylines = 0;
    for (size_t i = 0; i < Flow().track->childCount(); ++i) {
        engine::Object* o = Flow().track->child(i);
        if (o->name().rfind("Far_Skyline", 0) != 0) {
            continue;
        }
        SCOPED_TRACE(o->name());
        auto* r = o->get<engine::MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->sharedMaterial()->shader, engine::Material::Shader::Unlit);
        std::shared_ptr<engine::Mesh> mesh = r->mesh();
        ASSERT_TRUE(mesh && mesh->colors.size() == mesh->normals.size());
        // One paint for the whole skyline: shown colour over light is the same everywhere.
        std::optional<engine::Vec3> paint;
        bool sunny = false, shaded = false;
        for (size_t v = 0; v < mesh->colors.size(); ++v) {
            const float lambert = std::max(glm::dot(glm::normalize(mesh->normals[v]), toSun), 0.0f);
            sunny |= lambert > 0.3f;
            shaded |= lambert == 0.0f;
            const engine::Color& c = mesh->colors[v];
            const engine::Vec3 p = linear3(engine::Vec3(c.r, c.g, c.b)) / (ambient + sun * lambert);
            if (!paint) {
                paint = p;
            }
            ASSERT_NEAR(p.x, paint->x, 0.01f) << "vertex " << v;
            ASSERT_NEAR(p.y, paint->y, 0.01f) << "vertex " << v;
            ASSERT_NEAR(p.z, paint->z, 0.01f) << "vertex " << v;
        }
        EXPECT_TRUE(sunny && shaded) << "faces towards the sun and away from it";
        ++skylines;
    }
    EXPECT_EQ(skylines, 2);
    Data::track = 1;
}
