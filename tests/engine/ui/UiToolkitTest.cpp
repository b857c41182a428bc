// The retained interface without the game: layout on the reference
// resolution, fingers and the mouse on buttons, focus by keys, labels that
// fit their boxes, text fields, tweens, batching, and which links may open.
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTextInput.h"
#include "engine/ui/UiTween.h"
#include "engine/ui/UrlOpener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The screen is 1280 by 720, the same as the reference in the layouts, so layout units come out as
// screen pixels until a test changes the size. The names in clicks are in the order the clicks
// happened.
struct UiFixture : ::testing::Test {
    Runtime rt;
    InputSystem* input = nullptr;
    UiSystem* ui = nullptr;
    std::vector<std::string> clicks;

    void SetUp() override {
        input = rt.addSubsystem<InputSystem>();
        ui = &UiSystem::of(rt);
        ui->setScreenSize(Vec2(1280, 720));
    }
    // Builds a layout and hooks its buttons, those on inactive objects too, so a button shown
    // later still records its clicks. The handler replaces any onClick already set. The frame at
    // the end lays the elements out, so RectOf can be read straight after.
    Object* Build(const std::string& aJson) {
        std::string error;
        Object* root = buildUiLayout(rt, aJson, nullptr, &error);
        EXPECT_NE(root, nullptr) << error;
        for (auto* b : root->getInSelfAndDescendants<UiButton>(true)) {
            b->onClick = [this](Object* o) { clicks.push_back(o->name()); };
        }
        rt.runFrames(1);
        return root;
    }
    // Gives the rect as the last frame left it: after changing the screen, run a frame before
    // calling this.
    Rect RectOf(Object* aRoot, const std::string& aName) {
        return aRoot->findInDescendants(aName)->get<UiRect>()->rect;
    }
    // Down and up each get a frame of their own, so the press is handled before the lift arrives.
    void Tap(int anId, Vec2 aPoint) {
        input->touchDown(anId, aPoint);
        rt.runFrames(1);
        input->touchUp(anId, aPoint);
        rt.runFrames(1);
    }
    void Key(const std::string& aKey) {
        input->pressKey(aKey);
        rt.runFrames(1);
        input->releaseKey(aKey);
        rt.runFrames(1);
    }
};

// Screen y grows downward, and the pivot is the point of the box that lands on the anchor plus
// pos. For A, pivot [0, 1] is its bottom left corner: x = 20 and y = 720 - 20 - 100 = 600. For B,
// x = 1280 - 20 - 200 = 1060.
const char* const kTwoButtons = R"({"name": "Root", "canvas": {"reference": [1280, 720]},
  "children": [
    {"name": "A", "anchor": "bottom-left", "pos": [20, -20], "size": [200, 100], "pivot": [0, 1], "button": true},
    {"name": "B", "anchor": "bottom-right", "pos": [-20, -20], "size": [200, 100], "pivot": [1, 1], "button": true},
    {"name": "Top", "anchor": "top", "pos": [0, 20], "size": [300, 80], "pivot": [0.5, 0], "button": true},
    {"name": "Hidden", "anchor": "center", "size": [1280, 720], "button": true, "active": false}
  ]})";

// At 1920 x 1080 the scale is 1.5, so A is 300 by 150 at x = 30, y = 1080 - 30 - 150 = 900, and B
// starts at 1920 - 30 - 300 = 1590. At 720 x 1280 the scale is 1, and only the far edges move: y =
// 1280 - 20 - 100 = 1160.
TEST_F(UiFixture, AnchorsHoldTheCornersAtEveryScreenShape) {
    struct Case {
        Vec2 screen;
        Rect a, b;
    };
    // The reference box always fits: wide screens get more width; a portrait screen is
    // measured against the turned reference, so it shows the landscape sizes, not 0.56 of them.
    const Case cases[] = {
        {{1280, 720}, {20, 600, 200, 100}, {1060, 600, 200, 100}},
        {{1920, 1080}, {30, 900, 300, 150}, {1590, 900, 300, 150}},
        {{720, 1280}, {20, 1160, 200, 100}, {500, 1160, 200, 100}},
    };
    for (const Case& c : cases) {
        // The size is set before Build, whose own frame then lays out for this screen.
        ui->setScreenSize(c.screen);
        Object* root = Build(kTwoButtons);
        for (auto [name, want] : {std::pair{"A", c.a}, std::pair{"B", c.b}}) {
            const Rect got = RectOf(root, name);
            EXPECT_NEAR(got.x, want.x, 0.01f) << name << " at " << c.screen.x;
            EXPECT_NEAR(got.y, want.y, 0.01f) << name << " at " << c.screen.x;
            EXPECT_NEAR(got.width, want.width, 0.01f) << name;
            EXPECT_NEAR(got.height, want.height, 0.01f) << name;
        }
        // The old layout goes before the next case, so two roots with the same names and buttons
        // never stand together.
        rt.destroy(root);
        rt.runFrames(1);
    }
}

// A layout's portrait placement comes in when the screen stands up and goes
// when it lies down again; what it leaves out stays as in landscape.
TEST_F(UiFixture, APortraitPlacementFollowsTheScreenAsItTurns) {
    Object* root = Build(R"({"name": "Root", "canvas": {"reference": [1280, 720]}, "children": [
        {"name": "Panel", "anchor": "center", "size": [1000, 600],
         "portrait": {"anchor": "stretch", "size": [-40, -40]},
         "children": [{"name": "Title", "anchor": "top", "pos": [0, 10], "size": [600, 60], "pivot": [0.5, 0],
                       "label": {"text": "RESULTS", "size": 40}, "portrait": {"pos": [0, 40], "font": 60}}]},
        {"name": "Tab", "anchor": "top-left", "size": [100, 50], "pivot": [0, 0], "portrait": {"scale": 1.5}},
        {"name": "Later", "active": false, "size": [100, 50], "portrait": {"size": [200, 50]}}]})");
    // Kept from before the turn, so the end of the test can show that the landscape placement
    // comes back.
    const Rect wide = RectOf(root, "Panel");
    ui->setScreenSize(Vec2(720, 1280));
    // The turn takes effect in a frame, not in setScreenSize's caller, so each change of shape
    // here is followed by one before the rects are read.
    rt.runFrames(1);
    const Rect tall = RectOf(root, "Panel");
    const float s = 1; // the turned reference, 720 x 1280, fits the screen exactly
    // With a stretch anchor the size is added to the parent's, so -40 leaves 680 by 1240 on this
    // screen.
    EXPECT_NEAR(tall.width, 720 - 40 * s, 1);
    EXPECT_NEAR(tall.height, 1280 - 40 * s, 1);
    auto* title = root->findInDescendants("Title")->get<UiLabel>();
    EXPECT_FLOAT_EQ(title->fontSize, 60);
    EXPECT_NEAR(RectOf(root, "Title").width, 600 * s, 1) << "the size it does not name stays";
    // The portrait scale works on the unchanged size: 100 * 1.5 = 150.
    EXPECT_NEAR(RectOf(root, "Tab").width, 150 * s, 1);
    // A hidden screen turns too: code placing things in it before it shows reads its size.
    EXPECT_FLOAT_EQ(root->findInDescendants("Later", true)->get<UiRect>()->size.x, 200);
    ui->setScreenSize(Vec2(1280, 720));
    rt.runFrames(1);
    const Rect back = RectOf(root, "Panel");
    EXPECT_FLOAT_EQ(back.width, wide.width);
    EXPECT_FLOAT_EQ(back.height, wide.height);
    // The title pointer was fetched in portrait and is still good here: turning changes the label
    // in place and puts its own size of 40 back.
    EXPECT_FLOAT_EQ(title->fontSize, 40);
    EXPECT_FLOAT_EQ(RectOf(root, "Tab").width, 100);
}

TEST_F(UiFixture, SafeAreaMarginsPushAnElementInward) {
    // The first two margins are left and top, as the corner at (40, 30) shows. The third is the
    // right one: the panel loses 40 + 50 = 90 of its width. Corner is not marked safe itself; it
    // moves because its parent does.
    ui->setSafeArea(40, 30, 50, 20);
    Object* root = Build(R"({"name": "Root", "canvas": {}, "children": [
        {"name": "Panel", "anchor": "stretch", "safe": true, "children": [
          {"name": "Corner", "anchor": "top-left", "size": [10, 10], "pivot": [0, 0]}]}]})");
    const Rect corner = RectOf(root, "Corner");
    EXPECT_FLOAT_EQ(corner.x, 40);
    EXPECT_FLOAT_EQ(corner.y, 30);
    EXPECT_FLOAT_EQ(RectOf(root, "Panel").width, 1280 - 90);
}

TEST_F(UiFixture, EveryFingerPressesItsOwnButtonAndClicksOnlyWhereItLifts) {
    Object* root = Build(kTwoButtons);
    auto* a = root->findInDescendants("A")->get<UiButton>();
    auto* b = root->findInDescendants("B")->get<UiButton>();
    std::vector<std::string> presses;
    // onPress fires when a finger goes down, onClick only when it lifts over the same button, so
    // the two lists are kept apart.
    a->onPress = b->onPress = [&](Object* o) { presses.push_back(o->name()); };

    // Two fingers down at once, on the two buttons (the hidden full-screen button takes none).
    input->touchDown(1, Vec2(100, 650));
    // On this screen A spans x 20 to 220 and B x 1060 to 1260, both y 600 to 700, so each finger
    // starts well inside its own button.
    input->touchDown(2, Vec2(1150, 650));
    rt.runFrames(1);
    EXPECT_EQ(presses, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(a->pressCount, 1);
    EXPECT_EQ(b->pressCount, 1);
    // One lifts over its button (a click), the other slides off and lifts (no click).
    input->touchUp(1, Vec2(100, 650));
    // No shown button lies at (640, 300): Top ends at y = 100, and Hidden, which would cover the
    // point, is inactive.
    input->touchMove(2, Vec2(640, 300));
    rt.runFrames(1);
    input->touchUp(2, Vec2(640, 300));
    rt.runFrames(1);
    EXPECT_EQ(clicks, std::vector<std::string>{"A"});
    // Sliding off must give the press back even without a click, or the button would stay held
    // down.
    EXPECT_EQ(b->pressCount, 0);
    // The mouse is one more finger.
    Tap(InputSystem::kMouseTouchId, Vec2(640, 60));
    EXPECT_EQ(clicks.back(), "Top");
    EXPECT_EQ(ui->clickLog().back(), "Top");
}

TEST_F(UiFixture, TheTopmostShownButtonTakesTheTouch) {
    Object* root = Build(kTwoButtons);
    // Hidden is the last child and covers the whole screen, so once shown it lies over A. The
    // exact list below also proves that the touch does not pass through to A.
    root->findInDescendants("Hidden")->setActive(true);
    rt.runFrames(1);
    Tap(5, Vec2(100, 650));
    EXPECT_EQ(clicks, std::vector<std::string>{"Hidden"});
}

TEST_F(UiFixture, ArrowKeysMoveFocusOnlyWhenNavigationIsOn) {
    Object* root = Build(kTwoButtons);
    Key("right");
    EXPECT_EQ(ui->focusedButton(), nullptr);
    // Navigation starts off, so the key press above had no effect. Focus is then placed on A by
    // hand to give the arrows a known starting point.
    ui->focusNavigation = true;
    ui->setFocus(root->findInDescendants("A")->get<UiButton>());
    Key("right");
    EXPECT_EQ(ui->focusedButton()->object().name(), "B");
    Key("up");
    // Top is up and to the left of B, not straight above it, so a move needs no exact alignment.
    // The inactive Hidden is passed over.
    EXPECT_EQ(ui->focusedButton()->object().name(), "Top");
    Key("return");
    EXPECT_EQ(clicks, std::vector<std::string>{"Top"});
    bool back = false;
    ui->onBack = [&] { back = true; };
    Key("escape");
    EXPECT_TRUE(back);
}

TEST_F(UiFixture, LabelsShrinkToFitTheirBoxAndSayWhenTheyCannot) {
    Object* root = Build(R"({"name": "Root", "canvas": {}, "children": [
        {"name": "Short", "size": [300, 60], "label": {"text": "GO!?", "size": 40}},
        {"name": "Long", "size": [300, 60], "label": {"text": "A MUCH LONGER HEADLINE THAN THE BOX", "size": 40}},
        {"name": "Wrapped", "size": [300, 200], "label": {"text": "Words that wrap onto three or four lines in the box", "size": 30, "wrap": true}},
        {"name": "Hopeless", "size": [40, 20], "label": {"text": "NO ROOM HERE AT ALL", "size": 40, "min": 20}}]})");
    auto label = [&](const char* n) { return root->findInDescendants(n)->get<UiLabel>(); };
    EXPECT_EQ(label("Short")->pixelSize, 40);
    EXPECT_LT(label("Long")->pixelSize, 40);
    for (const char* n : {"Short", "Long", "Wrapped"}) {
        EXPECT_FALSE(label(n)->overflows) << n;
        // Half a pixel of slack over the box width of 300 allows for rounding in the measured
        // text.
        EXPECT_LE(label(n)->textWidth, 300.5f) << n;
    }
    EXPECT_EQ(label("Wrapped")->pixelSize, 30); // wrapping, not shrinking
    // With a minimum of 20 the text cannot shrink enough for a box of 40 by 20, so the label
    // reports the overflow.
    EXPECT_TRUE(label("Hopeless")->overflows);
}

TEST_F(UiFixture, ATextFieldTakesTypingInWholeCharacters) {
    Object* root = Build(R"({"name": "Root", "canvas": {}, "children": [
        {"name": "Name", "size": [400, 60], "label": {"text": ""}, "input": {"max": 5}}]})");
    auto* field = root->findInDescendants("Name")->get<UiTextInput>();
    std::string submitted;
    field->onSubmit = [&](const std::string& t) { submitted = t; };
    // The field sits in the middle of the screen, so this tap lands in it and starts editing.
    // Typing needs that, hence the ASSERT.
    Tap(1, Vec2(640, 360));
    ASSERT_TRUE(field->editing);
    input->typeText("Zoë");
    rt.runFrames(1);
    input->typeText("\b");
    rt.runFrames(1);
    EXPECT_EQ(field->text, "Zo"); // the two bytes of ë went together
    input->typeText("ñañaña");
    rt.runFrames(1);
    // The limit counts characters, not bytes: two are there already, so three of the six typed go
    // in, and the text is five characters in seven bytes.
    EXPECT_EQ(field->text, "Zoñañ"); // five characters at most
    input->typeText("\n");
    rt.runFrames(1);
    EXPECT_FALSE(field->editing);
    EXPECT_EQ(submitted, "Zoñañ");
}

// Each run is 60 frames of 1/90 s, about 0.67 s against a duration of 0.5 s. The end is reached
// with frames to spare, and the count shows that those extra frames do not report the finish
// again.
TEST_F(UiFixture, TweensRunBothWaysAndSayWhenDone) {
    Object* root = Build(R"({"name": "Root", "canvas": {}, "children": [
        {"name": "Pulse", "size": [100, 100], "tween": {"property": "alpha", "from": 0, "to": 1, "duration": 0.5}}]})");
    Object* o = root->findInDescendants("Pulse");
    auto* t = o->get<UiTween>();
    int finished = 0;
    t->onFinished = [&] { ++finished; };
    // Build has already run a frame, so the tween is put back first; the start value is on the
    // rect at once, without another frame.
    t->resetToBeginning();
    EXPECT_FLOAT_EQ(o->get<UiRect>()->alpha, 0);
    t->playForward();
    rt.runFrames(60, 1.0 / 90);
    EXPECT_FLOAT_EQ(o->get<UiRect>()->alpha, 1);
    EXPECT_EQ(finished, 1);
    t->playReverse();
    rt.runFrames(60, 1.0 / 90);
    EXPECT_FLOAT_EQ(o->get<UiRect>()->alpha, 0);
    EXPECT_EQ(finished, 2);
}

TEST_F(UiFixture, AScreenOfPicturesAndTextIsOneBatch) {
    ui->loadSprites(rt.resources()); // no sheet here: plain colours, same atlas
    Build(R"({"name": "Root", "canvas": {}, "children": [
        {"name": "A", "size": [100, 100], "image": {"color": "#ff0000"}, "label": {"text": "One"}},
        {"name": "B", "size": [100, 100], "pos": [0, 120], "image": {"color": "#00ff00"}, "label": {"text": "Two", "outline": 2}}]})");
    // The fade is drawn over the screen and has to join the same batch as the pictures and the
    // text.
    ui->fade(Color(0, 0, 0, 1), Color(0, 0, 0, 0), 1.0f);
    ui->buildMesh();
    EXPECT_EQ(ui->drawCalls(), 1);
    // Ten quads of two triangles take 60 indices, so the single draw call really holds the content
    // and is not just an empty mesh.
    EXPECT_GT(ui->lastMesh().indices.size(), 6u * 10);
}

// A glyph baked mid-race hands the renderer only the rows it went into, never
// the whole atlas again.
TEST_F(UiFixture, NewGlyphsChangeOnlyTheirRowsOfTheAtlas) {
    Object* root = Build(R"({"name": "Root", "canvas": {}, "children": [
        {"name": "Count", "size": [400, 120], "label": {"text": "1", "size": 84, "outline": 3}}]})");
    // Bakes the first glyph, so the baseline below is an atlas already in use.
    ui->buildMesh();
    Texture& atlas = *ui->atlas().texture();
    atlas.takeChangedRows(); // as after the renderer's first upload
    const uint64_t whole = atlas.wholeVersion();
    const std::vector<uint8_t> before = atlas.pixels();
    root->findInDescendants("Count")->get<UiLabel>()->text = "23";
    rt.runFrames(1);
    ui->buildMesh();
    EXPECT_EQ(atlas.wholeVersion(), whole);
    // The span is half open: first is the first changed row, end is one past the last.
    const auto [first, end] = atlas.takeChangedRows();
    ASSERT_LT(first, end);
    EXPECT_LT(end - first, 200); // two big glyphs, not the atlas' 2000-odd rows
    const size_t rowBytes = static_cast<size_t>(atlas.width()) * 4;
    for (int y = 0; y < atlas.height(); ++y) {
        // Rows inside the span may differ; a change anywhere else would never reach the renderer,
        // which is told only about the span.
        if (y < first || y >= end) {
            ASSERT_TRUE(std::equal(&before[y * rowBytes], &before[(y + 1) * rowBytes],
                                   &atlas.pixels()[y * rowBytes]))
                << "row " << y << " changed outside the span";
        }
    }
    const auto [again, againEnd] = atlas.takeChangedRows();
    EXPECT_GE(again, againEnd); // forgotten once taken
}

// Only the check is called, so nothing opens. A good start is not enough: a space, a quote or a
// line break later in the address refuses it, as does a scheme with nothing after it, while a
// query such as ?b=c passes.
TEST(UrlOpener, OnlyPlainWebAddressesOpen) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://dejavu-fonts.github.io/", true},
        {"http://example.org/a?b=c", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https://a.org/ && rm -rf ~", false},
        {"https://a.org/\"quoted\"", false},
        {"https://a.org/\nnext", false},
        {"ftp://a.org/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isOpenableUrl(c.url), c.ok) << c.url;
    }
}

} // namespace
