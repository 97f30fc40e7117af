// Script commands over the knowledge base's data-link tables, and the export
// of the knowledge base's current data. Data-link tables are opened
// read-only, so the commands that write (CopyDbTable, AppendDbRow,
// DbSetFieldValue) raise with the reason instead of changing a table.

#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_ActionController.h"
#include "engine/uKVEng_DbLink.h"
#include "engine/uKVEng_DbSources.h"
#include "engine/uKVEng_Exceptions.h"
#include "foundation/ZorvDbUtils.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvXml.h"
#include "runtime/TKvRuntimeModule.h"
#include "runtime/TKvRuntimeScriptLine.h"

#include <QFileInfo>

namespace {

[[noreturn]] void raise(const char* aKey, const QString& aName)
{
    throw KalvorinRuntimeException(t::FormattedTranslation(QString::fromLatin1(aKey), {aName}));
}

// The data-link table of that name; raises when there is none.
TDbTableInfo& scriptTable(DKnowledgeBase* aKB, const QString& aName)
{
    TDbTableInfo* table = aKB ? aKB->GetDbTable(aName) : nullptr;
    if (!table)
        raise("msgDbTableNotFound", aName);
    return *table;
}

// The open data set of the table; raises when it could not be opened.
TDataSet& scriptDataSet(TDbTableInfo& aTable, const QString& aName)
{
    if (!aTable.IsValid())
        raise("msgCouldNotConnectToDb", aName);
    return *aTable.dataset();
}

TField& scriptField(TDataSet& aDataSet, const QString& aName)
{
    TField* field = aDataSet.FindField(aName);
    if (!field)
        raise("msgDbFieldNotFound", aName);
    return *field;
}

// Runs a write; a table that does not take it says why.
template <typename TWrite>
void write(TWrite aWrite)
{
    try {
        aWrite();
    } catch (const EDataSetError& anError) {
        throw KalvorinRuntimeException(anError.Message());
    }
}

}  // namespace

void TKvRuntimeModule::DoDbCommand(int aCommand, TKvRuntimeScriptLine& aLine)
{
    if (aCommand == scExportCurrentKbData) {
        ExportCurrentKbData();
        return;
    }
    if (aCommand == scMoveToDbRecord) {
        TDbTableInfo* table = fKB ? fKB->GetDbTable(aLine.AsText(1)) : nullptr;
        if (table && table->IsValid()) {
            // A picker's choice reads "3_Smith": the record number, then the row's name.
            const QString choice = aLine.AsText(2);
            qint32 record = 0;
            if (TZorvMathUtils::ZorvVal(choice.left(choice.indexOf(u'_')), record))
                table->MoveTo(record);
        }
        MoveNext();
        return;
    }
    const QString name = aLine.AsText(1);
    TDbTableInfo& table = scriptTable(fKB, name);
    switch (aCommand) {
    case scCopyDbTable: {
        TDbTableInfo& destination = scriptTable(fKB, aLine.AsText(2));
        write([&] { destination.CopyFrom(table); });
        break;
    }
    case scEditDbTable:
        if (KVEng_ActionController::fActiveController)
            KVEng_ActionController::fActiveController->OpenDbMonitor(fKB, &table);
        break;
    case scAppendDbRow: {
        TDataSet& dataSet = scriptDataSet(table, name);
        write([&] { dataSet.PostRecord(TDataRow(dataSet.FieldCount()), 0); });
        break;
    }
    case scRefreshDbTable: {
        TDataSet& dataSet = scriptDataSet(table, name);
        dataSet.Close();
        write([&] { dataSet.Open(); });
        break;
    }
    case scDbGetFieldValue: {
        TField& field = scriptField(scriptDataSet(table, name), aLine.AsText(2));
        if (TDbUtils::IsNumericField(field))
            aLine.StoreResultOrUnnamed(field.AsFloat());
        else
            aLine.StoreResultOrUnnamed(field.AsString());
        break;
    }
    case scDbSetFieldValue: {
        TDataSet& dataSet = scriptDataSet(table, name);
        const int index = scriptField(dataSet, aLine.AsText(2)).Index();
        TDataRow row;
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            row.push_back(dataSet.CurrentValue(i));
        row[index] = aLine.AsText(3);
        write([&] { dataSet.PostRecord(row, dataSet.RecNo()); });
        break;
    }
    default:
        break;
    }
}

void TKvRuntimeModule::ExportCurrentKbData()
{
    KVEng_ActionController* host = KVEng_ActionController::fActiveController;
    if (!host || !fKB)
        return;
    const QString fileName = host->GetDataExportFilename();
    if (fileName.isEmpty())
        return;
    const QFileInfo file(fileName);
    const QString title = file.completeBaseName();
    const QString extension = file.suffix().toLower();
    // The XML declares its encoding (utf-16), which its bytes must follow.
    if (extension == u"xml")
        TZorvXmlNode::SaveDocumentToFile(fKB->CurrentDataAsXml(title), fileName);
    else if (extension == u"csv")
        TZorvStringUtils::SetTextFileContents(fileName, fKB->CurrentDataAsCSV(title));
    else
        TZorvStringUtils::SetTextFileContents(fileName, fKB->CurrentDataAsTSV(title));
}
