// UserData: the save game. The keys of the "SaveList" of Globals
// are written in the text data format under the preference key "Save" of
// engine::Prefs::instance(), and read back at start-up. A save of another
// version, one lacking a saved key, or one that cannot be used at all is
// discarded together with every other preference; an unusable one is first
// copied aside ("save.bad-<UTC time>" beside the store). No instances.
// The list operations (saveList, loadIntList, ...) are not built: no
// game code calls them and the preference store keeps no arrays.
#pragma once

#include <string>

class UserData {
public:
    UserData() = delete;

    // Copies the fields into Globals, writes the save list's keys, stores the
    // text under "Save" (the store writes itself to disk when the engine
    // flushes it).
    static void Save();
    // Reads "Save" and, when it is usable and of this version, replaces the
    // saved entries of Data::Globals and copies them into the fields.
    static void Load();
    // Save(), then writes the store to disk at once: after a run, at quit and
    // when the game loses focus (on a phone the last chance). Does nothing
    // before the data has been read; false (logged) when it could not save.
    static bool SaveProgress(const char* aWhen);
    // Clears the whole preference store, then Save().
    static void Reset();

    // Preference key of the save text.
    static constexpr const char* kSaveKey = "Save";
};
