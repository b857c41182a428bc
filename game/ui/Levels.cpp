/*
 * Plays the level screen as one chain of coroutines that start sets going. pSequence awaits
 * pLevelMeter, then pMissionCleared for each completed mission, which in turn awaits
 * pStarBuilding; that one adds the experience points and calls pLevelMeter again when a level is
 * gained. The points are really added to the player's progress here, star by star, so the sequence
 * has to run to its end for all of them to count. The waits between the steps share
 * timeMultiplier, which a skip sets to 0.
 */
#include "game/ui/Levels.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiRect.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/progression/Level.h"
#include "game/progression/Mission.h"

#include <algorithm>

namespace {

void playSfx(const char* aName) {
    if (GlobalAudio* a = Scripts::audioManager) {
        a->PlaySFX(aName);
    }
}

} // namespace

void Levels::Wire(engine::Object* r) {
    auto f = [&](const char* aName) { return ui::Element(ui::Find(r, aName)); };
    barTop = f("barTop");
    barBottom = f("barBottom");
    levelsButtons = f("levelsButtons");
    levelsMeter = f("levelsMeter");
    levels = r;
    levelsHeader = f("levelsHeader");
    levelsStarsList = f("levelsStarsList");
    loadedStarPrefab = f("loadedStarPrefab");
    emptyStarPrefab = f("emptyStarPrefab");
    missionCleared = f("missionCleared");
    missionNameText = f("missionNameText");
    missionClearedStars = f("missionClearedStars");
    stars.clear();
    // Six names, StarCount0 to StarCount5, so that the index equals the number of stars pictured.
    for (int n = 0; n <= 5; ++n) {
        stars.push_back("StarCount" + std::to_string(n));
    }
}

std::string Levels::pText(const std::string& aKey) const {
    const engine::Localization* l = localization.get();
    return l ? l->Get(aKey) : aKey;
}

std::string Levels::pStarsPicture(int aCount) const {
    if (stars.empty()) {
        return "";
    }
    // Counts outside the list take the nearest picture: with the six names from Wire, 7 stars show
    // StarCount5 and -1 shows StarCount0.
    return stars[static_cast<size_t>(std::clamp(aCount, 0, static_cast<int>(stars.size()) - 1))];
}

void Levels::start() {
    if (engine::Object* o = runtime().find("Localization")) {
        localization = o->get<engine::Localization>();
    }
    startSequence(pSequence());
}

void Levels::update() {
    if (auto* input = runtime().subsystem<engine::InputSystem>(); input && input->keyUp("space")) {
        timeMultiplier = 0;
    }
}

engine::Sequence Levels::pSkippableWait(double aSeconds) {
    const double end = runtime().time().time + aSeconds;
    // The condition is tested again while waiting, so a skip ends a wait already under way.
    // Nothing here sets timeMultiplier back to 1, so later waits end at once too.
    co_await engine::WaitUntil(
        [this, end] { return runtime().time().time >= end || timeMultiplier <= 0.01f; });
}

engine::Sequence Levels::pSequence() {
    ui::Show(barTop, true);
    ui::Show(barBottom, true);
    co_await pLevelMeter();
    const size_t count = Data::completedMissions.size();
    for (size_t i = 0; i < count; ++i) {
        co_await pMissionCleared(i);
    }
    // A plain wait, not a skippable one: the buttons come a second after the last step even when
    // the rest was hurried.
    co_await engine::WaitGame(1.0);
    pDone = true;
    // Nothing left to hurry: the hint gives its place to the buttons.
    ui::Show(ui::Element(ui::FindQuiet(levels.get(), "levelsSkipHint")), false);
    ui::Show(levelsButtons, true);
}

engine::Sequence Levels::pLevelMeter() {
    engine::log::info("Level meter called for level: " + std::to_string(Data::playerLevel));
    ui::SetText(levelsHeader, pText("LevelText") + " " + std::to_string(Data::playerLevel) + ": " +
                                  pText("Level" + std::to_string(Data::playerLevel) + "Text"));
    // A redrawn meter starts empty: the old level's stars go.
    if (engine::Object* list = levelsStarsList.get()) {
        for (size_t i = 0; i < list->childCount(); ++i) {
            // Hidden first, so the old star is off the screen whenever the destruction itself
            // takes place. The walk by index relies on destroy leaving the child list as it is
            // during the loop.
            list->child(i)->setActive(false);
            runtime().destroy(list->child(i));
        }
    }
    pSlots = 0;
    // From level 10 on the meter has no slots and no stars, and pSlots stays 0.
    if (Data::playerLevel < 10) {
        const int req = Level::GetReqXPInCurLevel();
        engine::log::info("XP required in this level: " + std::to_string(req));
        // Set before any star is added, because pAddStar works out its spacing from it.
        pSlots = req;
        for (int k = 1; k <= req; ++k) {
            pAddStar(emptyStarPrefab, "StarContainer" + std::to_string(k), k);
        }
        for (int k = 1; k <= Data::XPWithinLevel; ++k) {
            pAddStar(loadedStarPrefab, "Star" + std::to_string(k), k);
        }
    }
    ui::Show(levelsMeter, true);
    co_await pSkippableWait(1.0);
}

engine::Sequence Levels::pMissionCleared(size_t anIndex) {
    if (anIndex >= Data::completedMissions.size()) {
        co_return;
    }
    const auto& mission = Data::completedMissions[anIndex];
    playSfx("MissionCleared_SFX");
    ui::Show(missionCleared, true);
    // Name and points are copied into members before the first wait; pStarBuilding works from
    // missionXP alone.
    missionName = mission->missionName;
    missionXP = mission->xp;
    ui::SetText(missionNameText, pText(missionName + "Text"));
    ui::Show(missionClearedStars, true);
    ui::SetSprite(missionClearedStars, pStarsPicture(missionXP));
    co_await pSkippableWait(1.0);
    co_await pStarBuilding();
}

engine::Sequence Levels::pStarBuilding() {
    for (int k = 1; k <= missionXP; ++k) {
        // The slot after the points already held: with 2 points the star goes to slot 3. It is
        // read before AddExperiencePoint, which may change the level and its count.
        pBuildStar(Data::XPWithinLevel + 1);
        // The box gives up a star for each one that flies into the meter.
        ui::SetSprite(missionClearedStars, pStarsPicture(k == missionXP ? 0 : missionXP - k));
        const bool gained = Level::AddExperiencePoint();
        co_await pSkippableWait(0.5);
        if (gained) {
            playSfx("Level_SFX");
            // Redrawn only after the wait, so the star that completes the level is seen in the old
            // meter first.
            co_await pLevelMeter();
        }
    }
}

void Levels::pBuildStar(int aLocation) {
    engine::log::info("Building star on location: " + std::to_string(aLocation));
    playSfx("Star_SFX");
    // The earned star shows filled in its slot.
    pAddStar(loadedStarPrefab, "Star" + std::to_string(aLocation), aLocation);
    ++pStarsBuilt;
}

engine::Object* Levels::pAddStar(const ui::Element& aPrefab, const std::string& aName, int aSlot) {
    engine::Object* prefab = aPrefab.get();
    engine::Object* list = levelsStarsList.get();
    if (prefab == nullptr || list == nullptr) {
        return nullptr;
    }
    engine::Object* star = runtime().instantiate(*prefab, list);
    star->setName(aName);
    star->setActive(true);
    // Slots side by side across the meter, closer together when a level needs many.
    auto* listRect = list->get<engine::UiRect>();
    auto* r = star->get<engine::UiRect>();
    if (listRect && r) {
        const float size = listRect->size.y * 0.64f; // 64 on the landscape meter
        // Also covers a star beyond the known slots: with pSlots at 0, a star for slot 7 is laid
        // out as the last of seven.
        const int slots = std::max(pSlots, aSlot);
        // On a meter 800 wide and 100 high a star is 64. Five slots would allow (800 - 64) / 4 =
        // 184, so the step is the normal 73.6; 21 slots allow only 736 / 20 = 36.8 and the stars
        // overlap. The inner max avoids dividing by zero for a single slot.
        const float step = std::min(size * 1.15f, (listRect->size.x - size) /
                                                      static_cast<float>(std::max(1, slots - 1)));
        const float width = step * static_cast<float>(slots - 1) + size;
        r->anchorMin = r->anchorMax = r->pivot = engine::Vec2(0, 0.5f);
        r->size = engine::Vec2(size);
        // Centres the whole row, then steps to the slot. In the five-slot case the row is 4 * 73.6
        // + 64 = 358.4 wide, so it starts at 220.8 and slot 3 lies at 220.8 + 147.2 = 368.
        r->position = engine::Vec2(
            (listRect->size.x - width) * 0.5f + step * static_cast<float>(aSlot - 1), 0);
    }
    return star;
}
