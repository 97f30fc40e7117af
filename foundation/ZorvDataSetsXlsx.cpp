// Excel workbooks of the zip form (.xlsx, .xlsm) behind the data-access
// layer: a zip archive of XML parts, opened read-only with libzip and read
// with Qt's XML stream reader. A worksheet is a table; its first row names
// the fields. The workbook's list of sheets, its date system, its styles
// (which numbers are shown as dates) and its shared strings are read when
// it opens; a worksheet's cells when its table opens.
//
// The archive is outside input: every part is inflated up to a bound, and a
// worksheet holds at most as many cells as any table may.

#include "foundation/ZorvDataSetsBackEnds.h"
#include "foundation/ZorvFieldText.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>
#include <cmath>
#include <zip.h>

namespace {

// No part of a workbook is inflated beyond this: a few bytes of deflated
// XML can stand for gigabytes.
constexpr qint64 kMaxPartBytes = qint64(256) << 20;
// The largest sheet Excel makes.
constexpr qint64 kMaxRows = 1'048'576;
constexpr qint64 kMaxColumns = 16'384;

// One zip archive opened read-only; libzip's handle is used nowhere else.
class TZipArchive {
public:
    TZipArchive(zip_t* anArchive, const QString& aName, const QByteArray& aBytes = {})
        : fArchive(anArchive), fName(aName), fBytes(aBytes)
    {
    }
    ~TZipArchive() { zip_discard(fArchive); }
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    // Opens a file, or bytes (which the archive keeps); raises
    // EDataSetError with libzip's reason.
    static std::unique_ptr<TZipArchive> Open(const QString& aPath);
    static std::unique_ptr<TZipArchive> Open(const QByteArray& aBytes, const QString& aName);

    bool Has(const QString& aPart) const { return Locate(aPart) >= 0; }
    // The whole part, checked against its CRC; raises EDataSetError when it
    // is missing, damaged or larger than kMaxPartBytes.
    QByteArray Read(const QString& aPart) const;

private:
    zip_int64_t Locate(const QString& aPart) const
    {
        // Part names compare without regard to ASCII case.
        return zip_name_locate(fArchive, aPart.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    }
    [[noreturn]] void Fail(const QString& aPart, const QString& aReason) const
    {
        throw EDataSetError(QStringLiteral("\"%1\" cannot be read as an Excel workbook: %2 %3")
                                .arg(fName, aPart, aReason));
    }

    zip_t* fArchive;
    QString fName;
    QByteArray fBytes;
};

[[noreturn]] void refuseArchive(const QString& aName, zip_error_t& anError)
{
    const QString reason = QString::fromUtf8(zip_error_strerror(&anError));
    zip_error_fini(&anError);
    throw EDataSetError(QStringLiteral("\"%1\" cannot be read as an Excel workbook: %2").arg(aName, reason));
}

std::unique_ptr<TZipArchive> TZipArchive::Open(const QString& aPath)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(aPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        refuseArchive(aPath, error);
    }
    return std::make_unique<TZipArchive>(archive, aPath);
}

std::unique_ptr<TZipArchive> TZipArchive::Open(const QByteArray& aBytes, const QString& aName)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(aBytes.constData(), zip_uint64_t(aBytes.size()), 0, &error);
    if (!source)
        refuseArchive(aName, error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        zip_source_free(source);
        refuseArchive(aName, error);
    }
    zip_error_fini(&error);
    return std::make_unique<TZipArchive>(archive, aName, aBytes);
}

QByteArray TZipArchive::Read(const QString& aPart) const
{
    const zip_int64_t index = Locate(aPart);
    if (index < 0)
        Fail(aPart, QStringLiteral("is missing"));
    zip_file_t* file = zip_fopen_index(fArchive, zip_uint64_t(index), 0);
    if (!file)
        Fail(aPart, QString::fromUtf8(zip_strerror(fArchive)));
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const zip_int64_t read = zip_fread(file, buffer, sizeof buffer);
        if (read < 0) {
            const QString reason = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            Fail(aPart, reason);
        }
        if (read == 0)
            break;
        if (bytes.size() + read > kMaxPartBytes) {
            zip_fclose(file);
            Fail(aPart, QStringLiteral("is larger than %1 MB").arg(kMaxPartBytes >> 20));
        }
        bytes.append(buffer, qsizetype(read));
    }
    zip_fclose(file);
    return bytes;
}

// The folder of a part, and a relationship's target resolved against it.
QString partFolder(const QString& aPart)
{
    const qsizetype slash = aPart.lastIndexOf(u'/');
    return slash < 0 ? QString() : aPart.left(slash + 1);
}

QString resolveTarget(const QString& aSourcePart, const QString& aTarget)
{
    const QString path = aTarget.startsWith(u'/') ? aTarget.mid(1) : partFolder(aSourcePart) + aTarget;
    QString clean = QDir::cleanPath(path);
    while (clean.startsWith(QStringLiteral("../")))
        clean = clean.mid(3);
    return clean;
}

// The XML parts are read element by element; a part that is no
// well-formed XML raises EDataSetError naming it.
class TPartReader : public QXmlStreamReader {
public:
    TPartReader(const QByteArray& aBytes, const QString& aPart, const QString& aBook)
        : QXmlStreamReader(aBytes), fPart(aPart), fBook(aBook)
    {
    }

    // Moves to the next start element inside the element aParent (which
    // never holds an element of its own name), false at its end.
    bool NextChild(const char* aParent)
    {
        while (!atEnd()) {
            readNext();
            if (isStartElement())
                return true;
            if (isEndElement() && Is(aParent))
                return false;
        }
        CheckWellFormed();
        return false;
    }
    bool NextStart()
    {
        while (!atEnd()) {
            if (readNext() == StartElement)
                return true;
        }
        CheckWellFormed();
        return false;
    }
    bool Is(const char* aLocalName) const { return name() == QLatin1String(aLocalName); }
    QString Attribute(const char* aLocalName) const
    {
        for (const QXmlStreamAttribute& attribute : attributes()) {
            if (attribute.name() == QLatin1String(aLocalName))
                return attribute.value().toString();
        }
        return QString();
    }
    // The text of every <t> below the current element (a string item or
    // an inline string), leaving out phonetic runs (<rPh>), with Excel's
    // _xHHHH_ escapes undone.
    QString RichText();
    void CheckWellFormed() const
    {
        if (hasError())
            Fail(errorString());
    }
    [[noreturn]] void Fail(const QString& aReason) const
    {
        throw EDataSetError(QStringLiteral("\"%1\" cannot be read as an Excel workbook: %2 %3 (line %4)")
                                .arg(fBook, fPart, aReason)
                                .arg(lineNumber()));
    }

private:
    QString fPart;
    QString fBook;
};

QString unescapeExcelText(const QString& aText)
{
    if (!aText.contains(QStringLiteral("_x")))
        return aText;
    QString text;
    for (qsizetype i = 0; i < aText.size(); ++i) {
        bool ok = false;
        if (aText[i] == u'_' && i + 6 < aText.size() && aText[i + 1] == u'x' && aText[i + 6] == u'_') {
            const ushort code = aText.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                text.append(QChar(code));
                i += 6;
                continue;
            }
        }
        text.append(aText[i]);
    }
    return text;
}

QString TPartReader::RichText()
{
    const QString item = name().toString();
    QString text;
    bool phonetic = false;
    while (!atEnd()) {
        readNext();
        if (isStartElement() && Is("rPh"))
            phonetic = true;
        else if (isEndElement() && Is("rPh"))
            phonetic = false;
        else if (isStartElement() && Is("t") && !phonetic)
            text += readElementText(IncludeChildElements);
        else if (isEndElement() && name() == item)
            break;
    }
    CheckWellFormed();
    return unescapeExcelText(text);
}

struct TRelationship {
    QString type;
    QString target;
};

// The relationships of a part, by id; none when the part has no
// relationships part.
QHash<QString, TRelationship> readRelationships(const TZipArchive& anArchive, const QString& aPart,
                                                const QString& aBook)
{
    const QString relsPart = partFolder(aPart) + QStringLiteral("_rels/") + aPart.mid(partFolder(aPart).size()) +
                             QStringLiteral(".rels");
    QHash<QString, TRelationship> relationships;
    if (!anArchive.Has(relsPart))
        return relationships;
    TPartReader xml(anArchive.Read(relsPart), relsPart, aBook);
    while (xml.NextStart()) {
        if (xml.Is("Relationship") && xml.Attribute("TargetMode") != QLatin1String("External"))
            relationships.insert(xml.Attribute("Id"), {xml.Attribute("Type"), resolveTarget(aPart, xml.Attribute("Target"))});
    }
    return relationships;
}

QString targetOfType(const QHash<QString, TRelationship>& aRelationships, const char* aTypeEnd)
{
    for (const TRelationship& relationship : aRelationships) {
        if (relationship.type.endsWith(QLatin1String(aTypeEnd)))
            return relationship.target;
    }
    return QString();
}

// How a cell style shows numbers: as they are, as dates and times of day,
// or as elapsed time ([h]:mm, a number of days that no calendar shifts).
enum class TNumberShape : quint8 { Number, Date, Elapsed };

// A number format shows dates when its first section holds a day, month,
// year, hour or second outside quoted text, escapes and bracketed colours or
// locales; [h], [mm] and [ss] are elapsed time.
TNumberShape formatShape(const QString& aCode)
{
    const QString section = aCode.section(u';', 0, 0);
    TNumberShape shape = TNumberShape::Number;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"') {
            const qsizetype close = section.indexOf(u'"', i + 1);
            i = close < 0 ? section.size() : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = section.indexOf(u']', i + 1);
            const QString inside = section.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            if (!inside.isEmpty() && inside.count(inside[0]) == inside.size() &&
                QStringLiteral("hms").contains(inside[0]))
                return TNumberShape::Elapsed;
            i = close < 0 ? section.size() : close;
        } else if (QStringLiteral("dmyhsDMYHS").contains(c)) {
            shape = TNumberShape::Date;
        }
    }
    return shape;
}

// The formats every workbook knows without naming them.
TNumberShape builtInFormatShape(int anId)
{
    if (anId == 46)
        return TNumberShape::Elapsed;
    const bool date = (anId >= 14 && anId <= 22) || (anId >= 27 && anId <= 36) || (anId >= 45 && anId <= 47) ||
                      (anId >= 50 && anId <= 58);
    return date ? TNumberShape::Date : TNumberShape::Number;
}

// For each cell style (the s of a cell), how it shows numbers.
std::vector<TNumberShape> readStyleShapes(const TZipArchive& anArchive, const QString& aPart, const QString& aBook)
{
    std::vector<TNumberShape> shapes;
    if (aPart.isEmpty() || !anArchive.Has(aPart))
        return shapes;
    TPartReader xml(anArchive.Read(aPart), aPart, aBook);
    QHash<int, TNumberShape> customFormats;
    while (xml.NextStart()) {
        if (xml.Is("numFmt")) {
            customFormats.insert(xml.Attribute("numFmtId").toInt(), formatShape(xml.Attribute("formatCode")));
        } else if (xml.Is("cellXfs")) {
            while (xml.NextChild("cellXfs")) {
                if (!xml.Is("xf"))
                    continue;
                if (qint64(shapes.size()) >= ZorvDataSetsBackEnds::kMaxCells)
                    xml.Fail(QStringLiteral("holds too many cell styles"));
                const int format = xml.Attribute("numFmtId").toInt();
                shapes.push_back(customFormats.contains(format) ? customFormats.value(format)
                                                                : builtInFormatShape(format));
                xml.skipCurrentElement();
            }
        }
    }
    return shapes;
}

QStringList readSharedStrings(const TZipArchive& anArchive, const QString& aPart, const QString& aBook)
{
    QStringList strings;
    if (aPart.isEmpty() || !anArchive.Has(aPart))
        return strings;
    TPartReader xml(anArchive.Read(aPart), aPart, aBook);
    while (xml.NextStart()) {
        if (!xml.Is("si"))
            continue;
        if (strings.size() >= ZorvDataSetsBackEnds::kMaxCells)
            xml.Fail(QStringLiteral("holds too many strings"));
        strings.append(xml.RichText());
    }
    return strings;
}

// What a workbook's sheets share, read when it opens.
struct TWorkbook {
    std::unique_ptr<TZipArchive> archive;
    QString name;
    QStringList sheetNames;
    QStringList sheetParts;
    bool date1904 = false;
    std::vector<TNumberShape> styleShapes;
    QStringList sharedStrings;
};

// "A1" to 0-based row and column; false for anything else.
bool readCellReference(const QString& aReference, qint64& aRow, qint64& aColumn)
{
    qsizetype i = 0;
    qint64 column = 0, row = 0;
    for (; i < aReference.size() && aReference[i] >= u'A' && aReference[i] <= u'Z' && column <= kMaxColumns; ++i)
        column = column * 26 + (aReference[i].unicode() - u'A' + 1);
    const qsizetype digits = i;
    for (; i < aReference.size() && aReference[i] >= u'0' && aReference[i] <= u'9' && row <= kMaxRows; ++i)
        row = row * 10 + (aReference[i].unicode() - u'0');
    if (digits == 0 || i == digits || i != aReference.size() || column > kMaxColumns || row < 1 || row > kMaxRows)
        return false;
    aRow = row - 1;
    aColumn = column - 1;
    return true;
}

// Days since 1899-12-30 of a serial number of the workbook's date system.
// The 1900 system counts a 29 February 1900 that never was: serials before
// it stand one day later.
TDateTime serialToDateTime(double aSerial, bool aDate1904)
{
    if (aDate1904)
        return aSerial + 1462;
    return aSerial >= 1 && aSerial < 60 ? aSerial + 1 : aSerial;
}

class TXlsxSheet : public TDataSet {
public:
    TXlsxSheet(const TWorkbook& aWorkbook, const QString& aSheetName) : fWorkbook(aWorkbook), fSheetName(aSheetName)
    {
    }

protected:
    QString Describe() const override { return QStringLiteral("worksheet \"%1\"").arg(fSheetName); }
    void Load(std::vector<TFieldDef>& aDefs, std::vector<TDataRow>& aRows) override;

private:
    struct TCell {
        qint64 row;
        qint64 column;
        ZorvDataSetsBackEnds::TSheetCell cell;
    };
    ZorvDataSetsBackEnds::TSheetCell ReadCell(TPartReader& xml, const QString& aType, int aStyle) const;

    const TWorkbook& fWorkbook;
    QString fSheetName;
};

ZorvDataSetsBackEnds::TSheetCell TXlsxSheet::ReadCell(TPartReader& xml, const QString& aType, int aStyle) const
{
    QString value;
    bool hasValue = false;
    while (xml.NextChild("c")) {
        if (xml.Is("v")) {
            value = xml.readElementText();
            hasValue = true;
        } else if (xml.Is("is")) {
            value = xml.RichText();
            hasValue = true;
        } else {
            xml.skipCurrentElement();
        }
    }
    if (!hasValue || aType == u"e")
        return {};
    if (aType == u"s") {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= fWorkbook.sharedStrings.size())
            xml.Fail(QStringLiteral("refers to a shared string that does not exist"));
        return {fWorkbook.sharedStrings[index], false};
    }
    if (aType == u"inlineStr" || aType == u"str")
        return {value, false};
    if (aType == u"b")
        return {value.trimmed() == u"1" || value.trimmed() == u"true", false};
    if (aType == u"d") {
        TDateTime when = 0;
        if (!TZorvFieldText::TextToDateTime(value, when))
            xml.Fail(QStringLiteral("holds a date that cannot be read: \"%1\"").arg(value));
        return {when, true};
    }
    if (!aType.isEmpty() && aType != u"n")
        xml.Fail(QStringLiteral("holds a cell of the unknown type \"%1\"").arg(aType));
    if (value.trimmed().isEmpty())
        return {};
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        xml.Fail(QStringLiteral("holds a number that cannot be read: \"%1\"").arg(value));
    const bool styled = aStyle >= 0 && std::size_t(aStyle) < fWorkbook.styleShapes.size();
    switch (styled ? fWorkbook.styleShapes[aStyle] : TNumberShape::Number) {
    case TNumberShape::Date: return {serialToDateTime(number, fWorkbook.date1904), true};
    case TNumberShape::Elapsed: return {number, true};
    default: return {number, false};
    }
}

void TXlsxSheet::Load(std::vector<TFieldDef>& aDefs, std::vector<TDataRow>& aRows)
{
    const int index = ZorvDataSetsBackEnds::FindSheet(fWorkbook.sheetNames, fSheetName);
    if (index < 0)
        throw EDataSetError(QStringLiteral("No worksheet \"%1\" in the workbook").arg(fSheetName));
    const QString part = fWorkbook.sheetParts[index];
    TPartReader xml(fWorkbook.archive->Read(part), part, fWorkbook.name);
    std::vector<TCell> cells;
    qint64 rows = 0, columns = 0, row = -1, column = -1;
    while (xml.NextStart()) {
        if (xml.Is("row")) {
            const QString number = xml.Attribute("r");
            bool ok = true;
            row = number.isEmpty() ? row + 1 : number.toLongLong(&ok) - 1;
            if (!ok || row < 0 || row >= kMaxRows)
                xml.Fail(QStringLiteral("holds a row that cannot be read"));
            column = -1;
        } else if (xml.Is("c")) {
            const QString reference = xml.Attribute("r");
            if (reference.isEmpty()) {
                row = std::max<qint64>(row, 0);
                ++column;
            } else if (!readCellReference(reference, row, column)) {
                xml.Fail(QStringLiteral("holds a cell reference that cannot be read: \"%1\"").arg(reference));
            }
            if (column >= kMaxColumns)
                xml.Fail(QStringLiteral("holds a cell beyond the last column"));
            const QString style = xml.Attribute("s");
            ZorvDataSetsBackEnds::TSheetCell cell =
                ReadCell(xml, xml.Attribute("t"), style.isEmpty() ? -1 : style.toInt());
            if (!cell.value.isValid())
                continue;
            ZorvDataSetsBackEnds::CheckSize(qint64(cells.size()) + 1, 1, Describe());
            rows = std::max(rows, row + 1);
            columns = std::max(columns, column + 1);
            cells.push_back({row, column, std::move(cell)});
        }
    }
    ZorvDataSetsBackEnds::CheckSize(rows, columns, Describe());
    using TSheetRow = std::vector<ZorvDataSetsBackEnds::TSheetCell>;
    std::vector<TSheetRow> sheet(static_cast<std::size_t>(rows), TSheetRow(static_cast<std::size_t>(columns)));
    for (TCell& cell : cells)
        sheet[std::size_t(cell.row)][std::size_t(cell.column)] = std::move(cell.cell);
    ZorvDataSetsBackEnds::SheetToTable(sheet, aDefs, aRows);
}

class TXlsxConnection : public TDbConnection {
public:
    TXlsxConnection(const QString& aPath, std::unique_ptr<TWorkbook> aWorkbook)
        : TDbConnection(aPath), fWorkbook(std::move(aWorkbook))
    {
    }

    std::unique_ptr<TDataSet> NewTable(const QString& aSheetName) override
    {
        return std::make_unique<TXlsxSheet>(*fWorkbook, aSheetName);
    }

private:
    std::unique_ptr<TWorkbook> fWorkbook;
};

// Reads what the sheets share: the sheets in workbook order with their
// parts (chart sheets left out), the date system, styles and strings.
std::unique_ptr<TWorkbook> readWorkbook(std::unique_ptr<TZipArchive> anArchive, const QString& aName)
{
    auto book = std::make_unique<TWorkbook>();
    book->archive = std::move(anArchive);
    book->name = aName;
    const TZipArchive& archive = *book->archive;
    QString workbookPart = targetOfType(readRelationships(archive, QString(), aName), "/officeDocument");
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");
    const QHash<QString, TRelationship> relationships = readRelationships(archive, workbookPart, aName);
    TPartReader xml(archive.Read(workbookPart), workbookPart, aName);
    while (xml.NextStart()) {
        if (xml.Is("workbookPr")) {
            const QString date1904 = xml.Attribute("date1904");
            book->date1904 = date1904 == u"1" || date1904 == u"true";
        } else if (xml.Is("sheet")) {
            const TRelationship relationship = relationships.value(xml.Attribute("id"));
            if (!relationship.type.endsWith(QLatin1String("/worksheet")))
                continue;
            book->sheetNames.append(xml.Attribute("name"));
            book->sheetParts.append(relationship.target);
        }
    }
    if (book->sheetNames.isEmpty())
        xml.Fail(QStringLiteral("names no worksheet"));
    book->styleShapes = readStyleShapes(archive, targetOfType(relationships, "/styles"), aName);
    book->sharedStrings = readSharedStrings(archive, targetOfType(relationships, "/sharedStrings"), aName);
    return book;
}

}  // namespace

std::unique_ptr<TDbConnection> ZorvDataSetsBackEnds::OpenXlsx(const QString& aPath)
{
    return std::make_unique<TXlsxConnection>(aPath, readWorkbook(TZipArchive::Open(aPath), aPath));
}

std::unique_ptr<TDbConnection> ZorvDataSetsBackEnds::OpenXlsxBytes(const QByteArray& aBytes, const QString& aName)
{
    return std::make_unique<TXlsxConnection>(aName, readWorkbook(TZipArchive::Open(aBytes, aName), aName));
}
