/*
 * Ties the interface's behaviour classes to string names in the engine's registry, together with
 * the fields and operations that may be reached by name. One function does it all as a run of
 * chained calls, where add picks the class and the calls after it attach members to that entry.
 * The strings are the contract with callers such as GenericFunctionsScript::Fade, which knows an
 * operation by its name alone. The function therefore has to run before anything looks one of
 * these names up.
 */
#include "game/ui/InterfaceBehaviours.h"

#include "engine/core/Registry.h"
#include "game/ui/CarPanel.h"
#include "game/ui/FloatingText.h"
#include "game/ui/GameSprites.h"
#include "game/ui/InterfacePanel.h"
#include "game/ui/InterfaceScript.h"
#include "game/ui/ItemUnlocked.h"
#include "game/ui/KeyButton.h"
#include "game/ui/LanguageSelector.h"
#include "game/ui/Levels.h"
#include "game/ui/MedalsOverviewPanel.h"
#include "game/ui/MedalsScript.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/MenuScript.h"
#include "game/ui/MissionsPanel.h"
#include "game/ui/OpenURL.h"
#include "game/ui/OptionsPanel.h"
#include "game/ui/ResizeText.h"
#include "game/ui/Results.h"
#include "game/ui/ResultsPanel.h"
#include "game/ui/ShopPanel.h"
#include "game/ui/StartPanel.h"
#include "game/ui/TrackProgress.h"

void RegisterInterfaceBehaviours() {
    auto& r = engine::Registry::instance();
    // The first six operations are the ones that the action table in GenericFunctionsScript::Fade
    // names. The compiler does not compare the two lists, so a name changed here must be changed
    // there too, or the preset finds nothing to run.
    r.add<InterfaceScript>("InterfaceScript")
        .operation("StartGame", &InterfaceScript::StartGame)
        .operation("QuitToMenu", &InterfaceScript::QuitToMenu)
        .operation("Restart", &InterfaceScript::Restart)
        .operation("Retry", &InterfaceScript::Retry)
        .operation("Continue", &InterfaceScript::Continue)
        .operation("Complete", &InterfaceScript::Complete)
        .operation("Results", &InterfaceScript::Results)
        .operation("pauseGame", &InterfaceScript::pauseGame)
        .operation("unPauseGame", &InterfaceScript::unPauseGame);
    // The operations bound here take no arguments. Events that carry a value, such as PickUp or
    // StatusUpdate, are absent and have to be called directly on the panel. A value given to
    // detonatorUpgradesAmount before the panel starts does not last, because
    // InterfacePanel::start() sets it to 1 or 0.
    r.add<InterfacePanel>("InterfacePanel")
        .field("detonatorUpgradesAmount", &InterfacePanel::detonatorUpgradesAmount)
        .operation("Nitro", &InterfacePanel::Nitro)
        .operation("CoinUp", &InterfacePanel::CoinUp)
        .operation("StartChainReaction", &InterfacePanel::StartChainReaction)
        .operation("UpdateChainReaction", &InterfacePanel::UpdateChainReaction)
        .operation("EndChainReaction", &InterfacePanel::EndChainReaction);
    r.add<StartPanel>("StartPanel").operation("updatePanelInfo", &StartPanel::updatePanelInfo);
    r.add<OptionsPanel>("OptionsPanel")
        .operation("updateSettings", &OptionsPanel::updateSettings)
        .operation("exitSettings", &OptionsPanel::exitSettings);
    // Registered by class name alone, with no field or operation added to the entry; Logo,
    // MedalBox, Levels, CarContainer_Script and FloatingText below are treated the same way.
    r.add<OptionsPanelV2>("OptionsPanelV2");
    r.add<LanguageSelector>("LanguageSelector")
        .operation("ShowLanguages", &LanguageSelector::ShowLanguages)
        .operation("HideLanguages", &LanguageSelector::HideLanguages);
    r.add<OpenURL>("OpenURL")
        .field("myURL", &OpenURL::myURL)
        .operation("OnClick", &OpenURL::OnClick);
    r.add<KeyButton>("KeyButton").field("key", &KeyButton::key);
    // The string follows the spelling of the method, and a caller by name must use exactly that
    // spelling. GameSprites already runs this method in awake(), and since it empties the table
    // first, calling it again rebuilds the table.
    r.add<GameSprites>("GameSprites").operation("addSptites", &GameSprites::addSptites);
    // StartGame is also an operation of InterfaceScript. Names belong to a class entry, so the two
    // do not collide here; which one runs depends on the object whose behaviours are asked.
    r.add<MenuScript>("MenuScript")
        .operation("StartGame", &MenuScript::StartGame)
        .operation("SetTrack", &MenuScript::SetTrack)
        .operation("setPlayerIcon", &MenuScript::setPlayerIcon)
        .operation("saveUser", &MenuScript::saveUser);
    r.add<MenuPanel>("MenuPanel").operation("OnMenuPanel", &MenuPanel::OnMenuPanel);
    r.add<LogoPanel>("LogoPanel").operation("OnLogoPanel", &LogoPanel::OnLogoPanel);
    r.add<Logo>("Logo");
    // Three fields and no operation: this entry offers values to set by name but nothing to call.
    r.add<TrackProgress>("TrackProgress")
        .field("track", &TrackProgress::track)
        .field("trackUnlocked", &TrackProgress::trackUnlocked)
        .field("packagesRequiredPerTrack", &TrackProgress::packagesRequiredPerTrack);
    r.add<ResizeText>("ResizeText")
        .field("maxCharLength", &ResizeText::maxCharLength)
        .field("resizedX", &ResizeText::resizedX);
    r.add<MedalsOverviewPanel>("MedalsOverviewPanel")
        .operation("OnMedalsPanel", &MedalsOverviewPanel::OnMedalsPanel);
    r.add<MedalBox>("MedalBox");
    r.add<Results>("Results")
        .operation("skip", &Results::skip)
        .operation("ScoreUp", &Results::ScoreUp);
    r.add<ResultsPanel>("ResultsPanel")
        .operation("OnResultsPanel", &ResultsPanel::OnResultsPanel)
        .operation("ResultsContinue", &ResultsPanel::ResultsContinue)
        .operation("LevelsContinue", &ResultsPanel::LevelsContinue)
        .operation("ItemUnlockedContinue", &ResultsPanel::ItemUnlockedContinue);
    r.add<Levels>("Levels");
    r.add<ItemUnlocked>("ItemUnlocked")
        .operation("NextItem", &ItemUnlocked::NextItem)
        .operation("useButton", &ItemUnlocked::useButton);
    r.add<ShopPanel>("ShopPanel")
        .operation("OnShopPanel", &ShopPanel::OnShopPanel)
        .operation("Buy", &ShopPanel::Buy)
        .operation("Equip", &ShopPanel::Equip)
        .operation("ClearNew", &ShopPanel::ClearNew)
        .operation("CoinDown", &ShopPanel::CoinDown)
        .operation("updatePlayerInfo", &ShopPanel::updatePlayerInfo);
    // As with addSptites, "updateButtonInfi" has to be used by callers in just this spelling.
    r.add<ShopButton>("ShopButton")
        .operation("PreviewItem", &ShopButton::PreviewItem)
        .operation("updateButtonInfi", &ShopButton::updateButtonInfi);
    r.add<CarPanel>("CarPanel").operation("UpdateCarButtons", &CarPanel::UpdateCarButtons);
    r.add<CarContainer_Script>("CarContainer_Script");
    r.add<MissionsPanel>("MissionsPanel")
        .operation("ShowMissions", &MissionsPanel::ShowMissions)
        .operation("HideMissions", &MissionsPanel::HideMissions)
        .operation("TweenDone", &MissionsPanel::TweenDone)
        .operation("UpdateMissions", &MissionsPanel::UpdateMissions);
    r.add<MedalsScript>("MedalsScript").operation("UpdateMedals", &MedalsScript::UpdateMedals);
    r.add<FloatingText>("FloatingText");
    // OpenURL registers an OnClick as well, so a click handler is told apart by the object it sits
    // on and not by its name.
    r.add<FloatingTextDriver>("FloatingTextDriver")
        .operation("OnClick", &FloatingTextDriver::OnClick);
}
