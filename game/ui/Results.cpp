/*
 * Counts a run's score up on the screen with a chain of coroutines. start() sets the texts to 0
 * and starts pSequence, which awaits pBuildIcons for one row after the other; that adds an icon
 * per entry and hands the entry's score to IconValueUp. The texts themselves hold the running
 * counts, while the score that is compared and saved comes from Data. skip() sets timeMultiplier
 * to 0, which ends the skippable pauses, and pDone is set near the end, after the save.
 */
#include "game/ui/Results.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTween.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/core/UserData.h"
#include "game/progression/MedalsManager.h"
#include "game/progression/ScoreEntry.h"
#include "game/ui/GameSprites.h"
#include "game/ui/GenericFunctionsScript.h"

#include <algorithm>

namespace {

void playSfx(const char* aName) {
    if (GlobalAudio* a = Scripts::audioManager) {
        a->PlaySFX(aName);
    }
}

// The number a value text shows, read without its thousands separators.
long long shownNumber(const ui::Element& anElement) {
    std::string digits;
    for (char c : ui::Text(anElement)) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    // A text without digits counts as 0, as std::stoll throws on an empty string; "12,500" gives
    // 12500.
    return digits.empty() ? 0 : std::stoll(digits);
}

} // namespace

void Results::Wire(engine::Object* r) {
    auto f = [&](const char* aName) { return ui::Element(ui::Find(r, aName)); };
    nextButton = f("nextButton");
    trafficList = f("trafficList");
    destructiblesList = f("destructiblesList");
    buildingsList = f("buildingsList");
    cashList = f("cashList");
    extrasList = f("extrasList");
    trafficValue = f("trafficValue");
    destructiblesValue = f("destructiblesValue");
    buildingsValue = f("buildingsValue");
    cashValue = f("cashValue");
    scoreHeader = f("scoreHeader");
    totalScoreValue = f("totalScoreValue");
    skipHint = f("skipHint");
    iconPrefab = f("iconPrefab");
    // Wrecks show one of the traffic pictures, broken props one of the props'.
    trafficIcon = {"Unlock_Traffic_Sedan",   "Unlock_Traffic_Taxi",   "Unlock_Traffic_Van",
                   "Unlock_Traffic_Police",  "Unlock_Traffic_Pickup", "Unlock_Traffic_BigTruck",
                   "Unlock_Traffic_CityBus", "Unlock_Traffic_Compact"};
    destructiblesIcon = {"PropCone", "PropBarrel", "PropCrate"};
}

void Results::start() {
    ui::Show(nextButton, false);
    // The heading reads RESULTS while the count runs; it becomes SCORE! or NEW HIGHSCORE!.
    if (engine::Object* o = runtime().find("Localization")) {
        if (auto* loc = o->get<engine::Localization>()) {
            ui::SetText(scoreHeader, loc->Get("UI_Results"));
        }
    }
    for (const ui::Element& e :
         {trafficValue, destructiblesValue, buildingsValue, cashValue, totalScoreValue}) {
        // The count adds to the number each text shows, so they must read 0 before the sequence
        // starts.
        ui::SetText(e, "0");
    }
    startSequence(pSequence());
}

void Results::update() {
    // A key does what a tap on the screen does.
    if (pDone || timeMultiplier <= 0.01f) {
        return;
    }
    if (auto* input = runtime().subsystem<engine::InputSystem>();
        input && (input->keyUp("space") || input->keyUp("return"))) {
        skip();
    }
}

// The switch stays at 0 for the rest of the count, so the later skippable pauses end at once too.
void Results::skip() {
    timeMultiplier = 0;
}

void Results::ScoreUp() {
    if (engine::Object* o = totalScoreValue.get()) {
        // Each tick rewinds the tweens first, so they play from the beginning even when the last
        // tick's run is not over.
        for (auto* t : o->getAll<engine::UiTween>()) {
            t->resetToBeginning();
            t->playForward();
        }
    }
}

// Waits in game time. Begun at 10.0 with 0.7 seconds it ends at 10.7, or as soon as timeMultiplier
// is down at 0.01 or below.
engine::Sequence Results::pSkippablePause(double aSeconds) {
    const double end = runtime().time().time + aSeconds;
    co_await engine::WaitUntil(
        [this, end] { return runtime().time().time >= end || timeMultiplier <= 0.01f; });
}

engine::Sequence Results::pSequence() {
    engine::log::info("Start of sequence");
    co_await pSkippablePause(0.7);
    for (const ui::Element& e :
         {trafficValue, destructiblesValue, buildingsValue, cashValue, totalScoreValue}) {
        ui::Show(e, true);
    }
    co_await pSkippablePause(0.3);
    // Extras come after the four value rows, because a multiplier among them works on the sum
    // those rows have built up in totalScore.
    co_await pBuildIcons("traffic");
    co_await pBuildIcons("destructibles");
    co_await pBuildIcons("buildings");
    co_await pBuildIcons("cash");
    if (timeMultiplier > 0.01f) {
        co_await pSkippablePause(1.0);
    }
    co_await pBuildIcons("extras");
    co_await pSkippablePause(1.0);
    playSfx("PickUpCoin_SFX");
    co_await pSkippablePause(1.0);

    // The final score is worked out from Data and not read from the screen: 12000 points with a
    // multiplier of 3 make 36000.
    const int s = Data::totalScore * Data::scoreMultiplier;
    if (Scripts::medalManager) {
        Scripts::medalManager->updateMedal(MedalsManager::ULTRASLAM, s);
    }
    // Only a higher score counts as new; one equal to the high score gets the plain heading.
    if (s > Data::highScore) {
        Data::highScore = s;
        pNewHighscore = true;
        ui::SetText(scoreHeader, "NEW HIGHSCORE!");
        playSfx("NewHighscore_SFX");
        // Not a skippable pause: this second runs in full after a skip as well.
        co_await engine::WaitGame(1.0);
    } else {
        ui::SetText(scoreHeader, "SCORE!");
    }
    // The new high score and everything else the run changed.
    UserData::Save();
    // sequenceDone() turns true only here, with the save behind it and the next button about to
    // show.
    pDone = true;
    ui::Show(skipHint, false);
    ui::Show(nextButton, true);
}

// aType is taken by value, so the coroutine keeps its own copy across the waits. A type not named
// below leaves the list null and builds nothing.
engine::Sequence Results::pBuildIcons(std::string aType) {
    engine::log::info("BuildIcons received for: " + aType);
    const std::vector<ScoreEntry>* list = nullptr;
    engine::Object* row = nullptr;
    if (aType == "traffic") {
        list = &Data::destroyedTrafficList;
        row = trafficList.get();
    } else if (aType == "destructibles") {
        list = &Data::destroyedDestructiblesList;
        row = destructiblesList.get();
    } else if (aType == "buildings") {
        list = &Data::destroyedBuildingsList;
        row = buildingsList.get();
    } else if (aType == "cash") {
        list = &Data::obtainedCashList;
        row = cashList.get();
    } else if (aType == "extras") {
        list = &Data::obtainedExtrasList;
        row = extrasList.get();
    }
    // A copy: the run's lists stay as they are while the icons come one by one.
    const std::vector<ScoreEntry> entries = list ? *list : std::vector<ScoreEntry>();
    for (const ScoreEntry& entry : entries) {
        engine::Object* prefab = iconPrefab.get();
        // A missing row or prefab costs only the picture: the icon count, the values and the wait
        // go on as usual.
        if (row != nullptr && prefab != nullptr) {
            engine::Object* icon = runtime().instantiate(*prefab, row);
            icon->setActive(true);
            std::string picture;
            if (aType == "traffic" && !trafficIcon.empty()) {
                picture = trafficIcon[engine::Random::global().rangeInt(
                    0, static_cast<int>(trafficIcon.size()))];
            } else if (aType == "destructibles" && !destructiblesIcon.empty()) {
                picture = destructiblesIcon[engine::Random::global().rangeInt(
                    0, static_cast<int>(destructiblesIcon.size()))];
            } else {
                picture = GameSprites::getUnlockSprite(entry.item);
            }
            ui::SetSprite(icon, picture);
            // The spacing depends on how many icons the row has, so the whole row is laid out
            // again after each new one.
            pPlaceIcons(row);
        }
        ++pIcons;
        IconValueUp(aType, entry.score);
        // Real time, and not cut short by skip(): 20 entries take about a second either way.
        co_await engine::WaitReal(0.05);
    }
    engine::log::info("Finished building icons: " + aType);
}

// Icons are squares as high as the row. In a row of 400 by 40 the last one may start at 360: 5
// icons stand 44 apart, while 19 get 360 / 18 = 20 and the last ends right at 400.
void Results::pPlaceIcons(engine::Object* aRow) {
    // Side by side while they fit, then closer together, so a big crash still fits its row.
    auto* rowRect = aRow->get<engine::UiRect>();
    const size_t n = aRow->childCount();
    if (rowRect == nullptr || n == 0) {
        return;
    }
    const float height = rowRect->size.y;
    // A row narrower than it is high gives 0, which stacks the icons on each other instead of
    // running them to the left.
    const float room = std::max(0.0f, rowRect->size.x - height);
    // A single icon takes step 0, which also avoids a division by zero.
    const float step = n > 1 ? std::min(height + 4, room / static_cast<float>(n - 1)) : 0.0f;
    for (size_t k = 0; k < n; ++k) {
        if (auto* r = aRow->child(k)->get<engine::UiRect>()) {
            r->anchorMin = r->anchorMax = r->pivot = engine::Vec2(0, 0.5f);
            r->size = engine::Vec2(height);
            r->position = engine::Vec2(step * static_cast<float>(k), 0);
        }
    }
}

// Adds one entry to the screen. The four value types raise their own text, the total's text and
// totalScore; extras have no text of their own and change the total's text only.
void Results::IconValueUp(const std::string& aType, int anAmount) {
    const ui::Element* value = aType == "traffic"         ? &trafficValue
                               : aType == "destructibles" ? &destructiblesValue
                               : aType == "buildings"     ? &buildingsValue
                               : aType == "cash"          ? &cashValue
                                                          : nullptr;
    if (value != nullptr) {
        ui::SetText(*value,
                    GenericFunctionsScript::AddCommasInMoney(anAmount + shownNumber(*value)));
        ui::SetText(totalScoreValue, GenericFunctionsScript::AddCommasInMoney(
                                         anAmount + shownNumber(totalScoreValue)));
        totalScore += anAmount;
        playSfx("StuntCounter_SFX");
    } else if (aType == "extras") {
        // The size of the amount tells the two kinds apart: with totalScore at 12000, an extra of
        // 3 makes the total 36000, while one of 500 is added to the number shown.
        if (anAmount < 10) {
            // A multiplier: the whole count so far, times its factor.
            ui::SetText(totalScoreValue,
                        std::to_string(static_cast<long long>(anAmount) * totalScore));
            playSfx("StuntBonusBig_SFX");
        } else {
            ui::SetText(totalScoreValue, GenericFunctionsScript::AddCommasInMoney(
                                             anAmount + shownNumber(totalScoreValue)));
            playSfx("StuntBonusSmall_SFX");
        }
    }
    ScoreUp();
}
