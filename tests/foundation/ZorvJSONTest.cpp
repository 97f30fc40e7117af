/*
 * Checks TJsonValue end to end: ParseJSON reads a text into a tree with an object at its root,
 * EmitJSON and EmitPrettyJSON write it back, and the As and SetAs accessors convert between kinds.
 * Most tests build or parse a tree and then compare its compact text, so each expected string pins
 * the reader and the writer together. Other tests bound the memory held per character of text
 * read, the handling of objects of many members, and whether pointers stay valid while containers
 * grow. One test checks agreement with an outside Python reader run through RunOracle, and the
 * locale cases run once per user locale.
 */
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvJSON.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/Oracle.h"
#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>

namespace {

// Turns a parse into one comparable string: the compact text of the tree, or "none" when ParseJSON
// returns null, so that refusals and successes share one expected column.
QString parsedText(const QString& aText)
{
    const std::unique_ptr<TJsonValue> value = TJsonValue::ParseJSON(aText);
    return value ? value->EmitJSON() : QStringLiteral("none");
}

// Builds an object whose member a holds aArrays nested empty arrays; for example, nested(2) gives
// {"a":[[]]}, and the enclosing object adds a level of its own.
QString nested(int aArrays)
{
    return QStringLiteral("{\"a\":") + QString(aArrays, u'[') + QString(aArrays, u']') + u'}';
}

TEST(ZorvJSON, ReadsTheSystemsJsonAndRefusesTheRest)
{
    struct Case {
        QString text;
        QString read;  // the compact text of what was read, or "none"
    } cases[] = {
        {"abc {\"a\":1} xyz } {", "{\"a\":1}"},
        {"{\"a\":1 \"b\":2,}", "{\"a\":1,\"b\":2}"},
        {"{\"a\":[],\"b\":{},\"c\":\"\"}", "{\"a\":null,\"b\":null,\"c\":null}"},
        {"{}", "null"},
        {" \t{ \"a\" : [ 1 2 , 3 , ] , }", "none"},
        {" \t{ \"a\": [ 1 2 , 3 , ] , }", "{\"a\":[1,2,3]}"},
        {"{\"a\":\"x\\\\\",\"b\":1}", "{\"a\":\"x\\\\\",\"b\":1}"},
        {"{\"a\\\"b\\u0041\":1}", "{\"a\\\"b\\u0041\":1}"},
        {"{\"s\":\"\\u0041\\u00e9\\/\\'\\q\\b\"}", "{\"s\":\"A\u00E9\\/\\'\\b\"}"},
        {"{\"t\":true,\"f\":false,\"n\":null,\"x\":-1.5e3,\"y\":01}", "{\"t\":true,\"f\":false,\"n\":null,\"x\":-1500,\"y\":1}"},
        {"{\"e\":1.79769313486232E308,\"m\":-1.79769313486232e308}",
         "{\"e\":1.79769313486232E308,\"m\":-1.79769313486232E308}"},
        {"{\"a\":{\"b\":{\"c\":[{\"d\":1}]}}}", "{\"a\":{\"b\":{\"c\":[{\"d\":1}]}}}"},
        {"[1,2]", "none"},
        {"", "none"},
        {"{\"a\":1,\"a\":2}", "none"},
        {"{\"a\":True}", "none"},
        {"{\"a\":NULL}", "none"},
        {"{\"a\":nullx}", "none"},
        {"{\"a\":+1}", "none"},
        {"{\"a\":.5}", "none"},
        {"{\"a\":1.5x}", "none"},
        {"{\"a\":1,000}", "none"},
        {"{\"a\":1e400}", "none"},
        {"{\"a\":1.79769313486233E308}", "none"},
        {"{\"a\":\"\\u00zz\"}", "none"},
        {"{\"a\":\"\\u41\"}", "none"},
        {"{\"a\":\"open}", "none"},
        {"{\"a\":1", "none"},
        {"{\"a\":[1,2}", "none"},
        {"{\"a\":}", "none"},
        {"{a:1}", "none"},
        {"{\"a\":'x'}", "none"},
        {nested(TJsonValue::kMaxDepth), "none"},
        {nested(100000), "none"},
    };
    // A failing row is reported with only its first 80 characters; nested(100000) alone is some
    // 200000 characters long.
    for (const Case& c : cases)
        EXPECT_EQ(parsedText(c.text), c.read) << c.text.left(80).toStdString();
    // Together with the kMaxDepth row, this fixes the limit exactly: nested(kMaxDepth - 1) is the
    // deepest text accepted, and one array more is refused.
    EXPECT_NE(parsedText(nested(TJsonValue::kMaxDepth - 1)), QStringLiteral("none")) << "the deepest nesting allowed";
    // 1.79769313486232E308 is DBL_MAX written to fifteen significant digits and lies just above
    // it. The reader must map it onto DBL_MAX, while 1.79769313486233E308 in the table is refused.
    EXPECT_TRUE(TJsonValue::ParseJSON(QStringLiteral("{\"a\":1.79769313486232E308}"))
                    ->GetValue(QStringLiteral("a"))
                    ->AsFloat() == DBL_MAX)
        << "the written text of the largest double reads back as that double";
}

TEST(ZorvJSON, WritesCompactAndPrettyText)
{
    // A default TJsonValue becomes an array on its first Append.
    TJsonValue array;
    array.Append(1);
    array.Append(2);
    EXPECT_EQ(array.EmitJSON(), QStringLiteral("[1,2]"));
    // Pretty output is pinned character by character, with CRLF breaks and space indentation, so
    // any change of layout shows here.
    EXPECT_EQ(array.EmitPrettyJSON(), QStringLiteral("\r\n    [ 1, 2]\r\n  "));

    TJsonValue object;
    // SetValue stores a default value, which writes as null. GetValue on the absent keys a and o
    // adds them, and Append or a further GetValue turns each new null into an array or an object.
    object.SetValue(QStringLiteral("z"), std::make_unique<TJsonValue>());
    object.GetValue(QStringLiteral("a"))->Append(1);
    object.GetValue(QStringLiteral("a"))->Append(QStringLiteral("x"));
    object.GetValue(QStringLiteral("o"))->GetValue(QStringLiteral("k"))->SetAsBoolean(false);
    EXPECT_EQ(object.EmitJSON(), QStringLiteral("{\"z\":null,\"a\":[1,\"x\"],\"o\":{\"k\":false}}"))
        << "members in the order they were added";
    EXPECT_EQ(object.EmitPrettyJSON(),
              QStringLiteral("{\"z\":null, \"a\":\r\n        [ 1, \"x\"], \r\n      \"o\":{\"k\":false}\r\n      }\r\n  "));
}

// Numbers are written with fifteen significant digits, so 0.1 + 0.2 comes out as 0.3 and
// 123456789012345678 rounds to 1.23456789012346E17. Exponents use a capital E with no plus sign
// and no leading zeros.
TEST(ZorvJSON, WritesNumbersWithFifteenDigitsAndEscapesStrings)
{
    struct Case {
        double number;
        QString text;
    } numbers[] = {{1e20, "1E20"}, {1.5e-5, "1.5E-5"}, {0.1 + 0.2, "0.3"}, {-2.5, "-2.5"},
                   {1.0 / 3, "0.333333333333333"}, {DBL_MAX, "1.79769313486232E308"}, {123456789012345678.0, "1.23456789012346E17"}};
    for (const Case& c : numbers) {
        TJsonValue value;
        value.SetAsFloat(c.number);
        EXPECT_EQ(value.EmitJSON(), c.text);
    }
    struct TextCase {
        QString text;
        QString escaped;
    } texts[] = {
        {"it's\n", "\"it\\'s\\n\""},
        {"a/b\\c\"d", "\"a\\/b\\\\c\\\"d\""},
        {QStringLiteral("\b\t\f\r\u0001\u001F \u00E9\u20AC"), QStringLiteral("\"\\b\\t\\f\\r\\u0001\\u001F \u00E9\u20AC\"")},
    };
    for (const TextCase& c : texts) {
        TJsonValue value;
        value.SetAsString(c.text);
        EXPECT_EQ(value.AsEscapedString(), c.escaped);
        // The string is wrapped in an object, since the reader takes only an object at its root;
        // the escaped text must parse back to the original string.
        TJsonValue object;
        object.GetValue(QStringLiteral("s"))->SetAsString(c.text);
        const std::unique_ptr<TJsonValue> back = TJsonValue::ParseJSON(object.EmitJSON());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetValue(QStringLiteral("s"))->AsString(), c.text) << "reads back equal";
    }
}

// The compact and the pretty text must both pass the json_read.py oracle, fed the text as input,
// and yield the same expected output, so layout must not change what a standard reader sees. The
// text holds no apostrophe, since the writer gives it the \' escape, which is not among the
// standard JSON escapes.
TEST(ZorvJSON, PythonReadsTheCompactAndPrettyTextWithoutApostrophes)
{
    TJsonValue object;
    // The text mixes each kind of escape with a character outside the BMP, stored as a surrogate
    // pair, which must reach the oracle as that one character.
    object.GetValue(QStringLiteral("text"))->SetAsString(QStringLiteral("a/b \"q\" \\ \u0001\t\r\n caf\u00E9 \U0001F600"));
    object.GetValue(QStringLiteral("numbers"))->Append(1e20);
    object.GetValue(QStringLiteral("numbers"))->Append(-1.5e-5);
    object.GetValue(QStringLiteral("numbers"))->Append(0);
    object.GetValue(QStringLiteral("flags"))->Append(true);
    object.GetValue(QStringLiteral("flags"))->Append(std::make_unique<TJsonValue>());
    // A bare GetValue adds the member as null.
    object.GetValue(QStringLiteral("nothing"));
    // This is the oracle's own output form, not the writer's: the numbers appear as 1e+20 and
    // -1.5e-05 instead of 1E20 and -1.5E-5.
    const QString expected = QStringLiteral("{\"text\":\"a/b \\\"q\\\" \\\\ \\u0001\\t\\r\\n caf\u00E9 \U0001F600\","
                                            "\"numbers\":[1e+20,-1.5e-05,0],\"flags\":[true,null],\"nothing\":null}");
    for (const QString& text : {object.EmitJSON(), object.EmitPrettyJSON()}) {
        const TOracleResult read = RunOracle(QStringLiteral("json_read.py"), {}, text.toUtf8());
        ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString() << text.toStdString();
        EXPECT_EQ(read.output, expected);
    }
}

class ZorvJSONUnderLocale : public TUserLocaleTest {};

TEST_P(ZorvJSONUnderLocale, TextOfANumberFollowsTheUserWhileJsonKeepsThePoint)
{
    // Under each user locale, the AsString of a number uses that locale's decimal separator.
    // EmitJSON keeps the point, and AsFloat reads a string member under en-US, so "2,5" throws
    // even where the comma is the user's separator.
    const std::unique_ptr<TJsonValue> value = TJsonValue::ParseJSON(QStringLiteral("{\"n\":2.5,\"s\":\"2.5\"}"));
    ASSERT_TRUE(value);
    const QChar separator = TFormatSettings::User().DecimalSeparator;
    EXPECT_EQ(value->GetValue(QStringLiteral("n"))->AsString(), QStringLiteral("2") + separator + u'5');
    EXPECT_EQ(value->EmitJSON(), QStringLiteral("{\"n\":2.5,\"s\":\"2.5\"}"));
    EXPECT_EQ(value->GetValue(QStringLiteral("s"))->AsFloat(), 2.5) << "a string is read under en-US";
    TJsonValue comma;
    comma.SetAsString(QStringLiteral("2,5"));
    EXPECT_THROW(comma.AsFloat(), EConvertError);
}

INSTANTIATE_USER_LOCALES(ZorvJSONUnderLocale);

TEST(ZorvJSON, ReadsScalarsAsEachKind)
{
    // Wraps a scalar text as the member v of an object, since only an object is read at the root,
    // and returns the parsed tree.
    auto value = [](const char* aJson) {
        std::unique_ptr<TJsonValue> root = TJsonValue::ParseJSON(QStringLiteral("{\"v\":%1}").arg(aJson));
        EXPECT_TRUE(root) << aJson;
        return root;
    };
    // AsInteger rounds halves to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2). In strings
    // it accepts a leading space and a $ hex prefix, where $1F gives 31. It gives 1 for true and
    // -1 for null, arrays and objects.
    struct IntegerCase {
        const char* json;
        qint32 integer;
    } integers[] = {{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"\" 42\"", 42}, {"\"$1F\"", 31},
                    {"true", 1}, {"null", -1}, {"[1]", -1}, {"{\"a\":1}", -1}};
    for (const IntegerCase& c : integers)
        EXPECT_EQ(value(c.json)->GetValue(QStringLiteral("v"))->AsInteger(), c.integer) << c.json;
    // Text that is not wholly a number throws EConvertError, and so does any value outside the
    // qint32 range; -2147483649 is one below INT32_MIN.
    for (const char* json : {"\"4x\"", "1e10", "-2147483649", "1.79769313486232E308"})
        EXPECT_THROW(value(json)->GetValue(QStringLiteral("v"))->AsInteger(), EConvertError) << json;

    // AsBoolean reads the words true and false inside strings and treats any nonzero number, such
    // as -0.5, as true. The string "0" reads as false, as do null, arrays and objects; any other
    // word throws.
    struct BooleanCase {
        const char* json;
        bool boolean;
    } booleans[] = {{"true", true}, {"false", false}, {"\"true\"", true}, {"\"false\"", false}, {"0", false},
                    {"-0.5", true}, {"\"0\"", false}, {"null", false}, {"[1]", false}, {"{\"a\":1}", false}};
    for (const BooleanCase& c : booleans)
        EXPECT_EQ(value(c.json)->GetValue(QStringLiteral("v"))->AsBoolean(), c.boolean) << c.json;
    EXPECT_THROW(value("\"yes\"")->GetValue(QStringLiteral("v"))->AsBoolean(), EConvertError);
    EXPECT_THROW(value("\"True\"")->GetValue(QStringLiteral("v"))->AsFloat(), EConvertError);

    // Null and containers have no number: AsFloat gives NaN instead of throwing, and AsString
    // gives only [] or {} without their contents.
    for (const char* json : {"null", "[1]", "{\"a\":1}"})
        EXPECT_TRUE(std::isnan(value(json)->GetValue(QStringLiteral("v"))->AsFloat())) << json;
    EXPECT_EQ(value("true")->GetValue(QStringLiteral("v"))->AsFloat(), 1);
    EXPECT_EQ(value("[1]")->GetValue(QStringLiteral("v"))->AsString(), QStringLiteral("[]"));
    EXPECT_EQ(value("{\"a\":1}")->GetValue(QStringLiteral("v"))->AsString(), QStringLiteral("{}"));
    EXPECT_EQ(value("false")->GetValue(QStringLiteral("v"))->AsString(), QStringLiteral("false"));
}

TEST(ZorvJSON, TurningAValueIntoAnotherKindDiscardsWhatItHeld)
{
    TJsonValue value;
    value.SetAsString(QStringLiteral("text"));
    // AsArray on a string converts the value into an empty array; the text it held is gone.
    EXPECT_EQ(value.AsArray().Count(), 0);
    EXPECT_TRUE(value.IsArray());
    EXPECT_EQ(value.EmitJSON(), QStringLiteral("[]"));
    value.Append(QStringLiteral("a"));
    EXPECT_EQ(value.GetItem(0)->AsString(), QStringLiteral("a"));
    // For index 1 of a one-item array, GetItem throws EArgumentOutOfRangeException.
    EXPECT_THROW(value.GetItem(1), EArgumentOutOfRangeException);

    // HasField only inspects: on an array it answers false and leaves the array as it is. GetValue
    // then converts the array into an object and adds k as null.
    EXPECT_FALSE(value.HasField(QStringLiteral("k")));
    EXPECT_FALSE(value.IsObject()) << "asking changes nothing";
    EXPECT_TRUE(value.GetValue(QStringLiteral("k"))->IsNull());
    EXPECT_TRUE(value.HasField(QStringLiteral("k"))) << "a read of an absent member adds it";
    EXPECT_FALSE(value.IsArray());
    EXPECT_EQ(value.EmitJSON(), QStringLiteral("{\"k\":null}"));

    value.GetValue(QStringLiteral("j"))->SetAsFloat(1);
    auto replacement = std::make_unique<TJsonValue>();
    replacement->SetAsString(QStringLiteral("r"));
    // SetValue on an existing key swaps the value in place, so k still comes before j in the
    // output.
    value.SetValue(QStringLiteral("k"), std::move(replacement));
    EXPECT_EQ(value.EmitJSON(), QStringLiteral("{\"k\":\"r\",\"j\":1}")) << "a replaced member keeps its place";

    // An empty QString makes the value null, not an empty string, and AsEscapedString writes it as
    // null without quotes.
    value.SetAsString(QString());
    EXPECT_TRUE(value.IsNull()) << "the empty text is null";
    EXPECT_EQ(value.AsEscapedString(), QStringLiteral("null"));
    value.SetAsInteger(7);
    // GetItem on the integer converts it into an empty array and then throws for index 0, so the
    // array remains.
    EXPECT_THROW(value.GetItem(0), EArgumentOutOfRangeException);
    EXPECT_EQ(value.EmitJSON(), QStringLiteral("[]")) << "the number gave way to an empty array";
}

// A value takes 24 bytes, so that a text of short values (a number in two
// characters, "[0]" in three) stays within about 20 times its size; an
// object once paid some 2 kB for an index beside each member.
TEST(ZorvJSON, AValueTakesTwentyFourBytes)
{
    // Pinned exactly, so a change to the layout of TJsonValue shows here before it shows as memory
    // growth in the test below.
    EXPECT_EQ(sizeof(TJsonValue), 24u);
}

// An index pays off only for objects of many members: one beside each
// object of nine, as there once was, took the text read to some 40 times
// its size.
TEST(ZorvJSON, ObjectsOfAFewMembersTakeLittleMoreThanTheirMembers)
{
    // 2000 objects of nine members, at 56 characters each with their commas, give about 112000
    // characters; the trailing comma before ] is tolerated by the reader.
    QString text = QStringLiteral("{\"data\":[");
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("{\"a\":0,\"b\":0,\"c\":0,\"d\":0,\"e\":0,\"f\":0,\"g\":0,\"h\":0,\"i\":0},");
    text += QStringLiteral("]}");
    // Only the heap growth between the two readings counts, so the text built above is not
    // included.
    const qint64 before = HeapBytesInUse();
    const std::unique_ptr<TJsonValue> root = TJsonValue::ParseJSON(text);
    const qint64 held = HeapBytesInUse() - before;
    ASSERT_TRUE(root);
    // At 16 bytes per UTF-16 character, this text may hold about 1.8 MB for its 18000 members and
    // 2000 objects.
    EXPECT_LT(held, 16 * text.size()) << "bytes per character of the text: " << double(held) / double(text.size());
}

TEST(ZorvJSON, ObjectsOfManyMembersFindEachKeyAndRefuseARepeatedOne)
{
    // This makes three times kIndexedMembers members, separated by spaces only, which the reader
    // accepts.
    const int members = 3 * TJsonValue::kIndexedMembers;
    QString text = QStringLiteral("{");
    for (int i = 0; i < members; ++i)
        text += QStringLiteral("\"k%1\":%1 ").arg(i);
    const std::unique_ptr<TJsonValue> object = TJsonValue::ParseJSON(text + u'}');
    ASSERT_TRUE(object);
    for (int i = 0; i < members; ++i) {
        // Keys must come back in the order read, while each is also found by GetValue.
        EXPECT_EQ(object->Fields().Key(i), QStringLiteral("k%1").arg(i)) << "in the order read";
        EXPECT_EQ(object->GetValue(QStringLiteral("k%1").arg(i))->AsInteger(), i);
    }
    EXPECT_FALSE(object->HasField(QStringLiteral("k%1").arg(members)));
    // A member added after reading must also be found through Fields().Find. Add must refuse a
    // duplicate whether its key was read or added, which leaves the count at members + 1.
    object->GetValue(QStringLiteral("later"))->SetAsString(QStringLiteral("added"));
    EXPECT_EQ(object->Fields().Find(QStringLiteral("later"))->AsString(), QStringLiteral("added"));
    EXPECT_FALSE(object->Fields().Add(QStringLiteral("k3"), std::make_unique<TJsonValue>())) << "a key read";
    EXPECT_FALSE(object->Fields().Add(QStringLiteral("later"), std::make_unique<TJsonValue>())) << "a key added";
    EXPECT_EQ(object->Fields().Count(), members + 1);

    // The appended member closes the object and repeats the first key, key kIndexedMembers - 1 or
    // the last key; each of these texts must be refused.
    for (const int repeated : {0, TJsonValue::kIndexedMembers - 1, members - 1})
        EXPECT_FALSE(TJsonValue::ParseJSON(text + QStringLiteral("\"k%1\":0}").arg(repeated))) << repeated;
}

// Values stay where they are while their array or object grows, read or
// built, as they did when each lay on its own.
TEST(ZorvJSON, AValueStaysWhereItIsWhileItsArrayOrObjectGrows)
{
    // The tree is read, then grown by 100 items and 100 members; pointers taken before must still
    // reach the same values.
    const std::unique_ptr<TJsonValue> root =
        TJsonValue::ParseJSON(QStringLiteral("{\"a\":[1 2] \"o\":{\"x\":\"short\" \"y\":\"a longer text\"}}"));
    ASSERT_TRUE(root);
    TJsonValue* first = root->GetValue(QStringLiteral("a"))->GetItem(0);
    TJsonValue* x = root->GetValue(QStringLiteral("o"))->GetValue(QStringLiteral("x"));
    TJsonValue* y = root->GetValue(QStringLiteral("o"))->GetValue(QStringLiteral("y"));
    for (int i = 0; i < 100; ++i) {
        root->GetValue(QStringLiteral("a"))->Append(i);
        root->GetValue(QStringLiteral("o"))->GetValue(QStringLiteral("m%1").arg(i));
    }
    EXPECT_EQ(root->GetValue(QStringLiteral("a"))->GetItem(0), first);
    EXPECT_EQ(first->AsInteger(), 1);
    // Item 101 is the last of 102 items, the two read plus the 100 appended, so it holds 99.
    EXPECT_EQ(root->GetValue(QStringLiteral("a"))->GetItem(101)->AsInteger(), 99);
    EXPECT_EQ(x->AsString(), QStringLiteral("short"));
    EXPECT_EQ(y->AsString(), QStringLiteral("a longer text"));

    TJsonValue built;
    // Append returns a pointer to the stored value. For the moved-in value, it is the same pointer
    // that GetItem(1) later returns, and it still holds what the moved value held.
    TJsonValue* kept = built.Append(QStringLiteral("kept"));
    auto moved = std::make_unique<TJsonValue>();
    moved->Append(QStringLiteral("inside"));
    TJsonValue* inner = built.Append(std::move(moved));
    for (int i = 0; i < 100; ++i)
        built.Append(i);
    EXPECT_EQ(kept->AsString(), QStringLiteral("kept"));
    EXPECT_EQ(inner->GetItem(0)->AsString(), QStringLiteral("inside")) << "what the appended value held";
    EXPECT_EQ(built.GetItem(1), inner);
}

TEST(ZorvJSON, StringsOfEveryLengthReadAndWriteAlike)
{
    // The lengths bracket eight characters. Each length is tried with a text of é only and with
    // one that opens with a backslash and a quote, both of which the writer must escape.
    for (const int length : {1, 7, 8, 9, 100}) {
        const QString plain(length, u'\u00E9');
        const QString escaped = QStringLiteral("\\\"") + QString(length - 1, u'q');
        for (const QString& text : {plain, escaped}) {
            TJsonValue object;
            object.GetValue(QStringLiteral("s"))->SetAsString(text);
            const std::unique_ptr<TJsonValue> back = TJsonValue::ParseJSON(object.EmitJSON());
            ASSERT_TRUE(back);
            EXPECT_EQ(back->GetValue(QStringLiteral("s"))->AsString(), text) << length;
            // Writing the read-back tree must give the same text again, so reading and writing
            // agree at each length.
            EXPECT_EQ(back->EmitJSON(), object.EmitJSON());
        }
    }
}

}  // namespace
