#pragma once
// Helpers for external tables: field-type classes, valid field names per
// kind of database, the kind of a database file from its name, and posting
// rows of key=value texts into a table. Class functions only, no state.

#include "foundation/ZorvDataSets.h"
#include "foundation/ZorvGenericLists.h"
#include "foundation/ZorvTypes.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The characters a wiki-page field name may not hold, as UTF-16 code units.
extern const QString utf8_specialchars;

// Field names in use, compared without regard to case (Unicode folding), as
// a plain string list compares them; a hash keeps lookups cheap.
class TFieldNameList {
public:
    TFieldNameList() = default;
    TFieldNameList(std::initializer_list<QString> aNames);

    void Add(const QString& aName) { fFolded.insert(aName.toCaseFolded()); }
    bool Contains(const QString& aName) const { return fFolded.contains(aName.toCaseFolded()); }
    void Clear() { fFolded.clear(); }

private:
    QSet<QString> fFolded;
};

class TDbUtils {
public:
    TDbUtils() = delete;

    static bool IsStringField(const TField& aField);
    static bool IsFloatField(const TField& aField);
    static bool IsIntField(const TField& aField);
    static bool IsBoolField(const TField& aField);
    static bool IsDateTimeField(const TField& aField);
    static bool IsNumericField(const TField& aField);
    static bool IsUnusableField(const TField& aField);
    // The same classes by type.
    static bool IsStringType(TFieldType aType);
    static bool IsFloatType(TFieldType aType);
    static bool IsIntType(TFieldType aType);
    static bool IsDateTimeType(TFieldType aType);
    static bool IsUnusableType(TFieldType aType);

    static int MaxFieldNameLength(TDbType dbType);
    // A valid field name for the kind made from candidate; numbered ("_1",
    // "_2", ...) while FieldNamesSoFar holds it. The list is only read.
    static QString ConvertToFieldname(TDbType dbType, const QString& candidate,
                                      const TFieldNameList* FieldNamesSoFar, bool disallowInteger);
    // By the extension of fn (".db" is SQLite); "%memory%" is the in-memory kind.
    static TDbType GetDbType(const QString& fn);
    // Access files cannot be made here: raises EDataSetError.
    static bool CreateAccessDatabase(const QString& fn);
    // Posts one row per list of key=value lines, each replacing the row with
    // the same key (without regard to case) when keyFieldName is given; the
    // new row is complete before the old one goes. Returns the number of
    // rows stored, -1 when the table cannot be opened; errorMsg lists the
    // values that could not be read and the rows that could not be stored.
    static int PostRecordsToTable(TDataSet& table, const TZorvStringListList& recordSet, const QString& keyFieldName,
                                  QString& errorMsg);
};
