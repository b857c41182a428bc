/*
 * Turns the rewards waiting in Data into a chain of reveals, one per press of the button. start
 * waits a second and calls NextItem, which hides the button, picks the source of the next reward
 * and starts pReveal. pReveal takes that reward out of its queue, fills in the text and picture,
 * and brings the button back after another second. A press goes through useButton to the
 * ResultsPanel, which has to be set in _ResultsPanel for anything to happen. The mission and level
 * lists are consumed as they are shown, while the crate's reward stays in Data and is only marked
 * as shown here.
 */
#include "game/ui/ItemUnlocked.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Localization.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/progression/Reward.h"
#include "game/ui/GameSprites.h"
#include "game/ui/GenericFunctionsScript.h"
#include "game/ui/ResultsPanel.h"

#include <algorithm>

namespace {

bool contains(const std::vector<std::string>& aList, const std::string& aName) {
    return std::find(aList.begin(), aList.end(), aName) != aList.end();
}

// The int at Shared / aTable / aKey / "Score", if there is one.
const DicEntry* scoreOf(const DicEntry* anEntry) {
    // Null and entries of the wrong type give null, so callers can pass the result of a find
    // straight in without checking it first.
    if (anEntry == nullptr || anEntry->type != DicEntry::DICT) {
        return nullptr;
    }
    const DicEntry* score = anEntry->d().find("Score");
    return score != nullptr && score->type == DicEntry::INT ? score : nullptr;
}

} // namespace

void ItemUnlocked::Wire(engine::Object* r) {
    auto f = [&](const char* aName) { return ui::Element(ui::Find(r, aName)); };
    nextButton = f("nextButton");
    itemUnlockedName = f("itemUnlockedName");
    itemUnlockedDescription = f("itemUnlockedDescription");
    itemUnlockedContainer = f("itemUnlockedContainer");
}

void ItemUnlocked::awake() {
    if (engine::Object* o = runtime().find("Localization")) {
        localization = o->get<engine::Localization>();
    }
}

// Without a Localization object the key itself is shown, so the screen still works with raw key
// names.
std::string ItemUnlocked::pText(const std::string& aKey) const {
    const engine::Localization* l = localization.get();
    return l ? l->Get(aKey) : aKey;
}

// Falls by one with each reveal: two mission rewards, one level reward and an unshown crate give
// 4, then 3 once the first mission reward has left its list.
int ItemUnlocked::pending() const {
    return static_cast<int>(Data::missionRewards.size() + Data::levelUpRewards.size()) +
           (Data::newRewardFromCrate && !pCrateShown ? 1 : 0);
}

void ItemUnlocked::start() {
    startSequence(pStart());
}

engine::Sequence ItemUnlocked::pStart() {
    if (Data::newRewardFromCrate) {
        crateItems = 1;
    }
    // Counted once, before the first reveal, because the lists shrink as rewards are shown. Two
    // mission rewards, one level reward and a crate make 4.
    totalItems =
        static_cast<int>(Data::missionRewards.size() + Data::levelUpRewards.size()) + crateItems;
    co_await engine::WaitGame(1.0);
    NextItem();
}

void ItemUnlocked::NextItem() {
    engine::log::info("Next item received...");
    ui::Show(nextButton, false);
    // The order of these tests is the order of the reveals: a level reward waits until the mission
    // list is empty, and the crate until both are. With nothing left the method returns with the
    // button still hidden.
    if (!Data::missionRewards.empty()) {
        itemType = "mission";
    } else if (!Data::levelUpRewards.empty()) {
        itemType = "level";
    } else if (Data::newRewardFromCrate && !pCrateShown) {
        // The crate's reward stays set until the next track; it is shown once.
        itemType = "crate";
    } else {
        return;
    }
    startSequence(pReveal());
}

engine::Sequence ItemUnlocked::pReveal() {
    if (GlobalAudio* a = Scripts::audioManager) {
        a->PlaySFX("ItemUnlocked_SFX", 1.0f);
    }
    std::string name;
    if (itemType == "mission" || itemType == "level") {
        // A reference, so the erase below shortens the real list in Data and the next NextItem
        // finds the following reward at the front.
        auto& list = itemType == "mission" ? Data::missionRewards : Data::levelUpRewards;
        // Copied, because erasing the front element would leave a reference to it dangling.
        const Reward reward = list.front();
        item = reward.item;
        hashName = reward.hashName;
        type = reward.type;
        if (type.find("OneRun") != std::string::npos) {
            engine::log::info("One Run item detected");
            name = "(SINGLE USE) ";
        }
        list.erase(list.begin());
    } else {
        const auto& reward = Data::newRewardFromCrate;
        item = reward->item;
        hashName = reward->hashName;
        type = reward->type;
        // Set before the wait below, so that pending no longer counts the crate when the button's
        // label is chosen.
        pCrateShown = true;
        // For a crate the item's name decides, not its type: whatever lacks "Coins" in its name is
        // marked as single use.
        if (item.find("Coins") == std::string::npos) {
            engine::log::info("One Run item detected: crate and no coins!");
            name = "(SINGLE USE) ";
        }
    }
    engine::log::info("Item found: " + item);
    ui::SetText(itemUnlockedName, name + pText(item + "Name"));
    // Triggers and traffic that are unlocked are described by the points they are worth; other
    // items have a description text of their own under the item's name plus "Description".
    if (contains(Data::unlockedTriggers, item) || contains(Data::unlockedTraffic, item)) {
        ui::SetText(itemUnlockedDescription,
                    pText("ItemWorthText") + " " + pWorth() + " " + pText("PointsText") + ".");
    } else {
        ui::SetText(itemUnlockedDescription, pText(item + "Description"));
    }
    if (type == "OneRun" || type == "Unlock") {
        ui::SetSprite(itemUnlockedContainer, GameSprites::getUnlockSprite(hashName));
    } else {
        // A gift of coins or of a gadget's use: the coin or the gadget, not the last picture.
        const std::string gadget = "Unlock_Gadget_" + item;
        // Has is asked first, so a gift with no gadget picture, such as coins, falls back to the
        // "Coin" sprite.
        ui::SetSprite(itemUnlockedContainer, GameSprites::Has(gadget)
                                                 ? GameSprites::getUnlockSprite(gadget)
                                                 : std::string("Coin"));
        ++totalItemsProcessed;
    }
    ++pRevealed;
    co_await engine::WaitGame(1.0);
    ui::Show(nextButton, true);
    lastItem = totalItems != totalItemsProcessed;
    // NEXT while rewards are waiting; CONTINUE after the last.
    if (engine::Object* group = nextButton.get()) {
        // The reward on show has already left its list, or set pCrateShown, so pending counts just
        // the ones after it. With one reward in all it is 0 here and CONTINUE shows.
        const bool more = pending() > 0;
        ui::Show(ui::Element(ui::Find(group, "ItemUnlockedNextButton")), more);
        ui::Show(ui::Element(ui::Find(group, "ItemUnlockedContinueButton")), !more);
    }
}

// Looks for the score in two places: first Shared / "Traffic" / item, then Shared / item. A
// missing or mistyped entry in the first leads on to the second, and if both fail the text is a
// fixed "1,000".
std::string ItemUnlocked::pWorth() const {
    const DicEntry* traffic = Data::Shared.find("Traffic");
    if (traffic != nullptr && traffic->type == DicEntry::DICT) {
        if (const DicEntry* s = scoreOf(traffic->d().find(item))) {
            return GenericFunctionsScript::AddCommasInMoney(s->i());
        }
    }
    if (const DicEntry* s = scoreOf(Data::Shared.find(item))) {
        return GenericFunctionsScript::AddCommasInMoney(s->i());
    }
    return "1,000";
}

void ItemUnlocked::useButton() {
    ResultsPanel* panel = _ResultsPanel.get();
    if (panel == nullptr) {
        return;
    }
    if (lastItem) {
        panel->ItemUnlockedContinue();
    } else {
        panel->ResultsContinue();
    }
}
