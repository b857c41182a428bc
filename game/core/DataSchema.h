// DataSchema: the table of every key the built game reads from "Globals" and
// "Shared", with its kind, and the checks that `pileup-data check` and the
// save-game loader run against it. Later features extend the tables as their
// code starts reading more keys. Not a reader: it only looks at trees.
#pragma once

#include "game/core/DicEntry.h"

#include <string>
#include <string_view>
#include <vector>

struct SchemaKey {
    const char* key;
    DicEntry::EntryType kind;
    int elementKind =
        0; // LIST / DICT of base values: their kind (a DicEntry::EntryType); 0 = not checked
};

class DataSchema {
public:
    DataSchema() = delete;

    // The player-data keys, in copy order (the table of PlayerDataFields.h).
    static const std::vector<SchemaKey>& PlayerDataKeys();
    static const SchemaKey* FindPlayerDataKey(std::string_view aKey);
    // Shared "Misc" keys.
    static const std::vector<SchemaKey>& MiscKeys();
    // Shared "Car"/<vehicle> keys.
    static const std::vector<SchemaKey>& CarKeys();
    // Shared "CarSetting"/<setting> keys, in the order CarData reads them.
    static const std::vector<SchemaKey>& CarSettingKeys();
    // Shared "CarDebris"/<vehicle> keys.
    static const std::vector<SchemaKey>& CarDebrisKeys();
    // Shared "Pimps"/<pimp> keys.
    static const std::vector<SchemaKey>& PimpKeys();

    // Problems, one line each: "path: missing", "path: expected KIND, found
    // KIND", or "path: <cross-check message>". Empty when all is well.
    static std::vector<std::string> CheckGlobals(const EntryDict& aGlobals);
    static std::vector<std::string> CheckShared(const EntryDict& aShared);
    // Both, plus the checks across the two files (PlayerCar and
    // EquippedPimps against Shared).
    static std::vector<std::string> Check(const EntryDict& aGlobals, const EntryDict& aShared);

    // "" when anEntry has aKey's kind (and element kind); otherwise the first
    // problem, as a line for aPath.
    static std::string KindProblem(const std::string& aPath, const DicEntry& anEntry,
                                   const SchemaKey& aKey);
};
