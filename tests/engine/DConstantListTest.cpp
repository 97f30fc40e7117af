/*
 * Tests the knowledge base's constant list. Names must be unique non-numeric words and are matched
 * without case. Values fall back to a numeral read from the name, and users are told of every
 * setting, even a repeated one. Only constants that hold a value are stored, and loading keeps
 * values only for names already registered.
 */
#include "engine/core/DConstantList.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/TestNodes.h"
#include "tests/support/Oracle.h"

namespace {

class DConstantListTest : public TEngineTest {};

TEST_F(DConstantListTest, NamesAreUniqueWordsWithoutCase)
{
    DConstantList list;
    list.AddConstant(QStringLiteral("alpha"));
    for (const char* refused : {"", "2.5", "ALPHA", "1e3"})
        list.AddConstant(QString::fromUtf8(refused));
    list.AddConstant(QStringLiteral("Beta"));
    EXPECT_EQ(list.ConstantCount(), 2);
    double x;
    EXPECT_EQ(list.GetConstantByIndex(1, x), QStringLiteral("Beta"));
    // Indexes start at zero, so index 2 is past the end: the name is empty and the out value is
    // ERROR_FLAG.
    EXPECT_EQ(list.GetConstantByIndex(2, x), QString());
    EXPECT_EQ(x, ERROR_FLAG);
}

TEST_F(DConstantListTest, ValuesFallBackToTheNameReadAsANumber)
{
    DConstantList list;
    list.AddConstant(QStringLiteral("x"));
    EXPECT_EQ(list.Value(QStringLiteral("x")), ERROR_FLAG);
    // "3" is no registered name, but Value falls back to reading it as a number.
    EXPECT_EQ(list.Value(QStringLiteral("3")), 3);
    // SetConstant on an unknown name fails and registers nothing.
    EXPECT_FALSE(list.SetConstant(QStringLiteral("y"), 1));
    double x = 0;
    EXPECT_FALSE(list.GetConstant(QStringLiteral("y"), x));
    EXPECT_EQ(x, ERROR_FLAG);
    EXPECT_FALSE(list.GetConstant(QStringLiteral("3"), x)) << "numerals are not names";
    EXPECT_TRUE(list.SetConstant(QStringLiteral("X"), 1.5));
    EXPECT_EQ(list.Value(QStringLiteral("x")), 1.5);
}

TEST_F(DConstantListTest, EveryUserHearsOfEverySetting)
{
    DConstantList list;
    list.AddConstant(QStringLiteral("k"));
    TLeafNode first(nullptr);
    TLeafNode second(nullptr);
    list.AddUser(&first);
    list.AddUser(&first);
    list.AddUser(&second);
    list.SetConstant(QStringLiteral("k"), 1);
    first.Evaluate();
    second.Evaluate();
    // Setting the same value again still dirties both users, and the user added twice is told too.
    list.SetConstant(QStringLiteral("k"), 1);
    EXPECT_TRUE(first.Dirty());
    EXPECT_TRUE(second.Dirty());
    // The users live on the stack, so they are removed before they go out of scope.
    list.RemoveUser(&first);
    list.RemoveUser(&second);
}

TEST_F(DConstantListTest, OnlyConstantsWithValuesAreStored)
{
    DConstantList list;
    TMemoryStream s;
    list.SaveToStream(s);
    EXPECT_EQ(s.Data(), QByteArray::fromHex("00000000"));

    list.AddConstant(QStringLiteral("b"));
    // "b" is registered but never set, so only "a" is written.
    list.AddConstant(QStringLiteral("a"));
    list.SetConstant(QStringLiteral("a"), 1.5);
    s.Clear();
    list.SaveToStream(s);
    EXPECT_EQ(DecodeRecord(s.Data(), QStringLiteral("i S d *")), (QStringList{"1", "a", "1.5", "end"}));

    DConstantList reader;
    // The reader registers "A", and loading matches the stored "a" regardless of case.
    reader.AddConstant(QStringLiteral("A"));
    s.Rewind();
    reader.ReadFromStream(s);
    EXPECT_EQ(reader.Value(QStringLiteral("a")), 1.5);
    DConstantList stranger;
    s.Rewind();
    stranger.ReadFromStream(s);
    EXPECT_EQ(stranger.ConstantCount(), 0) << "unregistered names are dropped on load";
}

}  // namespace
