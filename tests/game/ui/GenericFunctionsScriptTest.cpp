/*
 * Checks the game's free-standing helpers by calling them as static functions and comparing
 * results: plain conversions of numbers and lists first, then a name search over an object tree,
 * then a fade request that reaches a component by name. The conversions need no engine at all,
 * while the last two tests build their own runtime. A fake component, registered under a name
 * before any object carries it, counts the actions the fade triggers. Those counts are static, so
 * the fade test clears them before it reads them.
 */
#include "game/ui/GenericFunctionsScript.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "game/core/GameError.h"

#include <gtest/gtest.h>

namespace {

TEST(GenericFunctionsScript, TimeAsMinutesAndSeconds) {
    struct Case {
        float time;
        const char* text;
    };
    // The fraction is dropped, not rounded: 75.9 is one minute and 15.9 seconds and reads 1:15.
    // From 600 up the text stays at 9:59, so it keeps to one minute digit.
    const Case cases[] = {{75.9f, "1:15"},
                          {9.0f, "0:09"},
                          {0.0f, "0:00"},
                          {59.99f, "0:59"},
                          {60.0f, "1:00"},
                          {599.9f, "9:59"},
                          {600.0f, "9:59"},
                          {10000.0f, "9:59"},
                          // A clock that ran past zero never shows a negative count.
                          {-0.5f, "0:00"},
                          {-75.0f, "0:00"}};
    for (const Case& c : cases) {
        EXPECT_EQ(GenericFunctionsScript::convertTimeToStringMSS(c.time), c.text) << c.time;
    }
}

TEST(GenericFunctionsScript, MoneyWithThousandsSeparators) {
    struct Case {
        long long money;
        const char* text;
    };
    // 999 and 1000 sit on either side of the first comma. In -1234 the sign does not count as a
    // digit when the groups of three are made.
    const Case cases[] = {{0, "0"},
                          {999, "999"},
                          {1000, "1,000"},
                          {123456, "123,456"},
                          {1234567, "1,234,567"},
                          {-1234, "-1,234"}};
    for (const Case& c : cases) {
        EXPECT_EQ(GenericFunctionsScript::AddCommasInMoney(c.money), c.text) << c.money;
    }
}

TEST(GenericFunctionsScript, VectorFromListNeedsThreeFloats) {
    // The fourth entry shows that a longer list is accepted and its surplus ignored.
    EntryList list{std::make_shared<DicEntry>(1.0f), std::make_shared<DicEntry>(2.5f),
                   std::make_shared<DicEntry>(-3.0f), std::make_shared<DicEntry>(9.0f)};
    EXPECT_EQ(GenericFunctionsScript::VectorFromList(list), engine::Vec3(1.0f, 2.5f, -3.0f));
    list.resize(2);
    EXPECT_THROW(GenericFunctionsScript::VectorFromList(list), GameError);
    // Three entries are enough in number but hold ints, and they are refused rather than converted
    // to float.
    EntryList ints{std::make_shared<DicEntry>(1), std::make_shared<DicEntry>(2),
                   std::make_shared<DicEntry>(3)};
    EXPECT_THROW(GenericFunctionsScript::VectorFromList(ints), GameError);
}

TEST(GenericFunctionsScript, FindChildSearchesLaterChildrenAndDepthFirst) {
    engine::Runtime rt;
    engine::Object* root = rt.createObject("Root");
    engine::Object* first = rt.createObject("Target"); // direct child, earlier
    first->setParent(root);
    engine::Object* later = rt.createObject("Later");
    later->setParent(root);
    engine::Object* deep = rt.createObject("Middle");
    deep->setParent(later);
    engine::Object* deeper = rt.createObject("Target");
    deeper->setParent(deep);
    // Two objects carry this name. The one three levels down under the second child wins over the
    // direct child, so callers must not expect the nearest match.
    EXPECT_EQ(GenericFunctionsScript::FindChild(root, "Target"), deeper);
    EXPECT_EQ(GenericFunctionsScript::FindChild(root, "Middle"), deep);
    EXPECT_EQ(GenericFunctionsScript::FindChild(root, "Root"), nullptr); // descendants only
    EXPECT_EQ(GenericFunctionsScript::FindChild(root, "Nothing"), nullptr);
    EXPECT_EQ(GenericFunctionsScript::FindChild(nullptr, "Target"), nullptr);
}

// Stands in for the interface controller: answers the scene actions by name.
class FakeInterface : public engine::Behaviour {
    ENGINE_COMPONENT(FakeInterface)
public:
    // Static, so the test can read the counts without holding the component that the fade finds
    // for itself.
    inline static int retries = 0;
    inline static int restarts = 0;
    void Retry() { ++retries; }
    void Restart() { ++restarts; }
};

TEST(GenericFunctionsScript, FadeRunsTheInterfaceActionOfItsPreset) {
    // The operation names tie the text in a preset to a member function; a preset whose action is
    // not listed here has nothing to call.
    engine::Registry::instance()
        .add<FakeInterface>("FakeInterface")
        .operation("Retry", &FakeInterface::Retry)
        .operation("Restart", &FakeInterface::Restart);
    engine::Runtime rt;
    engine::log::Capture log;
    // No interface yet: nothing happens, nothing fails.
    GenericFunctionsScript::Fade("ToBlackAndRetry");
    EXPECT_TRUE(log.contains("FOLOSIM FADER-UL"));

    rt.createObject("Interface")->add<FakeInterface>();
    FakeInterface::retries = FakeInterface::restarts = 0;
    GenericFunctionsScript::Fade("ToBlackAndRetry");
    GenericFunctionsScript::Fade("ToBlackAndRestart");
    GenericFunctionsScript::Fade("FromWhite");      // accepted, no action
    GenericFunctionsScript::Fade("ToBlackAndMenu"); // no such operation here
    GenericFunctionsScript::Fade("SomethingElse");
    // Five fades ran since the counters were cleared, and just one of them asked for a retry.
    EXPECT_EQ(FakeInterface::retries, 1);
    EXPECT_EQ(FakeInterface::restarts, 1);
}

} // namespace
