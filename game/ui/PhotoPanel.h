// PhotoPanel: the photo mode, opened from the pause screen. It hides the
// pause screen and the race display, hands the race camera to a free
// PhotoCamera over the frozen scene, and takes pictures: Enter, F12 or the
// pad's A (or its button) writes the frame, without the interface, as a PNG
// into the player's pictures folder under a name the game makes, and a short
// notice says where it went. H or the pad's Y hides the panel for a clear
// view; Escape or B goes back to the pause screen as it was.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/ui/UiElements.h"

#include <string>

class InterfaceScript;
class PhotoCamera;

class PhotoPanel : public engine::Behaviour {
    ENGINE_COMPONENT(PhotoPanel)
public:
    static constexpr float kNoticeSeconds = 4; // real time
    engine::Handle<InterfaceScript> interfaceScript;
    ui::Element pausePanel, display, notice, noticeBox, fovValue, help;

    void Wire(engine::Object* aRoot, engine::Object* aPausePanel, engine::Object* aDisplay);
    void Enter();
    void Exit();
    bool active() const { return pActive; }
    // Shows or hides the panel over the picture (the camera keeps working).
    void SetHidden(bool aHidden);
    bool hidden() const { return pHidden; }
    // Asks for a picture of the next frame drawn without the panel.
    void TakePhoto();
    // Where the last picture went ("" when it failed); the notice shows it.
    const std::string& lastPhoto() const { return pLastPhoto; }
    // The folder pictures go to, made when missing; "" when there is none.
    static std::string PicturesFolder();

    void update() override;

    // Called by the frame's end of drawing with the result of a picture.
    void PhotoTaken(const std::string& aPath, bool anOk);

private:
    PhotoCamera* pCamera();
    void pNotice(const std::string& aText);
    bool pActive = false;
    bool pHidden = false;
    bool pDisplayWasShown = false;
    bool pShotPending = false;
    float pNoticeLeft = 0;
    std::string pLastPhoto;
};
