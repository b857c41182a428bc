// Data: the static holder of all state that outlives one scene:
// the two data trees ("Globals", "Shared"), the player's progress and options
// as typed fields, the state of the current run and its scores. No instances.
// CopyFromGlobalsToData / CopyFromDataToGlobals move the player data between
// the Globals tree and the fields. Not the save game (UserData) and not the
// managers (Scripts).
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/core/DicEntry.h"
#include "game/core/OrderedMap.h"
#include "game/progression/ScoreEntry.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CarData;
class CarScript;
class RunConfiguration;
namespace engine {
struct PhysicsMaterial;
class Material;
} // namespace engine

class Data {
public:
    Data() = delete;

    // ---- data trees ----
    inline static EntryDict
        Globals; // "Globals" file: player data with its defaults, plus "SaveList"
    inline static EntryDict Shared; // "Shared" file: every game setting

    // ---- player data (Globals keys in the comments; copied in this order) ----
    inline static std::string scene = "Track";               // "Scene"
    inline static int track = 1;                             // "Track"
    inline static std::string playerCar = "Mustang";         // "PlayerCar"
    inline static int coins = 0;                             // "Coins"
    inline static int playerLevel = 1;                       // "PlayerLevel"
    inline static int XPWithinLevel = 0;                     // "XPWithinLevel"
    inline static int highScore = 0;                         // "HighScore"
    inline static std::vector<int> medalProgression;         // "MedalProgression"
    inline static std::vector<int> obtainedHiddenPackages;   // "ObtainedHiddenPackages"
    inline static std::vector<std::string> unlockedTriggers; // "UnlockedTriggers"
    // Development runs (--dev --unlock-triggers): every trigger works. Never saved, so
    // the player's own unlocks are what the save keeps.
    inline static bool devAllTriggersUnlocked = false;
    inline static std::vector<std::string> unlockedVehicles; // "UnlockedVehicles"
    inline static std::vector<std::string> unlockedPimps;    // "UnlockedPimps"
    inline static std::vector<std::string> unlockedGadgets;  // "UnlockedGadgets"
    inline static std::vector<std::string> unlockedUpgrades; // "UnlockedUpgrades"
    inline static std::vector<std::string> unlockedTraffic;  // "UnlockedTraffic"
    inline static std::vector<std::string> boughtVehicles;   // "BoughtVehicles"
    inline static std::vector<std::string> boughtPimps;      // "BoughtPimps"
    inline static OrderedMap<std::string> equippedPimps;     // "EquippedPimps": vehicle -> pimp
    inline static OrderedMap<int> queuedGadgets;             // "QueuedGadgets": gadget -> count
    inline static OrderedMap<int> upgradedLevels;            // "UpgradedLevels": upgrade -> level
    inline static std::vector<std::string> newItemList;      // "NewItemList"
    inline static std::vector<int> currentMissions;          // "CurrentMissions"
    inline static int nextSpecialCrate = 1;                  // "NextSpecialCrate"
    inline static std::string versionNumber;                 // "VersionNumber"
    inline static bool loadUserData = false;                 // "LoadUserData"
    inline static std::vector<std::string> saveList;         // "SaveList"
    inline static bool sfx = true;                           // "SFX"
    inline static bool music = true;                         // "Music"
    inline static bool highDetails = false;                  // "HighDetails"
    inline static bool clickLinks = true;                    // "ClickLinks"
    inline static bool debug = false;                        // "Debug"
    inline static bool cheats = false;                       // "Cheats"

    // ---- run state and other state (never saved) ----
    // Not declared yet (their types come with the race, score and mission code): stringToBundle and
    // sharedAssetBundle (content packages), scoreMission / wreckMission / miscMission and
    // completedMissions, missionRewards / levelUpRewards /
    // newRewardFromCrate (Reward).
    // The player's vehicle of the current track (reads none once its scene is gone).
    inline static engine::Handle<CarScript> playerCarScript;
    // Surface of the track's roads and walls, published by the track flow.
    inline static std::shared_ptr<engine::PhysicsMaterial> trackPhysicMaterial;
    // Loaded by the first track and kept across tracks.
    inline static std::shared_ptr<engine::Material> sharedTrafficMaterial;
    inline static bool skipStart = false;
    inline static std::string lastPlayerSelectVehicle = "Mustang";
    inline static bool firstRun = true;
    inline static bool muteAllSound = false;
    inline static bool pause = false;
    inline static float time = 30.0f;      // race clock of the current run, s
    inline static float freezeTime = 0.0f; // time-freeze gadget left, s
    inline static float timePassed = 0.0f; // since the run started, s
    inline static bool afterBlast = false;
    inline static bool nuclearDetonator = false;
    inline static bool coinMagnet = false;
    inline static bool coinDuplicator = false;
    inline static bool retried = false;
    inline static bool raceInProgress = false;
    inline static std::string playerCarModel;
    inline static std::string playerCarName = "Default";
    inline static float carFoV = 47.0f; // camera field of view, degrees
    inline static engine::Vec3 lastPlayerVelocity{0.0f, 0.0f, 0.0f};        // m/s
    inline static engine::Vec3 lastPlayerAngularVelocity{0.0f, 0.0f, 0.0f}; // rad/s
    inline static int gainedCoins = 0;
    inline static std::unordered_map<std::string, std::shared_ptr<CarData>> vehicles;
    inline static std::shared_ptr<RunConfiguration> prevRunConfig;
    inline static std::shared_ptr<RunConfiguration> currRunConfig;
    inline static std::shared_ptr<RunConfiguration> nextRunConfig;
    inline static bool showChainReaction = false;
    inline static int currentChainReaction = 0;
    inline static float chainReactionTimeLeft = -1.0f; // s; negative when no chain runs
    inline static int trafficScore = 0;
    inline static int destructiblesScore = 0;
    inline static int buildingsScore = 0;
    inline static int cashScore = 0;
    inline static int extraScore = 0;
    inline static int scoreMultiplier = 1;
    inline static int totalScore = 0;
    // The run's score lists, in the order the events happened (ScoreManager fills them).
    inline static std::vector<ScoreEntry> destroyedTrafficList;
    inline static std::vector<ScoreEntry> destroyedDestructiblesList;
    inline static std::vector<ScoreEntry> destroyedBuildingsList;
    inline static std::vector<ScoreEntry> obtainedCashList;
    inline static std::vector<ScoreEntry> obtainedExtrasList;

    // Reads both texts, copies the player data, loads the save when
    // "LoadUserData" is set, builds the run state. Raises GameError for a
    // read error, a missing key ("Data: key X not found in Globals") or a
    // value of the wrong kind (the entry's message).
    static void Init(std::string_view aGlobalsText, std::string_view aSharedText);
    static void CopyFromGlobalsToData();
    static void CopyFromDataToGlobals();
    static EntryDict& GetGlobals() { return Globals; }

    // The value of the named static field as text (debug console), e.g.
    // FieldText("coins") == "250". Lists and maps are written as the text
    // format writes them. Raises GameError for an unknown name.
    static std::string FieldText(const std::string& aName);
    // The names FieldText knows, in declaration order.
    static std::vector<std::string> FieldNames();

    // Records a found hidden package: appended once; a number already in
    // obtainedHiddenPackages is refused with an error line. True when added.
    static bool RecordHiddenPackage(int aNumber);
    // The building's trigger works in this run: unlocked by the player, or every one in a
    // development run.
    static bool TriggerUnlocked(const std::string& aBuilding);

    // Every field back to its start value and both trees emptied (tests, tools).
    static void ResetToStartValues();
};
