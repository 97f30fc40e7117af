/*
 * Tests choice items, the values that hold text, numbers or logicals and are compared under an
 * argument operator. Text items take a use from their words, case flag or constant flag, and read
 * as numbers where they parse. Compare is checked case by case across numeric, wildcard, ordering,
 * word-list, containment and regex operators, including a regex whose matching would backtrack
 * badly and a compare across translations. Binary records must round-trip unchanged, an old record
 * must read, and a future one must be refused. A copy bound to a variable registers its text as a
 * constant of the knowledge base and then follows that constant's value.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"
#include "tests/support/Oracle.h"

#include <QElapsedTimer>

namespace {

using Op = KV_ArgumentOperators;
using Use = KV_UseFlags;

class DChoiceItemTest : public TEngineTest {};

// Builds a non-constant text item with no hint or reference, defaulting to EQ and case-insensitive
// matching; tests use it both for patterns and for the values compared.
DChoiceItem text(const char* aText, Op anOp = Op::EQ, bool caseSensitive = false)
{
    return DChoiceItem(QString::fromUtf8(aText), QString(), QString(), caseSensitive, anOp, false);
}

TEST_F(DChoiceItemTest, TextItemsTakeTheirUseFromTheWords)
{
    struct Case {
        const char* text;
        bool caseSensitive;
        bool constant;
        Use use;
        double number;
    } cases[] = {
        {"YES", false, false, Use::use_affirmative, ERROR_FLAG},
        {"no", false, false, Use::use_negative, ERROR_FLAG},
        {"maybe", false, false, Use::use_unknown, ERROR_FLAG},
        {"yes", true, false, Use::use_case_sensitive, ERROR_FLAG},
        {"yes", false, true, Use::use_constant, ERROR_FLAG},
        {"2.5", false, false, Use::use_unknown, 2.5},
        {"2,5", false, false, Use::use_unknown, 2.5},
    };
    // Affirmative and negative words are known regardless of case, a case-sensitive or constant
    // item takes that use in place of its word's, and numerals parse with a point or a comma;
    // other texts read as ERROR_FLAG.
    for (const Case& c : cases) {
        DChoiceItem item(QString::fromUtf8(c.text), QString(), QString(), c.caseSensitive, Op::EQ, c.constant);
        EXPECT_EQ(item.Use(), c.use) << c.text;
        EXPECT_EQ(item.AsFloat(), c.number) << c.text;
        EXPECT_EQ(item.Origin(), KV_OriginFlags::org_string);
    }
    // Data quality is clamped into 0 to 1: -0.5 becomes 0 and 1.5 becomes 1.
    EXPECT_EQ(DChoiceItem(1.0, -0.5, QString(), QString(), Op::EQ).DataQuality(), 0);
    EXPECT_EQ(DChoiceItem(1.0, 1.5, QString(), QString(), Op::EQ).DataQuality(), 1);
    DChoiceItem logical(true, QString(), QString(), QString(), Op::EQ);
    EXPECT_EQ(logical.AsString(), QStringLiteral("true"));
    EXPECT_EQ(logical.AsFloat(), 1);
    EXPECT_TRUE(logical.AsBoolean());
    // On text, a negative word and a non-numeral both read false, while "3" reads true.
    EXPECT_FALSE(text("no").AsBoolean());
    EXPECT_FALSE(text("abc").AsBoolean());
    EXPECT_TRUE(text("3").AsBoolean());
}

TEST_F(DChoiceItemTest, CompareFollowsNumbersThenWordsThenTexts)
{
    struct Case {
        DChoiceItem item;
        DChoiceItem value;
        bool expected;
    };
    // LT holds when the value sorts before the item's text, so the value "abc" under item "abd"
    // matches. A trailing star matches any tail without case, but a leading star is literal. A
    // broken regex matches nothing, and IS_LIKE and SOUNDS_LIKE give false even on equal text.
    Case cases[] = {
        {DChoiceItem(5.0, QString(), QString(), Op::GE), DChoiceItem(5.0, QString(), QString(), Op::EQ), true},
        {DChoiceItem(5.0, QString(), QString(), Op::GE), DChoiceItem(4.9, QString(), QString(), Op::EQ), false},
        {DChoiceItem(5.0, QString(), QString(), Op::IS_IN), DChoiceItem(5.0, QString(), QString(), Op::EQ), false},
        {text("ab*"), text("ABc"), true},
        {text("ab*"), text("a"), false},
        {text("*ab"), text("xab"), false},
        {text("*ab"), text("*ab"), true},
        {text("a?c"), text("abc"), true},
        {text("a?c"), text("abd"), false},
        {text("abc", Op::LT), text("abd"), false},
        {text("abd", Op::LT), text("abc"), true},
        {text("Abc", Op::EQ, true), text("abc"), false},
        {text("red green blue", Op::IS_IN), text("GREEN"), true},
        {text("red green blue", Op::IS_IN), text(""), false},
        {text("ell", Op::CONTAINS), text("Hello"), true},
        {text("^a.*z$", Op::REGEX), text("abcz"), true},
        {text("^a?z$", Op::REGEX), text("z"), true},
        {text("^A", Op::REGEX, true), text("abc"), false},
        {text("([", Op::REGEX), text("(["), false},
        {text("yes"), text("true"), true},
        {text("yes", Op::NE), text("true"), false},
        {text("abc", Op::IS_LIKE), text("abc"), false},
        {text("abc", Op::SOUNDS_LIKE), text("abc"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.item.Compare(c.value), c.expected)
            << c.item.AsString().toStdString() << " / " << c.value.AsString().toStdString();
}

TEST_F(DChoiceItemTest, ACatastrophicPatternCountsAsNoMatch)
{
    DChoiceItem item = text("^(a+)+$", Op::REGEX);
    QElapsedTimer timer;
    timer.start();
    // Against this run of a's ending in "!", the nested quantifier would backtrack exponentially;
    // Compare must still return false, and the timer requires it to finish within thirty seconds.
    EXPECT_FALSE(item.Compare(text("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!")));
    EXPECT_LT(timer.elapsed(), 30000);
}

TEST_F(DChoiceItemTest, EachLanguageIsComparedWithTheValueAsGiven)
{
    DChoiceItem item = text("ab*");
    item.Choice().SetTranslation(QStringLiteral("de"), QStringLiteral("abcd"));
    // French has no translation on these items, so the current language offers no text of its own
    // to compare.
    DSession::SetCurrentLangCode(QStringLiteral("fr"));
    // The default text cuts the value at the star; the German text must
    // still see the whole value.
    EXPECT_TRUE(item.Compare(text("abcd")));
    DChoiceItem exact = text("x*");
    exact.Choice().SetTranslation(QStringLiteral("de"), QStringLiteral("xyz"));
    EXPECT_TRUE(exact.Compare(text("xyz")));
}

TEST_F(DChoiceItemTest, RecordsAreDecodedByPythonStruct)
{
    DChoiceItem full(5.0, QString(), QString(), Op::GE);
    TMemoryStream s;
    full.WriteBin(s);
    // A numeric item writes its number near the front of the record, and its four translated texts
    // each carry counts of zero.
    EXPECT_EQ(DecodeRecord(s.Data(), QStringLiteral("B B B d S S i i S i i S i i S i i *")),
              (QStringList{"2", "2", "3", "5.0", "1", "0", "5", "0", "0", "0", "0", "0", "0", "end"}));

    // This text item carries a hint and a quality of 0.5; its record ends with the quality as a
    // double after the texts.
    DChoiceItem partial(QStringLiteral("yes"), 0.5, QStringLiteral("hint"), QString(), false, Op::EQ, false);
    s.Clear();
    partial.WriteBin(s);
    EXPECT_EQ(DecodeRecord(s.Data(), QStringLiteral("B B B S S S i i S i i S i i S i i d *")),
              (QStringList{"1", "3", "2", "yes", "1", "0", "yes", "0", "0", "hint", "0", "0", "0", "1", "0.5",
                           "end"}));

    s.Rewind();
    // Reading back restores text, hint and quality, and the use is worked out again from the word
    // "yes"; writing again then gives identical bytes.
    DChoiceItem back(s, nullptr);
    EXPECT_EQ(back.AsString(), QStringLiteral("yes"));
    EXPECT_EQ(back.Hint().Original(), QStringLiteral("hint"));
    EXPECT_EQ(back.DataQuality(), 0.5);
    EXPECT_EQ(back.Use(), Use::use_affirmative);
    TMemoryStream again;
    back.WriteBin(again);
    EXPECT_EQ(again.Data(), s.Data());
}

TEST_F(DChoiceItemTest, OldAndFutureRecords)
{
    TMemoryStream old;
    // An old record stores hint and reference as plain strings and ends with version 0; the reader
    // parses "7" as a number and sets quality to 1.
    old.WriteByte(1);
    old.WriteByte(0);
    old.WriteByte(2);
    old.WriteString(QStringLiteral("7"));
    old.WriteString(QStringLiteral("old hint"));
    old.WriteString(QStringLiteral("old reference"));
    old.WriteInt(0);
    old.Rewind();
    DChoiceItem item(old, nullptr);
    EXPECT_EQ(item.AsFloat(), 7);
    EXPECT_EQ(item.Hint().Original(), QStringLiteral("old hint"));
    EXPECT_EQ(item.Reference().Original(), QStringLiteral("old reference"));
    EXPECT_EQ(item.DataQuality(), 1);

    TMemoryStream future;
    future.WriteByte(0);
    future.WriteByte(0);
    future.WriteByte(0);
    future.WriteString(QString());
    future.WriteString(QString());
    // Version 2 is above what the reader accepts, so construction throws instead of returning an
    // item.
    future.WriteInt(2);
    future.Rewind();
    try {
        DChoiceItem refused(future, nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ReadVersion out of bounds (2 vs 1) at \"DChoiceItem.LoadFromStream (1)\"."));
    }
}

TEST_F(DChoiceItemTest, ABoundItemFollowsItsConstant)
{
    auto* kb = new DKnowledgeBase();
    auto* variable = new DSimpleVarNode(kb, QStringLiteral("v"));
    kb->AddTopic(variable);
    DChoiceItem source(QStringLiteral("limit"), QString(), QString(), false, Op::LT, true);
    // Copying a constant item with a variable registers its text as a constant of that variable's
    // knowledge base, hence a count of one.
    auto bound = std::make_unique<DChoiceItem>(source, variable);
    EXPECT_EQ(kb->ConstantCount(), 1);
    // Until the constant has a value the bound item reads ERROR_FLAG, and every compare fails.
    EXPECT_EQ(bound->AsFloat(), ERROR_FLAG);
    EXPECT_FALSE(bound->Compare(1.0));

    variable->Evaluate();
    // Setting "LIMIT" reaches the lower-case constant regardless of case and dirties the variable
    // that uses it. The item then reads 2.5, and 1.0 LT 2.5 holds.
    kb->SetConstant(QStringLiteral("LIMIT"), 2.5);
    EXPECT_TRUE(variable->Dirty()) << "the constant's users are told";
    EXPECT_EQ(bound->AsString(), QStringLiteral("2.5"));
    EXPECT_TRUE(bound->Compare(1.0));
    EXPECT_EQ(bound->ConstantName(), QStringLiteral("limit"));
    // The bound item is destroyed here, before the knowledge base it registered with is deleted at
    // the end.
    bound.reset();

    // Without a knowledge base there is nothing to bind to: the item keeps
    // what it holds.
    DChoiceItem loose(source, nullptr);
    EXPECT_EQ(loose.AsFloat(), ERROR_FLAG);
    delete kb;
}

}  // namespace
