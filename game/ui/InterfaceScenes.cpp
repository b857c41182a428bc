/*
 * Puts together the object trees for a track's interface and for the menu: a canvas, panels loaded
 * from layouts below it, then the script components those panels need. Only after that does it
 * walk the buttons and give them handlers, because the wiring looks at components and names
 * already in place. In both scenes wireOption gets the first look at a button, and what it
 * declines is matched by name in the scene's own code. Handlers keep Handles and look them up on
 * each call, so a click or a back key after an object has gone does nothing.
 */
#include "game/ui/InterfaceScenes.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTextInput.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Data.h"
#include "game/core/Scripts.h"
#include "game/progression/Unlocks.h"
#include "game/race/TrackScript.h"
#include "game/ui/GameSprites.h"
#include "game/ui/InterfacePanel.h"
#include "game/ui/InterfaceScript.h"
#include "game/ui/KeyButton.h"
#include "game/ui/LanguageSelector.h"
#include "game/ui/MedalsOverviewPanel.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/MenuScript.h"
#include "game/ui/OpenURL.h"
#include "game/ui/OptionsPanel.h"
#include "game/ui/StartPanel.h"
#include "game/ui/TrackProgress.h"
#include "game/vehicles/InputMnager.h"

#include <functional>

namespace {

using engine::Handle;
using engine::Object;

// These controls are held rather than clicked, so the track wiring gives them press and release
// handlers. Names are compared whole and with case, so a renamed layout object would fall through
// to InterfaceScript::OnButton and stop steering.
const char* const kDrivingButtons[] = {"Acceleration", "Brake",   "Left",
                                       "Right",        "PowerUP", "Detonate"};

bool isDrivingButton(const std::string& aName) {
    for (const char* n : kDrivingButtons) {
        if (aName == n) {
            return true;
        }
    }
    return false;
}

// Root of a UI tree, laid out against a 1280 by 720 reference. Its rect is anchored from 0 to 1
// and adds no size of its own, so it follows its parent's area instead of having a fixed one.
Object* canvasObject(engine::Runtime& rt, const std::string& aName) {
    Object* o = rt.createObject(aName);
    o->add<engine::UiCanvas>()->referenceSize = engine::Vec2(1280, 720);
    auto* r = o->add<engine::UiRect>();
    r->anchorMin = engine::Vec2(0);
    r->anchorMax = engine::Vec2(1);
    r->size = engine::Vec2(0);
    return o;
}

// Calls aFn on the buttons at or below aRoot, and does nothing for a null root. The walk has to
// take in inactive objects, since BuildMenuScene has already switched the options panel off when
// it wires the buttons.
void forEachButton(Object* aRoot, const std::function<void(Object&, engine::UiButton&)>& aFn) {
    if (aRoot == nullptr) {
        return;
    }
    for (auto* b : aRoot->getInSelfAndDescendants<engine::UiButton>(true)) {
        // The suffix test needs its length check first: for a name under 7 characters, n.size() -
        // 7 would wrap to a huge position and compare would throw. "PanelBlocker" is skipped,
        // while "Block" goes on to aFn.
        const std::string& n = b->object().name();
        // Blockers only catch the taps meant for what lies under a panel.
        if (n == "dim" || (n.size() >= 7 && n.compare(n.size() - 7, 7, "Blocker") == 0)) {
            continue;
        }
        aFn(b->object(), *b);
    }
}

// The options panel's own buttons; true when the button was one of them.
bool wireOption(Object& o, engine::UiButton& b, Handle<OptionsPanel> anOptions,
                Handle<LanguageSelector> aSelector) {
    // The tests run from exact names to the parent's name and last to an OpenURL component, so a
    // named options button keeps its own action even if it also carries a link.
    const std::string& n = o.name();
    if (n == "SFX ON" || n == "SFX OFF" || n == "MUSIC ON" || n == "MUSIC OFF") {
        // One handler serves all four sound buttons: changeSound receives the clicked object and
        // has to tell from it which one was meant.
        b.onClick = [anOptions](Object* go) {
            if (OptionsPanel* p = anOptions.get()) {
                p->changeSound(go);
            }
        };
    } else if (n == "FX ON" || n == "FX OFF") {
        b.onClick = [anOptions](Object* go) {
            if (OptionsPanel* p = anOptions.get()) {
                p->changePostProcessing(go);
            }
        };
    } else if (n.rfind("Graphics", 0) == 0) {
        // "Graphics" is 8 characters long, so the number is read from there on: "Graphics2" gives
        // 2. A name with no digits after the prefix gives 0.
        const int index = std::atoi(n.c_str() + 8);
        b.onClick = [anOptions, index](Object*) {
            if (OptionsPanel* p = anOptions.get()) {
                p->changeGraphics(index);
            }
        };
    } else if (n == "ExitSettingsButton") {
        b.onClick = [anOptions](Object*) {
            if (OptionsPanel* p = anOptions.get()) {
                p->exitSettings();
            }
        };
    } else if (n == "LanguageButton") {
        // The same button opens and closes the list, judged by whether the list is shown at the
        // moment of the click.
        b.onClick = [aSelector](Object*) {
            if (LanguageSelector* s = aSelector.get()) {
                if (ui::Shown(s->languages)) {
                    s->HideLanguages();
                } else {
                    s->ShowLanguages();
                }
            }
        };
    } else if (o.parent() && o.parent()->name() == "languages") {
        // The entries are recognised by their direct parent being called "languages", not by their
        // own names, so a new language in the layout needs no change here. An extra object put
        // between the list and its entries would break this.
        b.onClick = [aSelector](Object* go) {
            if (LanguageSelector* s = aSelector.get()) {
                s->SelectLanguage(go);
            }
        };
    } else if (auto* link = o.get<OpenURL>()) {
        // A link is found by its component, so OpenURL must have been added before the buttons are
        // walked; buildOptions and BuildMenuScene do so for their links.
        Handle<OpenURL> h(link);
        b.onClick = [h](Object*) {
            if (OpenURL* u = h.get()) {
                u->OnClick();
            }
        };
    } else {
        // Nothing has been set on the button at this point, so the caller is free to wire it.
        return false;
    }
    return true;
}

// The options panel with its language chooser and link, under aParent.
Object* buildOptions(engine::Runtime& rt, Object* aParent, Handle<OptionsPanel>& anOptions,
                     Handle<LanguageSelector>& aSelector) {
    // If the layout can't be loaded, both out handles stay as the caller passed them, which is
    // empty, and null is returned. Callers must therefore check the object before using it.
    Object* o = engine::loadUiLayout(rt, "OptionsPanel", aParent);
    if (o == nullptr) {
        return nullptr;
    }
    auto* options = o->add<OptionsPanel>();
    options->Wire(o);
    auto* selector = o->add<LanguageSelector>();
    selector->Wire(o);
    if (Object* link = ui::Find(o, "FontLink")) {
        link->add<OpenURL>()->label = ui::Find(link, "FontLinkLabel");
    }
    // These are filled in before the caller walks the buttons, because wireOption copies the
    // handles into its handlers; setting them later would leave those copies empty.
    anOptions = options;
    aSelector = selector;
    return o;
}

} // namespace

// Panels whose layout fails to load stay null and are passed on that way, so each later step
// checks its own panel. anInput is only kept as a handle for the driving buttons.
Object* BuildTrackInterface(engine::Runtime& rt, InputMnager* anInput) {
    engine::UiSystem& uiSystem = engine::UiSystem::of(rt);
    Object* iface = canvasObject(rt, "Interface");

    Object* display = engine::loadUiLayout(rt, "InterfacePanel", iface);
    Object* start = engine::loadUiLayout(rt, "StartPanel", iface);
    Object* pause = engine::loadUiLayout(rt, "PausePanel", iface);
    Object* howTo = engine::loadUiLayout(rt, "HowToPlayPanel", iface);
    Object* medals = engine::loadUiLayout(rt, "MedalsOverviewPanel", iface);
    Object* results = engine::loadUiLayout(rt, "ResultsPanel", iface);
    Handle<OptionsPanel> options;
    Handle<LanguageSelector> selector;
    Object* optionsObject = buildOptions(rt, iface, options, selector);

    Object* sprites = rt.createObject("GameSprites");
    sprites->add<GameSprites>();

    auto* controller = iface->add<InterfaceScript>();
    // InterfaceScript::awake hides the panels these fields refer to, so they have to be set before
    // it runs. A panel left out here would not be hidden at the start.
    controller->interfaceRoot = iface;
    controller->interfacePanel = display;
    controller->startPanel = start;
    controller->pausePanel = pause;
    controller->howToPlayPanel = howTo;
    controller->medalsOverviewPanel = medals;
    controller->resultsPanel = results;
    controller->optionsPanel = optionsObject;
    if (display) {
        auto* panel = display->add<InterfacePanel>();
        panel->Wire(display);
        // The link goes both ways: the panel can reach its controller, and the controller uses
        // interfacePanelScript to hide and restore the display around a pause.
        panel->interfaceScript = controller;
        controller->interfacePanelScript = panel;
    }
    if (start) {
        start->add<StartPanel>()->Wire(start);
    }
    if (medals) {
        auto* m = medals->add<MedalsOverviewPanel>();
        m->medalsList = ui::Find(medals, "medalsList");
    }
    if (Object* pauseButton = display ? ui::Find(display, "PauseButton") : nullptr) {
        pauseButton->add<KeyButton>()->key = "p";
    }

    Handle<InterfaceScript> h(controller);
    Handle<InputMnager> input(anInput);
    // The outer lambda may capture by reference because forEachButton calls it before returning.
    // The handlers made inside outlive this function, so they copy the handles by value.
    forEachButton(iface, [&](Object& o, engine::UiButton& b) {
        if (wireOption(o, b, options, selector)) {
            return;
        }
        if (isDrivingButton(o.name())) {
            b.onPress = [input](Object* go) {
                if (InputMnager* m = input.get()) {
                    m->onPointerDown(go);
                }
            };
            b.onRelease = [input](Object* go) {
                if (InputMnager* m = input.get()) {
                    m->onPointerUp(go);
                }
            };
            return;
        }
        // What is left goes to OnButton with the clicked object, which picks the action from its
        // name. A new interface button needs a branch there rather than here.
        b.onClick = [h](Object* go) {
            if (InterfaceScript* s = h.get()) {
                s->OnButton(go);
            }
        };
    });
    // Escape / the pad's start button: back out of a screen, or pause the race.
    uiSystem.onBack = [h] {
        InterfaceScript* s = h.get();
        if (s == nullptr) {
            return;
        }
        // Runs the button's own onClick, so the back key takes the same path as a tap, and adds
        // the name to the click log as well.
        auto press = [s](const ui::Element& aPanel, const char* aButton) {
            if (Object* b = aPanel ? ui::Find(aPanel.get(), aButton) : nullptr) {
                if (auto* button = b->get<engine::UiButton>(); button && button->onClick) {
                    engine::UiSystem::current()->clickLog().push_back(aButton);
                    button->onClick(b);
                }
                return true;
            }
            (void)s;
            return false;
        };
        // The options come first because SettingsButton opens them without hiding the screen
        // below. With options open over the pause panel, the first back closes the options and the
        // next one resumes. A pause is started only when none of these screens is up and the pause
        // button itself is shown.
        if (ui::Shown(s->optionsPanel)) {
            press(s->optionsPanel, "ExitSettingsButton");
        } else if (ui::Shown(s->howToPlayPanel)) {
            press(s->howToPlayPanel, "BackButton");
        } else if (ui::Shown(s->medalsOverviewPanel)) {
            press(s->medalsOverviewPanel, "BackButton");
        } else if (ui::Shown(s->pausePanel)) {
            press(s->pausePanel, "ResumeButton");
        } else if (InterfacePanel* p = s->interfacePanelScript.get();
                   p && ui::Shown(s->interfacePanel) && ui::Shown(p->pauseButton)) {
            press(s->interfacePanel, "PauseButton");
        }
    };
    return iface;
}

// Panels and components come first and the button loop after them, as the track handlers pick up
// the TrackProgress tiles made here.
void BuildMenuScene(engine::Runtime& rt) {
    engine::UiSystem& uiSystem = engine::UiSystem::of(rt);
    engine::Resources& res = rt.resources();

    Object* loc = rt.createObject("Localization");
    loc->add<engine::Localization>()->table = res.load<engine::TextAsset>("Data/Localization");
    Object* sprites = rt.createObject("GameSprites");
    sprites->add<GameSprites>();
    Object* cameraObject = rt.createObject("Camera");
    auto* camera = cameraObject->add<engine::Camera>();
    camera->clearColor = engine::Color(0.06f, 0.04f, 0.08f, 1);

    Object* menuObject = canvasObject(rt, "Menu");
    Object* root = engine::loadUiLayout(rt, "Menu", menuObject);
    Handle<OptionsPanel> options;
    Handle<LanguageSelector> selector;
    Object* optionsObject = buildOptions(rt, menuObject, options, selector);
    if (optionsObject) {
        // Hidden until OptionsButton shows it; its buttons are wired further down all the same.
        optionsObject->setActive(false);
    }
    auto* menu = menuObject->add<MenuScript>();
    if (root) {
        menu->Wire(root);
        auto* panel = root->add<MenuPanel>();
        panel->Wire(root);
        if (Object* logo = ui::Find(root, "LogoPanel")) {
            auto* sparkle = logo->add<LogoPanel>();
            sparkle->positions = {
                {-230, -40, 0}, {180, -60, 0}, {40, 50, 0}, {-90, 60, 0}, {250, 40, 0}};
            sparkle->sizes = {1.0f, 0.8f, 1.2f, 0.7f, 0.9f};
            auto* highlight = logo->add<Logo>();
            highlight->logoHighlightPanel = ui::Find(logo, "logoHighlight");
            highlight->range = engine::Vec4(20, 20, 560, 170);
        }
        // For n = 3 this looks for "Track3Progress" and checks the key "Track3" in the track
        // settings. A tile missing from the layout is skipped. The lock state is worked out once
        // here, and the click handler later reads it from the tile.
        for (int n = 1; n <= 6; ++n) {
            const std::string track = "Track" + std::to_string(n);
            if (Object* progress = ui::Find(root, track + "Progress")) {
                auto* tile = progress->add<TrackProgress>();
                tile->Wire(progress);
                tile->track = track;
                // Playable once the game has the track and the player has unlocked it.
                tile->trackUnlocked = Data::Shared.contains("TrackSettings") &&
                                      Data::Shared.at("TrackSettings")->d().contains(track) &&
                                      Unlocks::IsTrackUnlocked(n);
            }
        }
        if (Object* version = ui::Find(root, "menuVersionText")) {
            ui::SetText(version, "BETA: " + Data::versionNumber);
        }
        if (Object* link = ui::Find(root, "CreditsLink")) {
            link->add<OpenURL>()->label = ui::Find(link, "CreditsLinkLabel");
        }
    }

    Handle<MenuScript> h(menu);
    Handle<Object> optionsHandle(optionsObject);
    forEachButton(menuObject, [&](Object& o, engine::UiButton& b) {
        if (wireOption(o, b, options, selector)) {
            return;
        }
        const std::string n = o.name();
        // Exactly one character may follow the prefix: "Track4" gives '4' - '0' = 4, while
        // "Track4Progress" is too long to match. A two-digit track number would need another test.
        if (n.rfind("Track", 0) == 0 && n.size() == 6) {
            const int number = n[5] - '0';
            Object* progress = ui::Find(&o, n + "Progress");
            Handle<TrackProgress> tile(progress ? progress->get<TrackProgress>() : nullptr);
            b.onClick = [h, number, tile](Object*) {
                MenuScript* m = h.get();
                TrackProgress* t = tile.get();
                if (m == nullptr) {
                    return;
                }
                // A locked track only plays the refusal sound. A button without a tile has no lock
                // to check and starts its track.
                if (t != nullptr && !t->trackUnlocked) {
                    if (GlobalAudio* audio = Scripts::audioManager) {
                        audio->PlaySFX("Back_SFX");
                    }
                    return;
                }
                // The track has to be chosen before the game starts. PlayButton calls StartGame
                // alone and so goes with whatever choice is already set.
                m->SetTrack(number);
                m->StartGame();
            };
        } else if (n.rfind("PlayerIcon", 0) == 0) {
            // The prefix is 10 characters long, so "PlayerIcon3" gives 3.
            const int icon = std::atoi(n.c_str() + 10);
            b.onClick = [h, icon](Object*) {
                if (MenuScript* m = h.get()) {
                    m->setPlayerIcon(icon);
                }
            };
        } else if (n == "SaveUserButton") {
            b.onClick = [h](Object*) {
                if (MenuScript* m = h.get()) {
                    m->saveUser();
                }
            };
        } else if (n == "PlayButton") {
            b.onClick = [h](Object*) {
                if (MenuScript* m = h.get()) {
                    m->StartGame();
                }
            };
        } else if (n == "OptionsButton") {
            b.onClick = [optionsHandle](Object*) {
                if (GlobalAudio* audio = Scripts::audioManager) {
                    audio->PlaySFX("Select_SFX");
                }
                ui::Show(optionsHandle, true);
            };
        } else if (n == "QuitButton") {
            b.onClick = [](Object*) { engine::Runtime::current().requestQuit(); };
        }
    });
    if (Object* field = root ? ui::Find(root, "playerNameInput") : nullptr) {
        if (auto* input = field->get<engine::UiTextInput>()) {
            input->placeholder = "";
            input->onSubmit = [h](const std::string&) { (void)h; };
        }
    }
    // The menu leaves focus navigation on for good, as there are no arrow-key driving controls to
    // share with. In a track, InterfaceScript::pUpdateFocus switches it from frame to frame.
    uiSystem.focusNavigation = true;
    // Back only closes the options here; with them hidden it does nothing, so it can't quit the
    // game from the menu.
    uiSystem.onBack = [optionsHandle] {
        if (ui::Shown(optionsHandle)) {
            if (Object* o = optionsHandle.get()) {
                if (auto* p = o->get<OptionsPanel>()) {
                    p->exitSettings();
                }
            }
        }
    };
}
