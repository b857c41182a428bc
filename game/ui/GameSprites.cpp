#include "game/ui/GameSprites.h"

#include "engine/core/Log.h"
#include "game/core/GameError.h"

namespace {

// Keys whose picture is another key's field.
const std::map<std::string, std::string> kSharedPictures = {
    {"OneRun_Pimp_MustangFromHell", "Unlock_Pimp_MustangFromHell"},
    {"OneRun_Vehicle_Schoolbus", "Unlock_Vehicle_Schoolbus"},
    {"OneRun_Vehicle_WheelLoader", "Unlock_Vehicle_WheelLoader"},
    {"OneRun_Vehicle_MonsterTruck", "Unlock_Vehicle_MonsterTruck"},
    {"OneRun_Vehicle_Tank", "Unlock_Vehicle_Tank"},
    {"OneRun_Vehicle_Boeing", "Unlock_Vehicle_Boeing"},
};

} // namespace

const std::vector<std::string>& GameSprites::FixedKeys() {
    static const std::vector<std::string> kKeys = {"OfficeBuilding",
                                                   "CarDealer",
                                                   "Crane",
                                                   "Bridge",
                                                   "Warehouse",
                                                   "Kiosk",
                                                   "PoliceHangar",
                                                   "Parking",
                                                   "Unlock_Trigger_Kiosk",
                                                   "Unlock_Trigger_Crane",
                                                   "Unlock_Trigger_PoliceHangar",
                                                   "Unlock_Trigger_Parking",
                                                   "Unlock_Trigger_CarDealer",
                                                   "Unlock_Trigger_Bridge",
                                                   "Unlock_Trigger_Warehouse",
                                                   "Unlock_Pimp_MustangAmerican",
                                                   "Unlock_Pimp_MustangXformGold",
                                                   "Unlock_Pimp_MustangFromHell",
                                                   "OneRun_Pimp_MustangFromHell",
                                                   "Unlock_Vehicle_Schoolbus",
                                                   "Unlock_Vehicle_WheelLoader",
                                                   "Unlock_Vehicle_MonsterTruck",
                                                   "Unlock_Vehicle_Tank",
                                                   "Unlock_Vehicle_Boeing",
                                                   "OneRun_Vehicle_Schoolbus",
                                                   "OneRun_Vehicle_WheelLoader",
                                                   "OneRun_Vehicle_MonsterTruck",
                                                   "OneRun_Vehicle_Tank",
                                                   "OneRun_Vehicle_Boeing",
                                                   "Unlock_Vehicle_ChevyNova",
                                                   "Unlock_Upgrade_TimerUpgrade",
                                                   "Unlock_Upgrade_AirControlStrength",
                                                   "Unlock_Upgrade_CoinMagnetRadius",
                                                   "Unlock_Gadget_AfterBlast",
                                                   "Unlock_Gadget_CoinMagnet",
                                                   "Unlock_Gadget_UltraDamage",
                                                   "Unlock_Gadget_PulseBursts",
                                                   "Unlock_Gadget_CoinDuplicator",
                                                   "Unlock_Gadget_TimerFreeze",
                                                   "Unlock_Gadget_NuclearDetonator",
                                                   "CashBonusSmall",
                                                   "CashBonusBig",
                                                   "ScoreMultiplier2X",
                                                   "ScoreMultiplier4X",
                                                   "BonusSpeed",
                                                   "BonusJumpHeight",
                                                   "BonusJumpDistance",
                                                   "ChainReactionSmall",
                                                   "ChainReactionMedium",
                                                   "ChainReactionBig"};
    return kKeys;
}

GameSprites::GameSprites() {
    // Each field shows the generated picture of its own name (the 4X
    // multiplier's field is ScoreMultiplier4x, as in the scene).
    for (const std::string& key : FixedKeys()) {
        auto shared = kSharedPictures.find(key);
        if (shared != kSharedPictures.end()) {
            continue;
        }
        pictures[key == "ScoreMultiplier4X" ? "ScoreMultiplier4x" : key] = key;
    }
    for (int i = 0; i < 6; ++i) {
        playerIcons.push_back("PlayerIcon" + std::to_string(i));
    }
}

void GameSprites::addSptites() {
    unlockSprites.clear();
    auto add = [](const std::string& aKey, const std::string& aPicture) {
        if (!unlockSprites.emplace(aKey, aPicture).second) {
            throw GameError("An item with the same key has already been added. Key: " + aKey);
        }
    };
    for (const std::string& key : FixedKeys()) {
        auto shared = kSharedPictures.find(key);
        std::string field = shared != kSharedPictures.end() ? shared->second : key;
        if (field == "ScoreMultiplier4X") {
            field = "ScoreMultiplier4x";
        }
        auto it = pictures.find(field);
        add(key, it != pictures.end() ? it->second : std::string());
    }
    for (size_t i = 0; i < playerIcons.size(); ++i) {
        add("PlayerIcon" + std::to_string(i), playerIcons[i]);
    }
}

std::string GameSprites::getUnlockSprite(const std::string& spriteName) {
    engine::log::info("INCERCAM SA LUAM TEXTURE " + spriteName);
    auto it = unlockSprites.find(spriteName);
    if (it == unlockSprites.end()) {
        throw GameError("The given key '" + spriteName + "' was not present in the dictionary.");
    }
    return it->second;
}
