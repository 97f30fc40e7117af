/*
 * Reads the parts of a zip workbook as streams of XML events. TZipArchive wraps a libzip archive,
 * opened from a path or from bytes only after checkDirectory has bounded what its end record
 * claims. TPartReader opens one part, inflates it a chunk at a time into expat, and queues the
 * start, end and text events that expat's handlers push; callers pull them through NextStart,
 * NextChild, SkipElement, ElementBytes and RichText. Expat allocates through counting functions
 * that charge the reader's TParserMemory, reached by a thread_local pointer set only while the
 * reader calls into expat. Every limit that is passed, on part size, markup length, nesting or
 * memory, raises EDataSetError naming the archive and the part.
 */
#include "foundation/ZorvDataSetsXlsxParts.h"

#include "foundation/ZorvMessageText.h"

#include <QFile>
#include <QLocale>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <expat.h>
#include <functional>
#include <new>
#include <zip.h>

namespace ZorvXlsxParts {

namespace {

// Bytes inflated and handed to expat at a time.
constexpr int kChunkBytes = 65'536;
// Events expat may run ahead of the reader before it is suspended.
constexpr std::size_t kQueuedEvents = 256;
// Expat names an element of a namespace "namespace\1local name".
constexpr char kNamespaceSeparator = '\1';

[[noreturn]] void refuseArchive(const QString& aName, const QString& aReason)
{
    throw EDataSetError(QStringLiteral("\"%1\" cannot be read as an Excel workbook: %2").arg(aName, aReason));
}

// The reason is copied out before zip_error_fini releases the error's text, then raised like any
// other refusal.
[[noreturn]] void refuseArchive(const QString& aName, zip_error_t& anError)
{
    const QString reason = QString::fromUtf8(zip_error_strerror(&anError));
    zip_error_fini(&anError);
    refuseArchive(aName, reason);
}

// Reads aSize bytes at anOffset as an unsigned little-endian number, highest byte first: the bytes
// 0x34 0x12 give 0x1234.
quint64 littleEndian(const QByteArray& aBytes, qsizetype anOffset, int aSize)
{
    quint64 value = 0;
    for (int i = aSize - 1; i >= 0; --i)
        value = (value << 8) | quint8(aBytes[anOffset + i]);
    return value;
}

// libzip reads an archive's whole directory into memory: an end record (or
// anything in the archive's last bytes that looks like one, which libzip
// may take) that claims too many parts or too large a directory is refused
// before libzip reads it. Where a zip64 locator comes right before an end
// record, libzip takes the count and size of the zip64 end record it points
// to, whatever the end record says, so those are the ones checked. aReadAt
// gives the bytes at an offset, fewer at the end.
void checkDirectory(const std::function<QByteArray(qint64, qint64)>& aReadAt, qint64 aSize, const QString& aName)
{
    // Sizes from the zip format: a 22-byte end record, a 20-byte zip64 locator, a 56-byte zip64
    // end record, and a comment of at most 65,535 bytes, so the tail read is 65,577 bytes or the
    // whole archive when it is smaller.
    constexpr qsizetype kEndRecord = 22, kLocator = 20, kZip64Record = 56, kLongestComment = 65'535;
    // The bytes libzip searches: the longest comment, the end record and a
    // locator before it.
    const qint64 tailSize = std::min<qint64>(aSize, kLongestComment + kEndRecord + kLocator);
    const QByteArray tail = aReadAt(aSize - tailSize, tailSize);
    // Visits every end-record signature, last first. The walk stops after offset 0, because
    // lastIndexOf from -1 would start again at the end.
    for (qsizetype at = tail.lastIndexOf("PK\5\6"); at >= 0; at = at > 0 ? tail.lastIndexOf("PK\5\6", at - 1) : -1) {
        // A signature too close to the end to hold a whole record is no end record.
        if (at + kEndRecord > tail.size())
            continue;
        // At offset 10 the end record gives the total count of parts (2 bytes), and at offset 12
        // the directory's size (4 bytes).
        quint64 parts = littleEndian(tail, at + 10, 2);
        quint64 bytes = littleEndian(tail, at + 12, 4);
        // The locator holds the zip64 end record's offset at its byte 8; that record holds the
        // count at byte 32 and the size at byte 40. A short read or a wrong signature leaves the
        // end record's values.
        if (at >= kLocator && tail.mid(at - kLocator, 4) == "PK\6\7") {
            const QByteArray record = aReadAt(qint64(littleEndian(tail, at - kLocator + 8, 8)), kZip64Record);
            if (record.size() == kZip64Record && record.startsWith("PK\6\6")) {
                parts = littleEndian(record, 32, 8);
                bytes = littleEndian(record, 40, 8);
            }
        }
        // Every candidate is checked, not only the one libzip would pick.
        if (parts > quint64(kMaxParts))
            refuseArchive(aName, QStringLiteral("its directory lists more than %1 parts").arg(Thousands(kMaxParts)));
        if (bytes > quint64(kMaxDirectoryBytes))
            refuseArchive(aName, QStringLiteral("its directory is larger than %1 MB").arg(kMaxDirectoryBytes >> 20));
    }
}

// Expat allocates through these, for the part whose reader called it
// (tParserMemory); each block is headed by the memory it counts against and
// its size, so that all one parser holds is counted.
thread_local TParserMemory* tParserMemory = nullptr;

struct TBlockHead {
    TParserMemory* memory;
    qint64 size;
};
// The head takes the bytes of the strictest alignment, so the block handed to expat stays as
// aligned as malloc's.
constexpr std::size_t kBlockHeadBytes = alignof(std::max_align_t);
static_assert(sizeof(TBlockHead) <= kBlockHeadBytes);

TBlockHead* headOf(void* aBlock)
{
    return reinterpret_cast<TBlockHead*>(static_cast<char*>(aBlock) - kBlockHeadBytes);
}

// Compares against the room that is left, so used + aMore cannot overflow. A refusal sticks: every
// later request, even one that shrinks a block, fails, and Feed then finds it refused.
bool mayGrow(TParserMemory& aMemory, qint64 aMore)
{
    if (aMore > kMaxParserBytes - aMemory.used)
        aMemory.refused = true;
    return !aMemory.refused;
}

// Writes the head at the front of a new block and returns the memory after it; a failed allocation
// stays null.
void* headed(void* aBase, TParserMemory& aMemory, qint64 aSize)
{
    if (!aBase)
        return nullptr;
    *static_cast<TBlockHead*>(aBase) = {&aMemory, aSize};
    return static_cast<char*>(aBase) + kBlockHeadBytes;
}

// Outside a TParserMemoryScope there is no memory to charge, and nothing is allocated. The size is
// counted only once malloc succeeds.
void* parserMalloc(std::size_t aSize)
{
    TParserMemory* memory = tParserMemory;
    if (!memory || !mayGrow(*memory, qint64(aSize)))
        return nullptr;
    void* block = headed(std::malloc(kBlockHeadBytes + aSize), *memory, qint64(aSize));
    if (block)
        memory->used += qint64(aSize);
    return block;
}

void* parserRealloc(void* aBlock, std::size_t aSize)
{
    if (!aBlock)
        return parserMalloc(aSize);
    // The head is copied before realloc, which may move or free the old block. When realloc fails,
    // the old block is still held and counted as before.
    const TBlockHead head = *headOf(aBlock);
    if (!mayGrow(*head.memory, qint64(aSize) - head.size))
        return nullptr;
    void* block = headed(std::realloc(headOf(aBlock), kBlockHeadBytes + aSize), *head.memory, qint64(aSize));
    if (block)
        head.memory->used += qint64(aSize) - head.size;
    return block;
}

void parserFree(void* aBlock)
{
    if (!aBlock)
        return;
    TBlockHead* head = headOf(aBlock);
    // The size goes back to the memory named in the block's own head, so freeing needs no scope.
    head->memory->used -= head->size;
    std::free(head);
}

const XML_Memory_Handling_Suite kParserMemorySuite{parserMalloc, parserRealloc, parserFree};

// Expat's allocations while it lives are aMemory's.
class TParserMemoryScope {
public:
    // The previous memory is restored on leaving, so scopes nest.
    explicit TParserMemoryScope(TParserMemory& aMemory) : fOuter(tParserMemory) { tParserMemory = &aMemory; }
    ~TParserMemoryScope() { tParserMemory = fOuter; }
    TParserMemoryScope(const TParserMemoryScope&) = delete;
    TParserMemoryScope& operator=(const TParserMemoryScope&) = delete;

private:
    TParserMemory* fOuter;
};

// Strips the namespace that expat puts in front of a name; a name with no namespace is returned as
// it is.
const char* localName(const char* aName)
{
    const char* local = std::strrchr(aName, kNamespaceSeparator);
    return local ? local + 1 : aName;
}

bool sameBytes(QByteArrayView aBytes, const char* aText)
{
    return aBytes.size() == qsizetype(std::strlen(aText)) && std::memcmp(aBytes.data(), aText, std::size_t(aBytes.size())) == 0;
}

// Turns each _xHHHH_ into the UTF-16 code unit HHHH: "a_x0041_b" gives "aAb". An underscore not
// followed by four hex digits and a closing underscore is kept. Text with no "_x" comes back
// untouched.
QString unescapeExcelText(const QString& aText)
{
    if (!aText.contains(QStringLiteral("_x")))
        return aText;
    QString text;
    for (qsizetype i = 0; i < aText.size(); ++i) {
        bool ok = false;
        if (aText[i] == u'_' && i + 6 < aText.size() && aText[i + 1] == u'x' && aText[i + 6] == u'_') {
            const ushort code = aText.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                text.append(QChar(code));
                i += 6;
                continue;
            }
        }
        text.append(aText[i]);
    }
    return text;
}

}  // namespace

// English grouping regardless of the system locale: 1048576 gives "1,048,576".
QString Thousands(qint64 aNumber)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(aNumber);
}

TZipArchive::TZipArchive(zip* anArchive, const QString& aName, const QByteArray& aBytes)
    : fArchive(anArchive), fName(aName), fBytes(aBytes)
{
}

TZipArchive::~TZipArchive()
{
    // zip_discard closes the archive without writing anything back.
    zip_discard(fArchive);
}

std::unique_ptr<TZipArchive> TZipArchive::Open(const QString& aPath)
{
    QFile file(aPath);
    // When QFile cannot open the path, the check is skipped and zip_open's error is the one
    // reported. A failed seek reads as no bytes.
    if (file.open(QIODevice::ReadOnly)) {
        checkDirectory(
            [&file](qint64 anOffset, qint64 aLength) { return file.seek(anOffset) ? file.read(aLength) : QByteArray(); },
            file.size(), aPath);
    }
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(aPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        refuseArchive(aPath, error);
    }
    return std::unique_ptr<TZipArchive>(new TZipArchive(archive, aPath, {}));
}

std::unique_ptr<TZipArchive> TZipArchive::Open(const QByteArray& aBytes, const QString& aName)
{
    checkDirectory([&aBytes](qint64 anOffset, qint64 aLength) { return aBytes.mid(anOffset, aLength); },
                   aBytes.size(), aName);
    zip_error_t error;
    zip_error_init(&error);
    // A buffer source made with freep 0 reads from aBytes' data and never frees it; aBytes is
    // handed on to the archive it becomes part of.
    zip_source_t* source = zip_source_buffer_create(aBytes.constData(), zip_uint64_t(aBytes.size()), 0, &error);
    if (!source)
        refuseArchive(aName, error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        // When opening fails the source is still the caller's, so it is freed here.
        zip_source_free(source);
        refuseArchive(aName, error);
    }
    zip_error_fini(&error);
    return std::unique_ptr<TZipArchive>(new TZipArchive(archive, aName, aBytes));
}

qint64 TZipArchive::Locate(const QString& aPart) const
{
    // Part names compare without regard to ASCII case.
    return zip_name_locate(fArchive, aPart.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
}

// The size the directory claims, capped at kMaxPartBytes; 0 for a missing part or an unknown size.
// Feed counts the bytes actually inflated.
qint64 TZipArchive::ClaimedSize(const QString& aPart) const
{
    const qint64 index = Locate(aPart);
    zip_stat_t stat;
    if (index < 0 || zip_stat_index(fArchive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    return qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(kMaxPartBytes)));
}

void TZipArchive::Fail(const QString& aPart, const QString& aReason) const
{
    throw EDataSetError(QStringLiteral("\"%1\" cannot be read as an Excel workbook: %2 %3")
                            .arg(fName, ZorvMessageText::Clipped(aPart), aReason));
}

TPartReader::TPartReader(const TZipArchive& anArchive, const QString& aPart) : fArchive(anArchive), fPart(aPart)
{
    const qint64 index = anArchive.Locate(aPart);
    if (index < 0)
        anArchive.Fail(aPart, QStringLiteral("is missing"));
    fFile = zip_fopen_index(anArchive.fArchive, zip_uint64_t(index), 0);
    if (!fFile)
        anArchive.Fail(aPart, QString::fromUtf8(zip_strerror(anArchive.fArchive)));
    {
        // Expat's own structures are allocated inside the scope, so they count against this reader
        // from the start.
        const TParserMemoryScope scope(fParserMemory);
        fParser = XML_ParserCreate_MM(nullptr, &kParserMemorySuite, &kNamespaceSeparator);
    }
    // The destructor does not run when the constructor throws, so the part opened above is closed
    // here.
    if (!fParser) {
        zip_fclose(fFile);
        throw std::bad_alloc();
    }
    XML_SetUserData(fParser, this);
    XML_SetElementHandler(fParser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(fParser, OnText);
    XML_SetDefaultHandler(fParser, OnOther);
    XML_SetStartDoctypeDeclHandler(fParser, OnDoctype);
}

TPartReader::~TPartReader()
{
    // Expat frees through parserFree, which finds its memory in each block's head, so no scope is
    // needed here.
    XML_ParserFree(fParser);
    zip_fclose(fFile);
}

void TPartReader::Fail(const QString& aReason) const
{
    // The line is that of the event last read, or the one Feed recorded before raising.
    throw EDataSetError(QStringLiteral("\"%1\" cannot be read as an Excel workbook: %2 %3 (line %4)")
                            .arg(fArchive.Name(), ZorvMessageText::Clipped(fPart), aReason,
                                 QString::number(fCurrent.line)));
}

// Expat runs ahead of the reader by at most a chunk of input or
// kQueuedEvents events, whichever is less.
void TPartReader::Feed()
{
    // Every call into expat runs inside the scope, since it may allocate.
    const TParserMemoryScope scope(fParserMemory);
    XML_ParsingStatus status;
    XML_GetParsingStatus(fParser, &status);
    XML_Status result = XML_STATUS_OK;
    // A parse that Push suspended is resumed on input already fed; no more is read until expat has
    // used all of it.
    if (status.parsing == XML_SUSPENDED) {
        result = XML_ResumeParser(fParser);
    } else if (status.parsing != XML_FINISHED) {
        char chunk[kChunkBytes];
        const zip_int64_t read = zip_fread(fFile, chunk, sizeof chunk);
        if (read < 0)
            fArchive.Fail(fPart, QString::fromUtf8(zip_file_strerror(fFile)));
        // fFed counts the inflated bytes, not the compressed ones, against kMaxPartBytes.
        fFed += read;
        if (fFed > kMaxPartBytes)
            fArchive.Fail(fPart, QStringLiteral("is larger than %1 MB").arg(kMaxPartBytes >> 20));
        // A read of zero bytes marks the end of input, after which the status is finished.
        result = XML_Parse(fParser, chunk, int(read), read == 0);
    }
    // A refused allocation shows only as expat failing, so its reason is set here, unless an
    // earlier one stands.
    if (fParserMemory.refused && fAbortReason.isEmpty())
        fAbortReason = QStringLiteral("takes the XML parser more than %1 MB").arg(kMaxParserBytes >> 20);
    // A handler that stopped the parse may have found it suspended, which
    // ends it without an error.
    if (result == XML_STATUS_ERROR || !fAbortReason.isEmpty()) {
        fCurrent.line = qint64(XML_GetCurrentLineNumber(fParser));
        Fail(fAbortReason.isEmpty() ? QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(fParser))) : fAbortReason);
    }
    // All expat could take is taken: what it holds back is one unfinished
    // piece of markup. One it finished is measured as it is handed on.
    if (result == XML_STATUS_OK && fFed - fConsumed > kMaxMarkupBytes) {
        fCurrent.line = qint64(XML_GetCurrentLineNumber(fParser));
        Fail(MarkupTooLong());
    }
}

QString TPartReader::MarkupTooLong()
{
    return QStringLiteral("holds a piece of markup longer than %1 MB").arg(kMaxMarkupBytes >> 20);
}

bool TPartReader::MarkupFits()
{
    // XML_GetCurrentByteCount is the length of the markup being handed on, such as a start tag
    // with all its attributes.
    if (XML_GetCurrentByteCount(fParser) <= kMaxMarkupBytes)
        return true;
    Abort(MarkupTooLong());
    return false;
}

TPartReader::TKind TPartReader::ReadNext()
{
    // The queue is refilled only once empty. Clearing the arena frees the bytes of every earlier
    // event, so spans and views from them become invalid here.
    while (fNextEvent == fEvents.size()) {
        fCurrent.bytes = {};
        fCurrent.attributeSpans = 0;
        fEvents.clear();
        fAttributes.clear();
        fArena.clear();
        fNextEvent = 0;
        XML_ParsingStatus status;
        XML_GetParsingStatus(fParser, &status);
        // A parse finished by an abort goes through Feed, which raises its reason, instead of
        // reading as the end. Once the part has ended, every later call returns EndOfPart again.
        if (status.parsing == XML_FINISHED && fAbortReason.isEmpty()) {
            fCurrent.kind = TKind::EndOfPart;
            return TKind::EndOfPart;
        }
        Feed();
    }
    fCurrent = fEvents[fNextEvent++];
    return fCurrent.kind;
}

void TPartReader::MarkProgress()
{
    // The byte just past the markup now being handed on.
    fConsumed = qint64(XML_GetCurrentByteIndex(fParser)) + XML_GetCurrentByteCount(fParser);
}

void TPartReader::Abort(const QString& aReason)
{
    XML_ParsingStatus status;
    XML_GetParsingStatus(fParser, &status);
    if (fAbortReason.isEmpty())
        fAbortReason = aReason;
    // XML_FALSE ends the parse for good. Stopping is asked only of a parse that is running or
    // suspended.
    if (status.parsing == XML_PARSING || status.parsing == XML_SUSPENDED)
        XML_StopParser(fParser, XML_FALSE);
}

// Events keep offsets into fArena rather than pointers, which would dangle when the arena grows.
TPartReader::TSpan TPartReader::Keep(const char* aBytes, qsizetype aSize)
{
    const TSpan span{qsizetype(fArena.size()), aSize};
    fArena.append(aBytes, std::size_t(aSize));
    return span;
}

void TPartReader::Push(const TEvent& anEvent)
{
    fEvents.push_back(anEvent);
    fEvents.back().line = qint64(XML_GetCurrentLineNumber(fParser));
    MarkProgress();
    XML_ParsingStatus status;
    XML_GetParsingStatus(fParser, &status);
    // After kQueuedEvents events the parse is suspended, not ended, so Feed's next call resumes
    // it.
    if (fEvents.size() >= kQueuedEvents && status.parsing == XML_PARSING)
        XML_StopParser(fParser, XML_TRUE);
}

// No exception may pass through expat: running out of memory ends the
// parse, and the reader raises.
void TPartReader::OnStart(void* aReader, const char* aName, const char** anAttributes)
{
    auto* reader = static_cast<TPartReader*>(aReader);
    try {
        // Here a handler catches bad_alloc and aborts instead of letting it pass through expat.
        if (!reader->MarkupFits())
            return;
        // Expat holds every open element: a nesting no writer makes ends
        // the parse at once.
        if (++reader->fDepth > kMaxDepth) {
            reader->Abort(QStringLiteral("nests elements more than %1 deep").arg(kMaxDepth));
            return;
        }
        const char* name = localName(aName);
        // Attribute names and values go to fAttributes in pairs, and the event records where its
        // pairs start and how many spans they take.
        TEvent event{TKind::Start, reader->Keep(name, qsizetype(std::strlen(name))), reader->fAttributes.size(), 0, 0};
        for (const char** attribute = anAttributes; attribute[0]; attribute += 2) {
            const char* attributeName = localName(attribute[0]);
            reader->fAttributes.push_back(reader->Keep(attributeName, qsizetype(std::strlen(attributeName))));
            reader->fAttributes.push_back(reader->Keep(attribute[1], qsizetype(std::strlen(attribute[1]))));
            event.attributeSpans += 2;
        }
        reader->Push(event);
    } catch (const std::bad_alloc&) {
        reader->Abort(QStringLiteral("cannot be held in memory"));
    }
}

void TPartReader::OnEnd(void* aReader, const char* aName)
{
    auto* reader = static_cast<TPartReader*>(aReader);
    // The depth goes down before any check, matching the rise in OnStart.
    --reader->fDepth;
    if (!reader->MarkupFits())
        return;
    try {
        const char* name = localName(aName);
        reader->Push(TEvent{TKind::End, reader->Keep(name, qsizetype(std::strlen(name))), 0, 0, 0});
    } catch (const std::bad_alloc&) {
        reader->Abort(QStringLiteral("cannot be held in memory"));
    }
}

void TPartReader::OnText(void* aReader, const char* aText, int aLength)
{
    auto* reader = static_cast<TPartReader*>(aReader);
    try {
        // Expat may hand one run of text in several calls; each call becomes its own event, and
        // AppendText and ElementBytes join them.
        reader->Push(TEvent{TKind::Text, reader->Keep(aText, aLength), 0, 0, 0});
    } catch (const std::bad_alloc&) {
        reader->Abort(QStringLiteral("cannot be held in memory"));
    }
}

// Comments, processing instructions and the XML declaration carry nothing
// a workbook needs; they only mark how far expat has come.
void TPartReader::OnOther(void* aReader, const char*, int)
{
    auto* reader = static_cast<TPartReader*>(aReader);
    // Markup with no event still counts as consumed, so Feed does not take it for unfinished
    // markup.
    if (reader->MarkupFits())
        reader->MarkProgress();
}

// No workbook part declares a document type; one that does could define
// entities that expand without end.
void TPartReader::OnDoctype(void* aReader, const char*, const char*, const char*, int)
{
    static_cast<TPartReader*>(aReader)->Abort(QStringLiteral("declares a document type"));
}

// Skips end and text events; false at the end of the part.
bool TPartReader::NextStart()
{
    for (;;) {
        switch (ReadNext()) {
        case TKind::Start: return true;
        case TKind::EndOfPart: return false;
        default: break;
        }
    }
}

// Any start returns true, grandchildren included, so callers skip each child they do not read.
// False at the end event named aParent or at the end of the part.
bool TPartReader::NextChild(const char* aParent)
{
    for (;;) {
        switch (ReadNext()) {
        case TKind::Start: return true;
        case TKind::End:
            if (Is(aParent))
                return false;
            break;
        case TKind::EndOfPart: return false;
        default: break;
        }
    }
}

bool TPartReader::Is(const char* aLocalName) const
{
    // Compares the current event's bytes: for a start or an end the local name, for a text event
    // the text.
    return sameBytes(View(fCurrent.bytes), aLocalName);
}

QByteArrayView TPartReader::RawAttribute(const char* aLocalName) const
{
    // Only a start event has attributes. The view points into the arena and holds only until
    // ReadNext next refills the queue; an absent attribute and an empty one both read as empty.
    if (fCurrent.kind != TKind::Start)
        return {};
    for (std::size_t i = 0; i + 1 < fCurrent.attributeSpans; i += 2) {
        if (sameBytes(View(fAttributes[fCurrent.firstAttribute + i]), aLocalName))
            return View(fAttributes[fCurrent.firstAttribute + i + 1]);
    }
    return {};
}

QString TPartReader::Attribute(const char* aLocalName) const
{
    return QString::fromUtf8(RawAttribute(aLocalName));
}

void TPartReader::SkipElement()
{
    // Called just after an element's start; reads through its matching end.
    for (int depth = 1; depth > 0;) {
        switch (ReadNext()) {
        case TKind::Start: ++depth; break;
        case TKind::End: --depth; break;
        case TKind::EndOfPart: return;
        default: break;
        }
    }
}

void TPartReader::FailTooLong() const
{
    Fail(QStringLiteral("holds a text longer than %1 characters, the most a cell may hold").arg(Thousands(kMaxTextLength)));
}

void TPartReader::AppendText(QString& aText) const
{
    const QByteArrayView bytes = View(fCurrent.bytes);
    // UTF-8 never takes fewer bytes than UTF-16 takes code units.
    if (aText.size() + bytes.size() > kMaxTextLength) {
        const QString piece = QString::fromUtf8(bytes);
        if (aText.size() + piece.size() > kMaxTextLength)
            FailTooLong();
        aText += piece;
        return;
    }
    aText += QString::fromUtf8(bytes);
}

QString TPartReader::BoundedText(QByteArrayView aBytes) const
{
    QString text = QString::fromUtf8(aBytes);
    if (text.size() > kMaxTextLength)
        FailTooLong();
    return text;
}

// Joins the text of the current element up to its end, or the part's end; a child element raises.
// The byte limit keeps any text that fits within kMaxTextLength units.
std::string TPartReader::ElementBytes()
{
    // A UTF-16 code unit takes at most three bytes of UTF-8.
    constexpr qint64 kMaxBytes = 3 * kMaxTextLength;
    std::string bytes;
    for (;;) {
        switch (ReadNext()) {
        case TKind::Text: {
            const QByteArrayView piece = View(fCurrent.bytes);
            if (qint64(bytes.size()) + piece.size() > kMaxBytes)
                FailTooLong();
            bytes.append(piece.data(), std::size_t(piece.size()));
            break;
        }
        // Fail does not return, so this case never runs into the next.
        case TKind::Start: Fail(QStringLiteral("holds an element where only text may stand"));
        default: return bytes;
        }
    }
}

// Called after the start of a string element. Joins the text of every t outside phonetic runs
// (rPh): a string with runs holding "ab" and "c" gives "abc". Escapes are undone last.
QString TPartReader::RichText()
{
    QString text;
    bool phonetic = false;
    for (int depth = 1; depth > 0;) {
        switch (ReadNext()) {
        case TKind::Start:
            ++depth;
            if (Is("rPh")) {
                phonetic = true;
            } else if (Is("t") && !phonetic) {
                // Text inside <t>, in whatever elements it nests.
                for (int inner = 1; inner > 0;) {
                    const TKind kind = ReadNext();
                    if (kind == TKind::Text)
                        AppendText(text);
                    else if (kind == TKind::Start)
                        ++inner;
                    else if (kind == TKind::End)
                        --inner;
                    else
                        break;
                }
                --depth;
            }
            break;
        case TKind::End:
            --depth;
            if (Is("rPh"))
                phonetic = false;
            break;
        // A part that ends inside the string ends the loop with the text so far.
        case TKind::EndOfPart: depth = 0; break;
        default: break;
        }
    }
    return unescapeExcelText(text);
}

}  // namespace ZorvXlsxParts
