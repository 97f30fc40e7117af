/*
 * Tests the knowledge base's exports: CSV and TSV tables, a tab-separated report and a constants
 * file under each user locale, then the XML state document and JSON export and import with their
 * options. TSample fills one knowledge base with every kind of value the exports write. Python
 * oracle scripts read most of the produced texts back, so each format is checked by an outside
 * reader as well as by comparing strings. The locale fixture pairs DSession::Init and Finish
 * around the knowledge base, which it creates in SetUp and deletes in TearDown after the sample is
 * dropped.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ConstantNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvJSON.h"
#include "foundation/ZorvXml.h"
#include "tests/engine/EngineTest.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"
#include "tests/support/UserLocale.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using enum KV_JsonOutputOptions;

// Holds a quote, a comma, a non-ASCII letter, a tab and each of CRLF, LF and CR, so every format's
// escaping and line-break handling is exercised.
const QString kHint = QStringLiteral("Say \"hi\", caf\u00E9\tnow\r\nnext\nline\rend");
// A comma, quotes, a tab and a slash, which between them need escaping in CSV, TSV or JSON.
const QString kNoteValue = QStringLiteral("a, \"b\"\tc/d");
constexpr KV_ArgumentOperators EQ = KV_ArgumentOperators::EQ;

// Makes a topic of type T for aKB and expects AddTopic to accept it. The topic is returned whether
// or not it was accepted.
template <typename T>
T* addTopic(DKnowledgeBase& aKB, const char* aName)
{
    auto* topic = new T(&aKB, QString::fromUtf8(aName));
    EXPECT_TRUE(aKB.AddTopic(topic)) << aName;
    return topic;
}

// The value goes through an EQ choice item that lives only for this call.
void setNumber(DVarNode* aVariable, double aValue)
{
    const DChoiceItem item(aValue, QString(), QString(), EQ);
    aVariable->SetValue(&item);
}

void setText(DVarNode* aVariable, const QString& aText)
{
    const DChoiceItem item(aText, QString(), QString(), false, EQ, false);
    aVariable->SetValue(&item);
}

// A knowledge base holding every kind of value the exports write: variables
// without data, ignored, affirmative, textual and numeric; a calculation of a
// constant and one of a variable without data (ERROR_FLAG); a forced goal,
// one forced to ERROR_FLAG, and a group; a constant with a value and one
// without. Ids follow the order of adding, from 1.
struct TSample {
    explicit TSample(DKnowledgeBase& aKB)
    {
        aKB.SetName(QStringLiteral("Demo"));
        age = addTopic<DSimpleVarNode>(aKB, "age");
        empty = addTopic<DSimpleVarNode>(aKB, "empty");
        empty->SetIgnore(true);
        flag = addTopic<DSimpleVarNode>(aKB, "flag");
        setText(flag, QStringLiteral("yes"));
        note = addTopic<DSimpleVarNode>(aKB, "note");
        note->SetHint(kHint);
        setText(note, kNoteValue);
        x = addTopic<DSimpleVarNode>(aKB, "x");
        setNumber(x, 3);
        area = addTopic<DCalcedVarNode>(aKB, "area");
        // Makes the constant pi area's equation, so area evaluates to the value SetConstant gives
        // pi below.
        new DKNode(QStringLiteral("pi"), area->Equation());
        bad = addTopic<DCalcedVarNode>(aKB, "bad");
        // Because bad's equation refers to age, which never gets a value, bad is what every export
        // writes as invalid or null.
        TCreateNode::CreateNode(kvVARH, bad->Equation(), age);
        risk = addTopic<DGoalNode>(aKB, "risk");
        risk->ForceValue(0.25);
        unknown = addTopic<DGoalNode>(aKB, "unknown");
        unknown->ForceValue(ERROR_FLAG);
        DBossNodeList goals(false);
        goals.Add(risk);
        goals.Add(unknown);
        // The group takes the next id after the nine topics, 10, as the JSON results show.
        choice = aKB.CreateGroup(QStringLiteral("choice"), goals, false, false);
        // nothing is added but never set. pi is set without AddConstant, yet every export lists
        // it.
        aKB.AddConstant(QStringLiteral("nothing"));
        aKB.SetConstant(QStringLiteral("pi"), 3.14159265358979);
    }

    DSimpleVarNode* age;
    DSimpleVarNode* empty;
    DSimpleVarNode* flag;
    DSimpleVarNode* note;
    DSimpleVarNode* x;
    DCalcedVarNode* area;
    DCalcedVarNode* bad;
    DGoalNode* risk;
    DGoalNode* unknown;
    DGoalGroupNode* choice;
};

QByteArray fileBytes(const QString& aFileName)
{
    QFile file(aFileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aFileName.toStdString();
    return file.readAll();
}

// ASSERT_TRUE can only return from a void function, which is why this helper returns nothing.
void writeFile(const QString& aFileName, const QByteArray& aBytes)
{
    QFile file(aFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aBytes);
}

QString crlf(const QStringList& aLines)
{
    // Every line, the last included, ends in CRLF, like the exports' own line ends.
    return aLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// What Python's json reads from aText, written again compactly.
QString pythonJson(const QString& aText)
{
    // The text is passed as the script's input, and its output is returned even when it fails,
    // after the failure is recorded.
    const TOracleResult read = RunOracle(QStringLiteral("json_read.py"), {}, aText.toUtf8());
    EXPECT_EQ(read.exitCode, 0) << read.errors.toStdString() << aText.toStdString();
    return read.output;
}

// Under each user locale: the tables, the report and the constants file.
class DKnowledgeBaseExportsUnderLocale : public TUserLocaleTest {
protected:
    void SetUp() override
    {
        TUserLocaleTest::SetUp();
        // The session is started before the knowledge base exists, and TearDown finishes it only
        // after the base is deleted.
        DSession::Init();
        kb = new DKnowledgeBase();
        sample = std::make_unique<TSample>(*kb);
    }
    void TearDown() override
    {
        // The sample's pointers are dropped before kb is deleted.
        sample.reset();
        delete kb;
        DSession::Finish();
        TUserLocaleTest::TearDown();
    }

    // A number text with the user's decimal separator.
    static QString num(const char* aText)
    {
        // Expected numbers are written with '.' and converted, because the exports use the user's
        // decimal separator.
        return QString::fromUtf8(aText).replace(u'.', TFormatSettings::User().DecimalSeparator);
    }

    // Rows follow topic ids, and neither the group nor the constants get a row. unknown, forced to
    // ERROR_FLAG, prints that double with 15 digits, and bad prints invalid.
    QList<QStringList> ExpectedRows(const QString& aHint, const QString& aNoteValue) const
    {
        return {
            {"name", "hint", "type", "value", "forced", "ignored"},
            {"age", "", "data", "", "0", "0"},
            {"empty", "", "data", "", "0", "1"},
            {"flag", "", "data", "yes", "0", "0"},
            {"note", aHint, "data", aNoteValue, "0", "0"},
            {"x", "", "data", "3", "0", "0"},
            {"area", "", "calculation", num("3.14159265358979"), "0", "0"},
            {"bad", "", "calculation", "invalid", "0", "0"},
            {"risk", "", "dependency network", num("0.25"), "1", "0"},
            {"unknown", "", "dependency network", num("1.79769313486232E308"), "1", "0"},
        };
    }

    // The rows of a table as Python's csv reads them.
    QList<QStringList> ReadTable(const QString& aKind, const QString& aText) const
    {
        // tables.py takes the kind and the file name, and prints the rows as a JSON array of
        // string arrays.
        const QString file = dir.File(QStringLiteral("table.") + aKind);
        writeFile(file, aText.toUtf8());
        const TOracleResult read = RunOracle(QStringLiteral("tables.py"), {aKind, file});
        EXPECT_EQ(read.exitCode, 0) << read.errors.toStdString();
        QList<QStringList> rows;
        for (const QJsonValue& row : QJsonDocument::fromJson(read.output.toUtf8()).array())
            rows.append(row.toVariant().toStringList());
        return rows;
    }

    TTempDir dir;
    DKnowledgeBase* kb = nullptr;
    std::unique_ptr<TSample> sample;
};

TEST_P(DKnowledgeBaseExportsUnderLocale, PythonsCsvReadsEveryRowOfBothTables)
{
    // In CSV the hint and note keep every character, so the reader must undo the quoting to match
    // them.
    EXPECT_EQ(ReadTable(QStringLiteral("csv"), kb->CurrentDataAsCSV(QStringLiteral("title"))),
              ExpectedRows(kHint, kNoteValue))
        << "quotes doubled, commas and line breaks inside quoted fields";
    EXPECT_EQ(ReadTable(QStringLiteral("tsv"), kb->CurrentDataAsTSV(QStringLiteral("title"))),
              ExpectedRows(QStringLiteral("Say \"hi\", caf\u00E9  now next line end"),
                           QStringLiteral("a, \"b\"  c/d")))
        << "a tab as two spaces, a line break as a space";

    const QString csv = kb->CurrentDataAsCSV(QString());
    // Under a comma-separator locale 0.25 prints as 0,25 and must be quoted. In other locales that
    // text is absent, so the check expects false.
    const bool commaLocale = TFormatSettings::User().DecimalSeparator == u',';
    EXPECT_EQ(csv.contains(QStringLiteral(",\"0,25\",1,0\r\n")), commaLocale) << "numbers quoted, flags bare";
    // An invalid value stays unquoted, and an empty hint is an empty field.
    EXPECT_TRUE(csv.contains(QStringLiteral("bad,,calculation,invalid,0,0\r\n")));
}

TEST_P(DKnowledgeBaseExportsUnderLocale, TheReportHasItsSectionsInOrder)
{
    const QString file = dir.File(QStringLiteral("report.txt"));
    kb->ExportValuesToTabText(file);
    const QString columns = QStringLiteral("Name\tHint\tValue\tData Needs% (0=has no data, 100=has all data needs met)");
    // The sections come in the order dependency networks, equations, data, constants, and a blank
    // line ends each section except the last. Goals and area show 100 for data needs; bad shows an
    // empty value and 0. The report changes the hint's tab and line breaks to single spaces, yet
    // writes the note's value with its tab unchanged.
    const QString expected = crlf({
        "Dependency Networks", columns,
        "risk\t\t" + num("0.25") + "\t100",
        "unknown\t\t" + num("1.79769313486232E308") + "\t100",
        "",
        "Equations", columns,
        "area\t\t" + num("3.14159265358979") + "\t100",
        "bad\t\t\t0",
        "",
        "Data", "Name\tHint\tValue",
        "age\t\t", "empty\t\t", "flag\t\tyes",
        QStringLiteral("note\tSay \"hi\", caf\u00E9 now next line end\t") + kNoteValue,
        "x\t\t3",
        "",
        "Constants", "Name\tValue",
        "nothing\t", "pi\t" + num("3.14159265358979"),
    });
    EXPECT_EQ(fileBytes(file), expected.toUtf8());

    // An empty knowledge base writes an empty file, not empty section headings.
    DKnowledgeBase bare;
    bare.ExportValuesToTabText(file);
    EXPECT_EQ(fileBytes(file), QByteArray()) << "no sections without topics or constants";
}

TEST_P(DKnowledgeBaseExportsUnderLocale, ConstantsFileRoundTrips)
{
    const QString file = dir.File(QStringLiteral("constants.txt"));
    // One third is written with 15 significant digits, 0.333333333333333.
    kb->SetConstant(QStringLiteral("pi"), 1.0 / 3);
    kb->ExportConstants(file);
    // nothing has no value, so nothing follows its '='.
    EXPECT_EQ(fileBytes(file), crlf({"nothing=", "pi=" + num("0.333333333333333")}).toUtf8());

    // Both are set to 7 first, so the import must overwrite them. nothing comes back as ERROR_FLAG
    // from its empty text.
    kb->SetConstant(QStringLiteral("pi"), 7);
    kb->SetConstant(QStringLiteral("nothing"), 7);
    kb->ImportConstants(file);
    double value;
    kb->GetConstant(QStringLiteral("pi"), value);
    EXPECT_NEAR(value, 1.0 / 3, 1e-15) << "within the 15 digits written";
    kb->GetConstant(QStringLiteral("nothing"), value);
    EXPECT_EQ(value, ERROR_FLAG);
}

TEST_P(DKnowledgeBaseExportsUnderLocale, ConstantsImportSkipsLinesWithoutAName)
{
    // In case one, a line without a name or without '=' is skipped, pi=abc gives ERROR_FLAG,
    // nothing=2,5 gives 2.5 under every locale, and the unknown name is ignored. In case two, LF
    // ends are accepted and the spaces around 2.5 are trimmed, but "nothing " with its trailing
    // space matches no constant. In case three the 15-digit largest double reads as ERROR_FLAG. In
    // case four a UTF-16 file with a byte order mark and no final line break sets pi to 4.
    struct Case {
        QByteArray file;
        double pi;
        double nothing;
    } cases[] = {
        {"=5\r\nabc\r\npi=abc\r\nnothing=2,5\r\nunknown=1\r\n", ERROR_FLAG, 2.5},
        {"pi= 2.5 \nnothing =1\n", 2.5, 7},
        {"pi=1.79769313486232E308\r\n", ERROR_FLAG, 7},
        {QByteArray("\xFF\xFEp\0i\0=\0\x34\0", 10), 4, 7},
    };
    const QString file = dir.File(QStringLiteral("constants.txt"));
    for (const Case& c : cases) {
        kb->SetConstant(QStringLiteral("pi"), 7);
        kb->SetConstant(QStringLiteral("nothing"), 7);
        writeFile(file, c.file);
        kb->ImportConstants(file);
        double value;
        kb->GetConstant(QStringLiteral("pi"), value);
        EXPECT_EQ(value, c.pi) << c.file.toStdString();
        kb->GetConstant(QStringLiteral("nothing"), value);
        EXPECT_EQ(value, c.nothing) << c.file.toStdString();
    }
    EXPECT_EQ(kb->ConstantCount(), 2) << "names the file gives are not added";
    EXPECT_THROW(kb->ImportConstants(dir.File(QStringLiteral("missing.txt"))), EFOpenError);
}

TEST_P(DKnowledgeBaseExportsUnderLocale, AConstantsFileOfManyShortLinesTakesAFewTimesItsSize)
{
    const QString file = dir.File(QStringLiteral("constants.txt"));
    QByteArray lines;
    // 40000 lines spread over the ten names c0 to c9 with values i % 7. The last line for c9 has i
    // = 39999.
    for (int i = 0; i < 40000; ++i)
        lines += "c" + QByteArray::number(i % 10) + "=" + QByteArray::number(i % 7) + "\r\n";
    writeFile(file, lines);
    for (int i = 0; i < 10; ++i)
        kb->AddConstant(QStringLiteral("c%1").arg(i));
    // HeapPeakOf reports the most heap held during the call, or a negative value when it cannot
    // count.
    const qint64 peak = HeapPeakOf([&] { kb->ImportConstants(file); });
    if (peak < 0)
        GTEST_SKIP() << "the heap's peak is counted only under AddressSanitizer";
    // The import may hold no more than eight times the file's size at once.
    EXPECT_LT(peak, 8 * lines.size()) << peak << " bytes at the peak for a file of " << lines.size();
    double value;
    kb->GetConstant(QStringLiteral("c9"), value);
    EXPECT_EQ(value, 39999 % 7) << "the last line of a name sets it";
}

INSTANTIATE_USER_LOCALES(DKnowledgeBaseExportsUnderLocale);

class DKnowledgeBaseExportsTest : public TKnowledgeBaseTest {};

TEST_F(DKnowledgeBaseExportsTest, TheXmlDocumentOfAnEmptyKnowledgeBase)
{
    // An empty knowledge base still writes the utf-16 declaration, the internal DTD and empty
    // elements for the base name and the user fields, with a self-closed topics element.
    const QString expected = crlf({
        "<?xml version='1.0' encoding='utf-16'?>",
        "<!DOCTYPE Kalvorin_State[",
        "<!ELEMENT Kalvorin_State (meta,topics)>",
        "<!ELEMENT meta (knowledgebase,user)>",
        "<!ELEMENT topics (topic+)>",
        "<!ATTLIST knowledgebase name CDATA #IMPLIED>",
        "<!ATTLIST user name CDATA #IMPLIED>",
        "<!ATTLIST user organization CDATA #IMPLIED>",
        "<!ATTLIST user email CDATA #IMPLIED>",
        "<!ATTLIST topic name CDATA #REQUIRED>",
        "<!ATTLIST topic hint CDATA #IMPLIED>",
        "<!ATTLIST topic type CDATA #REQUIRED>",
        "<!ATTLIST topic value CDATA #IMPLIED>",
        "<!ATTLIST topic forced ( 0 | 1 ) \"0\">",
        "<!ATTLIST topic ignored ( 0 | 1 ) \"0\">",
        "]>",
        "<Kalvorin_State>",
        "",
        "  <meta>",
        "    <source>Kalvorin auto-generated</source>",
        "    <knowledgebase>",
        "      <name />",
        "    </knowledgebase>",
        "    <user>",
        "      <name />",
        "      <organization />",
        "      <email />",
        "    </user>",
        "  </meta>",
        "",
        "  <topics />",
        "</Kalvorin_State>",
    });
    EXPECT_EQ(kb->CurrentDataAsXml(QString()), expected);
}

TEST_F(DKnowledgeBaseExportsTest, XmllintAndElementTreeReadTheXmlDocument)
{
    TSample sample(*kb);
    // The user fields hold a non-ASCII letter and the XML specials & and <, which the writer must
    // escape for the readers to give them back.
    DSession::fUserName = QStringLiteral("Ann \u00C5berg");
    DSession::fUserOrganization = QStringLiteral("R&D <lab>");
    DSession::fUserEmailAddress = QStringLiteral("ann@example.org");
    TTempDir dir;
    const QString file = dir.File(QStringLiteral("state.xml"));
    TZorvXmlNode::SaveDocumentToFile(kb->CurrentDataAsXml(QString()), file);
    // The file starts with a UTF-16 little-endian byte order mark, matching the encoding the
    // declaration names.
    EXPECT_TRUE(fileBytes(file).startsWith("\xFF\xFE<\0?\0x\0"));

    // xml_read.py prints the element tree as JSON, each element with its tag, its text and its
    // children.
    const TOracleResult read = RunOracle(QStringLiteral("xml_read.py"), {file});
    ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(read.output.toUtf8()).object();
    auto texts = [](const QJsonValue& anElement) {
        QStringList list;
        for (const QJsonValue& child : anElement[u"children"].toArray())
            list << child[u"tag"].toString() + u'=' + child[u"text"].toString();
        return list;
    };
    const QJsonValue meta = root[u"children"][0];
    EXPECT_EQ(texts(meta), QStringList({"source=Kalvorin auto-generated", "knowledgebase=", "user="}));
    EXPECT_EQ(texts(meta[u"children"][1]), QStringList({"name=Demo"}));
    EXPECT_EQ(texts(meta[u"children"][2]),
              QStringList({QStringLiteral("name=Ann \u00C5berg"), "organization=R&D <lab>", "email=ann@example.org"}));
    const QJsonArray topics = root[u"children"][1][u"children"].toArray();
    // Nine topic elements, one for each topic; the group has none.
    ASSERT_EQ(topics.size(), 9);
    // The hint's CR, LF and CRLF all come back as LF, while its tab is kept.
    EXPECT_EQ(texts(topics[3]),
              QStringList({"name=note", QStringLiteral("hint=Say \"hi\", caf\u00E9\tnow\nnext\nline\nend"), "type=data",
                           "value=" + kNoteValue, "forced=0", "ignored=0"}))
        << "readers turn every line break into LF";
    EXPECT_EQ(texts(topics[6]),
              QStringList({"name=bad", "hint=", "type=calculation", "value=invalid", "forced=0", "ignored=0"}));
    // In XML the ERROR_FLAG value is plain text, so it comes back unchanged rather than as
    // infinity.
    EXPECT_EQ(texts(topics[8]), QStringList({"name=unknown", "hint=", "type=dependency network",
                                             "value=1.79769313486232E308", "forced=1", "ignored=0"}));
}

TEST_F(DKnowledgeBaseExportsTest, CurrentDataAsJsonHoldsDataAndConstants)
{
    setNumber(Add<DSimpleVarNode>(QStringLiteral("x")), 3);
    kb->AddConstant(QStringLiteral("pi"));
    kb->SetConstant(QStringLiteral("pi"), 3.14159265358979);
    // GetDataAsJSON writes compact JSON holding only data variables and constants.
    const QString expected =
        QStringLiteral("{\"data\":[{\"name\":\"x\",\"value\":3}],\"constants\":[{\"name\":\"pi\",\"value\":3.14159265358979}]}");
    EXPECT_EQ(kb->GetDataAsJSON(), expected);
    // Python reads the text and writes it again compactly, giving identical text, so the layout
    // already matches Python's compact form.
    EXPECT_EQ(pythonJson(kb->GetDataAsJSON()), expected);

    DKnowledgeBase full;
    TSample sample(full);
    // Calculations and goals are left out. The ignored variable gets "ignore":true before its
    // value, and the note's quotes and tab are escaped as \" and \t.
    EXPECT_EQ(pythonJson(full.GetDataAsJSON()),
              QStringLiteral("{\"data\":[{\"name\":\"age\",\"value\":null},{\"name\":\"empty\",\"ignore\":true,\"value\":null},"
                             "{\"name\":\"flag\",\"value\":true},{\"name\":\"note\",\"value\":\"a, \\\"b\\\"\\tc/d\"},"
                             "{\"name\":\"x\",\"value\":3}],\"constants\":[{\"name\":\"nothing\",\"value\":null},"
                             "{\"name\":\"pi\",\"value\":3.14159265358979}]}"))
        << "nulls for variables without a value, booleans for affirmative items";
}

TEST_F(DKnowledgeBaseExportsTest, JsonOptionsChooseMembersAndLayout)
{
    DSimpleVarNode* x = Add<DSimpleVarNode>(QStringLiteral("x"));
    x->SetHint(QStringLiteral("h"));
    setNumber(x, 3);
    // No options give {}. The id alone replaces the name. Members always come in the order name,
    // id, hint, type, value. The topic type is the class name, and groups alone give an empty
    // results array because x is in no group. The pretty layout uses CRLF and the indentation
    // shown.
    struct Case {
        KV_JsonOutputOptionsSet options;
        QString json;
    } cases[] = {
        {{}, "{}"},
        {{joIncludeData}, "{\"data\":[{\"name\":\"x\",\"value\":3}]}"},
        {{joIncludeData, joIncludeID}, "{\"data\":[{\"id\":1,\"value\":3}]}"},
        {{joIncludeData, joIncludeID, joIncludeName, joIncludeHint, joIncludeTopicType},
         "{\"data\":[{\"name\":\"x\",\"id\":1,\"hint\":\"h\",\"type\":\"DSimpleVarNode\",\"value\":3}]}"},
        {{joIncludeGroups}, "{\"results\":[]}"},
        {{joPrettyOutput, joIncludeData},
         "{\"data\":\r\n        [ {\"name\":\"x\", \"value\":3}\r\n          ]\r\n      }\r\n  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kb->ExportValuesToJSON(c.options), c.json) << c.json.toStdString();
}

TEST_F(DKnowledgeBaseExportsTest, JsonResultsHoldCalculationsGoalsAndGroups)
{
    TSample sample(*kb);
    // The results hold calculations, goals and the group in id order, 6 to 10, and leave data out.
    // dd is 1 only for bad. Python turns unknown's 15-digit largest double into Infinity.
    const QString pretty = kb->ExportValuesToJSON(
        {joPrettyOutput, joIncludeID, joIncludeTopicType, joIncludeCalcs, joIncludeGoals, joIncludeGroups});
    // Python reads the largest double's 15-digit text as infinity.
    EXPECT_EQ(pythonJson(pretty),
              QStringLiteral("{\"results\":[{\"id\":6,\"type\":\"DCalcedVarNode\",\"value\":3.14159265358979,\"dd\":-1},"
                             "{\"id\":7,\"type\":\"DCalcedVarNode\",\"value\":null,\"dd\":1},"
                             "{\"id\":8,\"type\":\"DGoalNode\",\"forced\":true,\"value\":0.25,\"dd\":-1},"
                             "{\"id\":9,\"type\":\"DGoalNode\",\"forced\":true,\"value\":Infinity,\"dd\":-1},"
                             "{\"id\":10,\"type\":\"DGoalGroupNode\",\"value\":1,\"dd\":-1}]}"));

    const std::unique_ptr<TJsonValue> ours = TJsonValue::ParseJSON(pretty);
    ASSERT_TRUE(ours) << "our reader reads its own pretty text";
    EXPECT_EQ(ours->GetValue(QStringLiteral("results"))->GetItem(3)->GetValue(QStringLiteral("value"))->AsFloat(),
              ERROR_FLAG);
}

TEST_F(DKnowledgeBaseExportsTest, JsonImportAppliesOptionsConstantsAndData)
{
    TSample sample(*kb);
    // clearall empties every value first, which is why age ends without one. Of the constants, an
    // object value gives ERROR_FLAG and the name new is not added. Of the data, the name nobody is
    // skipped and X finds x. The entry with id 4 goes to note, which has that id, rather than to
    // x. risk's text 0.75 becomes a forced value.
    kb->SetDataAsJSON(QStringLiteral(
        "{\"options\":{\"clearall\":true},"
        " \"constants\":[{\"name\":\"pi\",\"value\":3},{\"name\":\"nothing\",\"value\":{\"a\":1}},{\"name\":\"new\",\"value\":1}],"
        " \"data\":[{\"name\":\"nobody\",\"value\":1},"
        "          {\"name\":\"X\",\"value\":\"7\"},"
        "          {\"name\":\"flag\",\"value\":false},"
        "          {\"id\":4,\"name\":\"x\",\"value\":2.5},"
        "          {\"name\":\"empty\",\"ignore\":true,\"value\":null},"
        "          {\"name\":\"risk\",\"value\":\"0.75\"},"
        "          {\"name\":\"unknown\",\"value\":1.79769313486232E308}]}"));

    double value;
    kb->GetConstant(QStringLiteral("pi"), value);
    EXPECT_EQ(value, 3);
    kb->GetConstant(QStringLiteral("nothing"), value);
    EXPECT_EQ(value, ERROR_FLAG) << "an object is no number";
    EXPECT_EQ(kb->ConstantCount(), 2);

    const DChoiceItem* xItem = sample.x->GetValue();
    ASSERT_TRUE(xItem) << "names are found without regard to case";
    // A JSON string becomes a text item, so x now holds the text 7 rather than a number.
    EXPECT_EQ(xItem->AsString(), QStringLiteral("7"));
    EXPECT_EQ(xItem->Origin(), KV_OriginFlags::org_string);
    EXPECT_EQ(xItem->Use(), KV_UseFlags::use_unknown) << "not case-sensitive";
    EXPECT_EQ(xItem->Op(), EQ);
    ASSERT_TRUE(sample.flag->GetValue());
    EXPECT_EQ(sample.flag->GetValue()->AsString(), QStringLiteral("false"));
    // JSON false becomes the text false with negative use.
    EXPECT_EQ(sample.flag->GetValue()->Use(), KV_UseFlags::use_negative);
    ASSERT_TRUE(sample.note->GetValue()) << "the id wins over the name";
    EXPECT_EQ(sample.note->GetValue()->Use(), KV_UseFlags::use_numeric);
    EXPECT_EQ(sample.note->GetValue()->AsFloat(), 2.5);
    EXPECT_TRUE(sample.empty->UserIgnore()) << "ignored after its value is cleared";
    double forced;
    // Forced reports whether the goal is forced; the forced value it writes is not checked here.
    EXPECT_TRUE(sample.risk->Forced(forced));
    EXPECT_EQ(sample.risk->Evaluate(), 0.75);
    EXPECT_EQ(sample.unknown->Evaluate(), ERROR_FLAG);
    EXPECT_FALSE(sample.age->GetValue());
}

TEST_F(DKnowledgeBaseExportsTest, JsonImportClearsSkipsAndStopsAtABadNumber)
{
    TSample sample(*kb);
    // null clears x, and an unknown name with null is skipped without error.
    kb->SetDataAsJSON(QStringLiteral("{\"data\":[{\"name\":\"x\",\"value\":null},{\"name\":\"nobody\",\"value\":null}]}"));
    EXPECT_FALSE(sample.x->GetValue()) << "a null value clears";
    EXPECT_TRUE(sample.flag->GetValue()) << "without clearall the rest stays";

    // The closing brace is missing, so the whole text is refused and no value changes.
    kb->SetDataAsJSON(QStringLiteral("{\"data\":[{\"name\":\"flag\",\"value\":null}]"));
    EXPECT_TRUE(sample.flag->GetValue()) << "a text the reader refuses changes nothing";

    // Entries are applied in order: x is set to 9, then risk's text "high" throws EConvertError,
    // so flag's null is never reached.
    EXPECT_THROW(kb->SetDataAsJSON(QStringLiteral("{\"data\":[{\"name\":\"x\",\"value\":9},"
                                                  "{\"name\":\"risk\",\"value\":\"high\"},"
                                                  "{\"name\":\"flag\",\"value\":null}]}")),
                 EConvertError);
    ASSERT_TRUE(sample.x->GetValue());
    EXPECT_EQ(sample.x->GetValue()->AsFloat(), 9) << "what came before stays applied";
    EXPECT_TRUE(sample.flag->GetValue());
}

TEST_F(DKnowledgeBaseExportsTest, CurrentDataAsJsonRoundTripsThroughTheImport)
{
    TSample sample(*kb);
    // An apostrophe, quotes, a backslash and a slash, each escaped by the writer.
    setText(sample.note, QStringLiteral("it's \"q\" \\ /"));
    const QString json = kb->GetDataAsJSON();
    // The writer escapes ' as \' and / as \/, besides the quote and the backslash.
    EXPECT_TRUE(json.contains(QStringLiteral("\"it\\'s \\\"q\\\" \\\\ \\/\"")));
    kb->ClearAll();
    // The exported text has age as null, so the import must clear the value set here for the texts
    // to match.
    setNumber(sample.age, 1);
    kb->SetDataAsJSON(json);
    EXPECT_EQ(kb->GetDataAsJSON(), json);
    // ClearAll dropped the ignore flag, and the import's "ignore":true restores it.
    EXPECT_TRUE(sample.empty->GetIgnore());
}

}  // namespace
