// The debug console: statements it runs, and the keys that open it, type in
// it and run a line (headless: the immediate-mode pass keeps its state).
#include "game/core/Console.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/ImmediateGui.h"
#include "game/core/Data.h"
#include "tests/game/core/DataTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

class ConsoleTest : public datatest::DataFixture {};

TEST_F(ConsoleTest, ExecuteLineAppendsWhatEachStatementGives) {
    Data::coins = 250;
    struct Case {
        const char* statement;
        const char* appended;
    };
    // Anything after the field name is ignored, so Data.coins.more prints the same 250 as
    // Data.coins. A statement that does not begin with Data, in that exact case, appends nothing
    // at all, not even an error.
    const Case cases[] = {
        {"Data.coins", "250\n"},
        {"Data.coins.more", "250\n"},
        {"Data.noSuchField", "Command failed: Data has no field named 'noSuchField'.\n"},
        {"Data.", "Command failed: Data has no field named ''.\n"},
        {"Foo.bar", ""},
        {"data.coins", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        // A new console for each case keeps the output of one statement out of the next
        // comparison.
        Console console;
        console.ExecuteLine(c.statement);
        EXPECT_EQ(console.pConsoleText, std::string("Console: \n") + c.appended) << c.statement;
    }
}

TEST_F(ConsoleTest, DataAloneFailsWithTheReason) {
    Console console;
    console.ExecuteLine("Data");
    const std::string& text = console.pConsoleText;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It asserts because the substr below needs a text of at least two characters.
    ASSERT_EQ(text.rfind("Console: \nCommand failed: ", 0), 0u) << text;
    // The text must be longer than the same message with an empty reason, so some reason is given,
    // but its wording is left open.
    EXPECT_GT(text.size(), std::string("Console: \nCommand failed: .\n").size()) << text;
    EXPECT_EQ(text.substr(text.size() - 2), ".\n");
}

struct ConsoleKeys : datatest::DataFixture {
    engine::Runtime rt;
    engine::InputSystem* input = nullptr;
    Console* console = nullptr;

    void SetUp() override {
        datatest::DataFixture::SetUp();
        input = rt.addSubsystem<engine::InputSystem>();
        rt.addSubsystem<engine::ImmediateGui>();
        rt.devMode = true;
        console = rt.createObject("Console")->add<Console>();
        rt.runFrames(1);
    }
    // Sends the key and its text in the same frame, then releases the key and runs another frame.
    // The second frame lets the release register, so tapping the same key again counts as a new
    // press.
    void tap(const std::string& key, const std::string& text = "") {
        input->pressKey(key);
        if (!text.empty()) {
            input->typeText(text);
        }
        rt.runFrames(1);
        input->releaseKey(key);
        rt.runFrames(1);
    }
};

TEST_F(ConsoleKeys, BackQuoteOpensTypingAndEnterRunsTheLine) {
    Data::coins = 42;
    tap("`", "`");
    ASSERT_TRUE(console->pActive);
    // The back-quote that opened the console is not typed into it.
    EXPECT_EQ(console->pConsoleInput, "");
    for (char ch : std::string("Data.coinz")) {
        // The key name is lower case while the text keeps its case: the first letter is sent as
        // key d with text D.
        tap(std::string(1, static_cast<char>(std::tolower(ch))), std::string(1, ch));
    }
    // Backspace takes the wrong z off Data.coinz and the s completes Data.coins. Nothing has run
    // yet, so the output still holds only its heading.
    tap("backspace", "\b");
    tap("s", "s");
    EXPECT_EQ(console->pConsoleInput, "Data.coins");
    EXPECT_EQ(console->pConsoleText, "Console: \n");

    tap("return", "\n");
    EXPECT_EQ(console->pConsoleText, "Console: \n42\n");
    EXPECT_EQ(console->pConsoleInput, "");

    tap("`", "`");
    EXPECT_FALSE(console->pActive);
}

TEST_F(ConsoleKeys, EnterWithAnotherKeyHeldDoesNotRun) {
    Data::coins = 7;
    tap("`");
    console->pConsoleInput = "Data.coins";
    // The shift key stays down over several frames, so Enter is not the only key held. The line
    // must neither run nor be lost; once shift is released, the same Enter runs it.
    input->pressKey("right shift");
    rt.runFrames(1);
    tap("return", "\n");
    EXPECT_EQ(console->pConsoleText, "Console: \n");
    EXPECT_EQ(console->pConsoleInput, "Data.coins");
    input->releaseKey("right shift");
    rt.runFrames(1);
    tap("return", "\n");
    EXPECT_EQ(console->pConsoleText, "Console: \n7\n");
}

TEST_F(ConsoleKeys, OnlyDevRunsHaveIt) {
    // SetUp created the console with devMode on, so turning it off here shows that the flag still
    // counts after creation, when the key is pressed.
    rt.devMode = false;
    tap("`", "`");
    EXPECT_FALSE(console->pActive);
}

} // namespace
