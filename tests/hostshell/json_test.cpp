// The JSON tree codec: the writer's bytes, what the parser accepts, reading
// values as text, paths, and documents deep enough to break recursion.

#include "jsonescape.h"
#include "vvjsonrw.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A failed write is reported but does not stop the test, because ASSERT cannot be used in a
// function that returns a value.
std::string written(const VVJsonRW& json)
{
    std::string out;
    EXPECT_TRUE(json.toString(out));
    return out;
}

// The result starts as a marker, so a failed read that clears its output (giving "") can be told
// from one that leaves it alone (giving "unchanged").
std::wstring read(const VVJsonRW& json, const char* path)
{
    std::wstring out = L"unchanged";
    json.getValue(path, out);
    return out;
}

TEST(JsonWriterTest, EscapesEachValueAsThePlatformExpects)
{
    struct Case {
        std::wstring value;
        const char* json;
    };
    const Case cases[] = {
        {L"a/b", R"({"v":"a\/b"})"},
        {L"http://x/y", R"({"v":"http:\/\/x\/y"})"},
        {L"tab\there", R"({"v":"tab\there"})"},
        {L"\x01", R"({"v":"\u0001"})"},
        {L"\x1f\x7f", "{\"v\":\"\\u001f\x7f\"}"},
        {L"\b\f\n\r", R"({"v":"\b\f\n\r"})"},
        {L"say \"hi\" \\o/", R"({"v":"say \"hi\" \\o\/"})"},
        {L"caf\u00e9 \u4e2d\U0001F600", "{\"v\":\"caf\xc3\xa9 \xe4\xb8\xad\xf0\x9f\x98\x80\"}"},
        {L"", R"({"v":""})"},
    };
    for (const Case& c : cases) {
        VVJsonRW json;
        ASSERT_TRUE(json.setValue("v", JsonKindString, c.value));
        EXPECT_EQ(written(json), c.json);
    }
}

TEST(JsonWriterTest, KeysKeepTheOrderOfTheirFirstInsertionAtEveryLevel)
{
    VVJsonRW json;
    // Numbers are given as text and written without quotes; this one does not fit a signed 32-bit
    // int.
    json.setValue("id", JsonKindNumber, L"4294967295");
    json.setValue("client/caller", JsonKindString, L"c");
    json.setValue("data/list", JsonKindString, L"l");
    // Added after "data" exists, yet it must join the "client" object already there rather than
    // start another one or move it.
    json.setValue("client/si", JsonKindString, L"s");
    json.setValue("data/total", JsonKindNumber, L"3");
    // Slashes at either end of a path are ignored, and missing objects along it are created.
    json.setValue("/data/deep/er/", JsonKindNumber, L"0");
    EXPECT_EQ(written(json), R"({"id":4294967295,"client":{"caller":"c","si":"s"},"data":{"list":"l","total":3,"deep":{"er":0}}})");
}

TEST(JsonWriterTest, SettingAKeyAgainKeepsItsPlaceAndAPathThroughAValueFails)
{
    VVJsonRW json;
    json.setValue("a", JsonKindString, L"1");
    json.setValue("b", JsonKindString, L"2");
    // The kind changes with the value, from string to number, while the key stays ahead of "b".
    EXPECT_TRUE(json.setValue("a", JsonKindNumber, L"7"));
    // "b" holds a string, so nothing can be put beneath it. The final comparison shows that
    // neither refused call changed the tree.
    EXPECT_FALSE(json.setValue("b/c", JsonKindString, L"x"));
    EXPECT_FALSE(json.setValue("", JsonKindString, L"x"));
    EXPECT_EQ(written(json), R"({"a":7,"b":"2"})");
}

TEST(JsonParserTest, AcceptsWhatTheGrammarAllowsAndNothingElse)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    // Some rules are easy to break here: a trailing comma is accepted in an array but not in an
    // object, duplicate keys are accepted, and bytes that are not valid UTF-8 may stand in a
    // string while a raw tab may not. The root must be an object or an array, with only whitespace
    // after it.
    const Case cases[] = {
        {"{}", true},
        {"[]", true},
        {"{}\n", true},
        {" \t\r\n{ \"a\" : [ 1 , -2.5e+3 , true , false , null , \"x\" ] }\r\n", true},
        {"[1,]", true},
        {"[[],{}]", true},
        {R"({"a":"\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00"})", true},
        {"{\"raw\":\"\xe4\xb8\xad\xff\"}", true},
        {"{\"a\":0,\"a\":1}", true},
        {"", false},
        {"{", false},
        {"{\"a\":1,}", false},
        {"[,1]", false},
        {"[01]", false},
        {"[1.]", false},
        {"[1e]", false},
        {"[-]", false},
        {"[1x]", false},
        {"\"root string\"", false},
        {"12", false},
        {"true", false},
        {"{}{}", false},
        {"{} x", false},
        {"[True]", false},
        {"[nul]", false},
        {"{\"a\" 1}", false},
        {"{1:2}", false},
        {"[\"tab\there\"]", false},
        {R"(["\x"])", false},
        {R"(["\u12G4"])", false},
        {R"(["\u12)", false},
        {"[\"unterminated", false},
        {"{\"a\":[1,2}", false},
        {"[1]]", false},
        {"x", false},
    };
    for (const Case& c : cases) {
        VVJsonRW json;
        EXPECT_EQ(json.parse(c.text), c.accepted) << c.text;
        // A refused text must leave no partial tree behind.
        EXPECT_EQ(json.hasTree(), c.accepted) << c.text;
    }
}

// The diagnostic names the line of the bad token, however the text ends its lines.
TEST(JsonParserTest, ErrorLineCountsEachLineBreakOnce)
{
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"LF", "{\n\"a\": 1,\n x}"},
        {"CR LF", "{\r\n\"a\": 1,\r\n x}"},
        {"CR", "{\r\"a\": 1,\r x}"},
        {"blank lines", "\r\n\r\n{ x }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VVJsonRW json;
        testing::internal::CaptureStderr();
        // Not an ASSERT: returning here would leave stderr captured.
        EXPECT_FALSE(json.parse(c.text));
        const std::string diagnostic = testing::internal::GetCapturedStderr();
        EXPECT_NE(diagnostic.find("defaulted at line 3\n"), std::string::npos) << diagnostic;
    }
}

TEST(JsonParserTest, APrasedDocumentIsWrittenBackAsStoredAndAFailedParseDropsTheOldTree)
{
    VVJsonRW json;
    ASSERT_TRUE(json.parse(R"( { "s" : "a\/b\u00e9" , "n" : -0.5E-7 , "l" : [ true , null ] } )"));
    EXPECT_EQ(written(json), R"({"s":"a\/b\u00e9","n":-0.5E-7,"l":[true,null]})");
    EXPECT_FALSE(json.parse("{\"broken\""));
    std::string out = "kept";
    EXPECT_FALSE(json.toString(out));
    // A failed toString leaves its output alone, while the failed getValue below clears it.
    // Callers can see both, so both are pinned.
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(read(json, "s"), L"");
}

TEST(JsonReaderTest, EveryValueReadsAsText)
{
    VVJsonRW json;
    ASSERT_TRUE(json.parse(R"({"data":{"fans":1234,"fansText":"1234","yes":true,"no":false,"nothing":null,)"
                           R"("obj":{},"arr":[],"esc":"a\u00e9","pair":"\uD83D\uDE00","url":"http:\/\/h\/p",)"
                           R"("lone":"x\uD800","ctl":"\t\u0001"}})"));
    EXPECT_EQ(read(json, "data/fans"), L"1234");
    EXPECT_EQ(read(json, "data/fansText"), L"1234");
    EXPECT_EQ(read(json, "data/yes"), L"true");
    EXPECT_EQ(read(json, "data/no"), L"false");
    EXPECT_EQ(read(json, "data/esc"), L"a\u00e9");
    EXPECT_EQ(read(json, "data/pair"), L"\U0001F600");
    EXPECT_EQ(read(json, "data/url"), L"http://h/p");
    EXPECT_EQ(read(json, "data/ctl"), L"\t\x01");
    // A high surrogate without its low half becomes the replacement character instead of failing
    // the whole value.
    EXPECT_EQ(read(json, "data/lone"), L"x\uFFFD");
    EXPECT_EQ(read(json, "/data/fans"), L"1234");
    EXPECT_EQ(read(json, "data/fans/"), L"1234");
    // Null, containers, missing keys and the empty path all fail alike, and each must clear what
    // the caller had in the output.
    for (const char* failing : {"data/nothing", "data/obj", "data/arr", "data/missing", "data", "", "missing/x"}) {
        std::wstring out = L"x";
        EXPECT_FALSE(json.getValue(failing, out)) << failing;
        EXPECT_TRUE(out.empty()) << failing;
    }
    std::string bytes;
    // The narrow overload gives the same value as UTF-8.
    ASSERT_TRUE(json.getValue("data/esc", bytes));
    EXPECT_EQ(bytes, "a\xc3\xa9");
}

TEST(JsonReaderTest, ArraysByIndexAndKey)
{
    VVJsonRW json;
    ASSERT_TRUE(json.parse(R"({"data":{"list":[{"id":1,"name":"one"},{"id":"2"},7,"s"],"notList":{}}})"));
    EXPECT_EQ(json.getArraySize("data/list"), 4);
    // Zero stands for a value that is not an array and for a missing path as well as for an empty
    // array, so the size alone cannot tell them apart.
    EXPECT_EQ(json.getArraySize("data/notList"), 0);
    EXPECT_EQ(json.getArraySize("data/missing"), 0);
    std::wstring out;
    EXPECT_TRUE(json.getArrayValue("data/list", 0, out, "name"));
    EXPECT_EQ(out, L"one");
    EXPECT_TRUE(json.getArrayValue("data/list", 1, out, "id"));
    EXPECT_EQ(out, L"2");
    EXPECT_FALSE(json.getArrayValue("data/list", 1, out, "name"));
    // An empty key reads the element itself. The same element fails with "id" below, since a
    // number has no members.
    EXPECT_TRUE(json.getArrayValue("data/list", 2, out, ""));
    EXPECT_EQ(out, L"7");
    EXPECT_FALSE(json.getArrayValue("data/list", 2, out, "id"));
    EXPECT_FALSE(json.getArrayValue("data/list", 4, out, ""));
    EXPECT_FALSE(json.getArrayValue("data/list", -1, out, ""));
}

TEST(JsonUnescapeTest, NeverReadsPastTheTextAndReplacesALoneHighSurrogate)
{
    EXPECT_EQ(jsonUnescape("a\\uD800"), "a\xef\xbf\xbd");
    // The literal is split because a hex escape takes every hex digit that follows, and would
    // swallow the two zeros.
    EXPECT_EQ(jsonUnescape("\\uD800\\u00"), "\xef\xbf\xbd" "00");
    EXPECT_EQ(jsonUnescape("\\uD800x"), "\xef\xbf\xbdx");
    EXPECT_EQ(jsonUnescape("end\\"), "end");
    EXPECT_EQ(jsonUnescape("\\u00"), "00");  // an incomplete escape loses its "\\u"
    // U+07FF is the last code point that takes two bytes in UTF-8; U+FFFF takes three and is not
    // replaced, as it is no surrogate.
    EXPECT_EQ(jsonUnescape("\\u0041\\u07FF\\uFFFF"), "A\xdf\xbf\xef\xbf\xbf");
}

TEST(JsonTreeTest, DeepDocumentsParseWriteAndFreeWithoutRecursion)
{
    // One stack frame per level would exhaust a usual stack at this depth, in parsing, writing or
    // freeing.
    constexpr int kDepth = 200000;
    std::string text(kDepth, '[');
    text += std::string(kDepth, ']');
    VVJsonRW json;
    ASSERT_TRUE(json.parse(text.c_str()));
    std::string out;
    ASSERT_TRUE(json.toString(out));
    // The text has no whitespace, so the written form must equal it byte for byte.
    EXPECT_EQ(out, text);

    std::string objects;
    for (int i = 0; i < kDepth; ++i)
        objects += "{\"k\":";
    objects += "1";
    objects += std::string(kDepth, '}');
    // Parsing into the same object also replaces the deep array tree, so that one is freed here
    // and not only at the end of the test.
    ASSERT_TRUE(json.parse(objects.c_str()));
    ASSERT_TRUE(json.toString(out));
    // The output still held the array text before this write, so equality also shows that toString
    // replaces rather than appends.
    EXPECT_EQ(out, objects);
}

} // namespace
