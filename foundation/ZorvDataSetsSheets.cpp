// What the readers of Excel workbooks share: a worksheet's cells become a
// table whose first row names the fields.

#include "foundation/ZorvDataSetsBackEnds.h"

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

int ZorvDataSetsBackEnds::FindSheet(const QStringList& aNames, const QString& aTableName)
{
    if (aTableName.isEmpty())
        return aNames.isEmpty() ? -1 : 0;
    int index = aNames.indexOf(aTableName);
    if (index < 0 && aTableName.endsWith(u'$'))
        index = aNames.indexOf(aTableName.chopped(1));
    return index;
}
