// DestructibleScript: a street prop the player can smash: crates, pallets,
// hedges, building glass and the like. It breaks when the player's vehicle
// hits it faster than its type asks (or at any speed under quad damage), when
// a blast or a collapsing building reaches it, or when the prop under it
// breaks. A broken prop flies off, scores, shows its effect and sound, and is
// gone 3 s later. Breaking it costs the car a share of its speed and spin.
// Hedges are triggers: they rustle but never break. The settings of each
// type live under "Destructible" in Shared. Not the charge on a building
// (a plain copy of "Destructible_C4") and not the loose physics objects.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Contact.h"
#include "engine/core/Math.h"
#include "game/core/DicEntry.h"

#include <string>

class DestructibleScript : public engine::Behaviour {
    ENGINE_COMPONENT(DestructibleScript)
public:
    // A contact of one of its pieces, passed on by RelayCollisionToParent.
    void ReceiveCollisionFromChild(const engine::Contact& aCollision);
    // A blast reached the prop; aDirection is the offset from the blast's
    // centre (not normalised). Breaks it unless it is broken or a trigger.
    bool DestroyedByExplosion(engine::Vec3 aDirection);
    // A collapsing building piece tDirection away (from the piece to the prop).
    void ExplodeByBuildingExplosion(engine::Vec3 tDirection);
    // The prop underneath broke: this one pops straight up.
    void DestroyByBelow();
    // Breaks the prop and sends it off with aVelocity (m/s).
    void DestroyIt(engine::Vec3 aVelocity);

    void awake() override;
    void onContactBegin(const engine::Contact& aContact) override;
    void onTriggerBegin(const engine::TriggerContact& aContact) override;

    // ---- read-only views
    const std::string& type() const { return pType; }
    bool isBroken() const { return pHit; }
    // False for a type without settings: the prop stays a passive object.
    bool hasSettings() const { return pProps != nullptr; }

private:
    // The prop's type as its name gives it.
    static std::string pTypeOf(const std::string& aName);
    bool pIsTrigger() const;
    const EntryDict& pSettings() const { return pProps->d(); }
    void pShowEffect() const;
    void pPlaySound() const;

    std::string pType;
    DicEntryPtr pProps; // "Destructible"/pType, null when the type has no settings
    bool pHit = false;
    bool pCastRayUp = false; // crates and pallets break the prop standing on them
};
