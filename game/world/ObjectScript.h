// ObjectScript: a loose scene object held in place by frozen axes (a boom
// gate, a sign) until something with a body touches it; then all its axes
// are freed, it moves and turns freely, and the behaviour removes itself.
// Ground and other static scenery never wake it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Contact.h"

class ObjectScript : public engine::Behaviour {
    ENGINE_COMPONENT(ObjectScript)
public:
    void onContactBegin(const engine::Contact& aContact) override;
    void onContactPersist(const engine::Contact& aContact) override;

private:
    void pRelease(const engine::Contact& aContact);
};
