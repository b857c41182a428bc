/*
 * Drives one tile of the track menu. Once Wire has resolved the marks, awake hides the tile's
 * children and start brings back the lock and its level for a tile that names a track. A tile
 * whose track is "None" skips that and has its challenge marks shown by update instead. awake must
 * come before start, or its blanket hiding would undo the lock.
 */
#include "game/ui/TrackProgress.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/Sequence.h"
#include "engine/ui/UiLocalizedLabel.h"
#include "game/core/Data.h"
#include "game/ui/GenericFunctionsScript.h"
#include "game/ui/MenuScript.h"

std::string TrackProgress::InternalName(const std::string& aTrack) {
    static const std::pair<const char*, const char*> kMap[] = {
        {"Track1", "T5"},  {"Track2", "T6"},  {"Track3", "T7"},
        {"Track4", "T20"}, {"Track5", "T21"}, {"Track6", "T22"}};
    for (const auto& [t, i] : kMap) {
        if (aTrack == t) {
            return i;
        }
    }
    return "None";
}

int TrackProgress::UnlockLevel(const std::string& aTrack) {
    const DicEntry* levels = Data::Shared.find("Levels");
    // Without a usable level table the answer is 0, the same as for a track no level rewards.
    if (levels == nullptr || levels->type != DicEntry::DICT) {
        return 0;
    }
    const std::string reward = "Unlock_Track_" + aTrack;
    int found = 0;
    for (const auto& [key, entry] : levels->d()) {
        const DicEntry* rewards =
            entry->type == DicEntry::DICT ? entry->d().find("Rewards") : nullptr;
        // rfind with position 0 tests only the start of the key, so this is a prefix check on
        // "Level".
        if (rewards == nullptr || rewards->type != DicEntry::LIST || key.rfind("Level", 0) != 0) {
            continue;
        }
        for (const DicEntryPtr& r : rewards->l()) {
            if (r->type == DicEntry::STRING && r->s() == reward) {
                // Skips the five letters of "Level", so "Level12" yields 12. A key with no number
                // after the prefix yields 0, which the test below rejects.
                const int level = std::atoi(key.c_str() + 5);
                // Two levels naming the track: the first one to reach opens it.
                if (level > 0 && (found == 0 || level < found)) {
                    found = level;
                }
            }
        }
    }
    return found;
}

// Uses FindChild directly, so a mark the tile lacks leaves an empty handle without the error line
// ui::Find would log.
void TrackProgress::Wire(engine::Object* t) {
    auto f = [&](const char* aName) {
        return ui::Element(GenericFunctionsScript::FindChild(t, aName));
    };
    lockIcon = f("lockIcon");
    lockLevel = f("lockLevel");
    newIcon = f("newIcon");
    cupBronze = f("cupBronze");
    cupSilver = f("cupSilver");
    cupGold = f("cupGold");
    hiddenPackage = f("hiddenPackage");
    newChallenge = f("newChallenge");
    checkChallenge = f("checkChallenge");
}

void TrackProgress::awake() {
    if (engine::Object* menu = runtime().find("Menu")) {
        menuScript = menu->get<MenuScript>();
    }
    // The marks show only when the tile's state asks for them.
    for (size_t i = 0; i < object().childCount(); ++i) {
        object().child(i)->setActive(false);
    }
}

void TrackProgress::start() {
    if (track == "None") {
        return;
    }
    trackInternal = InternalName(track);
    ui::Show(lockIcon, !trackUnlocked);
    // An unlocked tile skips the table search, and its 0 also hides the level label below.
    const int level = trackUnlocked ? 0 : UnlockLevel(track);
    ui::Show(lockLevel, level > 0);
    if (engine::Object* label = lockLevel.get(); label && level > 0) {
        if (auto* text = label->get<engine::UiLocalizedLabel>()) {
            text->args = {std::to_string(level)};
        }
    }
    engine::log::info("Track Progress for :" + track + " activated!");
    startSequence([]() -> engine::Sequence { co_await engine::WaitGame(0.3); }());
}

void TrackProgress::update() {
    // Only trackless tiles go on. The marks are only ever switched on here, so clearing a flag
    // later does not hide one.
    if (track != "None") {
        return;
    }
    if (challengeNew) {
        ui::Show(newChallenge, true);
    }
    if (challengeCheck) {
        ui::Show(checkChallenge, true);
    }
}
