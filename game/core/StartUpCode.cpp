/*
 * Runs the start-up sequence once the first scene's object awakes, and saves progress on focus
 * loss afterwards. awake guards pRun: an exception there ends up in startUpError, which also
 * switches off the saving in update. Both this object and the audio object are kept across scenes,
 * so update goes on running after a scene change.
 */
#include "game/core/StartUpCode.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Localization.h"
#include "game/ui/FocusPause.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/CarData.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/core/UserData.h"

#include <exception>

void StartUpCode::awake() {
    // A second run is only logged; the sequence still runs again.
    if (pRanOnce) {
        engine::log::error(
            "StartUpCode: the start-up sequence runs a second time; this should not happen");
    }
    pRanOnce = true;
    engine::log::info("StartUpCode: running the start-up sequence");
    try {
        pRun();
    } catch (const std::exception& e) {
        // Unreadable data stops the game: main reports it and exits non-zero.
        startUpError = e.what();
        engine::log::error(std::string("Start-up failed: ") + e.what());
        runtime().requestQuit();
    }
}

void StartUpCode::pRun() {
    if (!globalsText || !sharedText) {
        throw std::runtime_error("StartUpCode: the Globals and Shared data files are not set");
    }
    // The order matters: Scripts::Init reads Data::loadUserData, and the car record below needs
    // Data::playerCarName.
    Data::Init(globalsText->text, sharedText->text);
    Scripts::Init();

    engine::Object* audio = engine::Object::create("GameAudio");
    audio->add<engine::AudioListener>();
    Scripts::audioManager = audio->add<GlobalAudio>();
    runtime().keepAcrossScenes(audio);
    runtime().keepAcrossScenes(&object());
    object().add<FocusPause>();

    CarData::Create(Data::playerCarName, "Mustang");

    if (engine::Object* loc = engine::Object::find("Localization")) {
        if (auto* table = loc->get<engine::Localization>()) {
            table->setLanguageQuiet(engine::Prefs::instance().getString(
                "Language", engine::Localization::kDefaultLanguage));
        }
    }
    _trafficPath = trafficPath;
    _destructiblePath = destructiblePath;
}

void StartUpCode::update() {
    auto* input = runtime().subsystem<engine::InputSystem>();
    // After a failed start the data may be half loaded, and saving it could overwrite the player's
    // stored progress.
    if (input != nullptr && input->focusLost() && startUpError.empty()) {
        UserData::SaveProgress("on focus loss");
    }
}

void DontDestroyMe::awake() {
    runtime().keepAcrossScenes(&object());
}
