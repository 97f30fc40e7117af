/*
 * Decides where each paragraph goes: Place reports a new table, a new cell or no move, and grows
 * the table's size; CellEnd and RowEnd only advance the position, so the next Place enters that
 * cell.
 */
#include "app/ui/rtf/uRtfTableFlow.h"

#include <algorithm>

TRtfTableFlow::TStep TRtfTableFlow::Place(bool aInTable)
{
    if (!aInTable) {
        if (!fInTable)
            return TStep::Stay;
        fInTable = false;
        return TStep::TableEnded;
    }
    const bool started = !fInTable;
    if (started) {
        fInTable = true;
        fPlaced = false;
        fRow = 0;
        fColumn = 0;
        fRows = 1;
        fColumns = 1;
    }
    if (fPlaced)
        return TStep::Stay;
    // A row counts only once a cell of it is placed, so a trailing row end adds none.
    if (fRow >= fRows) {
        ++fRows;
        fRow = fRows - 1;
    }
    fColumns = std::max(fColumns, Column() + 1);
    fPlaced = true;
    return started ? TStep::TableStarted : TStep::CellEntered;
}

void TRtfTableFlow::CellEnd()
{
    ++fColumn;
    fPlaced = false;
}

void TRtfTableFlow::RowEnd()
{
    if (!fInTable)
        return;
    ++fRow;
    fColumn = 0;
    fPlaced = false;
}

int TRtfTableFlow::Column() const
{
    // Cells past the last column share it: fColumn 70 gives 63.
    return std::min(fColumn, cMaxColumns - 1);
}
