// dBase tables (also the attribute tables of shapefiles) behind the
// data-access layer, read with shapelib's DBF reader, which only reads. A
// table is read whole or not at all: a record the file does not hold fails
// the open with shapelib's reason, which never reaches stderr.

#include "foundation/ZorvDataSetsBackEnds.h"
#include "foundation/ZorvFieldText.h"
#include "foundation/ZorvTextCompare.h"
#include "foundation/ZorvTextEncoding.h"

#include <QDir>
#include <QFile>
#include <shapefil.h>

namespace {

struct TDbfCloser {
    void operator()(DBFInfo* aHandle) const { DBFClose(aHandle); }
};
using TDbfHandle = std::unique_ptr<DBFInfo, TDbfCloser>;

// shapelib reports through a hook without a context: the read on this
// thread keeps the first message, and messages outside a read are dropped.
class TLibraryMessageScope;
thread_local TLibraryMessageScope* tLibraryMessage = nullptr;

class TLibraryMessageScope {
public:
    TLibraryMessageScope() { tLibraryMessage = this; }
    ~TLibraryMessageScope() { tLibraryMessage = nullptr; }
    TLibraryMessageScope(const TLibraryMessageScope&) = delete;
    TLibraryMessageScope& operator=(const TLibraryMessageScope&) = delete;

    // ": " and the message, or nothing when there was none.
    QString Reason() const { return fMessage.isEmpty() ? QString() : QStringLiteral(": ") + fMessage; }

private:
    friend void keepLibraryMessage(const char* aMessage);
    QString fMessage;
};

void keepLibraryMessage(const char* aMessage)
{
    if (tLibraryMessage && tLibraryMessage->fMessage.isEmpty())
        tLibraryMessage->fMessage = QString::fromUtf8(aMessage);
}

TDbfHandle openDbf(const QString& aPath)
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = keepLibraryMessage;
    return TDbfHandle(DBFOpenLL(QFile::encodeName(aPath).constData(), "rb", &hooks));
}

// The file of aTableName in aFolder; on a file system that minds case, a
// file whose name differs only in case (ROADS.DBF for roads.dbf) is taken.
QString findTableFile(const QString& aFolder, const QString& aTableName)
{
    const QDir folder(aFolder);
    if (QFile::exists(folder.filePath(aTableName)))
        return folder.filePath(aTableName);
    for (const QString& entry : folder.entryList(QDir::Files)) {
        if (TZorvTextCompare::AsciiSame(entry, aTableName))
            return folder.filePath(entry);
    }
    return folder.filePath(aTableName);
}

TFieldType fieldTypeOf(char aNativeType, int aWidth, int aDecimals)
{
    switch (aNativeType) {
    case 'C': return TFieldType::ftString;
    case 'N':
    case 'F':
        if (aDecimals > 0)
            return TFieldType::ftFloat;
        return aWidth > 9 ? TFieldType::ftLargeint : TFieldType::ftInteger;
    case 'L': return TFieldType::ftBoolean;
    case 'D': return TFieldType::ftDate;
    default: return TFieldType::ftUnknown;
    }
}

QVariant valueOf(const QString& aText, TFieldType aType)
{
    switch (aType) {
    case TFieldType::ftString: return aText;
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
        bool ok = false;
        const qint64 n = aText.trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case TFieldType::ftFloat: {
        bool ok = false;
        const double x = aText.trimmed().toDouble(&ok);
        return ok ? QVariant(x) : QVariant();
    }
    case TFieldType::ftBoolean: {
        const QChar c = aText.isEmpty() ? QChar(u'?') : aText[0].toUpper();
        if (c == u'T' || c == u'Y')
            return true;
        if (c == u'F' || c == u'N')
            return false;
        return QVariant();
    }
    case TFieldType::ftDate: {
        const QDate date = QDate::fromString(aText.trimmed(), QStringLiteral("yyyyMMdd"));
        return date.isValid() ? QVariant(TZorvFieldText::DateToDateTime(date)) : QVariant();
    }
    default: return QVariant();
    }
}

class TDbfTable : public TDataSet {
public:
    TDbfTable(const QString& aFolder, const QString& aTableName) : fFolder(aFolder), fTableName(aTableName) {}

protected:
    QString Describe() const override { return QStringLiteral("dBase table \"%1\"").arg(fTableName); }

    void Load(std::vector<TFieldDef>& aDefs, std::vector<TDataRow>& aRows) override
    {
        const QString path = findTableFile(fFolder, fTableName);
        TLibraryMessageScope library;
        const TDbfHandle dbf = openDbf(path);
        if (!dbf)
            throw EDataSetError(QStringLiteral("\"%1\" cannot be read as a dBase table%2").arg(path, library.Reason()));
        const bool utf8 = QString::fromLatin1(DBFGetCodePage(dbf.get())).contains(u"UTF-8", Qt::CaseInsensitive);
        const int fieldCount = DBFGetFieldCount(dbf.get());
        for (int i = 0; i < fieldCount; ++i) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            int width = 0, decimals = 0;
            DBFGetFieldInfo(dbf.get(), i, name, &width, &decimals);
            aDefs.push_back({TZorvTextEncoding::FromAnsi(name),
                             fieldTypeOf(DBFGetNativeFieldType(dbf.get(), i), width, decimals), false});
        }
        const int recordCount = DBFGetRecordCount(dbf.get());
        ZorvDataSetsBackEnds::CheckSize(recordCount, fieldCount, Describe());
        for (int record = 0; record < recordCount; ++record) {
            // Loads the record, so that the calls below read it from memory.
            if (!DBFReadTuple(dbf.get(), record))
                throw EDataSetError(QStringLiteral("\"%1\" cannot be read whole: record %2 of %3 is not there%4")
                                        .arg(path, QString::number(record + 1), QString::number(recordCount),
                                             library.Reason()));
            if (DBFIsRecordDeleted(dbf.get(), record))
                continue;
            TDataRow row;
            for (int i = 0; i < fieldCount; ++i) {
                if (DBFIsAttributeNULL(dbf.get(), record, i)) {
                    row.push_back(QVariant());
                    continue;
                }
                const QByteArray bytes(DBFReadStringAttribute(dbf.get(), record, i));
                row.push_back(valueOf(utf8 ? QString::fromUtf8(bytes) : TZorvTextEncoding::FromAnsi(bytes),
                                      aDefs[i].type));
            }
            aRows.push_back(std::move(row));
        }
    }

private:
    QString fFolder;
    QString fTableName;
};

}  // namespace

std::unique_ptr<TDataSet> NewDbfTable(const QString& aFolder, const QString& aTableName)
{
    return std::make_unique<TDbfTable>(aFolder, aTableName);
}
