// The fragments over the knowledge base's linked tables: a field of the
// current record, and a picker of a record. Table contents are outside
// input: every value is HTML-encoded.

#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_DbLink.h"
#include "engine/uKVEng_DbSources.h"
#include "foundation/ZorvDataSets.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvStringUtils.h"
#include "runtime/TKvRuntimeModule.h"
#include "runtime/TKvRuntimePageFragments.h"
#include "runtime/TKvRuntimeScriptLine.h"

namespace {

// Every value from a linked table, and every table name, passes through here before reaching the
// page.
QString encoded(const QString& aText)
{
    return TZorvStringUtils::HtmlEncode(aText, false);
}

QString cannotConnect(const QString& aTable)
{
    // The table name is encoded before it is placed in the localized message.
    return t::FormattedTranslation(QStringLiteral("msgCouldNotConnectToDb"), {encoded(aTable)});
}

// The field of a valid table; none when either is missing.
TField* tableField(TDbTableInfo* aTable, const QString& aField)
{
    // Gives null when the table is null, when it is not valid, or when FindField finds no such
    // field.
    return aTable && aTable->IsValid() ? aTable->dataset()->FindField(aField) : nullptr;
}

}  // namespace

QString TKvRuntimePageFragments::BuildDbLookup(const TKvRuntimeTagAttributes& someAttributes)
{
    const DKnowledgeBase* kb = fModule.itsKB();
    const QString tableName = someAttributes.Value(QStringLiteral("table"));
    TDbTableInfo* table = kb ? kb->GetDbTable(tableName) : nullptr;
    if (table && table->IsValid()) {
        const TField* field = tableField(table, someAttributes.Value(QStringLiteral("field")));
        // With a valid table the result is the field's text in the current record. It is empty
        // when the field is unknown or the table is not on a record.
        return JoinLines({field && table->OnRecord() ? encoded(field->AsString()) : QString()});
    }
    // The default attribute is used whenever it is present, even when its value is empty. Only
    // without it is the connection message shown.
    if (someAttributes.Has(QStringLiteral("default")))
        return JoinLines({someAttributes.Value(QStringLiteral("default"))});
    return JoinLines({cannotConnect(tableName)});
}

QString TKvRuntimePageFragments::BuildDbPickRecord(const TKvRuntimeTagAttributes& someAttributes)
{
    const DKnowledgeBase* kb = fModule.itsKB();
    const QString tableName = someAttributes.Value(QStringLiteral("table"));
    TDbTableInfo* table = kb ? kb->GetDbTable(tableName) : nullptr;
    const TField* field = tableField(table, someAttributes.Value(QStringLiteral("field")));
    if (!field)
        return JoinLines({cannotConnect(tableName)});
    // Gives -1 when the table is not on a record. Rows are numbered from 1, so -1 marks no option
    // as selected.
    const int current = table->OnRecord() ? table->RecNumber() : -1;
    // The table name is escaped as a command argument, and the whole command is then HTML-encoded
    // for the value attribute. $table_recordno_choice names the select below.
    const QString move = encoded(QStringLiteral("MoveToDbRecord(") + TKvRuntimeScriptLine::EscapeArgument(tableName) +
                                 QStringLiteral(",$table_recordno_choice)"));
    QStringList lines{
        QStringLiteral("<input type=\"hidden\" name=\"ok_cmd\" value=\"") + move + QStringLiteral("\">"),
        QStringLiteral("<input type=\"hidden\" name=\"apply_cmd\" value=\"") + move + QStringLiteral("\">"),
        QStringLiteral("<input type=\"hidden\" name=\"skip_cmd\" value=\"GoToNextPage\">"),
        QStringLiteral("<select name=\"table_recordno_choice\" size=\"1\">"),
        QStringLiteral("<option value=\"-1\"></option>"),
    };
    // The rows are read where they are: moving through the table would
    // apply each row to the topics linked to it.
    const int count = table->dataset()->RecordCount();
    // Rows are read by number from 1 to RecordCount. Each option's value joins the row number and
    // the field text, so row 3 holding red gives 3_red.
    for (int k = 1; k <= count; ++k) {
        const QString value = encoded(field->AsStringOfRow(k));
        lines << QStringLiteral("<option ") + (k == current ? QStringLiteral("SELECTED") : QString()) +
                     QStringLiteral(" value=\"") + QString::number(k) + u'_' + value + QStringLiteral("\">") + value +
                     QStringLiteral("</option>");
    }
    lines << QStringLiteral("</select>");
    return JoinLines(lines);
}
