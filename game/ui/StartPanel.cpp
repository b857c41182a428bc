/*
 * Fills the start screen from the saved data, the shop and the missions. Wire has to run first,
 * since it resolves the elements by name. After that updatePanelInfo can be called at any time: it
 * rereads its sources on each call and ends with UpdateMissionsInfo, which also works alone. The
 * ui setters skip an empty handle, so an element absent from the layout costs only its own piece
 * of the display.
 */
#include "game/ui/StartPanel.h"

#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Localization.h"
#include "game/core/Data.h"
#include "game/progression/Mission.h"
#include "game/progression/Shop.h"
#include "game/ui/GameSprites.h"
#include "game/ui/GenericFunctionsScript.h"
#include "game/ui/MissionsPanel.h"

#include <algorithm>

void StartPanel::Wire(engine::Object* r) {
    auto f = [&](const char* aName) { return ui::Element(ui::Find(r, aName)); };
    playerLevelText = f("playerLevelText");
    highscoreValue = f("highscoreValue");
    totalCoinsValue = f("totalCoinsValue");
    gameVersionText = f("gameVersionText");
    // The mission rows live in the sliding missions panel; their names are its labels.
    mission1Text = f("mission1Label");
    mission1StarsText = f("mission1StarsText");
    mission2Text = f("mission2Label");
    mission2StarsText = f("mission2StarsText");
    mission3Text = f("mission3Label");
    mission3StarsText = f("mission3StarsText");
    playerSelectedIcon = f("playerSelectedIcon");
    playerXpSlider = f("playerXpSlider");
    mission1Slider = f("mission1Slider");
    mission2Slider = f("mission2Slider");
    mission3Slider = f("mission3Slider");
    newItmeInShopIcon = f("newItmeInShopIcon");
    missionsPanel = f("missionsPanel");
}

// The casts keep the fraction, as integer division would turn 3 of 4 into 0 instead of 0.75. The
// result is not capped here: 5 of 4 gives 1.25.
float StartPanel::MissionFill(int aCurrent, int aGoal) {
    return aGoal == 0 ? 0.0f : static_cast<float>(aCurrent) / static_cast<float>(aGoal);
}

void StartPanel::updatePanelInfo() {
    ui::SetText(gameVersionText, "BETA: " + Data::versionNumber);
    const std::string icon =
        "PlayerIcon" + std::to_string(engine::Prefs::instance().getInt("PlayerIcon", 0));
    // With no picture under that name the icon keeps the sprite it already has.
    if (GameSprites::Has(icon)) {
        ui::SetSprite(playerSelectedIcon, GameSprites::getUnlockSprite(icon));
    }
    ui::SetText(highscoreValue, GenericFunctionsScript::AddCommasInMoney(Data::highScore));
    ui::SetText(totalCoinsValue, std::to_string(Data::coins) + "$");
    ui::SetText(playerLevelText, "LV: " + std::to_string(Data::playerLevel));
    // The levels' experience table comes with the progression.
    float xp = 0;
    if (Data::Shared.contains("Levels")) {
        const auto& table = Data::Shared.at("Levels")->d();
        // The bar measures progress towards the next level, so a player at level 4 reads "Level5".
        // If that entry asks for 200 XP and 50 are gathered, the fill is 0.25. When the table has
        // no next level, the bar stays at 0.
        const std::string next = "Level" + std::to_string(Data::playerLevel + 1);
        if (table.contains(next)) {
            const float need = static_cast<float>(table.at(next)->d().at("XP")->i());
            xp = need > 0 ? static_cast<float>(Data::XPWithinLevel) / need : 0.0f;
        }
    }
    ui::SetFill(playerXpSlider, std::clamp(xp, 0.0f, 1.0f));
    if (engine::Object* o = missionsPanel.get()) {
        if (auto* panel = o->get<MissionsPanel>()) {
            panel->UpdateMissions();
        }
    }
    // New items in any of the shop's four categories show the mark.
    ui::Show(newItmeInShopIcon, !Shop::GetNewVehicles().empty() || !Shop::GetNewPimps().empty() ||
                                    !Shop::GetNewGadgets().empty() ||
                                    !Shop::GetNewUpgrades().empty());
    UpdateMissionsInfo();
}

void StartPanel::UpdateMissionsInfo() {
    const Mission* missions[] = {Data::scoreMission.get(), Data::wreckMission.get(),
                                 Data::miscMission.get()};
    // The score mission alone decides whether the panel is visible; the other two are not
    // consulted.
    ui::Show(missionsPanel, missions[0] != nullptr);
    const ui::Element* texts[] = {&mission1Text, &mission2Text, &mission3Text};
    const ui::Element* starsTexts[] = {&mission1StarsText, &mission2StarsText, &mission3StarsText};
    const ui::Element* sliders[] = {&mission1Slider, &mission2Slider, &mission3Slider};
    const engine::Localization* loc = nullptr;
    if (engine::Object* o = runtime().find("Localization")) {
        loc = o->get<engine::Localization>();
    }
    for (int k = 0; k < 3; ++k) {
        const Mission* m = missions[k];
        // The row of an absent mission is left untouched and keeps its earlier text, count and
        // fill.
        if (m == nullptr) {
            continue;
        }
        // Without a localization object the row shows the key itself, the mission name followed by
        // "Text".
        ui::SetText(*texts[k], loc ? loc->Get(m->missionName + "Text") : m->missionName + "Text");
        const int current = m->GetCurrent(), goal = m->GetGoal();
        ui::SetText(*starsTexts[k], std::to_string(current) + "/" + std::to_string(goal));
        ui::SetFill(*sliders[k], MissionFill(current, goal));
    }
}
