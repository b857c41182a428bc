/*
 * Tests the text format of TextLoader in both directions. Reading cases pass a text to LoadText,
 * which fills an EntryDict, and compare the tree that Dump prints; writing cases build entries by
 * hand or by reading and compare the text that SaveText or ValueText returns. Failures arrive as
 * GameError, and their messages are part of what is checked. The last two tests join both
 * directions on the shipped data: load, write, load again and write again, where the second text
 * must equal the first.
 */
#include "DataTestSupport.h"

#include "game/core/GameError.h"
#include "game/core/TextLoader.h"

#include <gtest/gtest.h>

using datatest::Dump;

namespace {

// A case that fails to read still states a dump, because the entries stored before the error stay
// in the dictionary and are compared too.
struct ReadCase {
    const char* name;
    std::string text;
    std::string dump;  // expected tree in the `pileup-data read` form
    std::string error; // expected start of the error message ("" = none)
};

// The table is built on the first call and kept, so it is ready whenever the suite's registration
// asks for it. The number cases sit on the edge of a 32-bit int: -2147483648 is still INT, while
// 2147483648 is one too many and becomes FLOAT. In the unclosed dictionary case the quoted excerpt
// begins at index 2 of the text, ten characters before the CR at index 12 where the bracket was
// due.
const std::vector<ReadCase>& ReadCases() {
    static const std::vector<ReadCase> cases{
        {"empty text", "", "", ""},
        {"only empty and comment lines", "// c\r\n\r\n   \r\n\t// x\r\n", "", ""},
        {"int", "Key 5\r\n", "Key\tINT\t5\n", ""},
        {"float", "Key 5.5\r\n", "Key\tFLOAT\t5.5\n", ""},
        {"negative int", "Key -3\r\n", "Key\tINT\t-3\n", ""},
        {"plus sign", "Key +5\r\n", "Key\tINT\t5\n", ""},
        {"exponent is a float", "Key 1e3\r\n", "Key\tFLOAT\t1000\n", ""},
        {"int too large is a float", "Key 2147483648\r\n", "Key\tFLOAT\t2147483648\n", ""},
        {"smallest int", "Key -2147483648\r\n", "Key\tINT\t-2147483648\n", ""},
        {"True", "Key True\r\n", "Key\tBOOL\ttrue\n", ""},
        {"true", "Key true\r\n", "Key\tBOOL\ttrue\n", ""},
        {"False", "Key False\r\n", "Key\tBOOL\tfalse\n", ""},
        {"TRUE is a string", "Key TRUE\r\n", "Key\tSTRING\tTRUE\n", ""},
        {"yes is a string", "Key yes\r\n", "Key\tSTRING\tyes\n", ""},
        {"version text is a string", "Key 1.0.0\r\n", "Key\tSTRING\t1.0.0\n", ""},
        {"nan is a string", "Key nan\r\n", "Key\tSTRING\tnan\n", ""},
        {"quotes are ordinary", "Key \"a b\"\r\n", "Key\tSTRING\t\"a b\"\n", ""},
        {"utf-8 bytes pass", "Key Zo\xc3\xab\r\n", "Key\tSTRING\tZo\xc3\xab\n", ""},
        {"slash ends a value", "Key a/b\r\n", "Key\tSTRING\ta\n", ""},
        {"comment after value", "Scene Track   // start scene\r\n", "Scene\tSTRING\tTrack\n", ""},
        {"last line without CR LF", "Key 7", "Key\tINT\t7\n", ""},
        {"blanks before the key", " \t Key 1\r\n", "Key\tINT\t1\n", ""},
        {"mixed list", "Key [1, 2.5 , x]\r\n",
         "Key\tLIST\t\nKey/0\tINT\t1\nKey/1\tFLOAT\t2.5\nKey/2\tSTRING\tx\n", ""},
        {"empty list", "Key []\r\n", "Key\tLIST\t\n", ""},
        {"empty list with blank", "Key [ ]\r\n", "Key\tLIST\t\n", ""},
        {"dictionary", "D [#a:1,#b:x]\r\n", "D\tDICT\t\nD/a\tINT\t1\nD/b\tSTRING\tx\n", ""},
        {"dictionary holding a list", "D [#a:[1,2],#b:3]\r\n",
         "D\tDICT\t\nD/a\tLIST\t\nD/a/0\tINT\t1\nD/a/1\tINT\t2\nD/b\tINT\t3\n", ""},
        {"nested dictionaries", "D [#a:[#b:[#c:1.5]]]\r\n",
         "D\tDICT\t\nD/a\tDICT\t\nD/a/b\tDICT\t\nD/a/b/c\tFLOAT\t1.5\n", ""},
        {"bracket without # is a list", "D [a:1]\r\n", "D\tLIST\t\nD/0\tSTRING\ta:1\n", ""},
        {"set", "Name_Begin\r\nOther 1\r\nName_End\r\n", "Name\tDICT\t\nName/Other\tINT\t1\n", ""},
        {"second set replaces the first",
         "Name_Begin\r\nA 1\r\nName_End\r\nName_Begin\r\nB 2\r\nName_End\r\n",
         "Name\tDICT\t\nName/B\tINT\t2\n", ""},
        {"set left open", "S_Begin\r\nA 1\r\n", "S\tDICT\t\nS/A\tINT\t1\n", ""},
        {"_Begin inside a set is a key", "S_Begin\r\nT_Begin 1\r\nS_End\r\n",
         "S\tDICT\t\nS/T_Begin\tINT\t1\n", ""},
        {"set start ignores the rest", "Level_Begin_Text 5\r\n", "Level\tDICT\t\n", ""},
        {"_Begin after // is no set", "Key val // x_Begin\r\n", "Key\tSTRING\tval\n", ""},
        {"same key twice keeps the later", "K 1\r\nK 2\r\n", "K\tINT\t2\n", ""},
        {"lone CR inside a line", "Key 1\rX 2\r\n", "Key\tINT\t1\nX\tINT\t2\n", ""},
        {"key with nothing after it", "Key\r\nNext 1\r\n", "Key\tSTRING\t\nNext\tINT\t1\n", ""},
        {"LF alone is an ordinary character", "Key 5\nB 6\n", "Key\tSTRING\t5\nB 6\n\n", ""},
        {"set name ends at the blank", "Name X_Begin\r\n", "",
         "Did not read _Begin in the following Name X_Begin\r\n"},
        {"set name ends at the first underscore", "X_Y_Begin\r\n", "",
         "Did not read _Begin in the following X_Y_Begin\r\n"},
        {"CR without LF at a line start", "A 1\r\n\rB 2\r\n", "A\tINT\t1\n",
         "No Line Feed (/n) after a Carriage Return (/r)"},
        {"CR at the very end", "A 1\r\n\r", "A\tINT\t1\n",
         "No Line Feed (/n) after a Carriage Return (/r)"},
        {"empty identifier", ", 5\r\n", "", "Failed to read identifier at character 0"},
        {"empty dictionary key", "D [#:1]\r\n", "D\tDICT\t\n",
         "Failed to read identifier at character 4"},
        {"missing colon", "D [#a 1]\r\n", "D\tDICT\t\n",
         "Did not read : in the following D [#a 1]\r\n"},
        {"missing #", "D [#a:1, b:2]\r\nLonger text after it\r\n", "D\tDICT\t\nD/a\tINT\t1\n",
         "Did not read # in the following D [#a:1, b:2]\r\nLong"},
        {"unclosed dictionary", "A 1\r\nB [#x:1\r\nC 3\r\n", "A\tINT\t1\nB\tDICT\t\nB/x\tINT\t1\n",
         "Did not read ] in the following 1\r\nB [#x:1\r\nC 3\r\n"},
        {"unclosed list", "L [1,2", "L\tLIST\t\nL/0\tINT\t1\nL/1\tINT\t2\n",
         "Did not read ] in the following L [1,2"},
    };
    return cases;
}

// GoogleTest finds this overload through the argument's namespace and prints the case name,
// instead of the raw bytes of the struct, when a case fails.
void PrintTo(const ReadCase& aCase, std::ostream* anOut) {
    *anOut << aCase.name;
}

class TextReader : public ::testing::TestWithParam<ReadCase> {};

// GoogleTest accepts only letters, digits and underscores in a parameter name and wants each name
// once, so other characters become underscores: "utf-8 bytes pass" turns into utf_8_bytes_pass.
// Two case names that differ just in blanks or punctuation would collide.
std::string CaseName(const ::testing::TestParamInfo<ReadCase>& anInfo) {
    std::string name;
    for (char c : std::string(anInfo.param.name)) {
        // Without the cast a byte above 127 could reach isalnum as a negative value, which is
        // undefined.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

} // namespace

TEST_P(TextReader, Reads) {
    const ReadCase& c = GetParam();
    EntryDict dict;
    std::string error;
    try {
        TextLoader::LoadText(c.text, dict);
    } catch (const GameError& e) {
        error = e.what();
    }
    EXPECT_EQ(Dump(dict), c.dump);
    if (c.error.empty()) {
        EXPECT_EQ(error, "");
    } else {
        // Compares as many characters as the case gives; a message may go on after them, and the
        // whole of it is printed on failure.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextReader, ::testing::ValuesIn(ReadCases()), CaseName);

TEST(TextLoader, WorkedExampleOfTheSpec) {
    const std::string text =
        "// player data\r\nCoins 250\r\nMusic true\r\nScene Track   // start scene\r\n"
        "UnlockedVehicles [Mustang, Tank]\r\nEquippedPimps [#Mustang:American]\r\n"
        "Misc_Begin\r\n\tCarFoV 47.5\r\nMisc_End\r\n";
    EntryDict dict;
    TextLoader::LoadText(text, dict);
    EXPECT_EQ(Dump(dict),
              "Coins\tINT\t250\nMusic\tBOOL\ttrue\nScene\tSTRING\tTrack\n"
              "UnlockedVehicles\tLIST\t\nUnlockedVehicles/0\tSTRING\tMustang\n"
              "UnlockedVehicles/1\tSTRING\tTank\nEquippedPimps\tDICT\t\n"
              "EquippedPimps/Mustang\tSTRING\tAmerican\nMisc\tDICT\t\nMisc/CarFoV\tFLOAT\t47.5\n");
    // The given list decides which keys are written, so Music, Scene and Misc are left out. The
    // blank after the comma in the source list is not kept.
    EXPECT_EQ(
        TextLoader::SaveText(dict, {"Coins", "UnlockedVehicles", "EquippedPimps"}),
        "Coins 250\r\nUnlockedVehicles [Mustang,Tank]\r\nEquippedPimps [#Mustang:American]\r\n");
}

// LoadText does not clear the dictionary it is given: A survives the second load, B takes the
// later value and C is added.
TEST(TextLoader, ReadAddsToTheDictionary) {
    EntryDict dict;
    TextLoader::LoadText("A 1\r\nB 2\r\n", dict);
    TextLoader::LoadText("B 3\r\nC 4\r\n", dict);
    EXPECT_EQ(Dump(dict), "A\tINT\t1\nB\tINT\t3\nC\tINT\t4\n");
}

// Opens five dictionaries more than kMaxNesting and expects a GameError. D is stored before its
// value is read to the end, so it is present although the load failed.
TEST(TextLoader, NestingHasALimit) {
    std::string text = "D ";
    for (int n = 0; n < TextLoader::kMaxNesting + 5; ++n) {
        text += "[#a:";
    }
    EntryDict dict;
    EXPECT_THROW(TextLoader::LoadText(text, dict), GameError);
    EXPECT_TRUE(dict.contains("D"));
}

TEST(TextLoader, CannotBeInstantiated) {
    try {
        TextLoader loader;
        ADD_FAILURE();
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "There's no need to create an instance of this class. Use "
                               "TextLoader.loadText instead.");
    }
}

namespace {

struct WriteCase {
    const char* name;
    DicEntryPtr entry;
    std::string text;
};

DicEntryPtr List(std::initializer_list<DicEntryPtr> anItems) {
    return std::make_shared<DicEntry>(EntryList(anItems));
}

DicEntryPtr Dict(std::initializer_list<std::pair<const char*, DicEntryPtr>> anItems) {
    EntryDict d;
    for (const auto& [k, v] : anItems) {
        d.set(k, v);
    }
    return std::make_shared<DicEntry>(std::move(d));
}

// Taking the value by copy turns a string literal into a const char pointer, and the type of the
// argument picks the entry's kind: V(5.0f) makes a float entry and V(250) an int one.
template <typename T> DicEntryPtr V(T aValue) {
    return std::make_shared<DicEntry>(aValue);
}

} // namespace

// A whole float loses its fraction in the text: 5.0f is written as 5, which reads back as INT.
TEST(TextWriter, ValueTexts) {
    const std::vector<WriteCase> cases{
        {"true", V(true), "true"},
        {"false", V(false), "false"},
        {"int", V(250), "250"},
        {"negative int", V(-12), "-12"},
        {"whole float has no fraction", V(5.0f), "5"},
        {"float", V(47.5f), "47.5"},
        {"negative float", V(-0.25f), "-0.25"},
        {"string", V("Track"), "Track"},
        {"empty list", List({}), "[]"},
        {"list", List({V("Mustang"), V("Tank")}), "[Mustang,Tank]"},
        {"dict", Dict({{"Mustang", V("American")}, {"Tank", V(2)}}), "[#Mustang:American,#Tank:2]"},
        {"dict with list", Dict({{"a", List({V(1), V(2)})}, {"b", V(3)}}), "[#a:[1,2],#b:3]"},
        {"list of lists is written", List({List({V(1)})}), "[[1]]"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextLoader::ValueText(*c.entry), c.text);
    }
}

// An empty dictionary has no text of its own, since [] reads back as an empty list; SaveText
// throws instead of changing the kind.
TEST(TextWriter, EmptyDictionaryIsRefused) {
    EntryDict root;
    root.set("D", std::make_shared<DicEntry>(EntryDict{}));
    try {
        (void)TextLoader::SaveText(root, {"D"});
        ADD_FAILURE();
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(),
                     "Attempted to write an empty dictionary, this is currently not possible.");
    }
}

// With no list argument SaveText looks for a SaveList entry in the dictionary, and this one has
// none either.
TEST(TextWriter, NoSaveList) {
    EntryDict root;
    root.set("A", V(1));
    try {
        (void)TextLoader::SaveText(root);
        ADD_FAILURE();
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "TextLoader::saveText, no save list was given or found");
    }
}

// The SaveList entry gives the order, B before A although A was read first, and its own line is
// not written because the list does not name it. A listed key without an entry costs one logged
// error and not the save.
TEST(TextWriter, UsesTheSaveListEntryAndSkipsMissingKeys) {
    engine::log::Capture log;
    EntryDict root;
    TextLoader::LoadText("A 1\r\nB [x,y]\r\nSaveList [B,Missing,A]\r\n", root);
    EXPECT_EQ(TextLoader::SaveText(root), "B [x,y]\r\nA 1\r\n");
    EXPECT_EQ(log.count(engine::log::Level::Error), 1);
    EXPECT_TRUE(log.contains(
        engine::log::Level::Error,
        "TextLoader::saveText, property Missing was not found in given dictionary! Saving of this "
        "property is skipped."));
}

// Writes all top-level keys and not just those of the shipped save list. The dumps show that kinds
// and values survive; the second writing shows that the text no longer changes.
TEST(TextWriter, ShippedGlobalsRoundTrip) {
    EntryDict globals;
    TextLoader::LoadText(datatest::ShippedGlobals(), globals);
    std::string written = TextLoader::SaveText(globals, globals.keys());
    EntryDict again;
    TextLoader::LoadText(written, again);
    EXPECT_EQ(Dump(again), Dump(globals));
    EXPECT_EQ(TextLoader::SaveText(again, again.keys()), written);
}

TEST(TextWriter, ShippedSharedRoundTrip) {
    EntryDict shared;
    TextLoader::LoadText(datatest::ShippedShared(), shared);
    std::string written = TextLoader::SaveText(shared, shared.keys());
    EntryDict again;
    TextLoader::LoadText(written, again);
    // Whole floats come back as INT; compare the written texts instead.
    EXPECT_EQ(TextLoader::SaveText(again, again.keys()), written);
}
