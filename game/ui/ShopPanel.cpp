/*
 * Runs the shop: the category tabs, the grid of item buttons, the preview, and buying and
 * equipping. SetCategory builds the grid and previews an item; a click on a ShopButton comes back
 * to PreviewItem with the button's object and index. PreviewItem stores the item's name and sets
 * owned and equped, and Buy and Equip act on those, so a preview must come before them.
 * PreviewItem ends by building the grid again, so button objects do not outlive it and are looked
 * up by name afterwards.
 */
#include "game/ui/ShopPanel.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/progression/Shop.h"
#include "game/ui/GenericFunctionsScript.h"

#include <algorithm>
#include <map>

namespace {

void playSfx(const char* aName) {
    if (GlobalAudio* a = Scripts::audioManager) {
        a->PlaySFX(aName);
    }
}

bool contains(const std::vector<std::string>& aList, const std::string& aName) {
    return std::find(aList.begin(), aList.end(), aName) != aList.end();
}

// The player level at which vehicles and paint jobs come (the number on a locked item).
const std::map<std::string, int> kUnlockLevels = {{"MustangAmerican", 2},
                                                  {"Schoolbus", 3},
                                                  {"MustangXformGold", 4},
                                                  {"WheelLoader", 5},
                                                  {"MustangFromHell", 6},
                                                  {"MonsterTruck", 7},
                                                  {"Tank", 8},
                                                  {"Boeing", 9},
                                                  {"ChevyNova", 10}};

// A category's first item, previewed when it opens.
const std::map<std::string, std::string> kFirstItems = {{"Vehicles", "Mustang"},
                                                        {"Pimps", "MustangNormal"},
                                                        {"Gadgets", "FullForceNitro"},
                                                        {"Upgrades", "ArmorStrength"}};

constexpr int kColumns = 3;
constexpr float kCellX = 170, kCellY = 188; // reference px between item buttons

// Fill of the level bar: the points gathered over what the next level needs.
float xpFill() {
    const DicEntry* levels = Data::Shared.find("Levels");
    if (levels == nullptr || levels->type != DicEntry::DICT) {
        return 0;
    }
    const DicEntry* next = levels->d().find("Level" + std::to_string(Data::playerLevel + 1));
    if (next == nullptr || next->type != DicEntry::DICT || !next->d().contains("XP")) {
        return 1; // the top level
    }
    const int need = next->d().at("XP")->i();
    // A need of 0 or less gives an empty bar and keeps the division from running on it.
    return need > 0 ? std::clamp(static_cast<float>(Data::XPWithinLevel) / need, 0.0f, 1.0f) : 0;
}

} // namespace

std::string ShopPanel::ItemPicture(const std::string& aCategory, const std::string& anItem) {
    // Drops the category's last letter to get the singular: "Vehicles" and "Tank" make
    // "Unlock_Vehicle_Tank". The empty case is caught first, as size() - 1 would wrap around.
    const std::string kind = aCategory.empty() ? "" : aCategory.substr(0, aCategory.size() - 1);
    const std::string picture = "Unlock_" + kind + "_" + anItem;
    engine::UiSystem* ui = engine::UiSystem::current();
    // (a headless run has no pictures at all to check against)
    if (ui != nullptr && ui->atlas().hasSprite("Item") && !ui->atlas().hasSprite(picture)) {
        engine::log::warning("Shop: no picture " + picture + " for " + anItem);
        return "Item";
    }
    return picture;
}

// Gives text and not a number, as it goes straight into the lock's label: "Tank" gives "8", and an
// item without an entry "?".
std::string ShopPanel::UnlockLevel(const std::string& anItem) {
    auto it = kUnlockLevels.find(anItem);
    return it != kUnlockLevels.end() ? std::to_string(it->second) : std::string("?");
}

void ShopPanel::Wire(engine::Object* r, engine::Object* aButtonPrefab) {
    auto f = [&](const char* aName) { return ui::Element(ui::Find(r, aName)); };
    playerLevelText = f("playerLevelText");
    highscoreValue = f("highscoreValue");
    totalCoinsValue = f("totalCoinsValue");
    playerSelectedIcon = f("playerSelectedIcon");
    playerXpSlider = f("playerXpSlider");
    itemButtonsList = f("itemButtonsList");
    vehicles = f("Vehicles");
    pimps = f("Pimps");
    gadgets = f("Gadgets");
    upgrades = f("Upgrades");
    newVehiclesIndicator = f("newVehiclesIndicator");
    pimpsNew = f("pimpsNew");
    gadgetsNew = f("gadgetsNew");
    upgradesNew = f("upgradesNew");
    itemPreviewName = f("itemPreviewName");
    itemPreviewDescription = f("itemPreviewDescription");
    itemPreviewContainer = f("itemPreviewContainer");
    inventory = f("inventory");
    inventoryText = f("inventoryText");
    upgradeBar = f("upgradeBar");
    upgradeBarValue = f("upgradeBarValue");
    actionButtonText = f("actionButtonText");
    // Kept for BuildItemButtons, which makes one copy of it for each item.
    shopButtonPrefab = aButtonPrefab;
    // The n-th item of a category shows the n-th picture of its list.
    auto pictures = [](const char* aCategory, const std::vector<std::string>& anItems) {
        std::vector<std::string> list;
        for (const std::string& item : anItems) {
            list.push_back(ItemPicture(aCategory, item));
        }
        return list;
    };
    // These lists must come from the same Shop calls as the items in BuildItemButtons, since item
    // and picture are matched by index alone.
    vehiclesSprites = pictures("Vehicles", Shop::GetAllVehicles());
    pimpsSprites = pictures("Pimps", Shop::GetAllPimps());
    gadgetsSprites = pictures("Gadgets", Shop::GetAllGadgets());
    upgradesSprites = pictures("Upgrades", Shop::GetAllUpgrades());
}

// Without a Localization the key itself is shown.
std::string ShopPanel::pText(const std::string& aKey) const {
    const engine::Localization* l = localization.get();
    return l ? l->Get(aKey) : aKey;
}

void ShopPanel::start() {
    // Fills in the player's data once; the grid and the preview wait for OnShopPanel.
    if (pFirstEnable) {
        pFirstEnable = false;
        updatePlayerInfo();
    }
}

void ShopPanel::OnShopPanel() {
    ui::Show(ui::Element(&object()), true);
    // The localization must be found before SetCategory, whose buttons and preview take their
    // texts from it through pText.
    if (engine::Object* o = runtime().find("Localization")) {
        localization = o->get<engine::Localization>();
    }
    SetCategory(vehicles.get());
    pRefreshNewMarkers();
    updatePlayerInfo();
}

// Reads the four lists of new items again and shows a tab's marker when its list is not empty.
// BuildItemButtons uses the same lists to mark the single buttons.
void ShopPanel::pRefreshNewMarkers() {
    pNewVehicles = Shop::GetNewVehicles();
    pNewPimps = Shop::GetNewPimps();
    pNewGadgets = Shop::GetNewGadgets();
    pNewUpgrades = Shop::GetNewUpgrades();
    ui::Show(newVehiclesIndicator, !pNewVehicles.empty());
    ui::Show(pimpsNew, !pNewPimps.empty());
    ui::Show(gadgetsNew, !pNewGadgets.empty());
    ui::Show(upgradesNew, !pNewUpgrades.empty());
}

void ShopPanel::ClearNew() {
    engine::log::info("Clearing new lists!");
    // The player's own list keeps its items: they stay new until bought.
    pNewVehicles.clear();
    pNewPimps.clear();
    pNewGadgets.clear();
    pNewUpgrades.clear();
}

const std::vector<std::string>& ShopPanel::pSprites() const {
    // Static, because the function returns a reference and an unknown category needs an empty list
    // that outlives the call.
    static const std::vector<std::string> kNone;
    return shopCategory == "Vehicles"   ? vehiclesSprites
           : shopCategory == "Pimps"    ? pimpsSprites
           : shopCategory == "Gadgets"  ? gadgetsSprites
           : shopCategory == "Upgrades" ? upgradesSprites
                                        : kNone;
}

void ShopPanel::SetCategory(engine::Object* go) {
    playSfx("Select_SFX");
    if (go == nullptr) {
        return;
    }
    // The tab object's name is the category, so it must be exactly "Vehicles", "Pimps", "Gadgets"
    // or "Upgrades" for the comparisons in this class to match.
    shopCategory = go->name();
    // Built before the search below, which looks for the first item among the new buttons.
    BuildItemButtons();
    auto first = kFirstItems.find(shopCategory);
    engine::Object* list = itemButtonsList.get();
    engine::Object* item = nullptr;
    if (list != nullptr && first != kFirstItems.end()) {
        item = list->findInDescendants(first->second, false);
    }
    if (item == nullptr && !loadedButons.empty()) {
        item = loadedButons.front().get(); // a modder's list may start with another item
    }
    if (item != nullptr) {
        PreviewItem(item, 0);
    }
    ui::Show(upgradeBar, shopCategory == "Upgrades");
}

// Throws the old buttons away and makes one per item of the current category. It runs on each
// preview too, which is how the equipped, locked and new marks follow a purchase.
void ShopPanel::BuildItemButtons() {
    for (const auto& b : loadedButons) {
        if (engine::Object* o = b.get()) {
            // Out of the list at once: the new buttons take the same names.
            o->setActive(false);
            o->setParent(nullptr, false);
            runtime().destroy(o);
        }
    }
    loadedButons.clear();
    // Must come before the lists are copied below, so that the new marks match what the player has
    // now.
    pRefreshNewMarkers();

    std::vector<std::string> items, unlocked, fresh;
    std::string prefix;
    if (shopCategory == "Vehicles") {
        items = Shop::GetAllVehicles();
        unlocked = Data::unlockedVehicles;
        fresh = pNewVehicles;
        prefix = pText("UnlockThroughLevelText");
    } else if (shopCategory == "Pimps") {
        items = Shop::GetAllPimps();
        unlocked = Data::unlockedPimps;
        fresh = pNewPimps;
        prefix = pText("UnlockThroughLevelText");
    } else if (shopCategory == "Gadgets") {
        items = Shop::GetAllGadgets();
        unlocked = Data::unlockedGadgets;
        fresh = pNewGadgets;
        prefix = pText("UnlockThroughMissionText");
    } else if (shopCategory == "Upgrades") {
        items = Shop::GetAllUpgrades();
        unlocked = Data::unlockedUpgrades;
        fresh = pNewUpgrades;
        prefix = pText("UnlockThroughMissionText");
    }
    engine::Object* prefab = shopButtonPrefab.get();
    engine::Object* list = itemButtonsList.get();
    // By now the old buttons are gone, so without a prefab or a list the grid stays empty.
    if (prefab == nullptr || list == nullptr) {
        return;
    }
    const std::vector<std::string>& sprites = pSprites();
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& name = items[i];
        engine::Object* o = runtime().instantiate(*prefab, list);
        o->setName(name);
        o->setActive(true);
        // Three to a row, counted from 0: item 4 is in column 1 of row 1, at 170, 188.
        if (auto* r = o->get<engine::UiRect>()) {
            r->anchorMin = r->anchorMax = r->pivot = engine::Vec2(0, 0);
            r->position = engine::Vec2(kCellX * static_cast<float>(i % kColumns),
                                       kCellY * static_cast<float>(i / kColumns));
        }
        auto* button = o->get<ShopButton>();
        // The prefab may carry a ShopButton already; one is added only when it does not.
        if (button == nullptr) {
            button = o->add<ShopButton>();
        }
        // Wire finds the elements that updateButtonInfi fills, so it comes first and the update
        // last, after all the fields are set.
        button->Wire();
        button->_ShopPanel = this;
        loadedButons.emplace_back(o);
        // An item beyond the end of the picture list gets the general "Item" picture.
        button->sprite = i < sprites.size() ? sprites[i] : std::string("Item");
        button->level = prefix + " " + UnlockLevel(name);
        button->id = static_cast<int>(i);
        // Locked means not yet unlocked, whatever the player's coins; whether an item is bought
        // shows in the preview instead.
        button->locked = !contains(unlocked, name);
        button->newItem = contains(fresh, name);
        // Just vehicles and paint jobs can be marked as equipped, and paint jobs are looked up for
        // the Mustang alone.
        button->euqipt = (shopCategory == "Vehicles" && name == Shop::GetCurrentVehicle()) ||
                         (shopCategory == "Pimps" && name == Shop::GetCurrentPimp("Mustang"));
        button->updateButtonInfi();
    }
}

// Fills the preview for one item and works out what the action button will do with it. A null
// object leaves the preview as it was.
void ShopPanel::PreviewItem(engine::Object* go, int id) {
    if (go == nullptr) {
        return;
    }
    // A copy of the name, since the rebuild at the end destroys the button it belongs to.
    const std::string n = go->name();
    // The price line starts hidden; the branches below show it again where there is something to
    // pay for.
    ui::Show(inventory, false);
    engine::log::info("Preview item: " + n);
    curentID = id;
    itemPreviewString = n;
    ui::SetText(itemPreviewName, pText(n + "Name"));
    ui::SetText(itemPreviewDescription, pText(n + "Description"));
    const std::vector<std::string>& sprites = pSprites();
    // An index outside the list leaves the picture as it was.
    if (id >= 0 && static_cast<size_t>(id) < sprites.size()) {
        ui::SetSprite(itemPreviewContainer, sprites[static_cast<size_t>(id)]);
    }
    // Buy reads this pair. Neither set means the item can be bought, owned alone that Buy will
    // equip it, and equped, with or without owned, that Buy does neither.
    owned = false;
    equped = false;
    if (shopCategory == "Vehicles") {
        // Tested before the bought list, so a car that is in use counts as equipped even when it
        // is in that list too.
        if (n == Data::playerCar) {
            ui::SetText(actionButtonText, "EQUIPPED");
            equped = true;
        } else if (contains(Data::boughtVehicles, n)) {
            ui::SetText(actionButtonText, "EQUIPT");
            owned = true;
        } else {
            ui::Show(inventory, true);
            ui::SetText(inventoryText, std::to_string(Shop::GetVehicleCost(n)) + "$");
            ui::SetText(actionButtonText, "BUY");
        }
    } else if (shopCategory == "Pimps") {
        const std::string* equipped = Data::equippedPimps.find("Mustang");
        if (equipped != nullptr && n == *equipped) {
            ui::SetText(actionButtonText, "EQUIPPED");
            equped = true;
        } else if (contains(Data::boughtPimps, n)) {
            ui::SetText(actionButtonText, "OWNED");
            owned = true;
        } else {
            ui::Show(inventory, true);
            ui::SetText(inventoryText, std::to_string(Shop::GetPimpCost(n)) + "$");
            ui::SetText(actionButtonText, "BUY");
        }
    } else if (shopCategory == "Gadgets") {
        // Both flags stay false, so a gadget can be bought again and again; the text shows how
        // many the player has and the price of one more.
        ui::Show(inventory, true);
        ui::SetText(inventoryText, "HAVE: " + std::to_string(Shop::GetNumOwnedGadgets(n)) + " || " +
                                       std::to_string(Shop::GetGadgetCost(n)) + "$");
        ui::SetText(actionButtonText, "BUY");
    } else if (shopCategory == "Upgrades") {
        const int level = Shop::GetUpgradeLevel(n);
        ui::SetText(inventoryText, std::to_string(Shop::GetUpgradeCost(n)) + "$");
        // Five levels fill the bar: level 3 gives 0.6 and level 5 gives 1.
        ui::SetFill(upgradeBarValue, static_cast<float>(level) * 0.2f);
        if (level >= 5) {
            ui::Show(inventory, false);
            ui::SetText(actionButtonText, "MAX LEVEL");
            // At the top level both flags are set, which makes Buy pass over the item.
            owned = true;
            equped = true;
        } else {
            ui::SetText(actionButtonText, "LEVEL UP");
            ui::Show(inventory, true);
        }
    }
    // Must stay the last step: it destroys the object passed in as go when that is one of the
    // grid's buttons, so neither this method nor its callers may use it afterwards.
    BuildItemButtons();
}

// The action button's work, which depends on the flags of the last preview: equip what is owned,
// buy what is not, and leave alone what is equipped or at its top level.
void ShopPanel::Buy() {
    const std::string item = itemPreviewString;
    if (owned) {
        if (!equped) {
            Equip();
        }
    } else if (!equped) {
        engine::log::info("Trying to buy item: " + item);
        const bool can = shopCategory == "Vehicles"   ? Shop::CanBuyVehicle(item)
                         : shopCategory == "Pimps"    ? Shop::CanBuyPimp(item)
                         : shopCategory == "Gadgets"  ? Shop::CanBuyGadget(item)
                         : shopCategory == "Upgrades" ? Shop::CanBuyUpgrade(item)
                                                      : false;
        // A refusal plays its own sound and ends here, with the preview and the flags unchanged.
        if (!can) {
            playSfx("CannotBuy_SFX");
            updatePlayerInfo();
            return;
        }
        if (shopCategory == "Vehicles") {
            Shop::BuyVehicle(item);
        } else if (shopCategory == "Pimps") {
            Shop::BuyPimp(item);
        } else if (shopCategory == "Gadgets") {
            Shop::BuyGadget(item);
        } else {
            Shop::BuyUpgrade(item);
        }
        playSfx("Buy_SFX");
        engine::Object* list = itemButtonsList.get();
        // Previewing the item again works out the flags, the price and the upgrade level from the
        // new state. The button is searched by name, as earlier previews have replaced the
        // objects.
        PreviewItem(list ? list->findInDescendants(item, false) : nullptr, curentID);
        pRefreshNewMarkers();
        // A new vehicle or paint job is put on at once; gadgets and upgrades have no such step.
        if (shopCategory == "Vehicles" || shopCategory == "Pimps") {
            Equip();
        }
    }
    // Runs after equipping and buying alike, so the coins shown match Data.
    updatePlayerInfo();
}

// Works on the previewed item and does not check that it is bought; Buy calls it only for items
// that are owned or just paid for. In the other two categories it changes nothing but refreshes
// the preview.
void ShopPanel::Equip() {
    const std::string item = itemPreviewString;
    engine::log::info("Equip item: " + item);
    if (shopCategory == "Vehicles") {
        Shop::SetCurrentVehicle(item);
    } else if (shopCategory == "Pimps") {
        // The shop's paint jobs are all the Stallion's.
        Shop::SetCurrentVehicle("Mustang");
        Shop::SetPimp(item);
    }
    engine::log::info("Now update the preview...");
    engine::Object* list = itemButtonsList.get();
    // Sets the flags and the button's text again and moves the equipped mark in the grid.
    PreviewItem(list ? list->findInDescendants(item, false) : nullptr, curentID);
    playSfx("Equip_SFX");
}

// Copies the values from Data to the screen; nothing here watches them, so it has to be called
// after a change.
void ShopPanel::updatePlayerInfo() {
    ui::SetText(highscoreValue, GenericFunctionsScript::AddCommasInMoney(Data::highScore));
    ui::SetText(totalCoinsValue, std::to_string(Data::coins) + "$");
    ui::SetText(playerLevelText, "LV: " + std::to_string(Data::playerLevel));
    ui::SetFill(playerXpSlider, xpFill());
}

// ---------------------------------------------------------------- ShopButton

void ShopButton::Wire() {
    engine::Object& o = object();
    auto f = [&](const char* aName) { return ui::Element(ui::Find(&o, aName)); };
    lockText = f("lockText");
    lockPanel = f("lockPanel");
    _newItem = f("_newItem");
    quiptItem = f("quiptItem");
    icon = f("icon");
    if (auto* b = o.get<engine::UiButton>()) {
        // The grid is rebuilt often, so the click goes through a handle: when the button is gone,
        // nothing happens.
        engine::Handle<ShopButton> self(this);
        b->onClick = [self](engine::Object*) {
            if (ShopButton* s = self.get()) {
                s->PreviewItem();
            }
        };
    }
}

void ShopButton::PreviewItem() {
    if (ShopPanel* panel = _ShopPanel.get()) {
        // The panel destroys this button while it rebuilds the grid, so nothing may follow this
        // call.
        panel->PreviewItem(&object(), id);
    }
}

// Puts the fields on the screen. Later changes to a field show only when this is called again, and
// Wire must have run before.
void ShopButton::updateButtonInfi() {
    ui::SetSprite(icon, sprite);
    ui::Show(_newItem, newItem);
    ui::Show(quiptItem, euqipt);
    ui::Show(lockPanel, locked);
    ui::SetText(lockText, level);
    if (auto* b = object().get<engine::UiButton>()) {
        // A locked item's button takes no clicks, so it cannot be previewed from the grid.
        b->interactable = !locked;
    }
}
