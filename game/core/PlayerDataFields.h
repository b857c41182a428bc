// The player-data table: one row per root key of "Globals" and typed field of
// Data, in the order both copy operations (and the schema check) process them.
// Each row is X(key, field, field type, entry kind, element kind, start value);
// the element kind is that of a list's or dictionary's elements (NONE for
// base kinds). Data declares, binds, prints and resets its fields from it and
// DataSchema lists its keys from it, so a new field is one row here plus its
// line in Globals.txt.
#pragma once

#include "game/core/DicEntry.h"
#include "game/core/OrderedMap.h"

#include <string>
#include <vector>

// Element kinds as the table writes them (playerdata::INT, ...).
namespace playerdata {
constexpr int NONE = 0;
constexpr int INT = DicEntry::INT;
constexpr int STRING = DicEntry::STRING;
} // namespace playerdata

#define PILEUP_PLAYER_DATA(X)                                                                      \
    X("Scene", scene, std::string, STRING, NONE, "Track")                                          \
    X("Track", track, int, INT, NONE, 1)                                                           \
    X("PlayerCar", playerCar, std::string, STRING, NONE, "Mustang")                                \
    X("Coins", coins, int, INT, NONE, 0)                                                           \
    X("PlayerLevel", playerLevel, int, INT, NONE, 1)                                               \
    X("XPWithinLevel", XPWithinLevel, int, INT, NONE, 0)                                           \
    X("HighScore", highScore, int, INT, NONE, 0)                                                   \
    X("MedalProgression", medalProgression, std::vector<int>, LIST, INT, {})                       \
    X("ObtainedHiddenPackages", obtainedHiddenPackages, std::vector<int>, LIST, INT, {})           \
    X("UnlockedTriggers", unlockedTriggers, std::vector<std::string>, LIST, STRING, {})            \
    X("UnlockedVehicles", unlockedVehicles, std::vector<std::string>, LIST, STRING, {})            \
    X("UnlockedPimps", unlockedPimps, std::vector<std::string>, LIST, STRING, {})                  \
    X("UnlockedGadgets", unlockedGadgets, std::vector<std::string>, LIST, STRING, {})              \
    X("UnlockedUpgrades", unlockedUpgrades, std::vector<std::string>, LIST, STRING, {})            \
    X("UnlockedTraffic", unlockedTraffic, std::vector<std::string>, LIST, STRING, {})              \
    X("BoughtVehicles", boughtVehicles, std::vector<std::string>, LIST, STRING, {})                \
    X("BoughtPimps", boughtPimps, std::vector<std::string>, LIST, STRING, {})                      \
    X("EquippedPimps", equippedPimps, OrderedMap<std::string>, DICT, STRING, {})                   \
    X("QueuedGadgets", queuedGadgets, OrderedMap<int>, DICT, INT, {})                              \
    X("UpgradedLevels", upgradedLevels, OrderedMap<int>, DICT, INT, {})                            \
    X("NewItemList", newItemList, std::vector<std::string>, LIST, STRING, {})                      \
    X("CurrentMissions", currentMissions, std::vector<int>, LIST, INT, {})                         \
    X("NextSpecialCrate", nextSpecialCrate, int, INT, NONE, 1)                                     \
    X("UnlockedTracks", unlockedTracks, std::vector<std::string>, LIST, STRING, {})                \
    X("VersionNumber", versionNumber, std::string, STRING, NONE, "")                               \
    X("LoadUserData", loadUserData, bool, BOOL, NONE, false)                                       \
    X("SaveList", saveList, std::vector<std::string>, LIST, STRING, {})                            \
    X("SFX", sfx, bool, BOOL, NONE, true)                                                          \
    X("Music", music, bool, BOOL, NONE, true)                                                      \
    X("HighDetails", highDetails, bool, BOOL, NONE, false)                                         \
    X("ClickLinks", clickLinks, bool, BOOL, NONE, true)                                            \
    X("Debug", debug, bool, BOOL, NONE, false)                                                     \
    X("Cheats", cheats, bool, BOOL, NONE, false)
