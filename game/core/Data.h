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
#include "game/core/PlayerDataFields.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CarData;
class CarScript;
class RunConfiguration;
class ScoreEntry;
class Mission;
class ScoreMission;
class WreckMission;
class MiscMission;
class Reward;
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

    // ---- player data: one field per row of the player-data table (PlayerDataFields.h)
#define PILEUP_DECLARE_FIELD(key, name, Type, kind, element, start) inline static Type name = start;
    PILEUP_PLAYER_DATA(PILEUP_DECLARE_FIELD)
#undef PILEUP_DECLARE_FIELD
    // Development runs (--dev --unlock-triggers): every trigger works. Never saved, so
    // the player's own unlocks are what the save keeps.
    inline static bool devAllTriggersUnlocked = false;

    // ---- run state and other state (never saved) ----
    // The three current missions (Missions builds and replaces them).
    inline static std::shared_ptr<ScoreMission> scoreMission;
    inline static std::shared_ptr<WreckMission> wreckMission;
    inline static std::shared_ptr<MiscMission> miscMission;
    // Missions completed in the last finished race: score, wreck, misc order.
    static std::vector<std::shared_ptr<Mission>> completedMissions;
    // Rewards applied and waiting for the unlock screen to show them.
    static std::vector<Reward> missionRewards;
    static std::vector<Reward> levelUpRewards;
    // The secret crate's reward of this run; none until a crate is found.
    inline static std::shared_ptr<Reward> newRewardFromCrate;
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
    // Defined in Data.cpp, so this header needs no score types.
    static std::vector<ScoreEntry> destroyedTrafficList;
    static std::vector<ScoreEntry> destroyedDestructiblesList;
    static std::vector<ScoreEntry> destroyedBuildingsList;
    static std::vector<ScoreEntry> obtainedCashList;
    static std::vector<ScoreEntry> obtainedExtrasList;

    // Reads both texts, copies the player data, loads the save when
    // "LoadUserData" is set, builds the run state. Raises GameError for a
    // read error, a missing key ("Data: key X not found in Globals") or a
    // value of the wrong kind (the entry's message).
    static void Init(std::string_view aGlobalsText, std::string_view aSharedText);
    static void CopyFromGlobalsToData();
    static void CopyFromDataToGlobals();
    static EntryDict& GetGlobals() {
        return Globals;
    }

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
