// The whole game headless, driven through its interface: taps land on the
// buttons where the interface drew them (laid out on a 1280x720 screen).
#pragma once

#include "engine/ui/UiButton.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiSystem.h"
#include "game/ui/InterfacePanel.h"
#include "game/ui/InterfaceScript.h"
#include "tests/game/race/RaceTestSupport.h"

#include <optional>
#include <string>

namespace uitest {

class InterfaceFixture : public racetest::RaceFixture {
protected:
    int pNextTouch = 300;

    // A finger down and up on the named shown button; false when it is not shown
    // (a button shown this frame is drawn, and so tappable, from the next).
    bool Tap(const std::string& aButton) {
        auto* ui = engine::UiSystem::current();
        auto where = [&]() -> std::optional<engine::Vec2> {
            engine::Object* o = rt->find(aButton);
            return o && ui ? ui->tapPoint(o) : std::nullopt;
        };
        std::optional<engine::Vec2> p = where();
        if (!p) {
            Frames(1);
            p = where();
        }
        if (!p) {
            return false;
        }
        const int id = pNextTouch++;
        Input().touchDown(id, *p);
        Frames(1);
        Input().touchUp(id, *p);
        Frames(1);
        return true;
    }
    // Runs frames until the button is shown, then taps it.
    bool TapWhenShown(const std::string& aButton, int aMaxFrames = 900) {
        auto* ui = engine::UiSystem::current();
        FramesUntil(
            [&] {
                engine::Object* o = rt->find(aButton);
                return o && ui->tapPoint(o).has_value();
            },
            aMaxFrames);
        return Tap(aButton);
    }
    // The start button tapped, then through "Ready" and "Go" into the race.
    void StartByTap() {
        ASSERT_TRUE(TapWhenShown("StartButton"));
        ASSERT_TRUE(FramesUntil([&] { return Data::raceInProgress; }, 600));
        Frames(1);
    }
    bool Shown(const std::string& aName) { return rt->find(aName) != nullptr; }
    InterfaceScript& Interface() { return *Flow().interfaceScript.get(); }
    InterfacePanel& Display() { return *InterfacePanel::Current(); }
    std::string Text(const ui::Element& anElement) { return ui::Text(anElement); }
};

} // namespace uitest
