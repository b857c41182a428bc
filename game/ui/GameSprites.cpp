/*
 * Builds the table that turns a reward or item key into the name of its picture. The constructor
 * fills the pictures and the player icons with default names, and addSptites then combines them
 * with the fixed keys and the content keys into unlockSprites. That table must be filled before
 * getUnlockSprite is called, because a key it does not hold raises a GameError. Changes made to
 * pictures or playerIcons show up in lookups only after addSptites has run again.
 */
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

// Rewards our content hands out beyond the fixed keys: every shop item, traffic
// type and building trigger can be won, and every vehicle and paint job lent for
// a run. Each one-run key shows its unlock key's picture.
std::vector<std::pair<std::string, std::string>> contentKeys() {
    // Pairs of key and picture name. Some keys, such as "Unlock_Vehicle_Tank", are in FixedKeys as
    // well; addSptites skips those, so this list may overlap the fixed one but must not be relied
    // on to override it.
    std::vector<std::pair<std::string, std::string>> keys;
    // Each name here yields two keys, one to unlock the vehicle and one to lend it for a run. A
    // new vehicle needs only its name added, plus a picture called "Unlock_Vehicle_" and that
    // name.
    const char* const vehicles[] = {"Mustang",     "ChevyNova", "Schoolbus", "MonsterTruck",
                                    "WheelLoader", "Tank",      "Boeing"};
    const char* const pimps[] = {"MustangNormal", "MustangAmerican", "MustangXformGold",
                                 "MustangFromHell"};
    const char* const gadgets[] = {"FullForceNitro", "TimerFreeze",      "UltraDamage",
                                   "AfterBlast",     "NuclearDetonator", "DetonatorUpgrade",
                                   "CoinMagnet",     "CoinDuplicator",   "PulseBursts"};
    const char* const upgrades[] = {"ArmorStrength",      "Speed",
                                    "Handling",           "NitroLength",
                                    "ShieldLength",       "QuadDamageLength",
                                    "AirControlStrength", "CoinMagnetRadius",
                                    "TimerUpgrade"};
    const char* const traffic[] = {"Sedan",  "Taxi",   "Van",           "Hatchback", "Compact",
                                   "Pickup", "Police", "IceCreamTruck", "BigTruck",  "CityBus"};
    for (const char* v : vehicles) {
        keys.emplace_back(std::string("Unlock_Vehicle_") + v, std::string("Unlock_Vehicle_") + v);
        // The second part keeps the Unlock prefix on purpose: "OneRun_Vehicle_Mustang" shows
        // "Unlock_Vehicle_Mustang", so no separate one-run picture is needed.
        keys.emplace_back(std::string("OneRun_Vehicle_") + v, std::string("Unlock_Vehicle_") + v);
    }
    for (const char* p : pimps) {
        keys.emplace_back(std::string("Unlock_Pimp_") + p, std::string("Unlock_Pimp_") + p);
        // Paint jobs follow the same rule as vehicles: "OneRun_Pimp_MustangNormal" shows
        // "Unlock_Pimp_MustangNormal".
        keys.emplace_back(std::string("OneRun_Pimp_") + p, std::string("Unlock_Pimp_") + p);
    }
    for (const char* g : gadgets) {
        // Gadgets, upgrades and traffic types get an unlock key only, and its picture has the same
        // name as the key.
        keys.emplace_back(std::string("Unlock_Gadget_") + g, std::string("Unlock_Gadget_") + g);
    }
    for (const char* u : upgrades) {
        keys.emplace_back(std::string("Unlock_Upgrade_") + u, std::string("Unlock_Upgrade_") + u);
    }
    for (const char* t : traffic) {
        keys.emplace_back(std::string("Unlock_Traffic_") + t, std::string("Unlock_Traffic_") + t);
    }
    // A track brought by a level shows its tile.
    for (int n = 1; n <= 6; ++n) {
        // Here key and picture differ: for n = 3 the key "Unlock_Track_Track3" shows the picture
        // "Track3".
        keys.emplace_back("Unlock_Track_Track" + std::to_string(n), "Track" + std::to_string(n));
    }
    return keys;
}

} // namespace

// The keys both the constructor and addSptites walk through. Each may appear only once, since
// addSptites throws on a repeated key.
const std::vector<std::string>& GameSprites::FixedKeys() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> kKeys = {"OfficeBuilding",
                                                   "CarDealer",
                                                   "Crane",
                                                   "Bridge",
                                                   "Warehouse",
                                                   "Kiosk",
                                                   "PoliceHangar",
                                                   "Parking",
                                                   "WaterTower",
                                                   "Unlock_Trigger_Kiosk",
                                                   "Unlock_Trigger_Crane",
                                                   "Unlock_Trigger_PoliceHangar",
                                                   "Unlock_Trigger_Parking",
                                                   "Unlock_Trigger_CarDealer",
                                                   "Unlock_Trigger_Bridge",
                                                   "Unlock_Trigger_Warehouse",
                                                   "Unlock_Trigger_WaterTower",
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
        // A key that borrows its picture gets no entry of its own. addSptites follows the same
        // table to the entry it borrows, so changing "Unlock_Vehicle_Tank" in pictures changes
        // "OneRun_Vehicle_Tank" too.
        if (shared != kSharedPictures.end()) {
            continue;
        }
        // The entry is stored under "ScoreMultiplier4x" but its value keeps the capital X of the
        // key. Map keys are case-sensitive, so addSptites has to make the same switch to find it.
        pictures[key == "ScoreMultiplier4X" ? "ScoreMultiplier4x" : key] = key;
    }
    // Gives six default icons, "PlayerIcon0" to "PlayerIcon5".
    for (int i = 0; i < 6; ++i) {
        playerIcons.push_back("PlayerIcon" + std::to_string(i));
    }
}

void GameSprites::addSptites() {
    // Emptied first so that the method can run more than once. Otherwise a second run would throw
    // at the first key, "OfficeBuilding", which would still be there.
    unlockSprites.clear();
    auto add = [](const std::string& aKey, const std::string& aPicture) {
        // emplace leaves an existing entry alone and reports it in second, so a repeated key is
        // raised as an error instead of quietly replacing a picture.
        if (!unlockSprites.emplace(aKey, aPicture).second) {
            throw GameError("An item with the same key has already been added. Key: " + aKey);
        }
    };
    for (const std::string& key : FixedKeys()) {
        auto shared = kSharedPictures.find(key);
        // Goes from key to field in two steps: a borrowed picture is replaced by its owner's key,
        // then the 4X spelling is adjusted. "OneRun_Vehicle_Boeing" thus reads the field
        // "Unlock_Vehicle_Boeing", and most keys are their own field.
        std::string field = shared != kSharedPictures.end() ? shared->second : key;
        if (field == "ScoreMultiplier4X") {
            field = "ScoreMultiplier4x";
        }
        auto it = pictures.find(field);
        // A field missing from pictures gives an empty picture name, not an error, so the key is
        // still known to getUnlockSprite.
        add(key, it != pictures.end() ? it->second : std::string());
    }
    for (const auto& [key, picture] : contentKeys()) {
        // Fixed keys were added first and win here. The check is needed because add throws on a
        // key that is already present, and the two lists overlap.
        if (unlockSprites.count(key) == 0) {
            add(key, picture);
        }
    }
    for (size_t i = 0; i < playerIcons.size(); ++i) {
        // The key comes from the icon's place in the list, not from its picture name. Reordering
        // playerIcons therefore changes which picture "PlayerIcon2" shows, and a longer list gives
        // more keys.
        add("PlayerIcon" + std::to_string(i), playerIcons[i]);
    }
}

std::string GameSprites::getUnlockSprite(const std::string& spriteName) {
    // Logged before the lookup, so the requested key is in the log even when the lookup throws.
    engine::log::info("INCERCAM SA LUAM TEXTURE " + spriteName);
    // Uses find because indexing the map would add an empty entry for an unknown key and hide the
    // mistake.
    auto it = unlockSprites.find(spriteName);
    if (it == unlockSprites.end()) {
        throw GameError("The given key '" + spriteName + "' was not present in the dictionary.");
    }
    // May be empty when the key is known but its field had no picture in addSptites.
    return it->second;
}
