/*
 * Checks the JSON text built through chained writer calls against nlohmann::json, which serves
 * both as the reference for the layout and as the parser that reads results back. Containers are
 * opened and closed by paired begin and end calls, and str() then gives the finished text. Calls
 * made in an order JSON does not allow must throw std::logic_error.
 */
#include "engine/core/JsonWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using engine::JsonWriter;

// The report's layout is the one readers have seen so far: what the JSON library writes.
TEST(JsonWriter, WritesWhatTheJsonLibraryWritesForTheSameDocument) {
    JsonWriter w;
    w.beginArray();
    w.beginObject()
        .field("seed", 18446744073709551615ull)
        .field("track", -3)
        .field("t", 2.011)
        .field("whole", 6.0)
        .field("tiny", 0.001)
        .field("ok", true)
        .nullField("none");
    w.key("empty").beginArray().endArray();
    w.key("nothing").beginObject().endObject();
    w.key("list").beginArray().value("a").value(1).beginObject().field("x", 1.5).endObject();
    w.endArray();
    w.endObject();
    w.endArray();

    // ordered_json keeps keys in the order they were added; plain nlohmann::json sorts them, and
    // the texts would differ.
    nlohmann::ordered_json doc = nlohmann::ordered_json::array();
    nlohmann::ordered_json run;
    run["seed"] = 18446744073709551615ull;
    run["track"] = -3;
    run["t"] = 2.011;
    run["whole"] = 6.0;
    run["tiny"] = 0.001;
    run["ok"] = true;
    run["none"] = nullptr;
    run["empty"] = nlohmann::ordered_json::array();
    run["nothing"] = nlohmann::ordered_json::object();
    run["list"] = nlohmann::ordered_json::array({"a", 1, nlohmann::ordered_json{{"x", 1.5}}});
    doc.push_back(run);
    // The comparison is on text, so the indent of 2, the form of 6.0 and the look of empty
    // containers must all agree.
    EXPECT_EQ(w.str(), doc.dump(2));
}

TEST(JsonWriter, TextIsEscapedAndBadBytesBecomeTheReplacementCharacter) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Each byte of a broken sequence gives its own U+FFFD (EF BF BD): the cut-off E2 82 turns into
    // two of them, the surrogate ED A0 80 into three.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\s", "\"q\\\"b\\\\s\""},
        {"\n\t\r\b\f", "\"\\n\\t\\r\\b\\f\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"bad\xFFz", "\"bad\xEF\xBF\xBDz\""},
        {"cut\xE2\x82", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"overlong\xC0\xAF", "\"overlong\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate\xED\xA0\x80", "\"surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonWriter::quote(c.in), c.out) << c.in;
        // Whatever went in, the result parses.
        EXPECT_TRUE(nlohmann::json::accept(JsonWriter::quote(c.in))) << c.in;
    }
}

TEST(JsonWriter, NumbersReadBackExactlyAndNonFiniteOnesAreNull) {
    const double values[] = {0.1, 1.0 / 3.0, 123456.789, -0.0, 1e-7, 1e300, 5.0};
    for (double v : values) {
        JsonWriter w;
        w.value(v);
        // Exact equality, with no tolerance: 1.0 / 3.0 must be written with enough digits to parse
        // back to the same double.
        EXPECT_EQ(nlohmann::json::parse(w.str()).get<double>(), v) << w.str();
    }
    JsonWriter w;
    w.beginArray().value(std::nan("")).value(std::numeric_limits<double>::infinity()).endArray();
    EXPECT_EQ(nlohmann::json::parse(w.str()), nlohmann::json::parse("[null, null]"));
}

TEST(JsonWriter, MisuseIsRefused) {
    JsonWriter a;
    a.beginObject();
    EXPECT_THROW(a.value(1), std::logic_error); // a value without its key
    JsonWriter b;
    b.beginArray();
    EXPECT_THROW(b.key("k"), std::logic_error);
    // The array is still open after the refused key, so endObject() meets the wrong kind of
    // container.
    EXPECT_THROW(b.endObject(), std::logic_error);
    JsonWriter c;
    // One top-level value completes the document, which leaves no place for a second.
    c.value(1);
    EXPECT_THROW(c.value(2), std::logic_error);
}
