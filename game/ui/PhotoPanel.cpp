/*
 * Opens a photo mode over the paused scene, lets the player turn, roll and zoom the view, and
 * writes a picture of the screen. Wire must come first, as it finds the elements and ties the
 * buttons to Enter, Exit, SetHidden and TakePhoto. A picture passes through two objects: TakePhoto
 * hides the panel's children and leaves a path and a due frame with PhotoCapture, whose render()
 * writes the file and reports back through PhotoTaken. Between the two pShotPending is set, and
 * update() takes no keys.
 */
#include "game/ui/PhotoPanel.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/Subsystem.h"
#include "engine/core/UserDirs.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiSystem.h"
#include "game/audio/GlobalAudio.h"
#include "game/camera/PhotoCamera.h"
#include "game/core/Scripts.h"
#include "game/ui/InterfaceScript.h"

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

// Takes the picture once the frame is drawn, interface and all (the photo
// panel is hidden by then), a frame after it was asked for.
class PhotoCapture : public engine::Subsystem {
public:
    // A non-empty path is the request itself; render() clears it, so one request gives one
    // picture.
    std::string path;
    uint64_t dueFrame = 0;
    engine::Handle<PhotoPanel> panel;
    int order() const override { return 70; } // after the interface's drawing

    void render() override {
        if (path.empty() || !engine::Runtime::exists()) {
            return;
        }
        engine::Runtime& rt = engine::Runtime::current();
        // Asked for in frame 100, the picture is due in 101, so the drawing of frame 100 is passed
        // over.
        if (rt.time().frameCount < dueFrame) {
            return;
        }
        auto* render = rt.subsystem<engine::RenderSystem>();
        // Without a render system or a context this is false before any pixel is read, and the
        // panel still hears of the failure.
        const bool ok = render && render->hasContext() &&
                        engine::writePng(path, render->targetWidth(), render->targetHeight(),
                                         render->readPixels());
        // The request is closed before the panel is told, so a new one made from PhotoTaken would
        // not be wiped here.
        const std::string done = path;
        path.clear();
        if (PhotoPanel* p = panel.get()) {
            p->PhotoTaken(done, ok);
        }
    }
};

// Gives back the key when there is no Localization object or component, so the notice still says
// something.
std::string text(const std::string& aKey) {
    if (engine::Object* o = engine::Object::find("Localization")) {
        if (auto* table = o->get<engine::Localization>()) {
            return table->Get(aKey);
        }
    }
    return aKey;
}

void playSfx(const char* aName) {
    if (GlobalAudio* a = Scripts::audioManager) {
        a->PlaySFX(aName);
    }
}

// "/home/ann/Pictures/x.png" -> "~/Pictures/x.png" for the notice.
std::string shortPath(const std::string& aPath) {
    const char* home = std::getenv("HOME");
    // The slash after the home folder keeps its neighbours out: with HOME=/home/ann,
    // /home/annex/x.png stays as it is.
    if (home && *home && aPath.rfind(std::string(home) + "/", 0) == 0) {
        return "~" + aPath.substr(std::string(home).size());
    }
    return aPath;
}

} // namespace

std::string PhotoPanel::PicturesFolder() {
    const std::string folder = engine::userPicturesDirectory();
    if (folder.empty()) {
        return "";
    }
    // The error of create_directories is not read; the tests after it decide. The folder must
    // exist and be writable for this process, or the result is "" and TakePhoto reports a failure.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0) {
        return "";
    }
    return folder;
}

// aRoot must not be null, as click and hold call into it directly; aPausePanel may be, and then no
// button opens the photo mode.
void PhotoPanel::Wire(engine::Object* aRoot, engine::Object* aPausePanel,
                      engine::Object* aDisplay) {
    pausePanel = aPausePanel;
    display = aDisplay;
    auto f = [&](const char* aName) { return ui::Element(ui::Find(aRoot, aName)); };
    notice = f("photoNotice");
    noticeBox = f("photoNoticeBox");
    fovValue = f("photoFovValue");
    help = f("photoHelpBox");
    // The callbacks keep a handle and not this, so a click that comes after the panel is gone does
    // nothing.
    engine::Handle<PhotoPanel> h(this);
    auto click = [&](const char* aName, auto aFn) {
        if (engine::Object* o = aRoot->findInDescendants(aName)) {
            if (auto* b = o->get<engine::UiButton>()) {
                b->onClick = [h, aFn](engine::Object*) {
                    if (PhotoPanel* p = h.get()) {
                        aFn(*p);
                    }
                };
            }
        }
    };
    click("PhotoBackButton", [](PhotoPanel& p) { p.Exit(); });
    if (engine::Object* b = aPausePanel ? aPausePanel->findInDescendants("PhotoButton") : nullptr) {
        if (auto* button = b->get<engine::UiButton>()) {
            button->onClick = [h](engine::Object*) {
                if (PhotoPanel* p = h.get()) {
                    p->Enter();
                }
            };
        }
    }
    click("PhotoHideButton", [](PhotoPanel& p) { p.SetHidden(true); });
    click("PhotoShotButton", [](PhotoPanel& p) { p.TakePhoto(); });
    // Held buttons: roll and zoom while pressed; the look area turns the view by drags.
    auto hold = [&](const char* aName, int PhotoCamera::*aField, int aValue) {
        if (engine::Object* o = aRoot->findInDescendants(aName)) {
            if (auto* b = o->get<engine::UiButton>()) {
                // Only press and release count here. The field holds the direction, -1 or 1, from
                // press to release and then 0; the two buttons of a pair write the same field.
                b->onClick = nullptr;
                b->onPress = [h, aField, aValue](engine::Object*) {
                    if (PhotoCamera* c = h ? h->pCamera() : nullptr) {
                        c->*aField = aValue;
                    }
                };
                b->onRelease = [h, aField](engine::Object*) {
                    if (PhotoCamera* c = h ? h->pCamera() : nullptr) {
                        c->*aField = 0;
                    }
                };
            }
        }
    };
    hold("PhotoRollLeft", &PhotoCamera::rollHeld, -1);
    hold("PhotoRollRight", &PhotoCamera::rollHeld, 1);
    hold("PhotoFovDown", &PhotoCamera::zoomHeld, -1);
    hold("PhotoFovUp", &PhotoCamera::zoomHeld, 1);
    if (engine::Object* o = aRoot->findInDescendants("photoLook")) {
        if (auto* b = o->get<engine::UiButton>()) {
            b->onClick = [h](engine::Object*) {
                // A tap on the picture brings a hidden panel back.
                if (PhotoPanel* p = h.get(); p && p->hidden()) {
                    p->SetHidden(false);
                }
            };
            b->onPress = [h](engine::Object*) {
                if (PhotoCamera* c = h ? h->pCamera() : nullptr) {
                    c->dragLook = true;
                }
            };
            b->onRelease = [h](engine::Object*) {
                if (PhotoCamera* c = h ? h->pCamera() : nullptr) {
                    c->dragLook = false;
                }
            };
        }
    }
}

// Adds the PhotoCamera to the main camera on first use, so the scene need not bring one. The
// result is null when there is no object named Main Camera, and the callers test for that.
PhotoCamera* PhotoPanel::pCamera() {
    engine::Object* cam = runtime().find("Main Camera");
    if (cam == nullptr) {
        return nullptr;
    }
    auto* c = cam->get<PhotoCamera>();
    return c ? c : cam->add<PhotoCamera>();
}

// Does nothing when already open or without a camera, so the pause screen is not hidden with no
// photo mode to take its place.
void PhotoPanel::Enter() {
    PhotoCamera* camera = pCamera();
    if (pActive || camera == nullptr) {
        return;
    }
    pActive = true;
    // Read before the display is hidden below: Exit puts this state back, so a display that was
    // off stays off.
    pDisplayWasShown = ui::Shown(display);
    ui::Show(pausePanel, false);
    ui::Show(display, false);
    object().setActive(true);
    // Clears a hidden state left from the last visit. SetHidden passes over the notice box, so
    // that one is closed on its own.
    SetHidden(false);
    ui::Show(noticeBox, false);
    pNoticeLeft = 0;
    camera->Begin();
    playSfx("Select_SFX");
    engine::log::info("Photo mode");
}

// The test of pActive makes a second call harmless to the pause screen and the focus, which are
// restored once per Enter.
void PhotoPanel::Exit() {
    if (!pActive) {
        return;
    }
    pActive = false;
    if (PhotoCamera* camera = pCamera()) {
        camera->End();
    }
    object().setActive(false);
    ui::Show(display, pDisplayWasShown);
    ui::Show(pausePanel, true);
    // Focus goes back to the button that opens the photo mode, after the pause screen that holds
    // it is shown again.
    if (auto* uiSystem = engine::UiSystem::current()) {
        if (engine::Object* b =
                pausePanel ? pausePanel->findInDescendants("PhotoButton") : nullptr) {
            uiSystem->setFocus(b->get<engine::UiButton>());
        }
    }
    playSfx("Back_SFX");
}

// Switches the panel's direct children; pHidden remembers the choice, and PhotoTaken applies it
// again after a picture.
void PhotoPanel::SetHidden(bool aHidden) {
    pHidden = aHidden;
    for (size_t i = 0; i < object().childCount(); ++i) {
        engine::Object* c = object().child(i);
        // The look area stays: it turns the view and brings the panel back.
        if (c->name() != "photoLook" && c->name() != "photoNoticeBox") {
            c->setActive(!aHidden);
        }
    }
}

void PhotoPanel::TakePhoto() {
    // One picture at a time: PhotoCapture holds a single path, which a second request would
    // replace.
    if (!pActive || pShotPending) {
        return;
    }
    const std::string folder = PicturesFolder();
    auto* render = runtime().subsystem<engine::RenderSystem>();
    if (folder.empty() || render == nullptr || !render->hasContext()) {
        // With no folder or nothing to draw with, the failure takes the same way as a late one, so
        // the player gets the notice.
        PhotoTaken("", false);
        return;
    }
    // The subsystem is added with the first picture and used again for the later ones.
    auto* capture = runtime().subsystem<PhotoCapture>();
    if (capture == nullptr) {
        capture = runtime().addSubsystem<PhotoCapture>();
    }
    pShotPending = true;
    capture->path = engine::newPictureName(folder, "pileup");
    capture->dueFrame = runtime().time().frameCount + 1;
    capture->panel = this;
    // Not in the picture: the panel and its notice.
    for (size_t i = 0; i < object().childCount(); ++i) {
        // Not done through SetHidden, which would overwrite pHidden and leave the look area and
        // the notice on.
        object().child(i)->setActive(false);
    }
}

void PhotoPanel::PhotoTaken(const std::string& aPath, bool anOk) {
    pShotPending = false;
    // Brings the children back as they were before TakePhoto: a panel the player had hidden stays
    // hidden. The look area needs its own step, as SetHidden skips it.
    SetHidden(pHidden);
    if (engine::Object* look = object().findInDescendants("photoLook")) {
        look->setActive(true);
    }
    pLastPhoto = anOk ? aPath : std::string();
    if (anOk) {
        engine::log::info("photo written: " + aPath);
        playSfx("Select_SFX");
        pNotice(text("UI_PhotoSaved") + " " + shortPath(aPath));
    } else {
        engine::log::warning("the photo could not be written" +
                             (aPath.empty() ? std::string() : " to " + aPath));
        playSfx("Back_SFX");
        pNotice(text("UI_PhotoFailed"));
    }
}

// A new notice restarts the countdown, so it stays its full time even when an older one was still
// up.
void PhotoPanel::pNotice(const std::string& aText) {
    ui::SetText(notice, aText);
    ui::Show(noticeBox, true);
    pNoticeLeft = kNoticeSeconds;
}

void PhotoPanel::update() {
    if (!pActive) {
        return;
    }
    if (pNoticeLeft > 0) {
        // Counted in real time, since the notice must go away while the scene is frozen.
        pNoticeLeft -= runtime().time().realDeltaTime;
        if (pNoticeLeft <= 0) {
            ui::Show(noticeBox, false);
        }
    }
    if (PhotoCamera* camera = pCamera()) {
        // Rounded to the nearest whole degree: a field of view of 59.6 shows as 60.
        ui::SetText(fovValue, text("UI_FieldOfView") + " " +
                                  std::to_string(static_cast<int>(std::lround(camera->fov()))) +
                                  "\u00b0");
    }
    auto* input = runtime().subsystem<engine::InputSystem>();
    // No key counts while a picture is pending: H or Escape could put the panel back into it.
    if (input == nullptr || pShotPending) {
        return;
    }
    if (input->keyDown("escape") || input->keyDown("pad b") || input->keyDown("pad start")) {
        // With the panel hidden the first press brings it back, and the next one leaves the photo
        // mode.
        if (pHidden) {
            SetHidden(false);
        } else {
            Exit();
        }
    } else if (input->keyDown("h") || input->keyDown("pad y")) {
        SetHidden(!pHidden);
    } else if (input->keyDown("return") || input->keyDown("keypad enter") ||
               input->keyDown("f12") || input->keyDown("pad a")) {
        TakePhoto();
    }
}
