/*
 * Exercises the script engine wrapper end to end, using the fixture's engine, Run, Capture and the
 * boxes list of messages. Callbacks registered with RegisterFunction receive the script's
 * arguments in their kinds and hand values back, and their errors surface as boxes that carry the
 * numbered script lines. Engines built with explicit memory and time limits are driven into
 * endless loops, long built-in calls, runaway allocation, host object floods and deep recursion.
 * Each bounded case expects exactly one box of the right kind within its time budget, then a
 * successful run on the same engine. Text search built-ins are checked against fixed answers and
 * against definitions written in the script over random texts.
 */
#include "tests/app/BesenTest.h"
#include "tests/support/HeapBytes.h"

#include <QRegularExpression>

#include <thread>

namespace {

// Empty subclass gives these tests a fixture name of their own while inheriting engine, boxes, Run
// and Capture from TBesenTest.
class TBesenEngineTest : public TBesenTest {};

using H = TBESENValueHelper;
using TKind = TBesenValue::TKind;

// Callbacks

TEST_F(TBesenEngineTest, FunctionsHaveTheirDeclaredLengthAndGetEveryArgument)
{
    // Overwritten by each probe call, so the empty second call below must leave it with no
    // elements.
    TBesenArguments got;
    // The declared length 2 is what the script later reads as probe.length, whatever count a call
    // actually passes.
    engine.RegisterFunction("probe", 2, [&got](const TBesenArguments& a) {
        got = a;
        return TBesenValue();
    });
    // Eight arguments cover every kind, including an object whose own toString decides its text.
    ASSERT_TRUE(Run({"probe(undefined, null, true, 2.5, 'x\\u00e9', {}, [1, 'b'],",
                     "      {toString: function() { return 'T'; }});"}));
    ASSERT_EQ(got.size(), 8u);
    // Arrays and plain objects both arrive as Object, and their text is the script's string
    // conversion: [1, 'b'] reads "1,b" and the last object reads "T".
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
    // probe() with no arguments yields an empty list, so arguments are not padded up to the
    // declared length.
    ASSERT_TRUE(Run({"report(probe.length, probe());"}));
    EXPECT_EQ(length[0].NumberValue(), 2);
    EXPECT_EQ(got.size(), 0u);
}

TEST_F(TBesenEngineTest, ResultsReachTheScriptInTheirKind)
{
    // Each host value is paired with what typeof plus concatenation yields in the script: Null has
    // typeof "object", and a string array arrives as an array joined with commas.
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
        // Registering make again each round replaces the previous callback of that name; the
        // lambda holds its own copy of the value.
        engine.RegisterFunction("make", 0, [value](const TBesenArguments&) { return value; });
        ASSERT_TRUE(Run({"var v = make(); report(typeof v + ':' + v);"}));
        // report overwrites seen on every call, so index 0 holds this round's text.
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
    // charCodeAt(2) reads the third UTF-16 unit: é and 中 take one unit each, so index 2 is the
    // high half of the emoji pair, 0xD83D.
    ASSERT_TRUE(Run({"var s = make(); report(s, s.length, s.charCodeAt(2));"}));
    // The lone surrogates come back intact, so the conversion carries UTF-16 units as they are
    // rather than only valid code points.
    EXPECT_EQ(seen[0].Text(), text);
    // Both sides count UTF-16 units, so QString::size and the script's length must agree.
    EXPECT_EQ(seen[1].NumberValue(), text.size());
    EXPECT_EQ(seen[2].NumberValue(), 0xD83D);
}

// Value conversions

TEST_F(TBesenEngineTest, ErrorsOfCallbacksCarryTheScriptLine)
{
    // An EBesenScriptError keeps its own name and message, shown as "Refusal: not now" in the
    // first box.
    engine.RegisterFunction("refuse", 0, [](const TBesenArguments&) -> TBesenValue {
        throw EBesenScriptError("Refusal", "not now");
    });
    engine.RegisterFunction("fail", 0, [](const TBesenArguments&) -> TBesenValue {
        // Other exceptions appear as "Exception: : " followed by their text, as with
        // std::bad_alloc in the third box.
        throw EConvertError("bad number");
    });
    engine.RegisterFunction("overflow", 0, [](const TBesenArguments&) -> TBesenValue { throw std::bad_alloc(); });
    EXPECT_FALSE(Run({"var a = 1;", "", "refuse();"}));
    // An error raised in a callback called from inside a built-in's function is placed on the line
    // of that call, 2.
    EXPECT_FALSE(Run({"[1].map(function () {", "  fail();", "});"}));
    EXPECT_FALSE(Run({"overflow();"}));
    EXPECT_FALSE(Run({"var e = 0;", "try { refuse(); } catch (x) { e = x.name + '/' + x.message; }", "throw e;"}));
    // One box per failed run, in order, with the script lines joined by \r\n after the location.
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
    // The callback runs a second script on the same engine while the outer run is still inside it;
    // this is captured to reach the fixture's engine.
    engine.RegisterFunction("include", 1, [this, &included](const TBesenArguments& a) {
        const QString name = H::AsString(a.at(0));
        included.append(name);
        TBesenHelper::ExecuteScript(engine, name == "broken" ? QStringList{"var fromBroken = 1;", "nope();"}
                                                             : QStringList{"var fromInclude = inner + 1;"});
        return TBesenValue();
    });
    TBesenArguments seen;
    Capture("report", seen);
    // The outer run succeeds though the nested run failed: the nested failure ends only the nested
    // script.
    EXPECT_TRUE(Run({"var inner = 41;", "include('good');", "include('broken');", "report(fromInclude, fromBroken);"}));
    EXPECT_EQ(included, QStringList({"good", "broken"}));
    // fromInclude was computed from the outer script's inner, 41 + 1, so nested scripts share the
    // outer globals.
    EXPECT_EQ(seen[0].NumberValue(), 42);
    // fromBroken keeps its value though its script failed afterwards: what ran before the error
    // stays.
    EXPECT_EQ(seen[1].NumberValue(), 1);
    // Only the nested failure makes a box, with lines counted within the nested script.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "ReferenceError: identifier 'nope' undefined on (2)\r\n1: var fromBroken = 1;\r\n2: nope();");
}

// Bounds

TEST_F(TBesenEngineTest, EndlessLoopsEndAndTheEngineStaysUsable)
{
    // A 300 ms limit keeps every runaway loop short; the memory limit is the fixture's.
    TBesenEngine quick(kMemoryLimit, std::chrono::milliseconds(300));
    // The engine places a time-out on the loop's line or, for a loop
    // statement, sometimes on the line before it.
    const QRegularExpression stopped(
        "^RangeError: the script ran longer than 0.3 seconds and was stopped on \\([12]\\)\r\n");
    // The included loop runs inside the outer run, so its time counts against the outer run's
    // limit.
    quick.RegisterFunction("include", 1, [&quick](const TBesenArguments&) {
        TBesenHelper::ExecuteScript(quick, {"var y = 0;", "for (;;) { y++; }"});
        return TBesenValue();
    });
    // In the second script the stop must pass through the script's own catch, or the while would
    // enter the endless for again.
    const QList<QStringList> scripts{
        {"var x = 0;", "while (true) { x++; }"},
        {"var x = 0;", "while (true) { try { for (;;) {} } catch (e) { x++; } }"},
        // A loop in an included script is reported once, by the outer run.
        {"var x = 0;", "include('loop'); x = 1;"},
    };
    for (const QStringList& script : scripts) {
        boxes.clear();
        // Each run must end well within 5 seconds against a limit of 0.3.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(TBesenHelper::ExecuteScript(quick, script));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        // Exactly one box per script: the include case must not add a second box for the nested
        // run.
        ASSERT_EQ(boxes.size(), 1) << script.join(' ').toStdString();
        EXPECT_TRUE(stopped.match(boxes[0]).hasMatch()) << boxes[0].toStdString();
        // The same engine runs a new script right after the time-out, so the stop leaves it usable
        // and the next run gets its own allowance.
        EXPECT_TRUE(TBesenHelper::ExecuteScript(quick, {"var after = 1;"}));
    }
    // boxes was cleared before the last script, and the successful follow-up added nothing.
    EXPECT_EQ(boxes.size(), 1);
}

// One call of a built-in may run far longer than the stretch of bytecode
// between two checks of the time limit: each of these ran for minutes, or
// past the memory limit, before the limit reached into built-ins.
TEST_F(TBesenEngineTest, LongBuiltInCallsEndAtTheTimeLimit)
{
    const std::chrono::milliseconds limit{1000};
    // Each case spends its time inside one built-in: joining 19999 separators per pass, regular
    // expressions that backtrack over 59 or 45 letters a, pushing texts of 1024 characters,
    // parsing 100000 open parentheses, doubling a text, joining 299999999 empty elements,
    // serializing a chain of a million nested objects, and matching a 65536-unit pattern against
    // 2^22 characters.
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
        // search and match take a text as a regular expression.
        {"var t = 'a';", "while (t.length < 1 << 22) t += t;", "t.search(t.slice(0, 65535) + 'b');"},
        {"var t = 'a';", "while (t.length < 1 << 22) t += t;", "t.match(t.slice(0, 65535) + 'b');"},
    };
    for (const QStringList& script : scripts) {
        // A fresh engine per script with the default memory limit, so only the time limit should
        // end these.
        TBesenEngine quick(TBesenEngine::kDefaultMemoryLimit, limit);
        boxes.clear();
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(TBesenHelper::ExecuteScript(quick, script));
        // One second past the limit is allowed for the stop to take effect.
        EXPECT_LT(std::chrono::steady_clock::now() - started, limit + std::chrono::seconds(1))
            << script.join(' ').toStdString();
        ASSERT_EQ(boxes.size(), 1);
        // Any RangeError passes; the wording and line are not checked here.
        EXPECT_TRUE(boxes[0].startsWith("RangeError: ")) << boxes[0].toStdString();
        // join is a built-in as well: the engine must run it normally once the stopped call has
        // ended.
        EXPECT_TRUE(TBesenHelper::ExecuteScript(quick, {"var after = [1, 2].join('-');"}));
    }
}

// A text search compared the whole pattern at every place: with a text of
// 2^24 characters and a pattern of 2^16 that fails at its last character
// each of these ran for half a minute and more, past any time limit.
TEST_F(TBesenEngineTest, TextSearchesTakeTimeInProportionToTheirTexts)
{
    // Five seconds is far beyond what a search proportional to its text needs, and too little for
    // one that compares the whole pattern at every place.
    TBesenEngine quick(TBesenEngine::kDefaultMemoryLimit, std::chrono::seconds(5));
    TBesenArguments seen;
    // report is registered on this engine, so seen receives only its calls.
    quick.RegisterFunction("report", 1, [&seen](const TBesenArguments& a) {
        seen = a;
        return TBesenValue();
    });
    // The texts are made a step a run: only the searches are timed.
    const QStringList texts{
        "function as(n) { var s = 'a'; while (n-- > 0) s += s; return s; }",
        "var text = as(20);", "text += text;", "text += text;", "text += text;", "text += text;",
        "var pattern = as(16).slice(1) + 'b';",
        "var ending = text + pattern;",
        "var starting = pattern + text;",
    };
    // Each line runs on its own and the globals persist between runs: as(20) gives 2^20 letters a,
    // four doublings give 2^24 = 16777216, and pattern is 65535 letters a then b.
    for (const QString& line : texts)
        ASSERT_TRUE(TBesenHelper::ExecuteScript(quick, {line})) << boxes.join('\n').toStdString();
    // ending holds the pattern right after text, at 16777216; starting holds it only at 0, so
    // indexOf from 1 finds nothing.
    const QList<std::pair<QString, QString>> cases{
        {"text.indexOf(pattern)", "-1"},
        {"text.lastIndexOf(pattern)", "-1"},
        {"text.includes(pattern)", "false"},
        {"text.split(pattern).length", "1"},
        {"text.replace(pattern, 'x') === text", "true"},
        {"ending.indexOf(pattern)", "16777216"},
        {"starting.lastIndexOf(pattern)", "0"},
        {"starting.indexOf(pattern, 1)", "-1"},
        {"ending.split(pattern).map(function (s) { return s.length; }).join()", "16777216,0"},
        {"ending.replace(pattern, '') === text", "true"},
    };
    for (const auto& [expression, result] : cases) {
        boxes.clear();
        EXPECT_TRUE(TBesenHelper::ExecuteScript(quick, {"report(String(" + expression + "));"}))
            << expression.toStdString() << ": " << boxes.join('\n').toStdString();
        // A case that reports nothing shows as a clear text instead of indexing an empty list.
        EXPECT_EQ(seen.size() == 1 ? seen[0].Text() : QString("(nothing reported)"), result) << expression.toStdString();
        // Cleared so a case that reports nothing cannot pass on the previous case's value.
        seen.clear();
    }
}

// The same searches give what they gave when they compared at every place.
TEST_F(TBesenEngineTest, TextSearchesFindWhatTheyFound)
{
    TBesenArguments seen;
    Capture("report", seen);
    // A script literal of seven UTF-16 units: a at 0, the emoji pair at 1 and 2, b at 3, the pair
    // at 4 and 5, c at 6.
    const QString pair = "'a\\ud83d\\ude00b\\ud83d\\ude00c'";
    // Positions are truncated and clamped: 'abcabc'.indexOf('bc', 3.7) starts at 3 and finds 4;
    // NaN and undefined make lastIndexOf start from the end; indexOf() searches for the text
    // "undefined", found at 3. Halves of a surrogate pair match as single units. In '[$&$`$\'$$]'
    // the match c at 2 gives c, then ab, then nothing, then $. search and match treat their text
    // as a regular expression, so '.c' matches at 1.
    const QList<std::pair<QString, QString>> cases{
        {"'abc'.indexOf('')", "0"},
        {"'abc'.indexOf('', 2)", "2"},
        {"'abc'.indexOf('', 5)", "3"},
        {"'abc'.indexOf('', -1)", "0"},
        {"'abc'.lastIndexOf('')", "3"},
        {"'abc'.lastIndexOf('', 1)", "1"},
        {"'abc'.lastIndexOf('', -5)", "0"},
        {"''.indexOf('')", "0"},
        {"''.lastIndexOf('')", "0"},
        {"''.indexOf('a')", "-1"},
        {"'abcabc'.indexOf('abc')", "0"},
        {"'abcabc'.indexOf('abc', 1)", "3"},
        {"'abcabc'.indexOf('abc', 4)", "-1"},
        {"'abcabc'.indexOf('bc', 3.7)", "4"},
        {"'abcabc'.lastIndexOf('abc')", "3"},
        {"'abcabc'.lastIndexOf('abc', 2)", "0"},
        {"'abcabc'.lastIndexOf('abc', 3)", "3"},
        {"'abcabc'.lastIndexOf('abc', -1)", "0"},
        {"'abcabc'.lastIndexOf('c', 1)", "-1"},
        {"'abcabc'.lastIndexOf('abc', NaN)", "3"},
        {"'abcabc'.lastIndexOf('abc', undefined)", "3"},
        {"'an undefined value'.indexOf()", "3"},
        {"'aaa'.indexOf('aa', 1)", "1"},
        {"'aaa'.lastIndexOf('aa')", "1"},
        {"'xyz'.indexOf('xyzw')", "-1"},
        {"'xyz'.lastIndexOf('xyzw')", "-1"},
        {"'h\\u00e9llo w\\u00f6rld'.indexOf('\\u00f6')", "7"},
        {"'h\\u00e9llo w\\u00f6rld'.lastIndexOf('l')", "9"},
        {"'h\\u00e9llo w\\u00f6rld'.lastIndexOf('l', 8)", "3"},
        {"'h\\u00e9llo w\\u00f6rld'.indexOf('l', 4)", "9"},
        {"'\\u4e2d\\u6587\\u4e2d'.lastIndexOf('\\u4e2d', 1)", "0"},
        {pair + ".indexOf('\\ud83d\\ude00')", "1"},
        {pair + ".lastIndexOf('\\ud83d\\ude00')", "4"},
        {pair + ".indexOf('\\ude00')", "2"},
        {pair + ".indexOf('\\ud83d', 2)", "4"},
        {pair + ".lastIndexOf('\\ude00', 4)", "2"},
        {pair + ".lastIndexOf('\\ude00')", "5"},
        {pair + ".indexOf('b\\ud83d')", "3"},
        {"'start middle end'.indexOf('start')", "0"},
        {"'start middle end'.indexOf('end')", "13"},
        {"'start middle end'.lastIndexOf('start')", "0"},
        {"'start middle end'.lastIndexOf('end')", "13"},
        {"'start middle end'.lastIndexOf('end', 12)", "-1"},
        {"'abc'.indexOf('d')", "-1"},
        {"'abc'.includes('bc')", "true"},
        {"'abc'.includes('a', 1)", "false"},
        {"'abc'.includes('')", "true"},
        {"'a,b,,c'.split(',').join('|')", "a|b||c"},
        {"'a,b,,c'.split(',', 2).join('|')", "a|b"},
        {"'abc'.split('').join('|')", "a|b|c"},
        {"''.split('').length", "0"},
        {"''.split(',').length", "1"},
        {"'abab'.split('ab').length", "3"},
        {"'xaay'.split('a').join('|')", "x||y"},
        {"'aaa'.split('aa').join('|')", "|a"},
        {"'ab'.split('abc').join('|')", "ab"},
        {pair + ".split('\\ud83d\\ude00').join('|')", "a|b|c"},
        {pair + ".split('\\ude00').map(function (s) { return s.length; }).join()", "2,2,1"},
        {"'\\u00e9\\u00e9x\\u00e9,x'.split('x').join('|')", "\u00e9\u00e9|\u00e9,|"},
        {"'aXbXc'.replace('X', '-')", "a-bXc"},
        {"'abc'.replace('', '-')", "-abc"},
        {"'abc'.replace('c', '[$&$`$\\'$$]')", "ab[cab$]"},
        {"'abc'.replace('d', 'x')", "abc"},
        {"'abcb'.replace('b', function (m, at, s) { return '[' + m + at + s + ']'; })", "a[b1abcb]cb"},
        {"'\\u00e9\\u00e9x\\u00e9'.replace('x', function (m, at) { return at; })", "\u00e9\u00e92\u00e9"},
        {pair + ".replace('\\ude00', function (m, at) { return at; }).length", "7"},
        {"'a.c abc'.search('b')", "5"},
        {"'a.c abc'.match('.c').index", "1"},
    };
    for (const auto& [expression, result] : cases) {
        // Each case is its own run; report receives the result as a String.
        ASSERT_TRUE(Run({"report(String(" + expression + "));"})) << expression.toStdString();
        // The first argument of the last report call is compared.
        EXPECT_EQ(seen.at(0).Text(), result) << expression.toStdString();
    }
}

// Random texts of ASCII, accented letters, CJK and surrogates, alone and in
// pairs: the built-ins agree with their definitions written out in the script.
TEST_F(TBesenEngineTest, TextSearchesAgreeWithTheirDefinitions)
{
    // The definitions run as bytecode, slowly on a busy machine: the time
    // limit must not be what ends them.
    TBesenEngine roomy(kMemoryLimit, std::chrono::seconds(60));
    TBesenArguments seen;
    // report is registered on this engine, so seen receives only its calls.
    roomy.RegisterFunction("report", 1, [&seen](const TBesenArguments& a) {
        seen = a;
        return TBesenValue();
    });
    // The script compares each built-in with a reference written as a plain loop over substr
    // comparisons, and reports the counts and the first five mismatches escaped.
    ASSERT_TRUE(TBesenHelper::ExecuteScript(roomy, {
        "var seed = 29;",
        "function random(n) { seed = (seed * 69069 + 1) % 4294967296; return Math.floor(seed / 65536) % n; }",
        "var units = ['a', 'b', 'a', '\\u00e9', '\\u4e2d', '\\ud83d', '\\ude00', '\\ud83d\\ude00'];",
        "function text(most) {",
        "  var s = '', n = random(most + 1);",
        "  while (n-- > 0) s += units[random(units.length)];",
        "  return s;",
        "}",
        "function at(s, t, i) { return s.substr(i, t.length) === t; }",
        "function indexOf(s, t, from) {",
        "  for (var i = Math.min(Math.max(from, 0), s.length); i + t.length <= s.length; i++) if (at(s, t, i)) return i;",
        "  return -1;",
        "}",
        "function lastIndexOf(s, t, from) {",
        "  for (var i = Math.min(Math.max(from, 0), s.length - t.length); i >= 0; i--) if (at(s, t, i)) return i;",
        "  return -1;",
        "}",
        "function split(s, t) {",
        "  var parts = [], last = 0, i = indexOf(s, t, 0);",
        "  for (; i >= 0; i = indexOf(s, t, last)) { parts.push(s.slice(last, i)); last = i + t.length; }",
        "  parts.push(s.slice(last));",
        "  return parts;",
        "}",
        "function replace(s, t, by) {",
        "  var i = indexOf(s, t, 0);",
        "  return i < 0 ? s : s.slice(0, i) + by + s.slice(i + t.length);",
        "}",
        "var wrong = [], tried = 0, found = 0;",
        "for (var round = 0; round < 3000; round++) {",
        "  var s = text(12), t = round % 3 ? text(3) : s.substr(random(s.length + 1), random(4)), from = random(16) - 2;",
        "  var got = [s.indexOf(t, from), s.lastIndexOf(t, from), s.indexOf(t), s.lastIndexOf(t)];",
        "  var want = [indexOf(s, t, from), lastIndexOf(s, t, from), indexOf(s, t, 0), lastIndexOf(s, t, s.length)];",
        "  if (t.length > 0) {",
        "    got.push(s.split(t).join('|'));",
        "    want.push(split(s, t).join('|'));",
        "  }",
        "  got.push(s.replace(t, '#'));",
        "  want.push(replace(s, t, '#'));",
        "  if (got.join() !== want.join()) wrong.push(escape(s) + ' ' + escape(t) + ' ' + from + ': ' + escape(got.join()));",
        "  tried++;",
        "  if (want[0] >= 0) found++;",
        "}",
        "report(tried + ' ' + (found > 1000) + ' ' + wrong.slice(0, 5).join('; '));",
    })) << boxes.join('\n').toStdString();
    // All 3000 rounds ran, more than 1000 found a match, and the mismatch list after the last
    // space is empty.
    EXPECT_EQ(seen.at(0).Text(), "3000 true ");
}

TEST_F(TBesenEngineTest, TimeInMessageBoxesDoesNotCount)
{
    // Two boxes of 200 ms each take 400 ms, more than the 300 ms limit.
    TBesenEngine quick(kMemoryLimit, std::chrono::milliseconds(300));
    // Replaces the fixture's handler while still appending each text to boxes.
    TKvMessageBox::SetHandler([this](const QString& aText) {
        boxes.append(aText);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    QString page;
    // The identity function passes output text into page unchanged.
    TBesenHelper::RegisterOutputFunctions(quick, page, [](const QString& s) { return s; });
    // Without the pause the host would end the run when alert returns.
    EXPECT_TRUE(TBesenHelper::ExecuteScript(quick, {"alert('one', 'two');", "var after = 1;"}));
    // alert shows one box per argument, in order.
    EXPECT_EQ(boxes, QStringList({"one", "two"}));
}

TEST_F(TBesenEngineTest, AllocatingWithoutEndEndsCleanly)
{
    // On a busy machine the time limit could end the run before the memory
    // limit does: only the memory limit may end these.
    TBesenEngine small(std::size_t(8) << 20, std::chrono::seconds(60));
    // Both grow without bound: the text doubles each pass, and the array keeps objects whose texts
    // grow with it.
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
        // Dropping both globals lets the same engine allocate again in the next run.
        EXPECT_TRUE(TBesenHelper::ExecuteScript(small, {"s = null; a = null;", "var fresh = [1, 2, 3].join('-');"}));
    }
}

// What a script keeps outside the heap counts toward the memory limit:
// the printing loops ran to their end with a page of 80 MB, and the loop of
// host objects kept half as much again as the limit beside the heap.
TEST_F(TBesenEngineTest, PageOutputAndHostObjectsCountTowardTheMemoryLimit)
{
    // 16 << 20 bytes, reported below as 16 MB.
    const std::size_t limit = std::size_t(16) << 20;
    const std::chrono::seconds timeLimit{60};
    // Each print writes 100000 characters, 400 times over; the third script makes two million host
    // objects.
    const QList<QStringList> scripts{
        {"var s = new Array(100001).join('x');", "for (var i = 0; i < 400; i++) print(s);"},
        {"var s = new Array(100001).join('x');", "for (var i = 0; i < 400; i++) println('p', s);"},
        {"var a = [];", "for (var i = 0; i < 2000000; i++) a.push(new Device());"},
    };
    for (const QStringList& script : scripts) {
        QString page;
        // Measured before the engine exists, so the engine and all it keeps count in the
        // difference.
        const qint64 before = HeapBytesInUse();
        TBesenEngine small(limit, timeLimit);
        TBesenHelper::RegisterOutputFunctions(small, page, [](const QString& aText) { return aText; });
        TDeviceCapabilitiesBesenObject::BesenRegister(small);
        boxes.clear();
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(TBesenHelper::ExecuteScript(small, script)) << script.join(' ').toStdString();
        // Memory must end these long before half the time limit.
        EXPECT_LT(std::chrono::steady_clock::now() - started, timeLimit / 2);
        // Process heap growth may pass the limit by at most an eighth: 16 MB × 9 / 8 = 18 MB.
        EXPECT_LT(HeapBytesInUse() - before, qint64(limit) * 9 / 8) << script.join(' ').toStdString();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith("Error: the script needed more than 16 MB of memory and was stopped on (2)\r\n"))
            << boxes[0].toStdString();
        // What the run kept stays; a run that frees it has room again.
        EXPECT_TRUE(TBesenHelper::ExecuteScript(small, {"s = null; a = null;"}));
        // Only after page is emptied and garbage is collected is a new print of 100000 characters
        // expected to fit.
        page.clear();
        small.CollectGarbage();
        EXPECT_TRUE(TBesenHelper::ExecuteScript(small, {"var t = new Array(100001).join('y');", "print(t);"}))
            << boxes.join('\n').toStdString();
    }
}

// A run that makes host objects as fast as it can ends at its time limit,
// and the engine that holds them all is freed soon after.
TEST_F(TBesenEngineTest, MakingHostObjectsEndsAtTheTimeLimit)
{
    const std::chrono::milliseconds limit{1000};
    // Held in an optional so the engine can be destroyed at a chosen moment and that destruction
    // timed.
    std::optional<TBesenEngine> quick(std::in_place, TBesenEngine::kDefaultMemoryLimit, limit);
    TDeviceCapabilitiesBesenObject::BesenRegister(*quick);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(TBesenHelper::ExecuteScript(*quick, {"var a = [];", "for (;;) a.push(new Device());"}));
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_LT(ended - started, limit + std::chrono::seconds(1));
    ASSERT_EQ(boxes.size(), 1);
    // The limit of 1000 ms is worded as whole seconds, "1 seconds".
    EXPECT_TRUE(boxes[0].startsWith("RangeError: the script ran longer than 1 seconds")) << boxes[0].toStdString();
    // Destroying the engine frees every Device the run made; this must take less than the time
    // limit itself.
    quick.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - ended, limit);
}

TEST_F(TBesenEngineTest, DeepRecursionIsAScriptError)
{
    // Each recurses without end by a different route: plain calls, a getter, toString inside
    // String, a built-in's callback, the parser through eval, serializing 10000 nested arrays, and
    // parsing 100000 brackets.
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
        // A RangeError without the time-out's wording, so a depth limit ended the run.
        EXPECT_TRUE(boxes[0].startsWith("RangeError: ") && !boxes[0].contains("longer than")) << boxes[0].toStdString();
    }
    // The engine stays usable after every overflow.
    EXPECT_TRUE(TBesenHelper::ExecuteScript(roomy, {"var fine = 1;"}));
}

// Host objects

TEST_F(TBesenEngineTest, HostObjectsRefuseMisuse)
{
    // Adds the Device constructor to the fixture's engine.
    TDeviceCapabilitiesBesenObject::BesenRegister(engine);
    // Misuses: calling the constructor without new, calling the OS getter on an ordinary object,
    // reading OS from the prototype, and reading OS after running the object's finalizer by hand
    // through Duktape.fin.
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
    // child reads OS through its prototype d; setting child to null leaves it for the collection
    // below.
    ASSERT_TRUE(Run({"var d = new Device();", "var child = Object.create(d);", "report(child.OS);", "child = null;"}));
    // Collects child between runs, while d is still held by the global.
    engine.CollectGarbage();
    ASSERT_TRUE(Run({"report(d.OS);"}));
    // seen holds the last report, d.OS read after child was collected.
    EXPECT_EQ(seen[0].Text(), "Win32");
}

} // namespace
