/*
 * Exercises the module's session handling: case-insensitive session variables with a KVRT_
 * environment fallback, persistent variables that survive clearing, page strings of the form
 * "<section>_<item>", and the session file named from the project guid. Saved files are read back
 * by the ini_read.py oracle (configparser) to check that values with line breaks are encoded and
 * cannot add sections or keys. Further tests restore the page, history, answers and variables, let
 * the restore mode decide whether to ask first, export and import a session with a check on the
 * project, and find and reset skips. SetUp builds a welcome section of three messages and a
 * summary section, which ends up at index 2 behind the data section.
 */
#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvIniFiles.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/runtime/RuntimeTest.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QRegularExpression>

namespace {

class RuntimeSession : public TSampleModuleTest {
protected:
    void SetUp() override
    {
        TSampleModuleTest::SetUp();
        // A fixed, well-formed guid, so the session file is named by it and the saved project_guid
        // can be matched.
        module->propProjectGuid().SetValue(QStringLiteral("{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}"));
        welcome = new TKvRuntimeMsgSection(module.get());
        module->SetSection(0, welcome);
        for (int i = 0; i < 3; ++i)
            welcome->SetItem(i, new TKvRuntimeMessageItem(welcome));
        summary = new TKvRuntimeSummarySection(module.get());
        module->SetSection(1, summary);
        summary->SetItem(0, new TKvRuntimeSummaryItem(summary, sample.outcome));
        ASSERT_EQ(module->SectionCount(), 3) << "message, data, summary";
    }
    // The session file as configparser reads it: section and key lines.
    QStringList SessionFileRead() const
    {
        // The oracle prints the encoding, the line-ending style, then each section and key line in
        // file order.
        const TOracleResult read = RunOracle(QStringLiteral("ini_read.py"), {module->SessionFilename()});
        EXPECT_EQ(read.exitCode, 0) << read.errors.toStdString();
        return read.output.split(u'\n', Qt::SkipEmptyParts);
    }
    void WriteSession(const QStringList& someDotLines)
    {
        // A fresh session object is filled with raw lines under "[.]", so RestoreSession reads
        // exactly what a test writes.
        module->CreateSession();
        module->Session()->SetStrings(QStringList{"[.]"} + someDotLines);
    }

    TKvRuntimeMsgSection* welcome = nullptr;
    TKvRuntimeSummarySection* summary = nullptr;
};

TEST_F(RuntimeSession, VariablesIgnoreTheCaseOfTheirNamesAndFallBackOnlyToPrefixedEnvironment)
{
    // A missing variable reads as empty, 0 and false rather than failing.
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("missing")), QString());
    EXPECT_EQ(module->GetSessionVariableAsFloat(QStringLiteral("missing")), 0);
    EXPECT_FALSE(module->GetSessionVariableAsBoolean(QStringLiteral("missing")));

    module->SetSessionVariableAsString(QStringLiteral("Name"), QStringLiteral("Ann"));
    EXPECT_TRUE(module->GetSessionVariableExists(QStringLiteral("NAME")));
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("name")), QStringLiteral("Ann"));
    // Setting the same name in another case replaces the value but keeps the first spelling,
    // "Name".
    module->SetSessionVariableAsString(QStringLiteral("nAme"), QStringLiteral("Bo"));
    EXPECT_EQ(module->SessionVariableCount(), 1);
    EXPECT_EQ(module->GetSessionVariableName(0), QStringLiteral("Name"));
    module->SetSessionVariableAsFloat(QStringLiteral("count"), 2.5);
    // A true boolean is stored as the string "1".
    module->SetSessionVariableAsBoolean(QStringLiteral("Done"), true);
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("done")), QStringLiteral("1"));
    EXPECT_TRUE(module->GetSessionVariableAsBoolean(QStringLiteral("done")));
    EXPECT_EQ(module->GetSessionVariableAsFloat(QStringLiteral("COUNT")), 2.5);
    QStringList names;
    for (int i = 0; i < module->SessionVariableCount(); ++i)
        names << module->GetSessionVariableName(i);
    // The names are listed in case-insensitive order: count, Done, Name.
    EXPECT_EQ(names, QStringList({"count", "Done", "Name"}));

    // The environment is consulted only for names starting with KVRT_, matched with exact case.
    // HOME and RUNTIME_ names read as empty.
    qputenv("KVRT_TEST_LEVEL", "3.5");
    qputenv("RUNTIME_TEST_LEVEL", "4");
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("KVRT_TEST_LEVEL")), QStringLiteral("3.5"));
    EXPECT_EQ(module->GetSessionVariableAsFloat(QStringLiteral("KVRT_TEST_LEVEL")), 3.5);
    EXPECT_TRUE(module->GetSessionVariableAsBoolean(QStringLiteral("KVRT_TEST_LEVEL")));
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("RUNTIME_TEST_LEVEL")), QString());
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("HOME")), QString());
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("kvrt_test_level")), QString())
        << "the environment's names are matched exactly";
    qunsetenv("KVRT_TEST_LEVEL");
    qunsetenv("RUNTIME_TEST_LEVEL");
}

TEST_F(RuntimeSession, ClearingKeepsThePersistentVariablesAndTheFontSize)
{
    // Each entry is split at its first '=', so "lang=en=GB" gives "en=GB". The entry with an empty
    // name adds no variable.
    module->SetPersistentSessionVariables({QStringLiteral("site=north"), QStringLiteral("=nameless"),
                                           QStringLiteral("lang=en=GB")});
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("site")), QStringLiteral("north"));
    module->SetSessionVariableAsString(QStringLiteral("site"), QStringLiteral("south"));
    module->SetSessionVariableAsString(QStringLiteral("other"), QStringLiteral("x"));
    // The font size variable also survives clearing, which brings the count to three: site, lang
    // and session_font_size_percent.
    module->IncFontSize();
    module->ClearSessionVariables();
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("site")), QStringLiteral("north"));
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("lang")), QStringLiteral("en=GB"));
    EXPECT_FALSE(module->GetSessionVariableExists(QStringLiteral("other")));
    EXPECT_EQ(module->GetSessionVariableAsFloat(QStringLiteral("session_font_size_percent")), 90);
    EXPECT_EQ(module->SessionVariableCount(), 3);
}

TEST_F(RuntimeSession, PagesReadAndWriteAsSectionAndItemIndexes)
{
    // A page with no item is written as "<section>_", and no page at all as "_".
    EXPECT_EQ(module->PageToString(welcome, welcome->GetItem(2)), QStringLiteral("0_2"));
    EXPECT_EQ(module->PageToString(summary, nullptr), QStringLiteral("2_"));
    EXPECT_EQ(module->PageToString(nullptr, nullptr), QStringLiteral("_"));
    const struct {
        const char* text;
        int section;
        int item;
    } pages[] = {{"0_2", 0, 2}, {"2_", 2, -1}, {"0_x", 0, -1}, {"0_3", 0, -1}, {"0_-1", 0, -1}, {"_", -1, -1},
                 {"x_1", -1, -1}, {"-1_0", -1, -1}, {"3_0", -1, -1}, {"02", -1, -1}, {"", -1, -1}};
    for (const auto& c : pages) {
        TKvRuntimeSection* section = nullptr;
        TKvRuntimeItem* item = nullptr;
        module->StringToPage(QString::fromLatin1(c.text), section, item);
        EXPECT_EQ(section ? module->SectionIndex(section) : -1, c.section) << c.text;
        EXPECT_EQ(item ? section->ItemIndex(item) : -1, c.item) << c.text;
    }
}

TEST_F(RuntimeSession, TheSessionFileIsNamedOnlyByAGuid)
{
    const QString folder = TZorvFileUtils::GetLocalAppDataPath() + QStringLiteral("KalvorinRuntime/");
    const struct {
        const char* guid;
        const char* file;
    } names[] = {{"{6b1e2c7a-3f4d-4e8b-9a21-5c0d7e9f1b36}", "{6b1e2c7a-3f4d-4e8b-9a21-5c0d7e9f1b36}"},
                 {"../../.bashrc", "temp"},
                 {"/tmp/x", "temp"},
                 {"{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}/x", "temp"},
                 {"{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}\n", "temp"},
                 {"{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}\r\n", "temp"},
                 {"\n{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}", "temp"},
                 {"", "temp"}};
    for (const auto& c : names) {
        module->propProjectGuid().SetValue(QString::fromLatin1(c.guid));
        EXPECT_EQ(module->SessionFilename(), folder + QString::fromLatin1(c.file)) << c.guid;
    }
}

TEST_F(RuntimeSession, OnlyVariablesBeginningWithAnUnderscoreReachTheFileWhichConfigparserReads)
{
    module->CreateSession();
    // Only names beginning with '_' are written, so user_id and score stay out of the
    // session_variable_ keys.
    module->SetSessionVariableAsFloat(QStringLiteral("_total"), 12);
    module->SetSessionVariableAsString(QStringLiteral("user_id"), QStringLiteral("ann"));
    module->SetSessionVariableAsString(QStringLiteral("score"), QStringLiteral("3"));
    // Answers go into one section per topic name, here [score] with value=40.
    Answer(sample.score, 40);
    module->SaveSession();
    ASSERT_TRUE(QFile::exists(module->SessionFilename()));
    const QStringList read = SessionFileRead();
    ASSERT_GE(read.size(), 3);
    EXPECT_EQ(read.mid(0, 3), QStringList({"utf-8", "crlf", "[.]"}));
    const QStringList dot = read.mid(3, read.indexOf(QStringLiteral("[name]")) - 3);
    EXPECT_TRUE(dot.contains(QStringLiteral("project_guid={6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}")));
    // The update time is written once, in UTC, as a date and time with seconds.
    EXPECT_EQ(dot.filter(QRegularExpression(
                             QStringLiteral("^session_update_time=\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC$")))
                  .size(),
              1);
    EXPECT_EQ(dot.filter(QStringLiteral("session_variable_")),
              QStringList({"session_variable_name0=_total", "session_variable_value0=12", "session_variable_count=1"}));
    EXPECT_TRUE(read.contains(QStringLiteral("[score]")));
    EXPECT_TRUE(read.contains(QStringLiteral("value=40")));
}

TEST_F(RuntimeSession, AnswersAndVariablesWithLineBreaksComeBackExactlyAndTheFileKeepsItsSections)
{
    module->CreateSession();
    // The typed answer contains CRLF, a "[.]" line and a session_onpage key, so it checks that a
    // value cannot add sections or keys to the file.
    const QString typed = QStringLiteral("x\r\n[.]\r\nsession_onpage=9_9");
    ASSERT_TRUE(module->TopicToDataItem(sample.name)->TryValue(typed));
    const QString note = QStringLiteral("[score]\nvalue=1\r\n\\r ");
    module->SetSessionVariableAsString(QStringLiteral("_note"), note);
    module->SaveSession();

    const QStringList read = SessionFileRead();
    EXPECT_EQ(read.filter(QRegularExpression(QStringLiteral("^\\["))), QStringList({"[.]", "[name]", "[score]", "[smoker]"}));
    EXPECT_FALSE(read.contains(QStringLiteral("session_onpage=9_9")));
    EXPECT_TRUE(read.contains(QStringLiteral("value=\x1Bx\\r\\n[.]\\r\\nsession_onpage=9_9")));
    EXPECT_TRUE(read.contains(QStringLiteral("session_variable_value0=\x1B[score]\\nvalue=1\\r\\n\\\\r\\u0020")));
    // The session data sent keeps that form.
    const QStringList sent = module->GetPhoneHomeData(true).split(QStringLiteral("\r\n"));
    EXPECT_EQ(sent.filter(QRegularExpression(QStringLiteral("^\\["))), QStringList({"[.]", "[name]"}));
    EXPECT_TRUE(sent.contains(QStringLiteral("value=\x1Bx\\r\\n[.]\\r\\nsession_onpage=9_9")));

    // Read back from the file by a fresh session object.
    sample.name->ClearValue();
    module->ClearSessionVariables();
    module->CreateSession();
    module->RestoreSession();
    ASSERT_NE(sample.name->GetValue(), nullptr);
    EXPECT_EQ(sample.name->GetValue()->AsString(), typed);
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("_note")), note);
    EXPECT_EQ(module->cSection(), welcome) << "no page came from the answer";
}

TEST_F(RuntimeSession, RestoringSetsThePageTheHistoryAndTheAnswers)
{
    // The page "9_9" in the history does not exist and is dropped. The completed and reported
    // flags are cleared on restore, so reading them with a default of true gives false.
    WriteSession({"session_onpage=0_1", "session_completed=1", "session_reported=1", "session_history_count=3",
                  "session_history_0=0_0", "session_history_1=9_9", "session_history_2=2_",
                  "session_variable_count=1", "session_variable_name0=_seen", "session_variable_value0=yes"});
    module->Session()->WriteString(QStringLiteral("score"), QStringLiteral("datatype"), QStringLiteral("3"));
    module->Session()->WriteString(QStringLiteral("score"), QStringLiteral("value"), QStringLiteral("80"));
    module->Session()->WriteString(QStringLiteral("score"), QStringLiteral("valueX"), QStringLiteral("80"));
    // The skipped flag in a topic's section is restored onto its data item along with the value.
    module->Session()->WriteString(QStringLiteral("score"), QStringLiteral("skipped"), QStringLiteral("1"));
    module->RestoreSession();
    EXPECT_EQ(module->cSection(), welcome);
    EXPECT_EQ(module->cItem(), welcome->GetItem(1));
    ASSERT_EQ(module->History().Count(), 2) << "a page that does not exist is left out";
    EXPECT_EQ(module->History()[0], welcome->GetItem(0));
    EXPECT_EQ(module->History()[1], summary);
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("_seen")), QStringLiteral("yes"));
    ASSERT_NE(sample.score->GetValue(), nullptr);
    EXPECT_EQ(sample.score->GetValue()->AsFloat(), 80);
    EXPECT_TRUE(module->TopicToDataItem(sample.score)->Skipped());
    EXPECT_FALSE(module->Session()->ReadBool(QStringLiteral("."), QStringLiteral("session_completed"), true));
    EXPECT_FALSE(module->Session()->ReadBool(QStringLiteral("."), QStringLiteral("session_reported"), true));

    // A count no file could hold is bounded by the keys there are; without
    // a page the session starts again at the first one.
    WriteSession({"session_onpage=_", "session_history_count=2147483647", "session_variable_count=2000000000"});
    module->RestoreSession();
    EXPECT_EQ(module->cSection(), welcome);
    EXPECT_EQ(module->cItem(), welcome->GetItem(0));
    EXPECT_EQ(module->History().Count(), 1);
}

TEST_F(RuntimeSession, TheRestoreModeDecidesWhetherToAsk)
{
    const struct {
        qint32 mode;
        const char* page;
        const char* completed;
        const char* reported;
        quint8 answer;
        bool asked;
        bool restored;
    } cases[] = {{1, "0_1", "0", "0", 3, false, false}, {1, "0_0", "0", "0", 3, false, false},
                 {1, "_", "0", "0", 3, false, false},   {1, "0_2", "0", "0", 3, true, true},
                 {1, "0_2", "1", "0", 0, true, false},  {1, "0_2", "1", "1", 3, false, false},
                 {2, "0_1", "1", "1", 3, true, true},   {3, "_", "1", "1", 0, false, true},
                 {0, "0_2", "0", "0", 3, false, false}, {9, "0_2", "0", "0", 3, false, false}};
    for (const auto& c : cases) {
        WriteSession({QStringLiteral("session_onpage=") + QString::fromLatin1(c.page),
                      QStringLiteral("session_completed=") + QString::fromLatin1(c.completed),
                      QStringLiteral("session_reported=") + QString::fromLatin1(c.reported)});
        module->propSessionDataRestore().SetAsInteger(c.mode);
        // The variable "left" is still there afterwards only in the cases where the session was
        // restored.
        module->SetSessionVariableAsString(QStringLiteral("left"), QStringLiteral("over"));
        messages.clear();
        answer = c.answer;
        EXPECT_EQ(module->MaybeRestoreSession(), c.restored) << c.mode << " " << c.page;
        EXPECT_EQ(messages.size(), c.asked ? 1 : 0) << c.mode << " " << c.page;
        if (c.asked) {
            EXPECT_EQ(messages.first(), QStringLiteral("confirmation: msgRestoreYourPreviousSession"));
        }
        EXPECT_EQ(module->GetSessionVariableExists(QStringLiteral("left")), c.restored) << c.mode << " " << c.page;
    }
}

TEST_F(RuntimeSession, ASessionSavedToAFileLoadsBackAndAnotherProjectsOnlyWhenAllowed)
{
    TTempDir dir;
    const QString file = dir.File(QStringLiteral("exported.ini"));
    module->SetSessionVariableAsString(QStringLiteral("_note"), QStringLiteral("ünïcode"));
    module->SaveSessionToFile(file);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The exported file starts with a UTF-8 byte-order mark and then the "[.]" header with CRLF.
    EXPECT_TRUE(saved.readAll().startsWith("\xEF\xBB\xBF[.]\r\n"));

    module->ClearSessionVariables();
    module->LoadSessionFromFile(file);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("_note")), QStringLiteral("ünïcode"));

    module->ClearSessionVariables();
    // A different project guid makes loading warn first. With the answer 0 nothing is loaded, and
    // with 3 the session is loaded anyway.
    module->propProjectGuid().SetValue(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    answer = 0;
    module->LoadSessionFromFile(file);
    EXPECT_EQ(messages, QStringList({"warning: msgSessionDataFromDifferentApp"}));
    EXPECT_FALSE(module->GetSessionVariableExists(QStringLiteral("_note"))) << "refused: nothing changes";
    answer = 3;
    module->LoadSessionFromFile(file);
    EXPECT_EQ(module->GetSessionVariableAsString(QStringLiteral("_note")), QStringLiteral("ünïcode"));
}

// A session file loaded from elsewhere may hold anything: a topic's id whose
// encoded form holds line breaks goes into the session data sent in that
// form, and an outside reader (configparser) finds no section it made.
TEST_F(RuntimeSession, ALoadedFilesEncodedLineBreaksStayEncodedInTheDataSent)
{
    TTempDir dir;
    const QString file = dir.File(QStringLiteral("hostile.ini"));
    // The id is given already in its encoded form, an escape character followed by backslash
    // escapes, so it never appears as real line breaks in the file.
    const QString hostileId = QStringLiteral("\x1B" "7\\r\\n[evil]\\r\\nvalue=9");
    TZorvFileUtils::SaveFileAtomically(
        file, (QStringLiteral("[.]\r\nproject_guid={6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}\r\n[ghost]\r\nid=") +
               hostileId + QStringLiteral("\r\nvalue=1\r\n"))
                  .toUtf8());
    module->LoadSessionFromFile(file);
    ASSERT_TRUE(messages.isEmpty());

    const QString sent = dir.File(QStringLiteral("sent.ini"));
    // The data sent is written with a trailing CRLF, so the oracle reads it as a whole INI file
    // and finds only the [.] and [ghost] sections, with the id still encoded.
    TZorvFileUtils::SaveFileAtomically(sent, (module->GetPhoneHomeData(true) + QStringLiteral("\r\n")).toUtf8());
    const TOracleResult read = RunOracle(QStringLiteral("ini_read.py"), {sent});
    ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString();
    const QStringList lines = read.output.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\["))), QStringList({"[.]", "[ghost]"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("id=") + hostileId));
}

TEST_F(RuntimeSession, SkipsAreFoundAndReset)
{
    EXPECT_FALSE(module->HasSkips());
    // Skipping any data item is enough for HasSkips, and ResetSkips clears it again.
    module->TopicToDataItem(sample.smoker)->Skip();
    EXPECT_TRUE(module->HasSkips());
    module->ResetSkips();
    EXPECT_FALSE(module->HasSkips());
}

}  // namespace
