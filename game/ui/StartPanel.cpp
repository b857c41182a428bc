#include "game/ui/StartPanel.h"

#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "game/core/Data.h"
#include "game/ui/GameSprites.h"
#include "game/ui/GenericFunctionsScript.h"

#include <algorithm>

void StartPanel::Wire(engine::Object* r) {
    auto f = [&](const char* aName) { return ui::Element(ui::Find(r, aName)); };
    playerLevelText = f("playerLevelText");
    highscoreValue = f("highscoreValue");
    totalCoinsValue = f("totalCoinsValue");
    gameVersionText = f("gameVersionText");
    mission1Text = f("mission1Text");
    mission1StarsText = f("mission1StarsText");
    mission2Text = f("mission2Text");
    mission2StarsText = f("mission2StarsText");
    mission3Text = f("mission3Text");
    mission3StarsText = f("mission3StarsText");
    playerSelectedIcon = f("playerSelectedIcon");
    playerXpSlider = f("playerXpSlider");
    mission1Slider = f("mission1Slider");
    mission2Slider = f("mission2Slider");
    mission3Slider = f("mission3Slider");
    newItmeInShopIcon = f("newItmeInShopIcon");
    missionsPanel = f("missionsPanel");
}

float StartPanel::MissionFill(int aCurrent, int aGoal) {
    return aGoal == 0 ? 0.0f : static_cast<float>(aCurrent) / static_cast<float>(aGoal);
}

void StartPanel::updatePanelInfo() {
    ui::SetText(gameVersionText, "BETA: " + Data::versionNumber);
    const std::string icon =
        "PlayerIcon" + std::to_string(engine::Prefs::instance().getInt("PlayerIcon", 0));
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
        const std::string next = "Level" + std::to_string(Data::playerLevel + 1);
        if (table.contains(next)) {
            const float need = static_cast<float>(table.at(next)->d().at("XP")->i());
            xp = need > 0 ? static_cast<float>(Data::XPWithinLevel) / need : 0.0f;
        }
    }
    ui::SetFill(playerXpSlider, std::clamp(xp, 0.0f, 1.0f));
    // New shop items (the shop's lists) show the mark.
    ui::Show(newItmeInShopIcon, !Data::newItemList.empty());
    UpdateMissionsInfo();
}

void StartPanel::UpdateMissionsInfo() {
    // The three current missions arrive with the progression; their rows stay
    // hidden until then.
    ui::Show(missionsPanel, false);
}
