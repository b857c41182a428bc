// ShopPanel: the shop screen. Four categories (vehicles, paint jobs, gadgets,
// upgrades), each a grid of item buttons (ShopButton) with their locked, new
// and equipped marks; a preview of the chosen item (picture, name,
// description, price or stock, upgrade level) and one action button that
// buys, equips or levels it up. The rules are the shop's (Shop); this screen
// only asks and shows. A purchase the shop refuses plays the refusal sound.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/ui/UiElements.h"

#include <string>
#include <vector>

namespace engine {
class Localization;
}
class ShopButton;

class ShopPanel : public engine::Behaviour {
    ENGINE_COMPONENT(ShopPanel)
public:
    engine::Handle<engine::Localization> localization;
    std::string shopCategory = "None";
    ui::Element playerLevelText, highscoreValue, totalCoinsValue, playerSelectedIcon,
        playerXpSlider;
    ui::Element itemButtonsList;
    ui::Element vehicles, pimps, gadgets, upgrades;
    ui::Element newVehiclesIndicator, pimpsNew, gadgetsNew, upgradesNew;
    std::vector<std::string> vehiclesSprites, pimpsSprites, gadgetsSprites, upgradesSprites;
    ui::Element shopButtonPrefab;
    std::string itemPreviewString;
    ui::Element itemPreviewName, itemPreviewDescription, itemPreviewContainer;
    ui::Element inventory, inventoryText;
    ui::Element upgradeBar, upgradeBarValue;
    ui::Element actionButtonText;
    int curentID = 0;
    bool owned = false, equped = false;
    std::vector<engine::Handle<engine::Object>> loadedButons;

    // Finds the elements by name and pairs every item with its picture.
    void Wire(engine::Object* aRoot, engine::Object* aButtonPrefab);

    void OnShopPanel();
    void SetCategory(engine::Object* go);
    void PreviewItem(engine::Object* go, int id);
    void Buy();
    void Equip();
    void ClearNew();
    void CoinDown() {}
    void updatePlayerInfo();

    void start() override;

    // The picture of an item of a category ("Vehicles", ...): its reward picture.
    static std::string ItemPicture(const std::string& aCategory, const std::string& anItem);
    // The lock text's number for an item: its unlock level, or "?".
    static std::string UnlockLevel(const std::string& anItem);

private:
    void BuildItemButtons();
    void pRefreshNewMarkers();
    std::string pText(const std::string& aKey) const;
    const std::vector<std::string>& pSprites() const;
    std::vector<std::string> pNewVehicles, pNewPimps, pNewGadgets, pNewUpgrades;
    bool pFirstEnable = true;
};

class ShopButton : public engine::Behaviour {
    ENGINE_COMPONENT(ShopButton)
public:
    int id = 0;
    engine::Handle<ShopPanel> _ShopPanel;
    bool euqipt = false, locked = false, newItem = false;
    std::string level;
    std::string sprite;
    ui::Element lockText, lockPanel, _newItem, quiptItem, icon;

    void Wire();
    void PreviewItem();
    void updateButtonInfi();
};
