// What the readers of Excel workbooks share: a worksheet's cells become a
// table whose first row names the fields, and a table name finds its sheet.

#include "foundation/ZorvDataSetsBackEnds.h"
#include "foundation/ZorvTextCompare.h"

#include <QStringList>

namespace {

// "B3" for the 0-based row 2, column 1.
QString cellName(qint64 aRow, qint64 aColumn)
{
    // Column letters are bijective base 26: 0 gives "A", 25 gives "Z" and 26 gives "AA". For
    // aColumn 27, column starts at 28: (28-1)%26 is 1, giving 'B'; then column becomes 27/26 = 1,
    // giving 'A'; the result is "AB".
    QString letters;
    for (qint64 column = aColumn + 1; column > 0; column = (column - 1) / 26)
        letters.prepend(QChar(u'A' + int((column - 1) % 26)));
    return letters + QString::number(aRow + 1);
}

}  // namespace

// The size check uses the grown extent, so a sheet that is too large throws before any resize. A
// second value for the same cell throws and names the cell, for example "B3".
void ZorvDataSetsBackEnds::TSheetBuilder::Put(qint64 aRow, qint64 aColumn, QVariant aValue, TKind aKind)
{
    ZorvDataSetsBackEnds::CheckSize(std::max(qint64(fRows.size()), aRow + 1), std::max(fWidth, aColumn + 1), fWhat);
    if (std::size_t(aRow) >= fRows.size())
        fRows.resize(std::size_t(aRow) + 1);
    TDataRow& row = fRows[std::size_t(aRow)];
    if (std::size_t(aColumn) >= row.size()) {
        // Rows are mostly as wide as the ones before them.
        if (row.empty())
            row.reserve(std::size_t(std::max(fWidth, aColumn + 1)));
        row.resize(std::size_t(aColumn) + 1);
    }
    QVariant& cell = row[std::size_t(aColumn)];
    if (cell.isValid())
        throw EDataSetError(QStringLiteral("%1 holds the cell %2 twice").arg(fWhat, cellName(aRow, aColumn)));
    cell = std::move(aValue);
    fWidth = std::max(fWidth, aColumn + 1);
    // Row 0 holds the field names, so it plays no part in choosing column types.
    if (aRow == 0)
        return;
    if (std::size_t(aColumn) >= fColumns.size())
        fColumns.resize(std::size_t(aColumn) + 1);
    TColumnKinds& kinds = fColumns[std::size_t(aColumn)];
    kinds.anyValue = true;
    // These flags only go from true to false. A single text cell among numbers clears allNumbers
    // for good.
    kinds.allNumbers = kinds.allNumbers && aKind == TKind::Number;
    kinds.allDates = kinds.allDates && aKind == TKind::Date;
    kinds.allBooleans = kinds.allBooleans && aKind == TKind::Logical;
}

// Grows the table to at least aRows rows and aColumns columns without placing values, so empty
// cells at the end still count. It never shrinks the table.
void ZorvDataSetsBackEnds::TSheetBuilder::Extend(qint64 aRows, qint64 aColumns)
{
    ZorvDataSetsBackEnds::CheckSize(aRows, aColumns, fWhat);
    if (std::size_t(aRows) > fRows.size())
        fRows.resize(std::size_t(aRows));
    fWidth = std::max(fWidth, aColumns);
}

void ZorvDataSetsBackEnds::TSheetBuilder::Finish(std::vector<TFieldDef>& aDefs)
{
    if (fRows.empty())
        return;
    // Every row is padded to fWidth so all rows have the same length; spare capacity left by
    // reserve is released.
    const auto width = std::size_t(fWidth);
    for (TDataRow& row : fRows) {
        row.resize(width);
        if (row.capacity() > width)
            row.shrink_to_fit();
    }
    // An empty or missing name becomes "F" plus the 1-based column number, for example "F3" for
    // the third column.
    for (std::size_t column = 0; column < width; ++column) {
        QString name = fRows.front()[column].toString();
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(column + 1);
        const TColumnKinds kinds = column < fColumns.size() ? fColumns[column] : TColumnKinds();
        TFieldType type = TFieldType::ftWideString;
        // Dates are chosen first, then numbers, then booleans. A column with no values below row
        // 0, or with mixed kinds, stays a wide string.
        if (kinds.anyValue && kinds.allDates)
            type = TFieldType::ftDateTime;
        else if (kinds.anyValue && kinds.allNumbers)
            type = TFieldType::ftFloat;
        else if (kinds.anyValue && kinds.allBooleans)
            type = TFieldType::ftBoolean;
        aDefs.push_back({name, type, false});
    }
    // The name row is dropped only after it has supplied the names; the rows left are the data.
    fRows.erase(fRows.begin());
}

// Returns a rank for how aTableName names aSheetName, or -1 when no form matches. Rank 0 is the
// text as given. Rank 1 is the inside of a single-quoted name, with doubled quotes undone. Rank 2
// is that name without a trailing "$". For "'A''s$'" the forms are the raw text, "A's$" and "A's".
int ZorvDataSetsBackEnds::SheetNameMatch(const QString& aSheetName, const QString& aTableName)
{
    QStringList forms{aTableName};
    QString name = aTableName;
    if (name.size() >= 2 && name.startsWith(u'\'') && name.endsWith(u'\'')) {
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        forms << name;
    } else {
        // The empty placeholder keeps the "$"-less form at rank 2 whether or not the name was
        // quoted; empty forms are skipped when matching.
        forms << QString();
    }
    if (name.endsWith(u'$'))
        forms << name.chopped(1);
    for (int rank = 0; rank < forms.size(); ++rank) {
        if (!forms[rank].isEmpty() && TZorvTextCompare::UnicodeSame(aSheetName, forms[rank]))
            return rank;
    }
    return -1;
}

int ZorvDataSetsBackEnds::FindSheet(const QStringList& aNames, const QString& aTableName)
{
    // An empty table name picks the first sheet.
    if (aTableName.isEmpty())
        return aNames.isEmpty() ? -1 : 0;
    int best = -1, bestRank = -1;
    for (int index = 0; index < aNames.size(); ++index) {
        const int rank = SheetNameMatch(aNames[index], aTableName);
        // The lowest rank wins. Because the comparison is strict, the first sheet in order is kept
        // among equal ranks.
        if (rank >= 0 && (best < 0 || rank < bestRank)) {
            best = index;
            bestRank = rank;
        }
    }
    return best;
}
