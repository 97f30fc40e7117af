#include "tests/app/BesenTest.h"

#include <QRegularExpression>

#include <cmath>
#include <thread>

namespace {

using H = TBESENValueHelper;
using TKind = TBesenValue::TKind;

// Engine callbacks

TEST_F(TBesenTest, FunctionsHaveTheirDeclaredLengthAndGetEveryArgument)
{
    TBesenArguments got;
    engine.RegisterFunction("probe", 2, [&got](const TBesenArguments& a) {
        got = a;
        return TBesenValue();
    });
    ASSERT_TRUE(Run({"probe(undefined, null, true, 2.5, 'x\\u00e9', {}, [1, 'b'], {toString: function() { return 'T'; }});"}));
    ASSERT_EQ(got.size(), 8u);
    const QList<std::pair<TKind, QString>> expected{
        {TKind::Undefined, "undefined"}, {TKind::Null, "null"},  {TKind::Boolean, "true"},
        {TKind::Number, "2.5"},          {TKind::String, "xé"},  {TKind::Object, "[object Object]"},
        {TKind::Object, "1,b"},          {TKind::Object, "T"}};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].Kind(), expected[i].first) << i;
        EXPECT_EQ(H::AsString(got[i]), expected[i].second) << i;
    }
    TBesenArguments length;
    Capture("report", length);
    ASSERT_TRUE(Run({"report(probe.length, probe());"}));
    EXPECT_EQ(length[0].NumberValue(), 2);
    EXPECT_EQ(got.size(), 0u);
}

TEST_F(TBesenTest, ResultsReachTheScriptInTheirKind)
{
    const QList<std::pair<TBesenValue, QString>> cases{
        {TBesenValue(), "undefined:undefined"},
        {TBesenValue::Null(), "object:null"},
        {TBesenValue::Boolean(true), "boolean:true"},
        {TBesenValue::Number(0.5), "number:0.5"},
        {TBesenValue::String("a\"b\u00e9\U0001F600"), QString("string:a\"b\u00e9\U0001F600")},
        {TBesenValue::StringArray({"x", "y"}), "object:x,y"},
    };
    TBesenArguments seen;
    Capture("report", seen);
    for (const auto& [value, text] : cases) {
        engine.RegisterFunction("make", 0, [value](const TBesenArguments&) { return value; });
        ASSERT_TRUE(Run({"var v = make(); report(typeof v + ':' + v);"}));
        EXPECT_EQ(seen[0].Text(), text);
    }
}

TEST_F(TBesenTest, TextsCrossInBothDirectionsUnchanged)
{
    // Lone surrogates, a pair, controls and the line separators.
    const QString text = QString("\u00e9\u4e2d\U0001F600\u2028\r\n\t") + QChar(0xD800) + "x" + QChar(0xDC00);
    TBesenArguments seen;
    Capture("report", seen);
    engine.RegisterFunction("make", 0, [text](const TBesenArguments&) { return TBesenValue::String(text); });
    ASSERT_TRUE(Run({"var s = make(); report(s, s.length, s.charCodeAt(2));"}));
    EXPECT_EQ(seen[0].Text(), text);
    EXPECT_EQ(seen[1].NumberValue(), text.size());
    EXPECT_EQ(seen[2].NumberValue(), 0xD83D);
}

// Value conversions

TEST(TBESENValueHelper, AsDoubleReadsStringsWithEitherSeparator)
{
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

TEST_F(TBesenTest, NumbersAreWrittenAsTheEngineWritesThem)
{
    const double numbers[] = {0.5,     -0.0,     1,        100,      1e21,  1e20,      123456789012345680000.0,
                              1e-6,    1e-7,     1.5e-7,   0.1 + 0.2, -2.5,  5e-324,    1.7976931348623157e308,
                              1234.5678, 1 / 3.0, 2.5e+25,  NAN,      INFINITY, -INFINITY};
    TBesenArguments seen;
    Capture("report", seen);
    for (const double x : numbers) {
        engine.RegisterFunction("make", 0, [x](const TBesenArguments&) { return TBesenValue::Number(x); });
        ASSERT_TRUE(Run({"report(String(make()));"}));
        EXPECT_EQ(H::NumberToText(x), seen[0].Text()) << x;
    }
}

// Errors

TEST_F(TBesenTest, SyntaxErrorShowsTheLinesAroundIt)
{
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
        boxes.clear();
        EXPECT_FALSE(Run(lines));
        ASSERT_EQ(boxes.size(), 1);
        const QStringList shown = boxes[0].split("\r\n");
        EXPECT_TRUE(shown[0].startsWith("SyntaxError: ")) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].endsWith(QString(" on (%1)").arg(c.errorLine))) << shown[0].toStdString();
        QStringList numbered;
        for (int n = c.first; n <= c.last; ++n)
            numbered.append(QString("%1: %2").arg(n).arg(lines[n - 1]));
        EXPECT_EQ(shown.mid(1), numbered) << c.errorLine;
    }
}

TEST_F(TBesenTest, ErrorsOfCallbacksCarryTheScriptLine)
{
    engine.RegisterFunction("refuse", 0, [](const TBesenArguments&) -> TBesenValue {
        throw EBesenScriptError("Refusal", "not now");
    });
    engine.RegisterFunction("fail", 0, [](const TBesenArguments&) -> TBesenValue {
        throw EConvertError("bad number");
    });
    engine.RegisterFunction("overflow", 0, [](const TBesenArguments&) -> TBesenValue { throw std::bad_alloc(); });
    EXPECT_FALSE(Run({"var a = 1;", "", "refuse();"}));
    EXPECT_FALSE(Run({"[1].map(function () {", "  fail();", "});"}));
    EXPECT_FALSE(Run({"overflow();"}));
    EXPECT_FALSE(Run({"var e = 0;", "try { refuse(); } catch (x) { e = x.name + '/' + x.message; }", "throw e;"}));
    EXPECT_EQ(boxes, QStringList({"Refusal: not now on (3)\r\n1: var a = 1;\r\n2: \r\n3: refuse();",
                                  "Exception: : bad number on (2)\r\n1: [1].map(function () {\r\n2:   fail();\r\n3: });",
                                  "Exception: : std::bad_alloc on (1)\r\n1: overflow();",
                                  "Error: Refusal/not now on (0)\r\n1: var e = 0;\r\n2: try { refuse(); } catch (x) { "
                                  "e = x.name + '/' + x.message; }\r\n3: throw e;"}));
}

TEST_F(TBesenTest, WhatRanBeforeAnErrorStays)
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

TEST_F(TBesenTest, ScriptsRunInsideCallbacksShareTheEngine)
{
    QStringList included;
    engine.RegisterFunction("include", 1, [this, &included](const TBesenArguments& a) {
        const QString name = H::AsString(a.at(0));
        included.append(name);
        TBesenHelper::ExecuteScript(engine, name == "broken" ? QStringList{"var fromBroken = 1;", "nope();"}
                                                             : QStringList{"var fromInclude = inner + 1;"});
        return TBesenValue();
    });
    TBesenArguments seen;
    Capture("report", seen);
    EXPECT_TRUE(Run({"var inner = 41;", "include('good');", "include('broken');", "report(fromInclude, fromBroken);"}));
    EXPECT_EQ(included, QStringList({"good", "broken"}));
    EXPECT_EQ(seen[0].NumberValue(), 42);
    EXPECT_EQ(seen[1].NumberValue(), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "ReferenceError: identifier 'nope' undefined on (2)\r\n1: var fromBroken = 1;\r\n2: nope();");
}

// Bounds

TEST_F(TBesenTest, EndlessLoopsEndAndTheEngineStaysUsable)
{
    TBesenEngine quick(kMemoryLimit, std::chrono::milliseconds(300));
    // The engine places a time-out on the loop's line or, for a loop
    // statement, sometimes on the line before it.
    const QRegularExpression stopped("^RangeError: the script ran longer than 0.3 seconds and was stopped on \\([12]\\)\r\n");
    quick.RegisterFunction("include", 1, [&quick](const TBesenArguments&) {
        TBesenHelper::ExecuteScript(quick, {"var y = 0;", "for (;;) { y++; }"});
        return TBesenValue();
    });
    const QList<QStringList> scripts{
        {"var x = 0;", "while (true) { x++; }"},
        {"var x = 0;", "while (true) { try { for (;;) {} } catch (e) { x++; } }"},
        // A loop in an included script is reported once, by the outer run.
        {"var x = 0;", "include('loop'); x = 1;"},
    };
    for (const QStringList& script : scripts) {
        boxes.clear();
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(TBesenHelper::ExecuteScript(quick, script));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        ASSERT_EQ(boxes.size(), 1) << script.join(' ').toStdString();
        EXPECT_TRUE(stopped.match(boxes[0]).hasMatch()) << boxes[0].toStdString();
        EXPECT_TRUE(TBesenHelper::ExecuteScript(quick, {"var after = 1;"}));
    }
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(TBesenTest, TimeInMessageBoxesDoesNotCount)
{
    TBesenEngine quick(kMemoryLimit, std::chrono::milliseconds(300));
    TKvMessageBox::SetHandler([this](const QString& aText) {
        boxes.append(aText);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    QString page;
    TBesenHelper::RegisterOutputFunctions(quick, page, [](const QString& s) { return s; });
    // Without the pause the host would end the run when alert returns.
    EXPECT_TRUE(TBesenHelper::ExecuteScript(quick, {"alert('one', 'two');", "var after = 1;"}));
    EXPECT_EQ(boxes, QStringList({"one", "two"}));
}

TEST_F(TBesenTest, AllocatingWithoutEndEndsCleanly)
{
    TBesenEngine small(std::size_t(8) << 20, kTimeLimit);
    const QList<QStringList> scripts{
        {"var s = 'x';", "while (true) { s = s + s; }"},
        {"var a = [];", "while (true) { a.push({n: a.length, t: 'item ' + a.length}); }"},
    };
    for (const QStringList& script : scripts) {
        boxes.clear();
        EXPECT_FALSE(TBesenHelper::ExecuteScript(small, script));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith("Error: the script needed more than 8 MB of memory and was stopped on (2)\r\n"))
            << boxes[0].toStdString();
        EXPECT_TRUE(TBesenHelper::ExecuteScript(small, {"s = null; a = null;", "var fresh = [1, 2, 3].join('-');"}));
    }
}

TEST_F(TBesenTest, DeepRecursionIsAScriptError)
{
    const QList<QStringList> scripts{
        {"function f(n) { return f(n + 1) + 1; }", "f(0);"},
        {"var o = {};", "Object.defineProperty(o, 'x', {get: function () { return this.x; }});", "o.x;"},
        {"var f = function () { return String({toString: f}); };", "f();"},
        {"var f = function () { return [1].map(f); };", "f();"},
        {"var s = new Array(100001).join('(');", "eval(s + '1' + s.replace(/\\(/g, ')'));"},
        {"var a = [];", "for (var i = 0; i < 10000; i++) a = [a];", "JSON.stringify(a);"},
        {"JSON.parse(new Array(100001).join('['));"},
    };
    for (const QStringList& script : scripts) {
        boxes.clear();
        EXPECT_FALSE(Run(script));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith("RangeError: ") && !boxes[0].contains("longer than")) << boxes[0].toStdString();
    }
    EXPECT_TRUE(Run({"var fine = 1;"}));
}

// Helpers

TEST(TBesenHelper, ErrorTextClipsTheLinesToTheScript)
{
    EXPECT_EQ(TBesenHelper::ErrorText("E", "m", 0, {"a", "b", "c", "d"}), "E: m on (0)\r\n1: a\r\n2: b\r\n3: c");
    EXPECT_EQ(TBesenHelper::ErrorText("E", "m", 9, {"a"}), "E: m on (9)");
    EXPECT_EQ(TBesenHelper::ErrorText("E", "m", 1, {}), "E: m on (1)");
}

TEST(TBesenHelper, ScriptLinesSplitAtEveryLineBreak)
{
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

TEST_F(TBesenTest, StringLiteralsEvaluateToTheTextAndNothingElse)
{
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
        EXPECT_FALSE(literal.contains(u'\n') || literal.contains(u'\r') || literal.contains(QChar(0x2028)))
            << literal.toStdString();
        ASSERT_TRUE(Run({"var injected = false, topics = {};", "topics[" + literal + "] = 1;",
                         "report(Object.keys(topics).length, Object.keys(topics)[0], injected);"}))
            << literal.toStdString();
        EXPECT_EQ(seen[0].NumberValue(), 1);
        EXPECT_EQ(seen[1].Text(), name);
        EXPECT_FALSE(seen[2].BooleanValue());
    }
}

TEST_F(TBesenTest, PrintAppendsToThePageOutput)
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
    ASSERT_TRUE(Run({"report(alert.length, print.length, println.length);"}));
    EXPECT_EQ(lengths[0].NumberValue(), 1);
    EXPECT_EQ(lengths[1].NumberValue(), 2);
    EXPECT_EQ(lengths[2].NumberValue(), 2);
}

TEST_F(TBesenTest, AlertShowsEachArgumentInABoxOfItsOwn)
{
    QString page;
    TBesenHelper::RegisterOutputFunctions(engine, page, [](const QString& s) { return s; });
    ASSERT_TRUE(Run({"alert('one', 2, null);", "alert();"}));
    EXPECT_EQ(boxes, QStringList({"one", "2", "null"}));
}

TEST_F(TBesenTest, DeviceIsWin32)
{
    TDeviceCapabilitiesBesenObject::BesenRegister(engine);
    TBesenArguments seen;
    Capture("report", seen);
    ASSERT_TRUE(Run({"var device = new Device();", "device.OS = 'other';", "report(device.OS, typeof Device);"}));
    EXPECT_EQ(seen[0].Text(), "Win32");
    EXPECT_EQ(seen[1].Text(), "function");
}

TEST_F(TBesenTest, HostObjectsRefuseMisuse)
{
    TDeviceCapabilitiesBesenObject::BesenRegister(engine);
    const QList<QStringList> scripts{
        {"Device();"},
        {"Object.getOwnPropertyDescriptor(Device.prototype, 'OS').get.call({});"},
        {"Device.prototype.OS;"},
        {"var d = new Device();", "Duktape.fin(d)(d);", "d.OS;"},
    };
    for (const QStringList& script : scripts) {
        boxes.clear();
        EXPECT_FALSE(Run(script));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith("TypeError: ")) << boxes[0].toStdString();
    }
    // An object that inherits from a device reads it, and its collection
    // leaves the device alone.
    TBesenArguments seen;
    Capture("report", seen);
    ASSERT_TRUE(Run({"var d = new Device();", "var child = Object.create(d);", "report(child.OS);", "child = null;"}));
    engine.CollectGarbage();
    ASSERT_TRUE(Run({"report(d.OS);"}));
    EXPECT_EQ(seen[0].Text(), "Win32");
}

} // namespace
