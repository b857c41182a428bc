// The retained interface: every frame it lays out the canvases' trees on the
// screen (anchors, safe area, tween scale and alpha), hands touches, the
// mouse and keyboard/gamepad focus to buttons and text fields, steps tweens
// and the screen fade, and draws the whole interface from one atlas in one or
// two batches over the 3D (the renderer's interface pass). Headless runs lay
// out and dispatch the same way and draw nothing. Not the immediate-mode pass
// (the debug console), which draws on top of this.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"
#include "engine/render/ImmediateGui.h"
#include "engine/ui/UiAtlas.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Font;
class Localization;
class Object;
class Resources;
class Runtime;
class UiButton;
class UiCanvas;
class UiLabel;
class UiRect;
class UiTextInput;
class UiTween;

class UiSystem : public Subsystem {
public:
    UiSystem();
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The system of the current runtime, added on first use.
    static UiSystem& of(Runtime& runtime);
    static UiSystem* current();

    void dispatchUi() override;
    void animate(float dt) override;
    void render() override;
    void sceneChanging() override;
    int order() const override { return 60; } // after the 3D

    // ---- screen
    // Pixels laid out on: the renderer's target unless set here (tests).
    Vec2 screenSize() const;
    void setScreenSize(Vec2 size) { pScreenOverride = size; }
    // Margins a phone's notch and rounded corners take, screen pixels.
    void setSafeArea(float left, float top, float right, float bottom);

    // ---- content
    // Reads the sprite sheet "UI/Sprites" (.png) and its index "UI/Sprites.json".
    bool loadSprites(Resources& resources);
    UiAtlas& atlas() { return *pAtlas; }
    Font* font(bool bold);

    // ---- layout, drawing
    // Lays out every canvas now (tests; the frame does it in dispatchUi).
    void layout();
    // The interface's triangles for the current layout.
    const GuiMesh& buildMesh();
    const GuiMesh& lastMesh() const { return pMesh; }
    int drawCalls() const;

    // ---- input
    // Arrow keys / d-pad move focus between buttons (screens where nothing drives).
    bool focusNavigation = false;
    // A panel takes every key and pad control (waiting for one to bind).
    bool captureKeys = false;
    // Escape / the pad's start button: back, or pause in a race.
    std::function<void()> onBack;
    UiButton* focusedButton() const;
    // Gives the keyboard to a text field (null: to none).
    void beginEditing(UiTextInput* field);
    void setFocus(UiButton* button);
    // The screen point at the middle of a button drawn last frame, if it is shown.
    std::optional<Vec2> tapPoint(const Object* button) const;
    // Buttons clicked so far, by object name, in order (reports); cleared by hand.
    std::vector<std::string>& clickLog() { return pClickLog; }
    // The topmost shown, interactable button at a screen point.
    UiButton* buttonAt(Vec2 point) const;

    // ---- fade: a full-screen colour over everything, from one colour to another
    void fade(Color from, Color to, float duration);
    Color fadeColor() const;

    void addCanvas(UiCanvas* canvas);
    void addTween(UiTween* tween);

private:
    struct Item;
    void pLayoutObject(Object& o, const Rect& parent, float parentScale, float parentAlpha,
                       const Localization* loc, float canvasScale);
    void pDispatchTouches();
    void pDispatchKeys();
    void pMoveFocus(Vec2 direction);
    void pClick(UiButton& button);
    void pAddLabel(const Item& item, GuiMesh& mesh);
    void pAddImage(const Item& item, GuiMesh& mesh);
    void pLayoutLabel(UiLabel& label, const Rect& rect, float scale);
    static void pTurn(UiRect& r, UiLabel* label, bool portrait);

    std::unique_ptr<UiAtlas> pAtlas;
    std::shared_ptr<Font> pFonts[2];
    bool pSpritesLoaded = false;
    bool pSpritesPrefetched = false; // its decoding started early (see addCanvas)
    int pFontGeneration = 0;         // counts the fonts' rebuilds
    Vec2 pScreenOverride{0};
    Vec2 pLayoutScreen{0}; // the screen the running layout measures against
    bool pLastPortrait = false;
    size_t pTurnedCanvases = 0; // canvases whose whole trees took the screen's shape
    float pSafe[4] = {0, 0, 0, 0};
    std::vector<Handle<UiCanvas>> pCanvases;
    std::vector<Handle<UiTween>> pTweens;
    std::vector<Item> pItems; // draw order of the last layout
    std::vector<Handle<UiButton>> pButtons;
    std::map<int, Handle<UiButton>> pPressed; // touch id -> button
    Handle<UiButton> pFocus;
    Handle<UiTextInput> pEditing;       // the text field holding the keyboard
    Handle<Localization> pLocalization; // the scene's table, found once
    std::vector<std::string> pClickLog;
    GuiMesh pMesh;
    Color pFadeFrom{0, 0, 0, 0}, pFadeTo{0, 0, 0, 0};
    float pFadeTime = 0, pFadeDuration = 0;
};

} // namespace engine
