// The interface's content as built: every localisation key a layout or the
// display uses has a text in every language, every picture a layout names is
// in the sprite sheet, and no label runs out of its box at the reference
// screens in any language (measured, with the longest texts the game puts in).
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneData.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiLocalizedLabel.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/ui/GameSprites.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// All three tests below walk this list, so a new layout is covered only once its name is added
// here.
const char* const kLayouts[] = {"InterfacePanel",  "StartPanel",     "PausePanel",
                                "OptionsPanel",    "HowToPlayPanel", "MedalsOverviewPanel",
                                "ResultsPanel",    "Menu",           "Prefabs/Flare",
                                "FloatingText",    "ShopPanel",      "Prefabs/ShopButton",
                                "Prefabs/MedalRow"};

// The longest texts code writes into a layout's labels.
const std::map<std::string, std::string> kLongest = {
    {"coinsValue", "999"},
    {"detonatorTime", "9:59"},
    {"detonatorUpgrades", "X9"},
    {"spedometerValue", "999"},
    {"_statusText", "READY?"},
    {"pickUpsNameText", "SECRET CRATE FOUND"},
    {"pickUpsDescriptionText", "More bang for your buck."},
    {"ChainReactionDescription", "999"},
    {"highscoreValue", "9,999,999"},
    {"totalCoinsValue", "9,999,999$"},
    {"playerLevelText", "LV: 99"},
    {"gameVersionText", "BETA: 1.0.0"},
    {"menuVersionText", "BETA: 1.0.0"},
    {"resultsScore", "9,999,999"},
    {"playerNameInput", "WWWWWWWWWWWWWWWW"},
    {"loadingText", "LOADING DONE!"},
    // The results, level, unlock, shop, missions and medals screens.
    {"scoreHeader", "NEW HIGHSCORE!"},
    {"totalScoreValue", "19,999,998"},
    {"trafficValue", "9,999,999"},
    {"destructiblesValue", "9,999,999"},
    {"buildingsValue", "9,999,999"},
    {"cashValue", "9,999,999"},
    {"levelsHeader", "NIVEAU 10 : Terreur de la route"},
    {"missionNameText", "Ramasse 40 bonus ou pièces / colis cachés / caisses secrètes"},
    {"itemUnlockedName", "(SINGLE USE) Vierfachschaden-Dauer"},
    {"itemUnlockedDescription",
     "Plane au-dessus de la ville et atterrit dans une énorme explosion."},
    {"itemPreviewName", "Vierfachschaden-Dauer"},
    {"itemPreviewDescription",
     "Plane au-dessus de la ville et atterrit dans une énorme explosion."},
    {"inventoryText", "HAVE: 99 || 2000$"},
    {"actionButtonText", "MAX LEVEL"},
    {"lockText", "Niveau 10"},
    {"mission1Label", "Ramasse 40 bonus ou pièces / colis cachés"},
    {"mission1StarsText", "123456/250000"},
    {"MedalValue", "1,234,567"},
};

// Keys the display looks up in code (bonus and multiplier banners), and the
// vehicles' and paint jobs' names.
const char* const kCodeKeys[] = {"BonusSpeedHeaderText",
                                 "BonusSpeedDescriptionText",
                                 "BonusJumpHeightHeaderText",
                                 "BonusJumpHeightDescriptionText",
                                 "BonusJumpDistanceHeaderText",
                                 "BonusJumpDistanceDescriptionText",
                                 "PickUpScoreMultiplier2XHeaderText",
                                 "PickUpScoreMultiplier2XDescriptionText",
                                 "PickUpScoreMultiplier4XHeaderText",
                                 "PickUpScoreMultiplier4XDescriptionText",
                                 "Vehicle_Mustang",
                                 "Vehicle_ChevyNova",
                                 "Vehicle_Schoolbus",
                                 "Vehicle_MonsterTruck",
                                 "Vehicle_WheelLoader",
                                 "Vehicle_Tank",
                                 "Vehicle_Boeing",
                                 "Pimp_MustangAmerican",
                                 "Pimp_MustangXformGold",
                                 "Pimp_MustangFromHell"};

// Gives each test a fresh runtime with the built assets, the localisation table and the sprite
// sheet loaded, plus the helpers that put a layout on a canvas and fill it. The two pointers refer
// to things that belong to the runtime, so they are good only as long as it lives.
struct ContentFixture : ::testing::Test {
    engine::Runtime rt;
    engine::UiSystem* ui = nullptr;
    engine::Localization* loc = nullptr;

    void SetUp() override {
        // The asset root and the loaders have to be in place before the first load below. The
        // macro is a string literal, joined to the folder name at compile time.
        rt.resources().addRoot(PILEUP_BUILD_DIR "/assets");
        engine::registerCoreLoaders(rt);
        engine::RenderSystem::registerLoaders(rt.resources());
        ui = &engine::UiSystem::of(rt);
        engine::Object* lo = rt.createObject("Localization");
        loc = lo->add<engine::Localization>();
        loc->table = rt.resources().load<engine::TextAsset>("Data/Localization");
        // A fatal failure here keeps the test body from running, so the tests can use the table
        // and the atlas without checking them again.
        ASSERT_NE(loc->table, nullptr);
        ASSERT_TRUE(ui->loadSprites(rt.resources()));
    }
    // Puts the layout on a canvas of its own and returns that canvas, not the layout's root, so
    // callers search from the canvas down. Canvases from earlier calls stay in the runtime beside
    // the new one.
    engine::Object* Build(const std::string& aLayout) {
        engine::Object* canvas = rt.createObject("Canvas");
        canvas->add<engine::UiCanvas>();
        auto* r = canvas->add<engine::UiRect>();
        // Anchors from 0 to 1 with no extra size stretch the rectangle over the whole screen, so
        // the layout follows each screen size a test sets.
        r->anchorMin = engine::Vec2(0);
        r->anchorMax = engine::Vec2(1);
        r->size = engine::Vec2(0);
        engine::Object* root = engine::loadUiLayout(rt, aLayout, canvas);
        // A non-fatal check, because the fatal kind returns without a value and cannot be used in
        // a function that returns one. The layout's name tells which file failed.
        EXPECT_NE(root, nullptr) << aLayout;
        return canvas;
    }
    // Shows everything below aCanvas, hidden panels and banners too, with the longest texts.
    static void ShowAllWithLongestTexts(engine::Object& aCanvas) {
        aCanvas.visit(
            [&](engine::Object& o) {
                o.setActive(true);
                if (auto* l = o.get<engine::UiLabel>()) {
                    // Texts are matched by object name. A label that is not in the table keeps the
                    // text it has, so renaming an object in a layout quietly takes its longest
                    // text out of the test unless the table is changed too.
                    auto it = kLongest.find(o.name());
                    if (it != kLongest.end()) {
                        l->text = it->second;
                    }
                }
                return true;
            },
            true);
    }
};

TEST_F(ContentFixture, EveryKeyAndPictureALayoutNamesExistsInEveryLanguageAndTheSheet) {
    // A set, so a key used in several layouts is checked once. It starts with the keys used from
    // code, which no layout would bring in.
    std::set<std::string> keys(std::begin(kCodeKeys), std::end(kCodeKeys));
    for (const char* layout : kLayouts) {
        engine::Object* canvas = Build(layout);
        for (auto* l : canvas->getInSelfAndDescendants<engine::UiLocalizedLabel>(true)) {
            keys.insert(l->key);
        }
        for (auto* img : canvas->getInSelfAndDescendants<engine::UiImage>(true)) {
            // An image may have no picture at all; only a named one has to be in the sheet.
            if (!img->sprite.empty()) {
                EXPECT_TRUE(ui->atlas().hasSprite(img->sprite))
                    << layout << ": " << img->object().name() << " shows " << img->sprite;
            }
        }
    }
    const auto languages = loc->languages();
    // Stops an empty or cut-off language list from letting the loops below pass without checking
    // anything.
    ASSERT_GE(languages.size(), 3u);
    for (const std::string& key : keys) {
        // Fatal, so the first missing key ends the test; the checks on the texts themselves carry
        // on and report each bad one.
        ASSERT_TRUE(loc->hasKey(key)) << key;
        for (const std::string& lang : languages) {
            const std::string text = loc->textIn(key, lang);
            EXPECT_FALSE(text.empty()) << key << " in " << lang;
            // Only a language's own name may read as its key.
            if (std::find(languages.begin(), languages.end(), key) == languages.end()) {
                // A text equal to its key would put the raw key on the screen, which counts as
                // untranslated.
                EXPECT_NE(text, key) << key << " in " << lang;
            }
        }
    }
    // Every picture the sprite table hands out is drawn.
    GameSprites sprites;
    // The fill writes to a static table, which the loop then reads through the class, so it has to
    // come first.
    sprites.addSptites();
    for (const auto& [key, picture] : GameSprites::unlockSprites) {
        EXPECT_TRUE(ui->atlas().hasSprite(picture)) << key;
    }
}

TEST_F(ContentFixture, NoLabelRunsOutOfItsBoxAtAnyReferenceScreenInAnyLanguage) {
    // The layouts are built and filled once, then measured again for each pair of language and
    // screen, rather than rebuilt each time.
    std::vector<engine::Object*> canvases;
    for (const char* layout : kLayouts) {
        canvases.push_back(Build(layout));
    }
    for (engine::Object* c : canvases) {
        ShowAllWithLongestTexts(*c);
    }
    // One upright screen and three wide ones, the 2048 by 1536 one being 4:3 and the other two
    // 16:9, so boxes are tried at different shapes as well as sizes.
    const engine::Vec2 screens[] = {{720, 1280}, {1280, 720}, {2048, 1536}, {1920, 1080}};
    for (const std::string& lang : loc->languages()) {
        loc->setLanguageQuiet(lang);
        for (engine::Vec2 screen : screens) {
            ui->setScreenSize(screen);
            // The boxes, font sizes and text measures read below are results of a layout pass, so
            // it has to run after both the language and the screen size have changed.
            ui->layout();
            for (engine::Object* c : canvases) {
                for (auto* l : c->getInSelfAndDescendants<engine::UiLabel>(true)) {
                    EXPECT_FALSE(l->overflows) << l->object().name() << " \"" << l->text << "\" in "
                                               << lang << " at " << screen.x << "x" << screen.y;
                    const engine::Rect& box = l->object().get<engine::UiRect>()->rect;
                    // Fitting by shrinking is fine; shrinking to half is a box too small.
                    const float designed =
                        l->fontSize * l->object().get<engine::UiRect>()->pixelScale;
                    // With a font size of 40 and a pixel scale of 0.5 the designed size is 20
                    // pixels, so the label may shrink to 9: half of it, less one pixel of slack.
                    EXPECT_GE(l->pixelSize, 0.5f * designed - 1)
                        << l->object().name() << " \"" << l->text << "\" in " << lang;
                    // The measured text is compared with the box as well, so the test does not
                    // rest on the label's own overflow flag alone.
                    EXPECT_LE(l->textWidth, box.width + 1) << l->object().name() << " in " << lang;
                    EXPECT_LE(l->textHeight, box.height + 1)
                        << l->object().name() << " in " << lang;
                }
            }
        }
    }
}

// Where a label's text is drawn inside its box, screen px.
engine::Rect textRect(const engine::UiLabel& l, const engine::Rect& box) {
    // The outline is given in layout units and scaled to screen pixels. It insets the text at the
    // left and right ends only; centred text and the vertical placement ignore it.
    const float pad = l.outline * l.object().get<engine::UiRect>()->pixelScale;
    float x = box.x + pad;
    if (l.horizontal == engine::UiLabel::Align::Center) {
        // A text 80 wide in a box 200 wide that starts at 10 begins at 10 + 60 = 70.
        x = box.x + (box.width - l.textWidth) * 0.5f;
    } else if (l.horizontal == engine::UiLabel::Align::End) {
        // In the same box with a pad of 2 the text begins at 10 + 200 - 2 - 80 = 128, so its right
        // edge stays 2 short of the box's edge.
        x = box.x + box.width - pad - l.textWidth;
    }
    float y = box.y;
    if (l.vertical == engine::UiLabel::Align::Center) {
        y = box.y + (box.height - l.textHeight) * 0.5f;
    } else if (l.vertical == engine::UiLabel::Align::End) {
        y = box.y + box.height - l.textHeight;
    }
    return {x, y, l.textWidth, l.textHeight};
}

// The common width and height turn negative when the rectangles lie apart. Up to 2 pixels of
// contact are tolerated: if one ends at x 100, another starting at 98 does not count as
// overlapping, but one starting at 97 does, given more than 2 pixels of common height.
bool overlap(const engine::Rect& a, const engine::Rect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 2 && h > 2;
}

// Compares each label only with pictures under the same parent. No language is chosen here, so the
// texts are the longest ones in the table and otherwise those of the language in force at the
// start.
TEST_F(ContentFixture, NoTextRunsIntoAPictureBesideIt) {
    for (const char* layout : kLayouts) {
        engine::Object* canvas = Build(layout);
        ShowAllWithLongestTexts(*canvas);
        for (engine::Vec2 screen : {engine::Vec2(1280, 720), engine::Vec2(720, 1280)}) {
            ui->setScreenSize(screen);
            ui->layout();
            for (auto* l : canvas->getInSelfAndDescendants<engine::UiLabel>(true)) {
                engine::Object* parent = l->object().parent();
                // Without a parent there are no siblings to compare with, and an empty text covers
                // nothing.
                if (parent == nullptr || l->text.empty()) {
                    continue;
                }
                const engine::Rect box = l->object().get<engine::UiRect>()->rect;
                // The drawn text is used, not its box: a wide box may reach under an icon as long
                // as the letters stay clear of it.
                const engine::Rect text = textRect(*l, box);
                for (size_t i = 0; i < parent->childCount(); ++i) {
                    engine::Object* sib = parent->child(i);
                    auto* img = sib->get<engine::UiImage>();
                    // Skips the label's own object, siblings with no picture, sliced pictures, and
                    // objects that carry a label themselves.
                    if (sib == &l->object() || img == nullptr || img->sprite.empty() ||
                        img->sliced || sib->get<engine::UiLabel>()) {
                        continue; // backgrounds and frames may lie under text
                    }
                    const engine::Rect pic = sib->get<engine::UiRect>()->rect;
                    // All four sides must hold. A picture from 10 to 90 on both axes lies under a
                    // text from 20 to 80, but if it ended at 70 it would cut through the text and
                    // go on to the check below.
                    const bool under = pic.x <= text.x && pic.y <= text.y &&
                                       pic.x + pic.width >= text.x + text.width &&
                                       pic.y + pic.height >= text.y + text.height;
                    // Any transparency on the sibling is enough to exempt it, so fading a solid
                    // icon slightly also takes it out of this test.
                    if (under || sib->get<engine::UiRect>()->alpha < 1) {
                        continue; // a picture behind the whole text, or a faint decoration
                    }
                    EXPECT_FALSE(overlap(text, pic))
                        << layout << ": " << l->object().name() << " \"" << l->text
                        << "\" runs into " << sib->name() << " at " << screen.x << "x" << screen.y;
                }
            }
        }
    }
}

} // namespace
