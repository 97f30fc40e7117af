/*
 * Tests the script-engine helpers: turning values into numbers and text, error messages that quote
 * the lines around a failing line, splitting script text into lines, quoting text as script
 * literals, and the print, println, alert and Device globals. Fixture tests call Run, which
 * returns false on a script error and adds each shown message to boxes. Capture binds a script
 * function to an argument list, and each check reads that list right after the Run that filled it.
 */
#include "tests/app/BesenTest.h"

#include <cmath>

namespace {

// Adds nothing to TBesenTest and only names the fixture for the tests below.
class TBesenUtilsTest : public TBesenTest {};

using H = TBESENValueHelper;

// Conversions

TEST(TBESENValueHelper, AsDoubleReadsStringsWithEitherSeparator)
{
    // Strings are read with either a comma or a point as the decimal separator, and surrounding
    // spaces are ignored. Text that is not a plain number, including "inf" and the empty string,
    // gives 0. So do objects, even when their content reads as a number, and the default value,
    // null and false.
    const QList<std::pair<TBesenValue, double>> cases{
        {TBesenValue(), 0},
        {TBesenValue::Null(), 0},
        {TBesenValue::Boolean(false), 0},
        {TBesenValue::Boolean(true), 1},
        {TBesenValue::Number(-7.25), -7.25},
        {TBesenValue::String("2,5"), 2.5},
        {TBesenValue::String("2.5"), 2.5},
        {TBesenValue::String(" 3 "), 3},
        {TBesenValue::String("abc"), 0},
        {TBesenValue::String("inf"), 0},
        {TBesenValue::String(""), 0},
        {TBesenValue::Object("4"), 0},
    };
    for (const auto& [value, number] : cases)
        EXPECT_EQ(H::AsDouble(value), number) << H::AsString(value).toStdString();
}

TEST_F(TBesenUtilsTest, NumbersAreWrittenAsTheEngineWritesThem)
{
    // The list covers both sides of 1e21 and of 1e-6, negative zero, rounding noise such as 0.1 +
    // 0.2, the extreme doubles, NaN and both infinities.
    const double numbers[] = {0.5,     -0.0,     1,        100,      1e21,  1e20,      123456789012345680000.0,
                              1e-6,    1e-7,     1.5e-7,   0.1 + 0.2, -2.5,  5e-324,    1.7976931348623157e308,
                              1234.5678, 1 / 3.0, 2.5e+25,  NAN,      INFINITY, -INFINITY};
    TBesenArguments seen;
    Capture("report", seen);
    for (const double x : numbers) {
        // make is registered again on each pass so that the script reads the current x. String()
        // in the script gives the engine's own text, which NumberToText must match exactly.
        engine.RegisterFunction("make", 0, [x](const TBesenArguments&) { return TBesenValue::Number(x); });
        ASSERT_TRUE(Run({"report(String(make()));"}));
        EXPECT_EQ(H::NumberToText(x), seen[0].Text()) << x;
    }
}

// Running scripts

TEST_F(TBesenUtilsTest, SyntaxErrorShowsTheLinesAroundIt)
{
    // errorLine is the line holding the bad statement, lineCount is the script length, and
    // first..last are the numbered lines the message must quote.
    struct TCase {
        int errorLine;
        int lineCount;
        int first;
        int last;
    };
    for (const TCase& c : {TCase{10, 12, 7, 12}, TCase{1, 12, 1, 4}, TCase{2, 2, 1, 2}, TCase{6, 12, 3, 9}}) {
        QStringList lines;
        for (int i = 1; i <= c.lineCount; ++i)
            lines.append(i == c.errorLine ? QString("var = ;") : QString("var x%1 = %1;").arg(i));
        // boxes keeps messages across runs, so it is cleared to see only this run's message.
        boxes.clear();
        EXPECT_FALSE(Run(lines));
        ASSERT_EQ(boxes.size(), 1);
        // The message is a header line followed by one "n: text" line per quoted line, all joined
        // by CRLF.
        const QStringList shown = boxes[0].split("\r\n");
        EXPECT_TRUE(shown[0].startsWith("SyntaxError: ")) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].endsWith(QString(" on (%1)").arg(c.errorLine))) << shown[0].toStdString();
        QStringList numbered;
        for (int n = c.first; n <= c.last; ++n)
            numbered.append(QString("%1: %2").arg(n).arg(lines[n - 1]));
        EXPECT_EQ(shown.mid(1), numbered) << c.errorLine;
    }
}

TEST_F(TBesenUtilsTest, WhatRanBeforeAnErrorStays)
{
    TBesenArguments seen;
    Capture("report", seen);
    EXPECT_FALSE(Run({"var kept = 'yes';", "null.x;", "kept = 'no';"}));
    ASSERT_TRUE(Run({"report(kept);"}));
    EXPECT_EQ(seen[0].Text(), "yes");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("TypeError: ")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(" on (2)\r\n1: var kept")) << boxes[0].toStdString();
}

TEST(TBesenHelper, ErrorTextClipsTheLinesToTheScript)
{
    EXPECT_EQ(TBesenHelper::ErrorText("E", "m", 0, {"a", "b", "c", "d"}), "E: m on (0)\r\n1: a\r\n2: b\r\n3: c");
    EXPECT_EQ(TBesenHelper::ErrorText("E", "m", 9, {"a"}), "E: m on (9)");
    EXPECT_EQ(TBesenHelper::ErrorText("E", "m", 1, {}), "E: m on (1)");
}

TEST(TBesenHelper, ScriptLinesSplitAtEveryLineBreak)
{
    // CRLF, LF and CR each end a line. A break at the very end adds no empty last line, but an
    // empty line between two breaks is kept, and an empty text gives no lines.
    const QList<std::pair<QString, QStringList>> cases{
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\n", {""}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(TBesenHelper::ScriptLines(text), lines) << text.toStdString();
}

TEST_F(TBesenUtilsTest, StringLiteralsEvaluateToTheTextAndNothingElse)
{
    // Each name tries to break out of a quoted literal or the script around it: quotes, trailing
    // backslashes, raw line breaks and the two Unicode separators, a closing tag, control
    // characters, unpaired surrogates, and a percent escape that must stay as typed.
    const QStringList hostile{
        "plain",
        "quote \" inside",
        "back\\slash\\",
        "end\\",
        "line\r\nbreak\nand\rmore",
        QString("separators \u2028 and \u2029"),
        "\"] = 1; injected = true; topics[\"",
        "\\\"); injected = true; (\"",
        "</script><!--",
        QString("nul ") + QChar(0) + " del " + QChar(0x7F) + " bell " + QChar(7),
        QString("emoji \U0001F600 and ") + QChar(0xDC00) + QChar(0xD800),
        QString("\ufeff bom and \u00e9"),
        "%22 stays",
    };
    TBesenArguments seen;
    Capture("report", seen);
    for (const QString& name : hostile) {
        const QString literal = TBesenHelper::StringLiteral(name);
        // A script string literal may not hold a raw line break or U+2028, so the quoted form must
        // hold none of them.
        EXPECT_FALSE(literal.contains(u'\n') || literal.contains(u'\r') || literal.contains(QChar(0x2028)))
            << literal.toStdString();
        // Used as an object key, the literal must yield exactly one key equal to the original text
        // and leave injected false. Otherwise some of the name ran as code.
        ASSERT_TRUE(Run({"var injected = false, topics = {};", "topics[" + literal + "] = 1;",
                         "report(Object.keys(topics).length, Object.keys(topics)[0], injected);"}))
            << literal.toStdString();
        EXPECT_EQ(seen[0].NumberValue(), 1);
        EXPECT_EQ(seen[1].Text(), name);
        EXPECT_FALSE(seen[2].BooleanValue());
    }
}

// Global functions and Device

TEST_F(TBesenUtilsTest, PrintAppendsToThePageOutput)
{
    QString page;
    // Parse stands in for template expansion: <$x /> expands to X, <$p />
    // to a text that is already a p element.
    TBesenHelper::RegisterOutputFunctions(engine, page, [](const QString& s) {
        return QString(s).replace("<$x />", "X").replace("<$p />", "<P>expanded</P>");
    });
    struct TCase {
        QString call;
        QString output;
    };
    // With a tag and a text, print expands the text and wraps it in that tag. If the expanded text
    // is already an element of that tag, in any letter case, the unexpanded text is written alone.
    // A single argument is written unexpanded, and none or three write nothing. println writes
    // what print would, plus CRLF.
    const QList<TCase> cases{
        {"print('h2', 'Title')", "<h2>Title</h2>"},
        {"print('p', '<P>x</P>')", "<P>x</P>"},
        {"print('p', '<$p />')", "<$p />"},
        {"print('b', 'a <$x />')", "<b>a X</b>"},
        {"print('<$x /> and <i>')", "<$x /> and <i>"},
        {"print(2.5)", "2.5"},
        {"print()", ""},
        {"print('a', 'b', 'c')", ""},
        {"println('h2', 'Title')", "<h2>Title</h2>\r\n"},
        {"println('x')", "x\r\n"},
        {"println()", "\r\n"},
    };
    for (const TCase& c : cases) {
        page.clear();
        ASSERT_TRUE(Run({c.call + ";"}));
        EXPECT_EQ(page, c.output) << c.call.toStdString();
    }
    TBesenArguments lengths;
    Capture("report", lengths);
    // The declared arities are one for alert and two for print and println.
    ASSERT_TRUE(Run({"report(alert.length, print.length, println.length);"}));
    EXPECT_EQ(lengths[0].NumberValue(), 1);
    EXPECT_EQ(lengths[1].NumberValue(), 2);
    EXPECT_EQ(lengths[2].NumberValue(), 2);
}

TEST_F(TBesenUtilsTest, AlertShowsEachArgumentInABoxOfItsOwn)
{
    QString page;
    TBesenHelper::RegisterOutputFunctions(engine, page, [](const QString& s) { return s; });
    // Each argument becomes its own box, in order, with null shown as "null"; alert() with no
    // arguments shows nothing.
    ASSERT_TRUE(Run({"alert('one', 2, null);", "alert();"}));
    EXPECT_EQ(boxes, QStringList({"one", "2", "null"}));
}

TEST_F(TBesenUtilsTest, DeviceIsWin32)
{
    TDeviceCapabilitiesBesenObject::BesenRegister(engine);
    TBesenArguments seen;
    Capture("report", seen);
    // Device is a constructor whose OS reads Win32 and does not change when assigned.
    ASSERT_TRUE(Run({"var device = new Device();", "device.OS = 'other';", "report(device.OS, typeof Device);"}));
    EXPECT_EQ(seen[0].Text(), "Win32");
    EXPECT_EQ(seen[1].Text(), "function");
}

} // namespace
