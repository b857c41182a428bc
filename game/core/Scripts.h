// The registry of the long-lived managers and the current track flow. Static:
// it outlives every scene. Managers are forward-declared: include a manager's
// own header to call it.
#pragma once

#include <memory>

class TrackScript;
class MenuScript;
class GlobalAudio;
class ScoreManager;
class MedalsManager;

class Scripts {
public:
    Scripts() = delete;

    inline static MenuScript* menuScript = nullptr;
    inline static TrackScript* trackScript = nullptr;
    inline static GlobalAudio* audioManager = nullptr;
    // The run's score keeping; made by Init, lives for the whole program.
    static std::unique_ptr<ScoreManager> scoreManager;
    // The medals; made by Init, lives for the whole program.
    static std::unique_ptr<MedalsManager> medalManager;

    // Creates the managers that live for the whole run of the application,
    // recomputes the level of a loaded save and sets the level medal.
    static void Init();
    // The current track's race has finished (TrackScript::IsRaceFinished);
    // false without a track. Lets the managers ask without the track flow's header.
    static bool IsRaceFinished();
};
