// Excel workbooks (.xlsx) come from wherever a knowledge base's data links
// point: any bytes must open and read or raise EDataSetError, and a sheet
// that was read holds a value or null in every field of every row.
//
// An input that starts as a zip archive ("PK") is opened as it is. Any other
// input is cut at its zero bytes into the XML parts of a workbook (workbook,
// its relationships, styles, shared strings, first worksheet), which are
// stored in an archive made here: mutations of deflated data rarely get past
// the archive's checksums, so the XML reader is fuzzed through these.

#include "foundation/ZorvDataSets.h"
#include "foundation/ZorvDataSetsBackEnds.h"
#include "foundation/ZorvDbUtils.h"

#include <QByteArrayList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <zlib.h>

namespace {

void appendLittleEndian(QByteArray& aBytes, quint32 aValue, int aSize)
{
    for (int i = 0; i < aSize; ++i)
        aBytes.append(char((aValue >> (8 * i)) & 0xFF));
}

// A zip archive of stored (uncompressed) entries.
QByteArray storedArchive(const QList<std::pair<QByteArray, QByteArray>>& aEntries)
{
    QByteArray archive, directory;
    for (const auto& [name, data] : aEntries) {
        const quint32 crc = crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
        const quint32 offset = quint32(archive.size());
        QByteArray header;
        appendLittleEndian(header, 20, 2);  // version needed
        appendLittleEndian(header, 0, 2);   // flags
        appendLittleEndian(header, 0, 2);   // stored
        appendLittleEndian(header, 0, 4);   // time and date
        appendLittleEndian(header, crc, 4);
        appendLittleEndian(header, quint32(data.size()), 4);
        appendLittleEndian(header, quint32(data.size()), 4);
        appendLittleEndian(header, quint32(name.size()), 2);
        appendLittleEndian(header, 0, 2);  // extra field
        archive += QByteArray("PK\x03\x04", 4) + header + name + data;
        directory += QByteArray("PK\x01\x02", 4);
        appendLittleEndian(directory, 20, 2);  // made by
        directory += header;
        appendLittleEndian(directory, 0, 2);  // comment
        appendLittleEndian(directory, 0, 2);  // disk
        appendLittleEndian(directory, 0, 2);  // internal attributes
        appendLittleEndian(directory, 0, 4);  // external attributes
        appendLittleEndian(directory, offset, 4);
        directory += name;
    }
    const quint32 directoryOffset = quint32(archive.size());
    archive += directory + QByteArray("PK\x05\x06", 4);
    appendLittleEndian(archive, 0, 4);  // disks
    appendLittleEndian(archive, quint32(aEntries.size()), 2);
    appendLittleEndian(archive, quint32(aEntries.size()), 2);
    appendLittleEndian(archive, quint32(directory.size()), 4);
    appendLittleEndian(archive, directoryOffset, 4);
    appendLittleEndian(archive, 0, 2);  // comment
    return archive;
}

QByteArray workbookOf(const QByteArray& anInput)
{
    if (anInput.startsWith("PK"))
        return anInput;
    static const QByteArrayList names{"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                      "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"};
    const QByteArrayList parts = anInput.split('\0');
    QList<std::pair<QByteArray, QByteArray>> entries;
    for (qsizetype i = 0; i < parts.size() && i < names.size(); ++i)
        entries.append({names[i], parts[i]});
    return storedArchive(entries);
}

void readTable(TDbConnection& aBook, const QString& aName)
{
    auto table = aBook.NewTable(aName);
    try {
        table->Open();
    } catch (const EDataSetError&) {
        return;
    }
    for (table->First(); !table->Eof(); table->Next()) {
        for (int i = 0; i < table->FieldCount(); ++i) {
            TField& field = table->Fields(i);
            const QVariant value = field.Value();
            const int type = value.typeId();
            if (value.isValid() && type != QMetaType::QString && type != QMetaType::Double && type != QMetaType::Bool)
                std::abort();
            if (value.isValid() && TDbUtils::IsDateTimeField(field) && type != QMetaType::Double)
                std::abort();
            field.AsString();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QByteArray input(reinterpret_cast<const char*>(aData), qsizetype(aSize));
    std::unique_ptr<TDbConnection> book;
    try {
        book = ZorvDataSetsBackEnds::OpenXlsxBytes(workbookOf(input), QStringLiteral("fuzz.xlsx"));
    } catch (const EDataSetError&) {
        return 0;
    }
    readTable(*book, QString());
    readTable(*book, QStringLiteral("Sheet1$"));
    return 0;
}
