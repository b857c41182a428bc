/*
 * Runs the title screen as timed coroutines. MenuPanel hides its parts, then shows them in five
 * steps, with pStep telling how far it has come; the third step also starts LogoPanel, whose star
 * flares go on by themselves after the intro has ended. Wire has to come before OnMenuPanel, which
 * start calls, because the steps work on the elements found there. Half-second waits put the steps
 * at 0, 0.5, 1, 1.5 and 2 seconds.
 */
#include "game/ui/MenuPanel.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/Sequence.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTween.h"
#include "game/audio/GlobalAudio.h"
#include "game/core/Scripts.h"
#include "game/ui/GenericFunctionsScript.h"

namespace {

// Rewinds each tween before playing it, so a second run of the intro animates from the beginning
// again.
void playTween(const ui::Element& anElement) {
    if (engine::Object* o = anElement.get()) {
        for (auto* t : o->getAll<engine::UiTween>()) {
            t->resetToBeginning();
            t->playForward();
        }
    }
}

// The intro's sounds follow the music setting.
void playAsMusic(const char* aName, int aLoop = 0) {
    if (GlobalAudio* audio = Scripts::audioManager) {
        audio->PlayMusic(aName, 1.0f, aLoop);
    }
}

} // namespace

void MenuPanel::Wire(engine::Object* r) {
    auto f = [&](const char* aName) { return ui::Element(ui::Find(r, aName)); };
    barBottom = f("barBottom");
    barTop = f("barTop");
    menuBackground = f("menuBackground");
    buttons = f("buttons");
    car = f("car");
    explosion = f("explosion");
    smallPrint = f("smallPrint");
    logoPanel = f("LogoPanel");
    optionsPanel = f("optionsButtons");
    menuPanel = r;
}

void MenuPanel::OnMenuPanel() {
    // Hidden before the sequence starts, so a repeated call does not begin with the last run's
    // parts on screen. The background is left out, as the first step shows it at once.
    for (const ui::Element& e :
         {barBottom, barTop, buttons, car, explosion, smallPrint, logoPanel, optionsPanel}) {
        ui::Show(e, false);
    }
    pStep = 0;
    // The object is passed as a parameter rather than captured: a coroutine keeps its parameters
    // in its own frame, while captures would die with the temporary lambda at the first wait.
    startSequence([](MenuPanel* self) -> engine::Sequence {
        self->pStep = 1;
        ui::Show(self->menuBackground, true);
        GenericFunctionsScript::Fade("FromBlackMenu");
        playAsMusic("Title_MSC", -1);
        playAsMusic("PickUpExplosionTrigger_SFX");
        co_await engine::WaitGame(0.5);
        self->pStep = 2;
        GenericFunctionsScript::Fade("FromWhiteMenu");
        ui::Show(self->explosion, true);
        playTween(self->explosion);
        ui::Show(self->car, true);
        playTween(self->car);
        playAsMusic("Nuke_SFX");
        co_await engine::WaitGame(0.5);
        self->pStep = 3;
        ui::Show(self->logoPanel, true);
        playTween(self->logoPanel);
        if (engine::Object* logo = self->logoPanel.get()) {
            if (auto* sparkle = logo->get<LogoPanel>()) {
                sparkle->OnLogoPanel();
            }
        }
        co_await engine::WaitGame(0.5);
        self->pStep = 4;
        ui::Show(self->barTop, true);
        ui::Show(self->barBottom, true);
        co_await engine::WaitGame(0.5);
        self->pStep = 5;
        playAsMusic("Fire_SFX");
        ui::Show(self->optionsPanel, true);
        ui::Show(self->buttons, true);
        ui::Show(self->smallPrint, true);
    }(this));
}

void LogoPanel::OnLogoPanel() {
    for (auto* t : object().getAll<engine::UiTween>()) {
        t->resetToBeginning();
        t->playForward();
    }
    startSequence([](LogoPanel* self) -> engine::Sequence {
        co_await engine::WaitGame(0.5);
        // The flares stop after 99 rounds. With four positions a round takes 2 seconds, which
        // makes about 198 seconds in all.
        for (int round = 0; round < 99; ++round) {
            for (size_t i = 0; i < self->positions.size(); ++i) {
                self->_pos = self->positions[i];
                // sizes may be shorter than positions; a flare without a size of its own gets 1.
                self->_scale = i < self->sizes.size() ? self->sizes[i] : 1.0f;
                GenericFunctionsScript::StarParticle(self->_pos, self->_scale);
                co_await engine::WaitGame(0.5);
            }
            // Keeps the half-second pace when there are no positions, instead of running through
            // all the rounds in one go.
            if (self->positions.empty()) {
                co_await engine::WaitGame(0.5);
            }
        }
    }(this));
}

void Logo::start() {
    if (engine::Object* o = logoHighlightPanel.get()) {
        if (auto* r = o->get<engine::UiRect>()) {
            // Anchors and pivot all sit at (0, 0), so the first two values of range are an offset
            // from that corner of the parent and the last two a fixed size.
            r->anchorMin = r->anchorMax = engine::Vec2(0, 0);
            r->pivot = engine::Vec2(0, 0);
            r->position = engine::Vec2(range.x, range.y);
            r->size = engine::Vec2(range.z, range.w);
        }
    }
}
