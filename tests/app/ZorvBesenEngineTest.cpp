#include "tests/app/BesenTest.h"

#include <QRegularExpression>

#include <thread>

namespace {

class TBesenEngineTest : public TBesenTest {};

using H = TBESENValueHelper;
using TKind = TBesenValue::TKind;

// Callbacks

TEST_F(TBesenEngineTest, FunctionsHaveTheirDeclaredLengthAndGetEveryArgument)
{
    TBesenArguments got;
    engine.RegisterFunction("probe", 2, [&got](const TBesenArguments& a) {
        got = a;
        return TBesenValue();
    });
    ASSERT_TRUE(Run({"probe(undefined, null, true, 2.5, 'x\\u00e9', {}, [1, 'b'],",
                     "      {toString: function() { return 'T'; }});"}));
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

TEST_F(TBesenEngineTest, ResultsReachTheScriptInTheirKind)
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

TEST_F(TBesenEngineTest, TextsCrossInBothDirectionsUnchanged)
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

TEST_F(TBesenEngineTest, ErrorsOfCallbacksCarryTheScriptLine)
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
                                  "Exception: : bad number on (2)\r\n"
                                  "1: [1].map(function () {\r\n2:   fail();\r\n3: });",
                                  "Exception: : std::bad_alloc on (1)\r\n1: overflow();",
                                  "Error: Refusal/not now on (0)\r\n1: var e = 0;\r\n2: try { refuse(); } catch (x) { "
                                  "e = x.name + '/' + x.message; }\r\n3: throw e;"}));
}

TEST_F(TBesenEngineTest, ScriptsRunInsideCallbacksShareTheEngine)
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

TEST_F(TBesenEngineTest, EndlessLoopsEndAndTheEngineStaysUsable)
{
    TBesenEngine quick(kMemoryLimit, std::chrono::milliseconds(300));
    // The engine places a time-out on the loop's line or, for a loop
    // statement, sometimes on the line before it.
    const QRegularExpression stopped(
        "^RangeError: the script ran longer than 0.3 seconds and was stopped on \\([12]\\)\r\n");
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

// One call of a built-in may run far longer than the stretch of bytecode
// between two checks of the time limit: each of these ran for minutes, or
// past the memory limit, before the limit reached into built-ins.
TEST_F(TBesenEngineTest, LongBuiltInCallsEndAtTheTimeLimit)
{
    const std::chrono::milliseconds limit{1000};
    const QList<QStringList> scripts{
        {"for (;;) new Array(20000).join('yz').length;"},
        {"/(a|aa)*c/.test(new Array(60).join('a'));"},
        {"var k = new Array(1025).join('k'), a = [];", "for (;;) a.push(k + a.length);"},
        {"eval(new Array(100001).join('('));"},
        {"var s = 'x';", "while (true) { s = !s + s; }"},
        {"/^(a+)+$/.test(new Array(46).join('a') + '!');"},
        {"new Array(300000000).join();"},
        {"var o = {};", "for (var i = 0; i < 1000000; i++) o = {o: o};", "JSON.stringify(o);"},
        {"for (;;) { try { /^(a+)+$/.test(new Array(46).join('a') + '!'); } catch (e) {} }"},
    };
    for (const QStringList& script : scripts) {
        TBesenEngine quick(TBesenEngine::kDefaultMemoryLimit, limit);
        boxes.clear();
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(TBesenHelper::ExecuteScript(quick, script));
        EXPECT_LT(std::chrono::steady_clock::now() - started, limit + std::chrono::seconds(1))
            << script.join(' ').toStdString();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith("RangeError: ")) << boxes[0].toStdString();
        EXPECT_TRUE(TBesenHelper::ExecuteScript(quick, {"var after = [1, 2].join('-');"}));
    }
}

TEST_F(TBesenEngineTest, TimeInMessageBoxesDoesNotCount)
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

TEST_F(TBesenEngineTest, AllocatingWithoutEndEndsCleanly)
{
    // On a busy machine the time limit could end the run before the memory
    // limit does: only the memory limit may end these.
    TBesenEngine small(std::size_t(8) << 20, std::chrono::seconds(60));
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

TEST_F(TBesenEngineTest, DeepRecursionIsAScriptError)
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
    // Compiling the deepest of these takes seconds on a busy machine: the
    // time limit must not be what ends them.
    TBesenEngine roomy(kMemoryLimit, std::chrono::seconds(60));
    for (const QStringList& script : scripts) {
        boxes.clear();
        EXPECT_FALSE(TBesenHelper::ExecuteScript(roomy, script));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith("RangeError: ") && !boxes[0].contains("longer than")) << boxes[0].toStdString();
    }
    EXPECT_TRUE(TBesenHelper::ExecuteScript(roomy, {"var fine = 1;"}));
}

// Host objects

TEST_F(TBesenEngineTest, HostObjectsRefuseMisuse)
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
