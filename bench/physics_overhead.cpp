// What our physics layer costs over the bare solver: the same heap of 500 boxes
// on a triangle-mesh ground, all kept awake, stepped by both in one process in
// alternating rounds. Our side delivers contacts to a behaviour on every body.
// Prints steps per second of both and, last, "ratio R" = ours / bare (time per step).
#include "engine/core/Contact.h"
#include "engine/core/Mesh.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "bench/support/ReferenceWorld.h"
#include "engine/physics/RigidBody.h"

#include <chrono>
#include <cstdio>

using namespace engine;

namespace {

constexpr int kBoxes = 500;
constexpr int kSteps = 2000;
constexpr int kRounds = 20;
constexpr float kDt = 0.02f;

class ContactCounter : public Behaviour {
    ENGINE_COMPONENT(ContactCounter)
public:
    long contacts = 0;
    void onContactBegin(const Contact& c) override { contacts += long(c.points.size()); }
    void onContactPersist(const Contact& c) override { contacts += long(c.points.size()); }
};

std::shared_ptr<Mesh> groundMesh() {
    auto m = std::make_shared<Mesh>();
    const int n = 20;
    const float size = 40;
    for (int z = 0; z <= n; ++z) {
        for (int x = 0; x <= n; ++x) {
            m->positions.emplace_back(-size / 2 + size * x / n, 0, -size / 2 + size * z / n);
        }
    }
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            m->triangles.insert(m->triangles.end(), {a, c, d, a, d, b});
        }
    }
    m->recalculateBounds();
    return m;
}

Vec3 boxPosition(int i) {
    // A loose 10 x 10 column, five layers high, that falls into a heap.
    int x = i % 10, z = (i / 10) % 10, y = i / 100;
    return Vec3(x * 1.1f - 5 + 0.05f * y, 0.6f + y * 1.2f, z * 1.1f - 5 + 0.03f * y);
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main() {
    auto mesh = groundMesh();

    ReferenceWorld bare;
    bare.addGround(*mesh);

    Runtime rt;
    PhysicsWorld& ours = PhysicsWorld::of(rt);
    Object* ground = rt.createObject("Ground");
    ground->add<MeshHolder>()->mesh = mesh;
    ground->add<MeshCollider>();
    std::vector<RigidBody*> bodies;
    std::vector<ContactCounter*> counters;
    for (int i = 0; i < kBoxes; ++i) {
        bare.addBox(boxPosition(i), Vec3(1));
        Object* o = rt.createObject("Box");
        o->transform().setPosition(boxPosition(i));
        o->add<BoxCollider>();
        bodies.push_back(o->add<RigidBody>());
        counters.push_back(o->add<ContactCounter>());
    }

    double bareTime = 0, ourTime = 0;
    const int perRound = kSteps / kRounds;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < perRound; ++s) {
            bare.step(kDt);
        }
        auto t1 = std::chrono::steady_clock::now();
        for (int s = 0; s < perRound; ++s) {
            for (RigidBody* b : bodies) {
                b->wakeUp();
            }
            ours.physicsStep(kDt);
        }
        auto t2 = std::chrono::steady_clock::now();
        bareTime += seconds(t1 - t0);
        ourTime += seconds(t2 - t1);
    }
    long contacts = 0;
    for (auto* c : counters) {
        contacts += c->contacts;
    }
    std::printf("boxes %d, steps %d, contact points delivered %ld\n", kBoxes, kSteps, contacts);
    std::printf("bare  %.1f steps/s\n", kSteps / bareTime);
    std::printf("ours  %.1f steps/s\n", kSteps / ourTime);
    std::printf("ratio %.3f\n", ourTime / bareTime);
    return 0;
}
