/*
 * Tests that save a runtime module to its compressed file and read it back. A designed module is
 * saved, inflated, walked by an outside oracle script, read again and saved a second time to check
 * that every byte is kept. Other tests edit the inflated content and read it through ReadFailure
 * to probe the version words, unknown section types, the text bound, legacy pictures, an empty
 * project guid and a plain password. The rest cover development-mode loading, the session opener,
 * backups and session files. The helpers build records with the same TMemoryStream writers the
 * module uses, so the byte patterns they search for and splice in match what the writer emits.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/uKVEng_DbLink.h"
#include "engine/uKVEng_DbSources.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_Security.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFileStream.h"
#include "foundation/ZorvImageList.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStream.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/runtime/RuntimeTest.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/HugeText.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>

namespace {

// With QUENLAR_MODULE_CORPUS naming a folder, the tests leave the module
// files they write there: the seed corpus of the module-file fuzzer.
void addToCorpus(const QString& aName, const QByteArray& aBytes)
{
    // An unset or empty variable makes this a no-op, so normal runs write nothing outside the temp
    // folder.
    const QString corpus = qEnvironmentVariable("QUENLAR_MODULE_CORPUS");
    if (corpus.isEmpty())
        return;
    QFile file(QDir(corpus).filePath(aName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aBytes);
}

QByteArray fileBytes(const QString& aFileName)
{
    QFile file(aFileName);
    // An unreadable file yields an empty array, so a later comparison fails instead of the helper
    // throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The inflated content of a module file.
QByteArray inflated(const QString& aFileName)
{
    TZorvFileLoadStream stream(aFileName);
    QByteArray content;
    char chunk[4096];
    // Reads in 4 kB chunks until a read returns zero or less; the load stream hands back the
    // inflated bytes, not the file's compressed ones.
    for (qint64 n = stream.Read(chunk, sizeof chunk); n > 0; n = stream.Read(chunk, sizeof chunk))
        content.append(chunk, n);
    return content;
}

// aText as a stored String: its count of UTF-16 units, then the units.
QByteArray stringRecord(const QString& aText)
{
    // Written by the module's own string writer, so indexOf and replace find exactly the bytes a
    // saved module holds.
    TMemoryStream stream;
    stream.WriteString(aText);
    return stream.Data();
}

QByteArray intRecord(qint32 aValue)
{
    TMemoryStream stream;
    // The tests splice this over 4-byte words of the content, such as the leading version word.
    stream.WriteInt(aValue);
    return stream.Data();
}

class RuntimeModuleFile : public TSampleModuleTest {
protected:
    void SetUp() override
    {
        TSampleModuleTest::SetUp();
        // Only a path; nothing exists there until a test saves.
        file = dir.File(QStringLiteral("sample.kvr"));
    }
    // A module with sections of every kind, items, tags, settings and a password.
    void Design()
    {
        // Each value is picked so the walk and the reload can check it: a caption, a password that
        // must be stored hashed, a non-default sort method and an open script.
        module->propCaption().SetValue(QStringLiteral("Health check"));
        module->propPassword().SetValue(QStringLiteral("designer's secret"));
        module->propDataSortMethod().SetAsInteger(1);
        module->propOnOpenScript().SetValue(QStringLiteral("OPEN_SCRIPT"));
        module->textTags().SetDefaultTag(QStringLiteral("XHTML_PAGE_MESSAGE"), QStringLiteral("<p>page</p>"), QString());
        module->coreTags().SetDefaultTag(QStringLiteral("core"), QStringLiteral("core text"), QString());
        QImage dot(2, 1, QImage::Format_RGBA8888);
        dot.fill(Qt::blue);
        module->imageTags().SetDefaultTag(QStringLiteral("dot"), dot, QStringLiteral("a dot"));

        auto* welcome = new TKvRuntimeMsgSection(module.get());
        module->SetSection(0, welcome);
        welcome->propTitle().SetValue(QStringLiteral("Welcome section"));
        auto* message = new TKvRuntimeMessageItem(welcome);
        welcome->SetItem(0, message);
        message->textTags().SetTag(QStringLiteral("XHTML_DIV_CONTENT"), QStringLiteral("DE"), QStringLiteral("Hallo"),
                                   QString());
        // A summary section over the outcome topic with three items; the walk lists three summary
        // items for it.
        auto* summary = new TKvRuntimeSummarySection(module.get(), sample.outcome, 3);
        module->SetSection(1, summary);
        summary->propSortOrder().SetAsInteger(2);
        // Appending at SectionCount puts the report last; upkeep later inserts a data section
        // before the summary, which is why the walk shows four sections.
        module->SetSection(module->SectionCount(), new TKvRuntimeReportBuilderSection(module.get(), sample.goals));
        // Two data items get non-default properties so the reload can check that per-item settings
        // survive.
        module->TopicToDataItem(sample.score)->propMinValue().SetValue(QStringLiteral("0"));
        module->TopicToDataItem(sample.smoker)->propDataType().SetAsInteger(1);
    }
    QStringList Walk(const QByteArray& aFile)
    {
        // The oracle reads the raw compressed bytes; a non-zero exit is reported with its errors
        // and output, but the lines are still returned for the checks that follow.
        const TOracleResult walked = RunOracle(QStringLiteral("runtime_module.py"), {}, aFile);
        EXPECT_EQ(walked.exitCode, 0) << walked.errors.toStdString() << walked.output.toStdString();
        return walked.output.split(u'\n', Qt::SkipEmptyParts);
    }
    // The failure of reading aContent (inflated) as a module; "read" when it reads.
    QString ReadFailure(const QByteArray& aContent)
    {
        try {
            TMemoryStream stream(aContent);
            // A throwing read returns the message of any Exception; other exception types are not
            // caught and fail the test.
            TKvRuntimeModule read(stream, file);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("read");
    }

    TTempDir dir;
    QString file;
};

TEST_F(RuntimeModuleFile, AnOutsideReaderWalksEveryFieldAndSaveLoadSaveKeepsEveryByte)
{
    Design();
    module->SaveToFile(file);
    // A successful save clears the dirty flag.
    EXPECT_FALSE(module->dirty());
    const QByteArray first = fileBytes(file);
    addToCorpus(QStringLiteral("designed.kvr"), first);

    const QByteArray content = inflated(file);
    // The first two 4-byte words are zero: the file version and a second word that must stay 0, as
    // the version test shows.
    EXPECT_EQ(content.left(8), QByteArray(8, '\0'));
    EXPECT_TRUE(content.mid(8).startsWith("(header")) << "the knowledge-base stream's header text";

    const QStringList walked = Walk(first);
    ASSERT_FALSE(walked.isEmpty());
    EXPECT_EQ(walked.first(), QStringLiteral("file 0"));
    EXPECT_EQ(walked.filter(QStringLiteral("kb counts")), QStringList({"kb counts 1 2 0 3 6"}));
    EXPECT_TRUE(walked.contains(QStringLiteral("dbcfg 0 0 6 0"))) << "a link record for every topic";
    EXPECT_EQ(walked.filter(QStringLiteral("module ")),
              QStringList({"module strRuntimeModule | " + module->GetID() + " | 1/0 1/0"}));
    const QStringList settings = walked.filter(QRegularExpression(QStringLiteral("^setting ")));
    // The settings lines are matched by position, so the oracle's order of settings matters to
    // these checks.
    ASSERT_EQ(settings.size(), 16);
    EXPECT_EQ(settings[2], QStringLiteral("setting Health check 0.0"));
    EXPECT_EQ(settings[3], QStringLiteral("setting <lock> 0.0")) << "the password is stored only as its hash";
    EXPECT_EQ(settings[9], QStringLiteral("setting  1.0"));
    EXPECT_EQ(settings[10], "setting " + module->propProjectGuid().Value() + " 0.0");
    EXPECT_EQ(walked.filter(QStringLiteral("data-item ")),
              QStringList({QStringLiteral("data-item name %1").arg(sample.name->GetID()),
                           QStringLiteral("data-item score %1").arg(sample.score->GetID()),
                           QStringLiteral("data-item smoker %1").arg(sample.smoker->GetID())}));
    // The data section sits between the message and summary sections; upkeep made it, since Design
    // never adds one.
    const qsizetype sections = walked.indexOf(QStringLiteral("section message Welcome section"));
    ASSERT_GE(sections, 0);
    EXPECT_EQ(walked.mid(sections, 10),
              QStringList({"section message Welcome section", "  item message - 0 XHTML_DIV_CONTENT",
                           "section data strDataSectionTitle", "section summary strSummary - outcome",
                           QStringLiteral("  item summary outcome %1 XHTML_DIV_CONTENT").arg(sample.outcome->GetID()),
                           QStringLiteral("  item summary outcome %1 XHTML_DIV_CONTENT").arg(sample.outcome->GetID()),
                           QStringLiteral("  item summary outcome %1 XHTML_DIV_CONTENT").arg(sample.outcome->GetID()),
                           "section report goals",
                           QStringLiteral("  item report outcome %1 XHTML_DIV_CONTENT").arg(sample.outcome->GetID()),
                           QStringLiteral("  item report health %1 XHTML_DIV_CONTENT").arg(sample.health->GetID())}));
    // The file ends with no images, one core tag and no spare words used.
    EXPECT_EQ(walked.mid(walked.size() - 4),
              QStringList({"images 0", "core-tags 1", "spares-used 0", "end"}));

    TKvRuntimeModule read(file);
    // A module read from a file owns its knowledge base and is not in development mode.
    EXPECT_TRUE(read.ownsKB());
    EXPECT_FALSE(read.DevMode());
    EXPECT_FALSE(read.dirty());
    EXPECT_EQ(read.propCaption().Value(), QStringLiteral("Health check"));
    EXPECT_TRUE(read.propPassword().Matches(QStringLiteral("designer's secret")));
    EXPECT_EQ(read.GetID(), module->GetID());
    ASSERT_EQ(read.SectionCount(), 4);
    EXPECT_EQ(read.GetSection(2)->ItemCount(), 3);
    // The data section is not trusted from the file; it is rebuilt and holds two items.
    EXPECT_EQ(read.GetSection(1)->ItemCount(), 2) << "the data section is filled again";
    EXPECT_EQ(read.GetSection(0)->GetItem(0)->textTags().Status(), module->GetSection(0)->GetItem(0)->textTags().Status());
    EXPECT_EQ(read.TopicToDataItem(read.itsKB()->GetNamedObject(QStringLiteral("smoker")))->propDataType().AsInteger(), 1);
    const QString again = dir.File(QStringLiteral("again.kvr"));
    read.SaveToFile(again);
    // Save, load and save again must give identical bytes, so no field may be dropped or
    // reordered.
    EXPECT_EQ(fileBytes(again), first);
}

TEST_F(RuntimeModuleFile, TheFileVersionMayBeAnyNumberButANegativeOne)
{
    module->SaveToFile(file);
    const QByteArray content = inflated(file);
    // Version 7 reads; of the values tried, only -1 is refused.
    EXPECT_EQ(ReadFailure(intRecord(7) + content.mid(4)), QStringLiteral("read"));
    EXPECT_EQ(ReadFailure(intRecord(-1) + content.mid(4)), QStringLiteral("bogus file version"));
    // Cutting the last word, or half of it, still reads, so the trailing version word is optional.
    EXPECT_EQ(ReadFailure(content.left(content.size() - 4)), QStringLiteral("read")) << "the last version word missing";
    EXPECT_EQ(ReadFailure(content.left(content.size() - 2)), QStringLiteral("read"));
    // A 1 in the second word, in place of 0, gives an error that names that check.
    EXPECT_TRUE(ReadFailure(content.left(4) + intRecord(1) + content.mid(8))
                    .contains(QStringLiteral("TKvRuntimeModule.LoadFromFile (1)")));
    // Cutting 12 bytes reaches the core tags, and the read must fail.
    EXPECT_NE(ReadFailure(content.left(content.size() - 12)), QStringLiteral("read"));
    // Failed reads must free the knowledge base they opened and clear the reading flag.
    EXPECT_EQ(DSession::KbCount(), 1) << "only the sample's knowledge base is open";
    EXPECT_FALSE(DSession::gReading);
}

TEST_F(RuntimeModuleFile, AnUnknownSectionTypeIsAClearErrorAndLeavesNoModule)
{
    auto* section = new TKvRuntimeMsgSection(module.get());
    module->SetSection(0, section);
    section->propTitle().SetValue(QStringLiteral("Find me"));
    module->SaveToFile(file);
    QByteArray content = inflated(file);
    // The section record: its type, an empty text-tag database, then its title.
    const qsizetype title = content.indexOf(stringRecord(QStringLiteral("Find me")));
    // The type word lies 12 bytes before the title, after an 8-byte empty text-tag database, so
    // the title must start past byte 12.
    ASSERT_GT(title, 12);
    ASSERT_EQ(content.mid(title - 12, 4), intRecord(rstMessage));
    addToCorpus(QStringLiteral("message.kvr"), fileBytes(file));
    // Type 4 is not a section type the reader knows.
    content.replace(title - 12, 4, intRecord(4));
    EXPECT_EQ(ReadFailure(content), QStringLiteral("TKvRuntimeModule.LoadFromStream: unknown section type 4"));
    EXPECT_EQ(DSession::KbCount(), 1);
    EXPECT_FALSE(DSession::gReading);

    // Read into a module over a knowledge base, the failure leaves it with
    // its own data items and no sections read so far.
    TMemoryStream stream(content);
    // Reading into an existing module throws; its sections are gone, but the three data items it
    // made from its own knowledge base remain.
    EXPECT_THROW(module->LoadFromFile(stream, file), KalvorinStreamReadException);
    EXPECT_EQ(module->SectionCount(), 0);
    EXPECT_EQ(module->DataItemCount(), 3);
    module->SetSection(0, new TKvRuntimeSummarySection(module.get()));
    // Adding a summary makes upkeep insert a data section before it, giving two sections.
    EXPECT_EQ(module->SectionCount(), 2) << "upkeep runs again after the failed read";
}

// A module file of a few hundred kB can inflate to hundreds of MB: a text
// tag one character longer than the longest text is refused at its count,
// whichever way the file is read, and leaves no module.
TEST_F(RuntimeModuleFile, AModuleFileHoldsNoTextPastTheBound)
{
    const QString marker = QStringLiteral("the page");
    module->textTags().SetDefaultTag(QStringLiteral("XHTML_PAGE_MESSAGE"), marker, QString());
    TMemoryStream content;
    module->SaveToFile(content);
    // Each UTF-16 character takes 2 bytes, so a text of half the run limit plus one character is 2
    // bytes past the limit: at 64 MB, that is 32 M characters plus one.
    WriteWithHugeText(file, content.Data(), marker, TZorvFileLoadStream::kMaxInflatedRunBytes / 2 + 1);
    // Both ways of opening a file must hit the same bound: the constructor from a file name and
    // the session opener from compressed bytes in memory.
    const std::function<void()> reads[] = {
        [&] { TKvRuntimeModule read(file); },
        [&] { DSession::OpenRuntimeModuleFromCompressedStream(std::make_unique<TMemoryStream>(fileBytes(file))); },
    };
    for (const auto& read : reads) {
        try {
            read();
            // Reaching this line means the read did not throw.
            ADD_FAILURE() << "read";
        } catch (const KalvorinStreamReadException& e) {
            EXPECT_EQ(e.Message(), "The compressed data holds a run of more than 64 MB (a text of more than 32 M "
                                   "characters), the most one may take.");
        }
        EXPECT_EQ(DSession::KbCount(), 1) << "only the sample's knowledge base is open";
        EXPECT_FALSE(DSession::gReading);
    }
}

TEST_F(RuntimeModuleFile, LegacyPicturesBecomeImageTagsAndAreWrittenBackAsTags)
{
    module->SaveToFile(file);
    QByteArray content = inflated(file);
    // The content ends with the empty image list, the core tags (no defaults,
    // no languages) and two version words.
    ASSERT_EQ(content.right(20), QByteArray(20, '\0'));
    TZorvImageList legacy;
    QImage red(3, 2, QImage::Format_RGBA8888);
    red.fill(Qt::red);
    const QString picture = dir.File(QStringLiteral("red.png"));
    ASSERT_TRUE(red.save(picture));
    legacy.AddImage(QStringLiteral("first"), picture);
    legacy.AddImage(QStringLiteral("second"), picture);
    TMemoryStream list;
    legacy.SaveToStream(list);
    // Replaces only the image list's 4-byte count with a full legacy list and keeps the 16 bytes
    // after it.
    content.replace(content.size() - 20, 4, list.Data());

    TMemoryStream stream(content);
    TKvRuntimeModule read(stream, file);
    // Each of the two pictures becomes an image tag named as it was added.
    EXPECT_EQ(read.imageTags().Status(), QStringLiteral("{2}"));
    EXPECT_EQ(read.imageTags().TagBitmap(QStringLiteral("second"), QString()).size(), QSize(3, 2));
    const QString again = dir.File(QStringLiteral("again.kvr"));
    read.SaveToFile(again);
    addToCorpus(QStringLiteral("pictures.kvr"), fileBytes(again));
    const QStringList walked = Walk(fileBytes(again));
    // The saved copy writes the pictures back as tags, so its image list is empty.
    EXPECT_TRUE(walked.contains(QStringLiteral("images 0")));
    EXPECT_EQ(walked.filter(QStringLiteral("module ")).value(0).section(u'|', 2).trimmed(), QStringLiteral("0/0 2/0"));
}

TEST_F(RuntimeModuleFile, AnEmptyProjectGuidKeepsTheOneMadeAtCreationAndAPlainPasswordIsHashedOnReading)
{
    module->propPassword().SetValue(QStringLiteral("pw"));
    module->SaveToFile(file);
    QByteArray content = inflated(file);
    const QString guid = module->propProjectGuid().Value();
    // Blanks the stored guid record, so the reader sees an empty project guid.
    content.replace(stringRecord(guid), stringRecord(QString()));
    // The saved password is a hash; putting plain text in its place stands for an older file.
    content.replace(stringRecord(module->propPassword().Value()), stringRecord(QStringLiteral("older plain")));
    TMemoryStream stream(content);
    TKvRuntimeModule read(stream, file);
    EXPECT_FALSE(read.propProjectGuid().Value().isEmpty());
    // The guid made when the module was constructed is kept, so it differs from the one saved.
    EXPECT_NE(read.propProjectGuid().Value(), guid);
    EXPECT_TRUE(TSecurityKey::IsLock(read.propPassword().Value()));
    EXPECT_TRUE(read.propPassword().Matches(QStringLiteral("older plain")));
    // The displayed value is masked, never the hash or the text.
    EXPECT_EQ(read.propPassword().GetValue(), QStringLiteral("******"));
}

TEST_F(RuntimeModuleFile, AModuleThatOwnsItsKnowledgeBaseFindsTopicsByIdOnly)
{
    module->SaveToFile(file);
    TKvRuntimeModule read(file);
    DBossNode* score = read.itsKB()->GetNamedObject(QStringLiteral("score"));
    // With its own knowledge base, a module matches the id and ignores the name.
    EXPECT_EQ(read.FindTopic(score->GetID(), QStringLiteral("smoker")), score);
    // A negative id finds nothing, even though a topic named score exists.
    EXPECT_EQ(read.FindTopic(-3, QStringLiteral("score")), nullptr);
}

TEST_F(RuntimeModuleFile, InDevelopmentModeTheFileOnlyComparesIdentitiesAndFillsAnEmptyConfiguration)
{
    const QString survey = dir.File(QStringLiteral("survey.sqlite"));
    Sqlite3(survey, QStringLiteral("CREATE TABLE towns (name TEXT); INSERT INTO towns VALUES ('a');"));
    const QString other = dir.File(QStringLiteral("other.sqlite"));
    Sqlite3(other, QStringLiteral("CREATE TABLE roads (name TEXT);"));
    // Gives the sample knowledge base a database with a table, so the saved file carries a
    // configuration.
    sample.kb->AddDbTable(sample.kb->AddDb(survey, true), QStringLiteral("towns"));
    module->SaveToFile(file);

    // The same knowledge base: identical, clean; its configuration stays.
    module->LoadFromFile(file);
    EXPECT_FALSE(module->dirty());
    EXPECT_EQ(sample.kb->DbCount(), 1);

    // Another knowledge base with a database of its own keeps it alone.
    TSampleKb second = MakeSampleKb();
    second.kb->AddDb(other, true);
    TKvRuntimeModule secondModule(second.kb.get());
    // A different knowledge base is another identity, so the load marks the module dirty.
    secondModule.LoadFromFile(file);
    EXPECT_TRUE(secondModule.dirty()) << "another identity";
    ASSERT_EQ(second.kb->DbCount(), 1);
    EXPECT_EQ(second.kb->GetDb(0)->FileName(), other);

    // One without databases takes the file's.
    TSampleKb third = MakeSampleKb();
    TKvRuntimeModule thirdModule(third.kb.get());
    // A knowledge base with no databases takes the file's configuration, including its towns
    // table.
    thirdModule.LoadFromFile(file);
    ASSERT_EQ(third.kb->DbCount(), 1);
    ASSERT_NE(third.kb->GetDbTable(QStringLiteral("towns")), nullptr);
    // The count is the sample, second and third knowledge bases; the one read from the file is
    // gone.
    EXPECT_EQ(DSession::KbCount(), 3) << "the file's knowledge base was read into a temporary one, now freed";
}

TEST_F(RuntimeModuleFile, TheEngineSessionOpensAModuleThroughTheRegisteredOpener)
{
    Design();
    module->SaveToFile(file);
    DSession::TKvRuntimeModulePtr opened =
        DSession::OpenRuntimeModuleFromCompressedStream(std::make_unique<TMemoryStream>(fileBytes(file)));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->propCaption().Value(), QStringLiteral("Health check"));
    EXPECT_EQ(opened->SectionCount(), 4);
    opened.reset();

    // With no opener registered, opening throws a runtime exception.
    DSession::SetRuntimeModuleOpener(nullptr);
    EXPECT_THROW(DSession::OpenRuntimeModuleFromCompressedStream(std::make_unique<TMemoryStream>(fileBytes(file))),
                 KalvorinRuntimeException);
    // Registers again, so the next failure comes from decompression and not from a missing opener.
    TKvRuntimeModule::RegisterWithSession();
    EXPECT_THROW(DSession::OpenRuntimeModuleFromCompressedStream(std::make_unique<TMemoryStream>(QByteArray("not zlib"))),
                 EZDecompressionError);
}

TEST_F(RuntimeModuleFile, ASaveKeepsABackupAndAFailedSaveLeavesTheModuleDirty)
{
    module->SaveToFile(file);
    const QByteArray first = fileBytes(file);
    module->propCaption().SetValue(QStringLiteral("Second"));
    module->SaveToFile(file);
    // Saving over an existing file first keeps the previous bytes under the same name with a ~
    // before the extension.
    EXPECT_EQ(fileBytes(dir.File(QStringLiteral("sample.~kvr"))), first);

    module->propCaption().SetValue(QStringLiteral("Third"));
    const QString nowhere = dir.File(QStringLiteral("missing/folder/x.kvr"));
    // A save into a missing folder throws, keeps the module dirty and leaves no file.
    EXPECT_THROW(module->SaveToFile(nowhere), Exception);
    EXPECT_TRUE(module->dirty());
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(RuntimeModuleFile, AReadModuleKeepsASessionFileNamedByItsProject)
{
    module->SaveToFile(file);
    {
        // Scoped, so this module is destroyed before the file is read again.
        TKvRuntimeModule read(file);
        ASSERT_NE(read.Session(), nullptr);
        read.SetSessionVariableAsString(QStringLiteral("_kept"), QStringLiteral("yes"));
        read.SaveSession();
        EXPECT_TRUE(QFile::exists(read.SessionFilename()));
        // The session file name ends with the project guid, so a second read of the same module
        // finds it.
        EXPECT_TRUE(read.SessionFilename().endsWith(module->propProjectGuid().Value()));
    }
    TKvRuntimeModule again(file);
    // The variable saved by the first instance comes back in a new one.
    again.RestoreSession();
    EXPECT_EQ(again.GetSessionVariableAsString(QStringLiteral("_kept")), QStringLiteral("yes"));
}

}  // namespace
