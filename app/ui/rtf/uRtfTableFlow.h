#pragma once
// TRtfTableFlow: where each paragraph of an RTF document goes, outside any
// table or into a cell of the current table, and how large each table
// grows. A table starts with the first paragraph in a table and ends with
// the first one outside it. Its first row starts with it, a further row
// with the first cell after a row end; cells of a row take the columns in
// turn, those past the last column share it.

class TRtfTableFlow {
public:
    enum class TStep {
        Stay,          // the paragraph goes where the last one went
        TableEnded,    // after the table, at the end of the document
        TableStarted,  // into the first cell of a new table
        CellEntered,   // into the cell at Row() and Column()
    };

    static constexpr int cMaxColumns = 64;

    TStep Place(bool aInTable);
    void CellEnd();
    void RowEnd();

    bool InTable() const { return fInTable; }
    int Row() const { return fRow; }
    int Column() const;
    // The size the current table has reached, or the last one reached.
    int Rows() const { return fRows; }
    int Columns() const { return fColumns; }

private:
    bool fInTable = false;
    bool fPlaced = false;
    int fRow = 0;
    int fColumn = 0;
    int fRows = 0;
    int fColumns = 0;
};
