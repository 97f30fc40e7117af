// Excel workbooks of the zip form (.xlsx, .xlsm) behind the data-access
// layer. A worksheet is a table; its first row names the fields.
//
// Of a workbook only its archive is kept. When a table opens, the workbook
// part tells its sheets and date system, the styles which numbers are shown
// as dates, then the sheet's cells are read straight into the table, and
// last the shared strings the cells use. Every part is read as a stream
// (ZorvDataSetsXlsxParts.h), so that besides the table only the styles, a
// bit for each shared string up to the last one the sheet uses, and each
// used shared string once are held.

#include "foundation/ZorvDataSetsBackEnds.h"
#include "foundation/ZorvDataSetsXlsxParts.h"
#include "foundation/ZorvFieldText.h"
#include "foundation/ZorvMessageText.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <bit>
#include <cmath>
#include <functional>
#include <string>

namespace {

using ZorvDataSetsBackEnds::TSheetBuilder;
using ZorvXlsxParts::TPartReader;
using ZorvXlsxParts::TZipArchive;
using TKind = TSheetBuilder::TKind;

// The largest sheet Excel makes.
constexpr qint64 kMaxRows = 1'048'576;
constexpr qint64 kMaxColumns = 16'384;
// The most worksheets, and number formats, a workbook may list: as many as
// its archive may hold parts.
constexpr qsizetype kMaxListed = qsizetype(ZorvXlsxParts::kMaxParts);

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

QString relationshipsPartOf(const QString& aPart)
{
    const QString folder = partFolder(aPart);
    return folder + QStringLiteral("_rels/") + aPart.mid(folder.size()) + QStringLiteral(".rels");
}

using TRelationshipVisit = std::function<void(const QString& anId, const QString& aType, const QString& aTarget)>;

// Each relationship of a part to another part, in order; none when the
// part has no relationships part.
void forEachRelationship(const TZipArchive& anArchive, const QString& aPart, const TRelationshipVisit& aVisit)
{
    const QString relationshipsPart = relationshipsPartOf(aPart);
    if (!anArchive.Has(relationshipsPart))
        return;
    TPartReader xml(anArchive, relationshipsPart);
    while (xml.NextStart()) {
        if (xml.Is("Relationship") && xml.Attribute("TargetMode") != QLatin1String("External"))
            aVisit(xml.Attribute("Id"), xml.Attribute("Type"), resolveTarget(aPart, xml.Attribute("Target")));
    }
}

// Where a table's worksheet is, and what its cells need.
struct TSheetPlace {
    QString sheetPart;
    QString stylesPart;
    QString sharedStringsPart;
    bool date1904 = false;
};

QString workbookPartOf(const TZipArchive& anArchive)
{
    QString part;
    forEachRelationship(anArchive, QString(), [&part](const QString&, const QString& aType, const QString& aTarget) {
        if (part.isEmpty() && aType.endsWith(QLatin1String("/officeDocument")))
            part = aTarget;
    });
    return part.isEmpty() ? QStringLiteral("xl/workbook.xml") : part;
}

// The ids of the workbook's relationships to worksheets (chart sheets are
// no tables), as hashes: a crafted collision can only make a sheet that is
// none a candidate, which the exact look-up after it then refuses.
QSet<size_t> worksheetIds(const TZipArchive& anArchive, const QString& aWorkbookPart)
{
    QSet<size_t> ids;
    forEachRelationship(anArchive, aWorkbookPart, [&](const QString& anId, const QString& aType, const QString&) {
        if (!aType.endsWith(QLatin1String("/worksheet")))
            return;
        if (ids.size() >= kMaxListed)
            anArchive.Fail(relationshipsPartOf(aWorkbookPart),
                           QStringLiteral("lists more than %1 worksheets").arg(ZorvXlsxParts::Thousands(kMaxListed)));
        ids.insert(qHash(anId));
    });
    return ids;
}

// The worksheet a table names (the first one for an empty name), from the
// workbook's sheets in their order. Raises when the workbook has no
// worksheet, or none of that name.
TSheetPlace findSheet(const TZipArchive& anArchive, const QString& aTableName)
{
    const QString workbookPart = workbookPartOf(anArchive);
    const QSet<size_t> worksheets = worksheetIds(anArchive, workbookPart);
    TSheetPlace place;
    QString sheetId;
    int sheetRank = -1;
    bool anyWorksheet = false;
    {
        TPartReader xml(anArchive, workbookPart);
        while (xml.NextStart()) {
            if (xml.Is("workbookPr")) {
                const QString date1904 = xml.Attribute("date1904");
                place.date1904 = date1904 == u"1" || date1904 == u"true";
            } else if (xml.Is("sheet") && worksheets.contains(qHash(xml.Attribute("id")))) {
                anyWorksheet = true;
                const int rank =
                    aTableName.isEmpty() ? 0 : ZorvDataSetsBackEnds::SheetNameMatch(xml.Attribute("name"), aTableName);
                if (rank >= 0 && (sheetRank < 0 || rank < sheetRank)) {
                    sheetRank = rank;
                    sheetId = xml.Attribute("id");
                }
            }
        }
        if (!anyWorksheet)
            xml.Fail(QStringLiteral("names no worksheet"));
    }
    forEachRelationship(anArchive, workbookPart, [&](const QString& anId, const QString& aType, const QString& aTarget) {
        if (sheetRank >= 0 && anId == sheetId && aType.endsWith(QLatin1String("/worksheet")))
            place.sheetPart = aTarget;
        else if (place.stylesPart.isEmpty() && aType.endsWith(QLatin1String("/styles")))
            place.stylesPart = aTarget;
        else if (place.sharedStringsPart.isEmpty() && aType.endsWith(QLatin1String("/sharedStrings")))
            place.sharedStringsPart = aTarget;
    });
    if (place.sheetPart.isEmpty())
        throw EDataSetError(
            QStringLiteral("No worksheet \"%1\" in the workbook").arg(ZorvMessageText::Clipped(aTableName)));
    return place;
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
std::vector<TNumberShape> readStyleShapes(const TZipArchive& anArchive, const QString& aPart)
{
    std::vector<TNumberShape> shapes;
    if (aPart.isEmpty() || !anArchive.Has(aPart))
        return shapes;
    TPartReader xml(anArchive, aPart);
    QHash<int, TNumberShape> customFormats;
    while (xml.NextStart()) {
        if (xml.Is("numFmt")) {
            if (customFormats.size() >= kMaxListed)
                xml.Fail(QStringLiteral("holds more than %1 number formats").arg(ZorvXlsxParts::Thousands(kMaxListed)));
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
                xml.SkipElement();
            }
        }
    }
    return shapes;
}

// The shared strings a sheet uses: a bit for each index up to the last one
// used, then each used string once, read in the order of the table of
// shared strings, which may hold many more.
class TSharedStringUse {
public:
    // Each string takes at least five bytes (<si/>): an index at or past a
    // fifth of the part's size cannot be there.
    TSharedStringUse(const TZipArchive& anArchive, const QString& aPart)
        : fArchive(anArchive), fPart(aPart), fLimit(aPart.isEmpty() ? 0 : anArchive.ClaimedSize(aPart) / 5)
    {
    }

    // False for an index that cannot be there.
    bool Use(qint64 anIndex)
    {
        if (anIndex < 0 || anIndex >= fLimit)
            return false;
        const auto word = std::size_t(anIndex / 64);
        if (word >= fBits.size())
            fBits.resize(word + 1);
        fBits[word] |= quint64(1) << (anIndex % 64);
        fLast = std::max(fLast, anIndex);
        return true;
    }

    // Reads the used strings; raises when the table of shared strings ends
    // before the last one (aSheetPart names the sheet that uses it).
    void Read(const QString& aSheetPart)
    {
        fRanks.reserve(fBits.size());
        quint32 rank = 0;
        for (const quint64 bits : fBits) {
            fRanks.push_back(rank);
            rank += quint32(std::popcount(bits));
        }
        fStrings.reserve(rank);
        qint64 index = -1;
        if (fArchive.Has(fPart)) {
            TPartReader xml(fArchive, fPart);
            while (xml.NextStart()) {
                if (!xml.Is("si"))
                    continue;
                ++index;
                if (index <= fLast && (fBits[std::size_t(index / 64)] >> (index % 64) & 1))
                    fStrings.push_back(xml.RichText());
                else
                    xml.SkipElement();
            }
        }
        if (index < fLast)
            fArchive.Fail(aSheetPart, QStringLiteral("refers to a shared string that does not exist"));
    }

    // A used string by its index.
    const QString& String(qint64 anIndex) const
    {
        const auto word = std::size_t(anIndex / 64);
        const quint64 below = fBits[word] & ((quint64(1) << (anIndex % 64)) - 1);
        return fStrings[fRanks[word] + std::size_t(std::popcount(below))];
    }

    bool Any() const { return fLast >= 0; }

private:
    const TZipArchive& fArchive;
    QString fPart;
    qint64 fLimit;
    qint64 fLast = -1;
    std::vector<quint64> fBits;
    // The used strings before each word of bits.
    std::vector<quint32> fRanks;
    std::vector<QString> fStrings;
};

// "A1" to 0-based row and column; false for anything else.
bool readCellReference(QByteArrayView aReference, qint64& aRow, qint64& aColumn)
{
    qsizetype i = 0;
    qint64 column = 0, row = 0;
    for (; i < aReference.size() && aReference[i] >= 'A' && aReference[i] <= 'Z' && column <= kMaxColumns; ++i)
        column = column * 26 + (aReference[i] - 'A' + 1);
    const qsizetype digits = i;
    for (; i < aReference.size() && aReference[i] >= '0' && aReference[i] <= '9' && row <= kMaxRows; ++i)
        row = row * 10 + (aReference[i] - '0');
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
    TXlsxSheet(const TZipArchive& anArchive, const QString& aSheetName) : fArchive(anArchive), fSheetName(aSheetName)
    {
    }

protected:
    QString Describe() const override
    {
        return QStringLiteral("worksheet \"%1\"").arg(ZorvMessageText::Clipped(fSheetName));
    }
    void Load(std::vector<TFieldDef>& aDefs, std::vector<TDataRow>& aRows) override;

private:
    // What the cells of a sheet are read with.
    struct TCellContext {
        std::vector<TNumberShape> styleShapes;
        bool date1904 = false;
        TSharedStringUse& sharedStrings;
    };
    struct TCellValue {
        QVariant value;
        TKind kind = TKind::Text;
    };
    // A shared string stands in the table as its index (a qint64, which no
    // other cell is) until the strings are read.
    static TCellValue ReadCell(TPartReader& xml, const std::string& aType, int aStyle, TCellContext& aContext);
    void ReadCells(const QString& aPart, TCellContext& aContext, TSheetBuilder& aSheet) const;

    const TZipArchive& fArchive;
    QString fSheetName;
};

TXlsxSheet::TCellValue TXlsxSheet::ReadCell(TPartReader& xml, const std::string& aType, int aStyle,
                                            TCellContext& aContext)
{
    // A value is kept as bytes until its type asks for text: most are
    // numbers, and most numbers are short enough for no allocation.
    std::string bytes;
    QString text;
    bool hasValue = false, isText = false;
    while (xml.NextChild("c")) {
        if (xml.Is("v")) {
            bytes = xml.ElementBytes();
            hasValue = true;
            isText = false;
        } else if (xml.Is("is")) {
            text = xml.RichText();
            hasValue = true;
            isText = true;
        } else {
            xml.SkipElement();
        }
    }
    if (!hasValue || aType == "e")
        return {};
    if (aType == "inlineStr" || aType == "str")
        return {isText ? text : xml.BoundedText(bytes), TKind::Text};
    if (aType == "d") {
        const QString value = isText ? text : xml.BoundedText(bytes);
        TDateTime when = 0;
        if (!TZorvFieldText::TextToDateTime(value, when))
            xml.Fail(QStringLiteral("holds a date that cannot be read: \"%1\"").arg(ZorvMessageText::Clipped(value)));
        return {when, TKind::Date};
    }
    if (!aType.empty() && aType != "n" && aType != "s" && aType != "b")
        xml.Fail(QStringLiteral("holds a cell of the unknown type \"%1\"")
                     .arg(ZorvMessageText::Clipped(QString::fromStdString(aType))));
    if (isText)
        bytes = text.toStdString();
    const QByteArrayView value = QByteArrayView(bytes.data(), qsizetype(bytes.size())).trimmed();
    if (aType == "s") {
        bool ok = false;
        const qint64 index = value.toLongLong(&ok);
        if (!ok || !aContext.sharedStrings.Use(index))
            xml.Fail(QStringLiteral("refers to a shared string that does not exist"));
        return {index, TKind::Text};
    }
    if (aType == "b")
        return {value == QByteArrayView("1") || value == QByteArrayView("true"), TKind::Logical};
    if (value.isEmpty())
        return {};
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        xml.Fail(QStringLiteral("holds a number that cannot be read: \"%1\"")
                     .arg(ZorvMessageText::Clipped(QString::fromUtf8(bytes))));
    const bool styled = aStyle >= 0 && std::size_t(aStyle) < aContext.styleShapes.size();
    switch (styled ? aContext.styleShapes[std::size_t(aStyle)] : TNumberShape::Number) {
    case TNumberShape::Date: return {serialToDateTime(number, aContext.date1904), TKind::Date};
    case TNumberShape::Elapsed: return {number, TKind::Date};
    default: return {number, TKind::Number};
    }
}

void TXlsxSheet::ReadCells(const QString& aPart, TCellContext& aContext, TSheetBuilder& aSheet) const
{
    TPartReader xml(fArchive, aPart);
    qint64 row = -1, column = -1;
    while (xml.NextStart()) {
        if (xml.Is("row")) {
            const QByteArrayView number = xml.RawAttribute("r");
            bool ok = true;
            row = number.isEmpty() ? row + 1 : number.toLongLong(&ok) - 1;
            if (!ok || row < 0 || row >= kMaxRows)
                xml.Fail(QStringLiteral("holds a row that cannot be read"));
            column = -1;
        } else if (xml.Is("c")) {
            const QByteArrayView reference = xml.RawAttribute("r");
            if (reference.isEmpty()) {
                row = std::max<qint64>(row, 0);
                ++column;
            } else if (!readCellReference(reference, row, column)) {
                xml.Fail(QStringLiteral("holds a cell reference that cannot be read: \"%1\"")
                             .arg(ZorvMessageText::Clipped(QString::fromUtf8(reference))));
            }
            if (column >= kMaxColumns)
                xml.Fail(QStringLiteral("holds a cell beyond the last column"));
            const QByteArrayView style = xml.RawAttribute("s");
            const QByteArrayView type = xml.RawAttribute("t");
            TCellValue cell = ReadCell(xml, std::string(type.data(), std::size_t(type.size())),
                                       style.isEmpty() ? -1 : style.toInt(), aContext);
            if (cell.value.isValid())
                aSheet.Put(row, column, std::move(cell.value), cell.kind);
        }
    }
}

void TXlsxSheet::Load(std::vector<TFieldDef>& aDefs, std::vector<TDataRow>& aRows)
{
    const TSheetPlace place = findSheet(fArchive, fSheetName);
    TSharedStringUse sharedStrings(fArchive, place.sharedStringsPart);
    TCellContext context{readStyleShapes(fArchive, place.stylesPart), place.date1904, sharedStrings};
    TSheetBuilder sheet(aRows, Describe());
    ReadCells(place.sheetPart, context, sheet);
    if (sharedStrings.Any()) {
        sharedStrings.Read(place.sheetPart);
        for (TDataRow& row : aRows) {
            for (QVariant& value : row) {
                if (value.typeId() == QMetaType::LongLong)
                    value = sharedStrings.String(value.toLongLong());
            }
        }
    }
    sheet.Finish(aDefs);
}

class TXlsxConnection : public TDbConnection {
public:
    // Opening finds the first worksheet, so that a file that is no workbook
    // fails now.
    explicit TXlsxConnection(std::unique_ptr<TZipArchive> anArchive)
        : TDbConnection(anArchive->Name()), fArchive(std::move(anArchive))
    {
        findSheet(*fArchive, QString());
    }

    std::unique_ptr<TDataSet> NewTable(const QString& aSheetName) override
    {
        return std::make_unique<TXlsxSheet>(*fArchive, aSheetName);
    }

private:
    std::unique_ptr<TZipArchive> fArchive;
};

}  // namespace

std::unique_ptr<TDbConnection> ZorvDataSetsBackEnds::OpenXlsx(const QString& aPath)
{
    return std::make_unique<TXlsxConnection>(TZipArchive::Open(aPath));
}

std::unique_ptr<TDbConnection> ZorvDataSetsBackEnds::OpenXlsxBytes(const QByteArray& aBytes, const QString& aName)
{
    return std::make_unique<TXlsxConnection>(TZipArchive::Open(aBytes, aName));
}
