// The entry point of the game's logic: stands in the first scene, and when
// its object is created loads the data files into the global state, creates
// the managers and the "GameAudio" object, prepares the default vehicle
// record and sets the interface language.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Resources.h"

#include <memory>
#include <string>

class StartUpCode : public engine::Behaviour {
    ENGINE_COMPONENT(StartUpCode)
public:
    std::shared_ptr<engine::TextAsset> globalsText;
    std::shared_ptr<engine::TextAsset> sharedText;
    std::string trafficPath = "Prefabs/Traffic/";
    std::string destructiblePath = "Prefabs/Destructibles/";

    inline static bool pRanOnce = false;
    inline static std::string _trafficPath;
    inline static std::string _destructiblePath;

    // Set when the data could not be read: the program stops with this message.
    inline static std::string startUpError;

    void awake() override;
    // Keeps the player's progress when the game loses focus or goes to the background.
    void update() override;

private:
    void pRun();
};

// Marks its object to survive scene loads.
class DontDestroyMe : public engine::Behaviour {
    ENGINE_COMPONENT(DontDestroyMe)
public:
    void awake() override;
};
