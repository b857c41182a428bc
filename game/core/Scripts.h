// The registry of the long-lived managers and the current track flow. Static:
// it outlives every scene. The managers appear here as their classes land.
#pragma once

#include "game/progression/ScoreManager.h"

#include <memory>

class TrackScript;
class MenuScript;
class GlobalAudio;

class Scripts {
public:
    Scripts() = delete;

    inline static MenuScript* menuScript = nullptr;
    inline static TrackScript* trackScript = nullptr;
    inline static GlobalAudio* audioManager = nullptr;
    // The run's score keeping; made by Init, lives for the whole program.
    inline static std::unique_ptr<ScoreManager> scoreManager;

    // Creates the managers that live for the whole run of the application.
    static void Init();
};
