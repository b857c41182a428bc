/*
 * Pins down DicEntry, a value tagged with one of six kinds, and EntryDict, a map from keys to
 * shared entries that keeps insertion order. Reading a DicEntry as a kind other than its own
 * throws a GameError that names the wanted kind. The helpers supply one reader and one sample
 * entry per kind, and the first test crosses them. The EntryDict tests then cover replacing,
 * erasing, looking up and sharing entries.
 */
#include "game/core/DicEntry.h"
#include "game/core/GameError.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Pairs a kind with its getter and the error text expected when an entry of another kind is read
// through it.
struct Property {
    DicEntry::EntryType type;
    const char* message;
    std::function<void(const DicEntry&)> read;
};

const std::vector<Property>& Properties() {
    static const std::vector<Property> props{
        {DicEntry::BOOL, "Got uninitialized boolean", [](const DicEntry& e) { (void)e.b(); }},
        {DicEntry::INT, "Got uninitialized int", [](const DicEntry& e) { (void)e.i(); }},
        {DicEntry::FLOAT, "Got uninitialized float", [](const DicEntry& e) { (void)e.f(); }},
        {DicEntry::STRING, "Got uninitialized string", [](const DicEntry& e) { (void)e.s(); }},
        {DicEntry::DICT, "Got uninitialized dictionary", [](const DicEntry& e) { (void)e.d(); }},
        {DicEntry::LIST, "Got uninitialized list", [](const DicEntry& e) { (void)e.l(); }},
    };
    return props;
}

std::vector<std::shared_ptr<DicEntry>> OneOfEachKind() {
    return {std::make_shared<DicEntry>(true),        std::make_shared<DicEntry>(3),
            std::make_shared<DicEntry>(2.5f),        std::make_shared<DicEntry>("text"),
            std::make_shared<DicEntry>(EntryDict{}), std::make_shared<DicEntry>(EntryList{})};
}

} // namespace

// Six entries times six readers make 36 pairs: six must succeed and the other 30 must throw.
TEST(DicEntry, EveryKindAnswersOnlyItsOwnProperty) {
    for (const auto& entry : OneOfEachKind()) {
        for (const Property& prop : Properties()) {
            SCOPED_TRACE(std::string(DicEntry::KindName(entry->type)) + " read as " +
                         DicEntry::KindName(prop.type));
            if (entry->type == prop.type) {
                EXPECT_NO_THROW(prop.read(*entry));
            } else {
                try {
                    prop.read(*entry);
                    ADD_FAILURE() << "no error";
                } catch (const GameError& e) {
                    EXPECT_STREQ(e.what(), prop.message);
                }
            }
        }
    }
}

TEST(DicEntry, ConstructorsSetTypeAndValue) {
    EXPECT_EQ(DicEntry(true).type, DicEntry::BOOL);
    EXPECT_TRUE(DicEntry(true).b());
    EXPECT_EQ(DicEntry(3).i(), 3);
    EXPECT_EQ(DicEntry(2.5f).f(), 2.5f);
    // A char pointer converts to bool in preference to std::string, so with constructors for only
    // those two types this literal would become a BOOL.
    EXPECT_EQ(DicEntry("abc").s(), "abc");
    EXPECT_EQ(DicEntry(std::string("abc")).type, DicEntry::STRING);
    EXPECT_EQ(DicEntry(EntryDict{}).type, DicEntry::DICT);
    EXPECT_EQ(DicEntry(EntryList{}).type, DicEntry::LIST);
    // Fixes the numeric values at both ends of the enum.
    EXPECT_EQ(static_cast<int>(DicEntry::BOOL), 1);
    EXPECT_EQ(static_cast<int>(DicEntry::LIST), 6);
}

TEST(DicEntry, IntThreeIsNotAFloat) {
    DicEntry e(3);
    EXPECT_EQ(e.i(), 3);
    EXPECT_THROW((void)e.f(), GameError);
}

TEST(DicEntry, WritingAPropertyKeepsTheType) {
    DicEntry e(true);
    // Writing an int does not turn the entry into an INT: the type still decides which getter
    // answers, so i() throws even after setI(7).
    e.setI(7);
    EXPECT_EQ(e.type, DicEntry::BOOL);
    EXPECT_TRUE(e.b());
    try {
        (void)e.i();
        ADD_FAILURE();
    } catch (const GameError& err) {
        EXPECT_STREQ(err.what(), "Got uninitialized int");
    }
}

TEST(DicEntry, IsComplexProp) {
    // A string that looks like a list is still a STRING; only the type counts, not the text.
    EXPECT_FALSE(DicEntry("[a,b]").IsComplexProp());
    EXPECT_FALSE(DicEntry(1).IsComplexProp());
    EXPECT_FALSE(DicEntry(true).IsComplexProp());
    EXPECT_FALSE(DicEntry(1.5f).IsComplexProp());
    EXPECT_TRUE(DicEntry(EntryDict{}).IsComplexProp());
    EXPECT_TRUE(DicEntry(EntryList{}).IsComplexProp());
}

TEST(EntryDict, KeepsInsertionOrderAndReplacesInPlace) {
    EntryDict d;
    // Enough keys to switch on the hash index.
    std::vector<std::string> keys;
    for (int n = 0; n < 40; ++n) {
        // 7 and 40 have no common factor, so this gives 40 different keys in an unsorted order:
        // k0, k7, k14 and so on. Insertion order can thus be told from sorted order.
        keys.push_back("k" + std::to_string((n * 7) % 40));
        d.set(keys.back(), std::make_shared<DicEntry>(n));
    }
    EXPECT_EQ(d.keys(), keys);
    // k7 already exists, so its value changes and its place in the order does not.
    d.set("k7", std::make_shared<DicEntry>(-1));
    EXPECT_EQ(d.keys(), keys);
    EXPECT_EQ(d.at("k7")->i(), -1);
    EXPECT_TRUE(d.contains("k0"));
    EXPECT_FALSE(d.contains("K0")); // case-sensitive
    EXPECT_TRUE(d.erase("k0"));
    // k0 was inserted first, so it is the one to drop from the expected keys.
    keys.erase(keys.begin());
    EXPECT_EQ(d.keys(), keys);
    EXPECT_EQ(d.find("k0"), nullptr);
    // k14 was set when n was 2. Erasing k0 moved the later entries up, and lookups must still find
    // the right one.
    EXPECT_EQ(d.find("k14")->i(), 2);
    try {
        (void)d.at("missing");
        ADD_FAILURE();
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "The given key 'missing' was not present in the dictionary.");
    }
}

TEST(EntryDict, EntriesAreSharedByReference) {
    auto inner = std::make_shared<DicEntry>(EntryList{});
    EntryDict a;
    a.set("L", inner);
    // Copying the dictionary copies the pointers and not the entries, so the push through b is
    // visible in a.
    EntryDict b = a;
    b.at("L")->l().push_back(std::make_shared<DicEntry>(1));
    EXPECT_EQ(a.at("L")->l().size(), 1u);
}
