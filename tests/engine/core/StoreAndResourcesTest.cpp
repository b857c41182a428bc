/*
 * Covers how stored settings, assets, data-built scenes, random numbers and translations behave,
 * with real files in temporary folders where files are needed. The Prefs tests write a store,
 * damage or replace it, and open it again, expecting bad input to be logged and set aside while a
 * new store can still be saved. The asset tests add a folder as a root, register the loaders and
 * then load by name, and scenes and prefabs come from JSON files in the same way.
 */
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneData.h"
#include "engine/ui/Localization.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sys/stat.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {
// The process id keeps test runs going on at the same time apart, and remove_all clears what an
// earlier run with the same id may have left.
fs::path freshDir(const std::string& name) {
    fs::path d =
        fs::temp_directory_path() / ("pileup-test-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The stream is a temporary, so the file is flushed and closed before the function returns.
    // Binary mode keeps "\r\n" as it is on every platform.
    std::ofstream(p, std::ios::binary) << text;
}
} // namespace

TEST(Prefs, SavesAtomicallyAndReadsBack) {
    fs::path dir = freshDir("prefs");
    std::string file = (dir / "prefs.json").string();
    {
        Prefs p;
        p.open(file);
        p.setInt("Data.music", 1);
        p.setFloat("Volume", 0.5f);
        // Line breaks, a quote and a backslash all need escaping in JSON, so the text must survive
        // both directions.
        p.setString("Save", "Coins 250\r\nName a\"b\\c\r\n");
        EXPECT_TRUE(p.dirty());
        EXPECT_TRUE(p.save());
        EXPECT_FALSE(p.dirty());
    }
    EXPECT_FALSE(fs::exists(file + ".tmp"));
    Prefs q;
    q.open(file);
    EXPECT_EQ(q.getInt("Data.music"), 1);
    EXPECT_FLOAT_EQ(q.getFloat("Volume"), 0.5f);
    EXPECT_EQ(q.getString("Save"), "Coins 250\r\nName a\"b\\c\r\n");
    EXPECT_EQ(q.getInt("Save", 7), 7); // stored with another type: the default
    EXPECT_EQ(q.getString("Missing", "English (US)"), "English (US)");
    q.deleteKey("Volume");
    EXPECT_FALSE(q.hasKey("Volume"));
    q.deleteAll();
    EXPECT_FALSE(q.hasKey("Save"));
}

TEST(Prefs, BrokenStoreIsKeptAsideAndStartsEmpty) {
    fs::path dir = freshDir("prefs-bad");
    std::string file = (dir / "prefs.json").string();
    // The text stops inside a string, as a write that was cut off would leave it.
    writeFile(file, "{\"values\": {\"Save\": {\"s\": \"half writ");
    log::Capture cap;
    Prefs p;
    p.open(file);
    EXPECT_FALSE(p.hasKey("Save"));
    EXPECT_TRUE(cap.contains(log::Level::Warning, "could not be read"));
    bool aside = false;
    for (const auto& e : fs::directory_iterator(dir)) {
        // rfind with position 0 tests for a prefix; what follows "prefs.bad-" is left open.
        aside |= e.path().filename().string().rfind("prefs.bad-", 0) == 0;
    }
    EXPECT_TRUE(aside);
    // The broken store was moved and not copied, which frees its name for the next save.
    EXPECT_FALSE(fs::exists(file));
}

TEST(Prefs, ANumberThatDoesNotFitIsRefusedForItsKeyAlone) {
    fs::path dir = freshDir("prefs-range");
    const std::string file = (dir / "prefs.json").string();
    // Each of these is a valid JSON number that fits a double but not a float, whose largest value
    // is about 3.4028235e38. Big holds 4294967296, which is 2 to the 32nd and too large for a
    // 32-bit int. The other keys in the same file must still load.
    for (const char* number : {"1e308", "3.4028236e38", "1e39", "-1e39"}) {
        SCOPED_TRACE(number);
        writeFile(file, std::string(R"({"format":"pileup-prefs","version":1,"values":{)") +
                            R"("Volume":{"f":)" + number + R"(},"Big":{"i":4294967296},)" +
                            R"("Ok":{"f":0.25},"Save":{"s":"Coins 5"}}})");
        log::Capture cap;
        Prefs p;
        p.open(file);
        EXPECT_FALSE(p.hasKey("Volume"));
        EXPECT_FALSE(p.hasKey("Big"));
        EXPECT_FLOAT_EQ(p.getFloat("Ok"), 0.25f);
        EXPECT_EQ(p.getString("Save"), "Coins 5");
        EXPECT_TRUE(cap.contains(log::Level::Warning, "key Volume refused"));
        EXPECT_TRUE(cap.contains(log::Level::Warning, "key Big refused"));
        // What is written back reads again whole, with no null in it.
        p.setFloat("Inf", std::numeric_limits<float>::infinity());
        // JSON has no form for infinity, so the value is turned away when it is set and no key is
        // made.
        EXPECT_FALSE(p.hasKey("Inf"));
        ASSERT_TRUE(p.save());
        Prefs again;
        again.open(file);
        EXPECT_EQ(again.getString("Save"), "Coins 5");
        EXPECT_FLOAT_EQ(again.getFloat("Ok"), 0.25f);
    }
    fs::remove_all(dir);
}

TEST(Prefs, OnlyARegularFileOfAFewMegabytesIsRead) {
    fs::path dir = freshDir("prefs-hostile");
    const std::string file = (dir / "prefs.json").string();
    // Each case puts something other than a small regular file at the store's path. A plain read
    // of the endless device would not finish, and opening a FIFO that has no writer would block.
    const struct {
        const char* what;
        std::function<void()> make;
    } kCases[] = {
        {"too large", [&] { writeFile(file, std::string(Prefs::kMaxFileBytes + 1, '[')); }},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", file); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a directory", [&] { fs::create_directories(file); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Removes the link itself and not the device it points to, so the next case starts with an
        // empty folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make();
        log::Capture cap;
        Prefs p;
        p.open(file); // returns at once: no endless read, no blocked open
        EXPECT_FALSE(p.hasKey("Save"));
        EXPECT_TRUE(cap.contains(log::Level::Warning, "refused")) << c.what;
        // The refused file is out of the way, so the next save writes a store.
        p.setString("Save", "Coins 1");
        EXPECT_TRUE(p.save());
        Prefs again;
        again.open(file);
        EXPECT_EQ(again.getString("Save"), "Coins 1");
    }
    fs::remove_all(dir);
}

TEST(Prefs, ALeftoverTemporaryFileIsRemovedAndTheStoreKept) {
    fs::path dir = freshDir("prefs-tmp");
    const std::string file = (dir / "prefs.json").string();
    {
        Prefs p;
        p.open(file);
        p.setString("Save", "Coins 9");
        ASSERT_TRUE(p.save());
    }
    // Stands for a save that was interrupted halfway; the finished store beside it must win.
    writeFile(file + ".tmp", R"({"format":"pileup-prefs","ver)");
    Prefs p;
    p.open(file);
    EXPECT_FALSE(fs::exists(file + ".tmp"));
    EXPECT_EQ(p.getString("Save"), "Coins 9");
    fs::remove_all(dir);
}

TEST(Prefs, DataDirectoryOverrides) {
    EXPECT_EQ(Prefs::defaultDirectory("/tmp/x"), "/tmp/x");
    ::setenv("PILEUP_DATA_DIR", "/tmp/from-env", 1);
    // An explicit argument and PILEUP_DATA_DIR are used as they stand, while XDG_DATA_HOME is a
    // folder shared by many programs and gets "/pileup" appended.
    EXPECT_EQ(Prefs::defaultDirectory(""), "/tmp/from-env");
    ::unsetenv("PILEUP_DATA_DIR");
    ::setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(Prefs::defaultDirectory(""), "/tmp/xdg/pileup");
    ::unsetenv("XDG_DATA_HOME");
}

TEST(Resources, NamesCannotLeaveTheAssetRoot) {
    // Covers steps upwards, absolute paths, backslashes, an empty name, empty or "." segments, and
    // a drive letter. "a/../../b" shows that a step upwards is also refused in the middle of a
    // name.
    const char* refused[] = {"../secret", "a/../../b", "/etc/passwd", "a\\b",
                             "",          "a//b",      "./a",         "C:x"};
    for (const char* n : refused) {
        EXPECT_FALSE(Resources::isSafeName(n)) << n;
    }
    EXPECT_TRUE(Resources::isSafeName("Prefabs/Traffic/Traffic_Taxi"));
    EXPECT_TRUE(Resources::isSafeName("Audio/Crash1_SFX"));

    fs::path dir = freshDir("res");
    writeFile(dir / "root" / "Data" / "Globals.txt", "Coins 5\r\n");
    // This file does exist, so the failed load of "../outside" below cannot be put down to a
    // missing file.
    writeFile(dir / "outside.txt", "secret");
    Runtime rt;
    rt.resources().addRoot((dir / "root").string());
    registerCoreLoaders(rt);
    log::Capture cap;
    auto t = rt.resources().load<TextAsset>("Data/Globals");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text, "Coins 5\r\n");
    // Compares the shared pointers, so the second load must return the same object and not an
    // equal one.
    EXPECT_EQ(rt.resources().load<TextAsset>("Data/Globals"), t); // cached
    EXPECT_FALSE(rt.resources().load<TextAsset>("../outside"));
    EXPECT_FALSE(rt.resources().load<TextAsset>("Data/Missing"));
}

namespace {
// Keeps what its fields held when awake ran, so the tests can tell whether a loader had filled
// them by then.
class Holder : public Behaviour {
    ENGINE_COMPONENT(Holder)
public:
    std::shared_ptr<TextAsset> text;
    Handle<Object> other;
    std::vector<float> numbers;
    Vec3 offset{0};
    bool awoken = false;
    Object* otherAtAwake = nullptr;
    void awake() override {
        awoken = true;
        otherAtAwake = other.get();
    }
};
// The field names given here are the keys that the scene file below uses under "fields".
struct RegisterHolder {
    RegisterHolder() {
        Registry::instance()
            .add<Holder>("Holder")
            .field("text", &Holder::text)
            .field("other", &Holder::other)
            .field("numbers", &Holder::numbers)
            .field("offset", &Holder::offset);
    }
} gRegisterHolder;
} // namespace

TEST(SceneData, BuildsObjectsComponentsFieldsAndReferences) {
    fs::path dir = freshDir("scene");
    writeFile(dir / "Data" / "Shared.txt", "Misc_Begin\r\n");
    // Text assets are given by resource name and objects by object name: "other" refers to a child
    // listed later in the same file.
    writeFile(dir / "Scenes" / "Boot.scene.json", R"({"objects": [
      {"name": "StartUp", "position": [1, 2, 3], "layer": "Car",
       "components": [{"type": "Holder", "fields": {"text": "Data/Shared", "other": "Child",
                        "numbers": [1, 2.5], "offset": [0, 1, 0]}}],
       "children": [{"name": "Child", "active": false}]}
    ]})");
    // The prefab's own "name" has no effect: the object takes its name from the file, so the copy
    // below is "Crate(Clone)".
    writeFile(
        dir / "Props" / "Crate.prefab.json",
        R"({"name": "ignored", "components": [{"type": "Holder"}], "children": [{"name": "Lid"}]})");
    Runtime rt;
    rt.resources().addRoot(dir.string());
    registerCoreLoaders(rt);
    ASSERT_TRUE(rt.hasScene("Boot"));
    rt.loadSceneNow("Boot");
    Object* s = rt.find("StartUp");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->layer(), rt.layerOf("Car"));
    auto* h = s->get<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->awoken);
    EXPECT_EQ(h->otherAtAwake, s->findChild("Child")); // fields are set before awake
    EXPECT_EQ(h->text->text, "Misc_Begin\r\n");
    EXPECT_EQ(h->numbers, (std::vector<float>{1, 2.5f}));
    EXPECT_FALSE(s->findChild("Child")->activeSelf());

    auto tpl = rt.resources().load<Template>("Props/Crate");
    ASSERT_TRUE(tpl);
    Object* copy = rt.instantiate(*tpl->root);
    EXPECT_EQ(copy->name(), "Crate(Clone)");
    EXPECT_NE(copy->findChild("Lid"), nullptr);
    // The loaded template stays asleep; only the copy made from it is awoken.
    EXPECT_FALSE(tpl->root->get<Holder>()->awoken);
    EXPECT_TRUE(copy->get<Holder>()->awoken);
}

TEST(Random, RangesAndDeterminism) {
    Random a(42), b(42);
    std::set<int> seen;
    for (int i = 0; i < 100; ++i) {
        // Equal seeds must give equal sequences, draw by draw.
        ASSERT_EQ(a.next(), b.next());
    }
    for (int i = 0; i < 2000; ++i) {
        int v = a.rangeInt(1, 4); // 4 excluded
        EXPECT_GE(v, 1);
        EXPECT_LT(v, 4);
        seen.insert(v);
        float f = a.range(-2.0f, 3.0f);
        EXPECT_GE(f, -2.0f);
        // The float range allows its upper end, unlike rangeInt(), which leaves it out.
        EXPECT_LE(f, 3.0f);
        EXPECT_LE(glm::length(a.insideUnitSphere()), 1.0f);
        EXPECT_NEAR(glm::length(a.onUnitSphere()), 1.0f, 1e-5);
    }
    // The values 1, 2 and 3 must all turn up in the 2000 draws, so neither end of the range is
    // lost.
    EXPECT_EQ(seen.size(), 3u);
    // An empty range gives its lower bound.
    EXPECT_EQ(a.rangeInt(5, 5), 5);
}

TEST(Localization, MissingKeyGivesKeyAndLanguageIsStored) {
    Runtime rt;
    // setLanguage() writes to this shared store, so it is kept in memory and the test leaves no
    // settings file behind.
    Prefs::instance().openInMemory();
    auto* loc = rt.createObject("Localization")->add<Localization>();
    // Columns are split by tabs and the header row names the languages. The doubled backslash puts
    // a backslash and an n into the table, which Get() must return as a real line break.
    loc->loadTable("Key\tEnglish (US)\tDeutsch\r\nStart\tStart!\tLos!\r\nOnly\tEnglish "
                   "only\t\r\nTwo\tLine one\\nLine two\t\r\n");
    EXPECT_EQ(loc->Get("Start"), "Start!");
    EXPECT_EQ(loc->Get("Nope"), "Nope");
    EXPECT_EQ(loc->Get("Two"), "Line one\nLine two");
    loc->setLanguage("Deutsch");
    EXPECT_EQ(loc->Get("Start"), "Los!");
    // The Deutsch cell is empty in this row, so the English text stands in for it.
    EXPECT_EQ(loc->Get("Only"), "English only");
    EXPECT_EQ(Prefs::instance().getString("Language"), "Deutsch");
}
