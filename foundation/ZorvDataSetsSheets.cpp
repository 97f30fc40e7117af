// What the readers of Excel workbooks share: a worksheet's cells become a
// table whose first row names the fields, and a table name finds its sheet.

#include "foundation/ZorvDataSetsBackEnds.h"
#include "foundation/ZorvTextCompare.h"

#include <QStringList>

namespace {

using ZorvDataSetsBackEnds::TSheetCell;

TFieldType columnType(const std::vector<std::vector<TSheetCell>>& aSheet, std::size_t aColumn)
{
    bool anyValue = false, allNumbers = true, allDates = true, allBooleans = true;
    for (std::size_t row = 1; row < aSheet.size(); ++row) {
        const TSheetCell& cell = aSheet[row][aColumn];
        if (!cell.value.isValid())
            continue;
        anyValue = true;
        const int type = cell.value.typeId();
        const bool number = type == QMetaType::Double || type == QMetaType::LongLong;
        allDates = allDates && cell.date;
        allNumbers = allNumbers && number && !cell.date;
        allBooleans = allBooleans && type == QMetaType::Bool;
    }
    if (!anyValue)
        return TFieldType::ftWideString;
    if (allDates)
        return TFieldType::ftDateTime;
    if (allNumbers)
        return TFieldType::ftFloat;
    return allBooleans ? TFieldType::ftBoolean : TFieldType::ftWideString;
}

}  // namespace

void ZorvDataSetsBackEnds::SheetToTable(const std::vector<std::vector<TSheetCell>>& aSheet,
                                        std::vector<TFieldDef>& aDefs, std::vector<TDataRow>& aRows)
{
    if (aSheet.empty())
        return;
    const std::size_t width = aSheet.front().size();
    for (std::size_t column = 0; column < width; ++column) {
        QString name = aSheet.front()[column].value.toString();
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(column + 1);
        aDefs.push_back({name, columnType(aSheet, column), false});
    }
    for (std::size_t row = 1; row < aSheet.size(); ++row) {
        TDataRow values;
        values.reserve(width);
        for (const TSheetCell& cell : aSheet[row])
            values.push_back(cell.value);
        aRows.push_back(std::move(values));
    }
}

int ZorvDataSetsBackEnds::SheetNameMatch(const QString& aSheetName, const QString& aTableName)
{
    QStringList forms{aTableName};
    QString name = aTableName;
    if (name.size() >= 2 && name.startsWith(u'\'') && name.endsWith(u'\'')) {
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        forms << name;
    } else {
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
    if (aTableName.isEmpty())
        return aNames.isEmpty() ? -1 : 0;
    int best = -1, bestRank = -1;
    for (int index = 0; index < aNames.size(); ++index) {
        const int rank = SheetNameMatch(aNames[index], aTableName);
        if (rank >= 0 && (best < 0 || rank < bestRank)) {
            best = index;
            bestRank = rank;
        }
    }
    return best;
}
