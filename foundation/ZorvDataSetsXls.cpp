// Excel 97-2003 workbooks (.xls) behind the data-access layer, read with
// freexl, which only reads. A worksheet is a table; its first row names the
// fields.

#include "foundation/ZorvDataSetsBackEnds.h"
#include "foundation/ZorvFieldText.h"
#include "foundation/ZorvMessageText.h"

#include <QFile>
#include <QStringList>
#include <freexl.h>
#include <utility>

namespace {

// Deleter that closes the freexl handle when the owning TXlsConnection is destroyed.
struct TXlsCloser {
    void operator()(const void* aHandle) const { freexl_close(aHandle); }
};

using TKind = ZorvDataSetsBackEnds::TSheetBuilder::TKind;

// A cell's value (null for an empty cell, an error or a date that cannot be
// read) and what it shows.
std::pair<QVariant, TKind> cellValue(const FreeXL_CellValue& aCell)
{
    // Both integer and double cells count as numbers, and both text kinds count as text. Date,
    // datetime and time cells arrive as text that TextToDateTime turns into a TDateTime.
    switch (aCell.type) {
    case FREEXL_CELL_INT: return {qint64(aCell.value.int_value), TKind::Number};
    case FREEXL_CELL_DOUBLE: return {aCell.value.double_value, TKind::Number};
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: return {QString::fromUtf8(aCell.value.text_value), TKind::Text};
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        TDateTime when = 0;
        if (TZorvFieldText::TextToDateTime(QString::fromUtf8(aCell.value.text_value), when))
            return {when, TKind::Date};
        return {};
    }
    default: return {};
    }
}

// The sheet borrows the workbook handle, so it must not outlive its connection. The active
// worksheet is state of that shared handle, so each Load selects its own sheet again.
class TXlsSheet : public TDataSet {
public:
    TXlsSheet(const void* aWorkbook, const QString& aSheetName) : fWorkbook(aWorkbook), fSheetName(aSheetName) {}

protected:
    QString Describe() const override
    {
        return QStringLiteral("worksheet \"%1\"").arg(ZorvMessageText::Clipped(fSheetName));
    }

    void Load(std::vector<TFieldDef>& aDefs, std::vector<TDataRow>& aRows) override
    {
        // Selection must come first, because the dimensions and cell reads below refer to the
        // active worksheet.
        SelectSheet();
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(fWorkbook, &rows, &columns) != FREEXL_OK)
            throw EDataSetError(Describe() + QStringLiteral(" cannot be read"));
        // The table spans the sheet's extent, empty cells at its end too.
        ZorvDataSetsBackEnds::TSheetBuilder sheet(aRows, Describe());
        sheet.Extend(rows, columns);
        for (unsigned int row = 0; row < rows; ++row) {
            for (unsigned short column = 0; column < columns; ++column) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(fWorkbook, row, column, &cell) != FREEXL_OK)
                    throw EDataSetError(Describe() + QStringLiteral(" holds a cell that cannot be read"));
                // Null values are not put, so empty or unreadable cells stay invalid and leave the
                // column kinds unchanged.
                auto [value, kind] = cellValue(cell);
                if (value.isValid())
                    sheet.Put(row, column, std::move(value), kind);
            }
        }
        // Turns the first row into field definitions and removes it from aRows.
        sheet.Finish(aDefs);
    }

private:
    void SelectSheet() const
    {
        unsigned int count = 0;
        // If the count cannot be read it stays 0, names stays empty, FindSheet returns -1 and Load
        // throws below.
        freexl_get_info(fWorkbook, FREEXL_BIFF_SHEET_COUNT, &count);
        QStringList names;
        for (unsigned short index = 0; index < count; ++index) {
            const char* name = nullptr;
            // A sheet whose name cannot be read keeps its place with an empty name, so the index
            // from FindSheet still matches freexl's sheet number.
            names.append(freexl_get_worksheet_name(fWorkbook, index, &name) == FREEXL_OK && name
                             ? QString::fromUtf8(name)
                             : QString());
        }
        const int index = ZorvDataSetsBackEnds::FindSheet(names, fSheetName);
        if (index < 0)
            throw EDataSetError(
                QStringLiteral("No worksheet \"%1\" in the workbook").arg(ZorvMessageText::Clipped(fSheetName)));
        freexl_select_active_worksheet(fWorkbook, static_cast<unsigned short>(index));
    }

    const void* fWorkbook;
    QString fSheetName;
};

// The connection owns the workbook handle, which every sheet from NewTable shares.
class TXlsConnection : public TDbConnection {
public:
    TXlsConnection(const QString& aPath, const void* aWorkbook) : TDbConnection(aPath), fWorkbook(aWorkbook) {}

    std::unique_ptr<TDataSet> NewTable(const QString& aSheetName) override
    {
        return std::make_unique<TXlsSheet>(fWorkbook.get(), aSheetName);
    }

private:
    std::unique_ptr<const void, TXlsCloser> fWorkbook;
};

}  // namespace

std::unique_ptr<TDbConnection> ZorvDataSetsBackEnds::OpenXls(const QString& aPath)
{
    const void* workbook = nullptr;
    const int result = freexl_open(QFile::encodeName(aPath).constData(), &workbook);
    // A handle may be set even when opening fails, so it is closed before throwing. The message
    // carries freexl's result code.
    if (result != FREEXL_OK) {
        if (workbook)
            freexl_close(workbook);
        throw EDataSetError(
            QStringLiteral("\"%1\" cannot be read as an Excel workbook (code %2)").arg(aPath, QString::number(result)));
    }
    unsigned int protection = 0;
    if (freexl_get_info(workbook, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK && protection == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(workbook);
        throw EDataSetError(QStringLiteral("\"%1\" is protected by a password").arg(aPath));
    }
    return std::make_unique<TXlsConnection>(aPath, workbook);
}
