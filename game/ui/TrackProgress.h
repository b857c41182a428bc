// TrackProgress: one track tile of the menu: its picture, a lock while the
// track is not playable (with the level that opens it), and the marks the progression fills in
// (new, cups, golden wrenches, challenges). Tapping an unlocked tile picks its track and starts it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/ui/UiElements.h"

#include <string>

class MenuScript;

class TrackProgress : public engine::Behaviour {
    ENGINE_COMPONENT(TrackProgress)
public:
    engine::Handle<MenuScript> menuScript;
    std::string track = "None";
    std::string trackInternal = "None";
    bool trackUnlocked = false;
    ui::Element lockIcon, lockLevel, newIcon, cupBronze, cupSilver, cupGold, hiddenPackage,
        newChallenge, checkChallenge;
    bool challengeNew = true;
    bool challengeCheck = false;
    int packagesRequiredPerTrack = 3;

    void Wire(engine::Object* aTile);
    void awake() override;
    void start() override;
    void update() override;
    // The player level whose "Levels" rewards hold "Unlock_Track_" + aTrack; 0 when none does.
    static int UnlockLevel(const std::string& aTrack);
    // "Track1" -> "T5" ... "Track6" -> "T22"; "None" for others.
    static std::string InternalName(const std::string& aTrack);
};
