// A small world for physics tests: objects with colliders and bodies, stepped
// one fixed step per frame.
#pragma once

#include "engine/core/Contact.h"
#include "engine/core/Mesh.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::test {

// Step counts in the tests turn into time through this value: 50 steps are one second.
constexpr float kDt = 0.02f;

// Counts what a receiving object hears.
class ContactRecorder : public Behaviour {
    ENGINE_COMPONENT(ContactRecorder)
public:
    int begins = 0, persists = 0, ends = 0;
    int triggerBegins = 0, triggerPersists = 0, triggerEnds = 0;
    // Contacts are kept as copies, in order of arrival, so a test can inspect them after the
    // stepping is done.
    std::vector<Contact> beginContacts;
    std::vector<Contact> persistContacts;
    // Filled on begin alone; persists and ends of triggers are just counted.
    std::vector<TriggerContact> triggers;
    void onContactBegin(const Contact& c) override {
        ++begins;
        beginContacts.push_back(c);
    }
    void onContactPersist(const Contact& c) override {
        ++persists;
        persistContacts.push_back(c);
    }
    void onContactEnd(const Contact&) override { ++ends; }
    void onTriggerBegin(const TriggerContact& t) override {
        ++triggerBegins;
        triggers.push_back(t);
    }
    void onTriggerPersist(const TriggerContact&) override { ++triggerPersists; }
    void onTriggerEnd(const TriggerContact&) override { ++triggerEnds; }
    // Leaves the trigger counters out, which lets a test prove that a trigger caused no contact.
    int total() const { return begins + persists + ends; }
};

class PhysicsFixture : public ::testing::Test {
protected:
    // Must stay above world, which is initialised from it: members are built in the order they are
    // declared. gtest makes a new fixture for each test, so nothing carries over between tests.
    Runtime rt;
    PhysicsWorld& world = PhysicsWorld::of(rt);

    Object* boxAt(const std::string& name, Vec3 position, Vec3 size, bool body = false,
                  float mass = 1) {
        Object* o = rt.createObject(name);
        o->transform().setPosition(position);
        // The collider goes on before the optional body, so a body finds its shape when it is
        // added. Without a body the box is static and mass is ignored.
        o->add<BoxCollider>()->size = size;
        if (body) {
            o->add<RigidBody>()->mass = mass;
        }
        return o;
    }
    Object* sphereAt(const std::string& name, Vec3 position, float radius, bool body = false) {
        Object* o = rt.createObject(name);
        o->transform().setPosition(position);
        o->add<SphereCollider>()->radius = radius;
        if (body) {
            o->add<RigidBody>();
        }
        return o;
    }
    // Half its height below zero, so the top surface is exactly y 0.
    Object* ground() { return boxAt("Ground", Vec3(0, -0.5f, 0), Vec3(100, 1, 100)); }
    // One fixed step per frame.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            rt.frame(kDt);
        }
    }
};

inline void expectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what = "") {
    // Compares each axis on its own, so the distance between the points may exceed the tolerance
    // slightly. A tolerance of 0 demands equal values.
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

} // namespace engine::test
