#include "foundation/ZorvDataSets.h"
#include "foundation/ZorvDbUtils.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Workbooks written by openpyxl and XlsxWriter (tests/oracles/xlsx_books.py),
// which also tells what each worksheet holds.
class XlsxWorkbooks : public ::testing::Test {
protected:
    // Writes the case's workbook as aFile, of the case's size when one is
    // given; the expected sheets.
    QJsonObject Write(const QString& aCase, const QString& aFile, qint64 aSize = 0)
    {
        path = dir.File(aFile);
        QStringList arguments{aCase, path};
        if (aSize > 0)
            arguments << QString::number(aSize);
        const TOracleResult result = RunOracle(QStringLiteral("xlsx_books.py"), arguments);
        if (result.exitCode != 0)
            ADD_FAILURE() << result.errors.toStdString();
        return QJsonDocument::fromJson(result.output.toUtf8()).object();
    }

    // Every worksheet of aExpected, field for field, and the first one for
    // a table without a name; ODBC's "$" after a sheet's name is allowed.
    void ExpectSheets(const QJsonObject& aExpected)
    {
        const QByteArray before = Sha256(path);
        const QStringList files = QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden);
        auto book = TDbConnection::OpenReadOnly(TDbType::dbtExcel, path);
        const QJsonObject sheets = aExpected["sheets"].toObject();
        for (auto sheet = sheets.begin(); sheet != sheets.end(); ++sheet)
            ExpectSheet(*book->NewTable(sheet.key()), sheet.value().toObject(), sheet.key());
        const QString firstName = aExpected["order"].toArray().first().toString();
        for (const QString& name : {QString(), firstName + u'$'})
            ExpectSheet(*book->NewTable(name), sheets[firstName].toObject(), firstName);
        EXPECT_THROW(book->NewTable(QStringLiteral("missing"))->Open(), EDataSetError);
        EXPECT_THROW(book->NewQuery(), EDataSetError);
        book.reset();
        EXPECT_EQ(Sha256(path), before);
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden), files);
    }

    void ExpectSheet(TDataSet& aTable, const QJsonObject& aExpected, const QString& aName)
    {
        SCOPED_TRACE(aName.toStdString());
        aTable.Open();
        const QJsonArray fields = aExpected["fields"].toArray();
        const QJsonArray types = aExpected["types"].toArray();
        const QJsonArray rows = aExpected["rows"].toArray();
        ASSERT_EQ(aTable.FieldCount(), fields.size());
        ASSERT_EQ(aTable.RecordCount(), rows.size());
        for (int column = 0; column < fields.size(); ++column) {
            TField& field = aTable.Fields(column);
            EXPECT_EQ(field.FieldName(), fields[column].toString());
            const QString type = types[column].toString();
            const bool typed = type == u"text"   ? TDbUtils::IsStringField(field)
                               : type == u"float" ? TDbUtils::IsFloatField(field)
                               : type == u"date"  ? TDbUtils::IsDateTimeField(field)
                                                  : TDbUtils::IsBoolField(field);
            EXPECT_TRUE(typed) << field.FieldName().toStdString() << " is no " << type.toStdString() << " field";
        }
        aTable.First();
        for (const QJsonValue& row : rows) {
            for (int column = 0; column < fields.size(); ++column) {
                const QJsonValue want = row.toArray()[column];
                TField& field = aTable.Fields(column);
                SCOPED_TRACE(QStringLiteral("row %1, field %2").arg(aTable.RecNo()).arg(field.FieldName()).toStdString());
                if (want.isNull())
                    EXPECT_TRUE(field.IsNull());
                else if (want.isString())
                    EXPECT_EQ(field.AsString(), want.toString());
                else if (want.isBool())
                    EXPECT_EQ(field.AsBoolean(), want.toBool());
                else if (want.isDouble())
                    EXPECT_EQ(field.AsFloat(), want.toDouble());
                else
                    EXPECT_NEAR(field.AsDateTime(), want["date"].toDouble(), 1e-9);
            }
            aTable.Next();
        }
    }

    // The message that refuses the table aSheet of the workbook written
    // last, or the workbook; empty when the table was read.
    QString Refusal(const QString& aSheet)
    {
        try {
            TDbConnection::OpenReadOnly(TDbType::dbtExcel, path)->NewTable(aSheet)->Open();
            return {};
        } catch (const EDataSetError& e) {
            return e.Message();
        }
    }

    TTempDir dir;
    QString path;
};

TEST_F(XlsxWorkbooks, EveryCellKindIsReadFieldForField)
{
    for (const auto& [name, file] : {std::pair{"kinds", "towns.xlsx"}, std::pair{"shared", "shared.xlsm"},
                                     std::pair{"date1904", "mac.xlsx"}}) {
        SCOPED_TRACE(name);
        ExpectSheets(Write(name, file));
    }
}

TEST_F(XlsxWorkbooks, GapsAreNullsAndUnnamedColumnsAreNumbered)
{
    ExpectSheets(Write("gaps", "gaps.xlsx"));
}

TEST_F(XlsxWorkbooks, DamagedArchivesAreRefusedWithTheReason)
{
    const QList<std::tuple<QString, QString, QString>> cases{
        {"cut", "cut.xlsx", "Not a zip archive"},
        {"corrupt", "corrupt.xlsx", "xl/worksheets/sheet1.xml"},
    };
    for (const auto& [name, file, reason] : cases) {
        Write(name, file);
        const QByteArray before = Sha256(path);
        try {
            auto book = TDbConnection::OpenReadOnly(TDbType::dbtExcel, path);
            book->NewTable(QStringLiteral("towns"))->Open();
            ADD_FAILURE() << file.toStdString() << " was read";
        } catch (const EDataSetError& e) {
            EXPECT_TRUE(e.Message().contains(file) && e.Message().contains(reason) &&
                        e.Message().contains("cannot be read as an Excel workbook"))
                << e.Message().toStdString();
        }
        EXPECT_EQ(Sha256(path), before);
    }
    QFile text(dir.File("text.xlsx"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("name,pop\nAberville,12000\n");
    text.close();
    EXPECT_THROW(TDbConnection::OpenReadOnly(TDbType::dbtExcel, text.fileName()), EDataSetError);
}

// libzip takes a directory's count and size from its zip64 end record
// wherever the record's locator comes before the end record, whatever the
// end record claims: the bound on the directory holds for what libzip takes.
// Each workbook's end record claims one part in 100 bytes.
TEST_F(XlsxWorkbooks, TheDirectoryBoundHoldsForTheCountsLibzipTakes)
{
    ExpectSheets(Write("zip64", "few.xlsx", 1'000));
    const std::pair<qint64, const char*> cases[] = {
        {70'000, "its directory lists more than 65,535 parts"},
        {45'000, "its directory is larger than 4 MB"},
    };
    for (const auto& [parts, reason] : cases) {
        SCOPED_TRACE(parts);
        Write("zip64", "many.xlsx", parts);
        try {
            TDbConnection::OpenReadOnly(TDbType::dbtExcel, path)->NewTable(QStringLiteral("Parts"))->Open();
            ADD_FAILURE() << "the workbook was read";
        } catch (const EDataSetError& e) {
            EXPECT_TRUE(e.Message().contains(reason) && e.Message().contains("many.xlsx") &&
                        e.Message().contains("cannot be read as an Excel workbook"))
                << e.Message().toStdString();
        }
    }
}

// The name of the first field of the table aName of aBook: the sheet it
// found, where each sheet names its field after itself.
QString firstFieldOf(TDbConnection& aBook, const QString& aName)
{
    auto table = aBook.NewTable(aName);
    table->Open();
    return table->FieldCount() > 0 ? table->Fields(0).FieldName() : QString();
}

// Table names find their worksheet as a spreadsheet finds it: without regard
// to case, also outside ASCII (a final sigma folds as every sigma), with or
// without ODBC's quotes and "$"; a sheet whose own name ends in "$" is found
// by that name before the one without it.
TEST_F(XlsxWorkbooks, TableNamesFindTheirSheetAsASpreadsheetDoes)
{
    ExpectSheets(Write("names", "names.xlsx"));
    auto book = TDbConnection::OpenReadOnly(TDbType::dbtExcel, path);
    const std::pair<const char*, const char*> found[] = {
        {"data 2", "Data 2"},          {"'Data 2$'", "Data 2"},   {"'DATA 2'", "Data 2"},
        {"DATA 2$", "Data 2"},         {"cost", "Cost"},          {"COST$", "Cost$"},
        {"'cost$'", "Cost$"},          {"übersicht$", "Übersicht"}, {"'BOB''S$'", "Bob's"},
        {"συνοψης", "ΣΥΝΟΨΗΣ"},
    };
    for (const auto& [name, sheet] : found)
        EXPECT_EQ(firstFieldOf(*book, QString::fromUtf8(name)), QString::fromUtf8(sheet)) << name;
    for (const char* name : {"Data", "Data 2 ", "'Data 2", "Data 2'", "''Data 2''"})
        EXPECT_THROW(firstFieldOf(*book, QString::fromUtf8(name)), EDataSetError) << name;
}

// Both kinds of workbook find a sheet by the same names: the .xls fixture
// (read by freexl) and an .xlsx, each with a sheet "towns".
TEST_F(XlsxWorkbooks, BothKindsOfWorkbookFindSheetsAlike)
{
    Write("kinds", "towns.xlsx");
    const QString xls = dir.File("towns.xls");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUENLAR_FIXTURES_DIR "/datalinks/towns.xls"), xls));
    for (const QString& file : {path, xls}) {
        SCOPED_TRACE(file.toStdString());
        auto book = TDbConnection::OpenReadOnly(TDbType::dbtExcel, file);
        for (const char* name : {"towns", "TOWNS", "Towns$", "'towns$'", "'Towns'"}) {
            auto towns = book->NewTable(QString::fromUtf8(name));
            towns->Open();
            EXPECT_NE(towns->FindField("name"), nullptr) << name;
            EXPECT_EQ(towns->RecordCount(), 3) << name;
        }
        for (const char* name : {"town", "'towns", "towns$$"})
            EXPECT_THROW(book->NewTable(QString::fromUtf8(name))->Open(), EDataSetError) << name;
    }
}

// The memory a workbook takes is bounded: a text of the longest length a
// cell may hold is read, in the table of shared strings and inline alike,
// and one a character longer is refused naming that length; a worksheet
// that inflates past the bound of a part, or holds a piece of markup (a
// comment) longer than expat may hold back, is refused naming the bound; a
// cell's tag as long as that bound is read, and one a byte longer refused;
// and of a table of shared strings the sheet mostly leaves unused, the
// strings it uses are read.
TEST_F(XlsxWorkbooks, TextsAndPartsStayWithinTheirBounds)
{
    ExpectSheets(Write("unused_strings", "unused.xlsx", 20'000));
    const QString longText = "holds a text longer than 1,048,576 characters, the most a cell may hold";
    const struct {
        const char* workbookCase;
        qint64 size;
        const char* file;
        QList<std::pair<QString, QString>> refusedSheets;
    } cases[] = {
        {"long_text", 1'048'576, "long.xlsx", {{"Shared longer", longText}, {"Inline longer", longText}}},
        {"bomb", 260, "bomb.xlsx",
         {{"Bomb", "xl/worksheets/sheet1.xml is larger than 256 MB"},
          {"Markup", "xl/worksheets/sheet2.xml holds a piece of markup longer than 1 MB"}}},
        {"long_tag", 1'048'576, "tag.xlsx",
         {{"Tag longer", "xl/worksheets/sheet2.xml holds a piece of markup longer than 1 MB"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QJsonObject readable = Write(c.workbookCase, c.file, c.size);
        if (!readable["sheets"].toObject().isEmpty())
            ExpectSheets(readable);
        const QByteArray before = Sha256(path);
        auto book = TDbConnection::OpenReadOnly(TDbType::dbtExcel, path);
        for (const auto& [sheet, reason] : c.refusedSheets) {
            auto table = book->NewTable(sheet);
            try {
                table->Open();
                ADD_FAILURE() << sheet.toStdString() << " was read";
            } catch (const EDataSetError& e) {
                EXPECT_TRUE(e.Message().contains(reason) && e.Message().contains(c.file) &&
                            e.Message().contains("cannot be read as an Excel workbook"))
                    << e.Message().toStdString();
            }
            EXPECT_FALSE(table->Active());
        }
        EXPECT_EQ(Sha256(path), before);
    }
}

// Expat holds every open element, and every different name to the end of
// a part: each part the reader parses is read up to the depth no writer
// passes and refused one level deeper, and a part that uses more names than
// fit the parser's bound is refused.
TEST_F(XlsxWorkbooks, NestingAndNamesStayWithinTheParsersBounds)
{
    ExpectSheets(Write("deep_all", "deep.xlsx", 256));
    const std::pair<const char*, const char*> parts[] = {
        {"package_rels", "_rels/.rels"},
        {"workbook", "xl/workbook.xml"},
        {"workbook_rels", "xl/_rels/workbook.xml.rels"},
        {"styles", "xl/styles.xml"},
        {"strings", "xl/sharedStrings.xml"},
        {"sheet", "xl/worksheets/sheet1.xml"},
    };
    for (const auto& [part, partName] : parts) {
        SCOPED_TRACE(part);
        Write(QStringLiteral("deep_") + part, "deeper.xlsx", 257);
        const QString refusal = Refusal(QStringLiteral("Deep"));
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("\"%1\" cannot be read as an Excel workbook: %2 nests elements "
                                                      "more than 256 deep (line 1)")
                                           .arg(path, partName)))
            << refusal.toStdString();
    }
    Write("many_names", "names.xlsx", 400'000);
    EXPECT_EQ(Refusal(QStringLiteral("Names")),
              QStringLiteral("\"%1\" cannot be read as an Excel workbook: xl/worksheets/sheet1.xml takes the XML "
                             "parser more than 16 MB (line 1)")
                  .arg(path));
}

// A message quotes a text it refuses up to 64 characters, however long the
// text: a cell of a million characters, or a table name.
TEST_F(XlsxWorkbooks, MessagesQuoteOnlyTheBeginningOfALongText)
{
    ExpectSheets(Write("long_cells", "long.xlsx"));
    const QString digits = QString(64, u'1') + QChar(0x2026);
    const QString letters = QString(64, u'x') + QChar(0x2026);
    const std::pair<const char*, QString> refused[] = {
        {"Number", "holds a number that cannot be read: \"" + digits + '"'},
        {"Date", "holds a date that cannot be read: \"" + letters + '"'},
        {"Type", "holds a cell of the unknown type \"" + letters + '"'},
        {"Reference", "holds a cell reference that cannot be read: \"" + letters + '"'},
    };
    for (const auto& [sheet, reason] : refused) {
        const QString refusal = Refusal(QString::fromLatin1(sheet));
        EXPECT_TRUE(refusal.contains(reason) && refusal.size() < 300)
            << sheet << ": " << refusal.left(300).toStdString();
    }
    EXPECT_EQ(Refusal(QString(1'000'000, u'x')), "No worksheet \"" + letters + "\" in the workbook");

    auto book = TDbConnection::OpenReadOnly(TDbType::dbtExcel, path);
    auto text = book->NewTable(QStringLiteral("Text"));
    text->Open();
    try {
        text->Fields(0).AsFloat();
        ADD_FAILURE() << "a text was read as a number";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), '"' + letters + "\" is not a valid floating point value");
    }
}

}  // namespace
