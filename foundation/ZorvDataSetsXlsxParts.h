#pragma once
// The parts of an Excel workbook of the zip form, for the workbook reader
// (ZorvDataSetsXlsx.cpp) alone: the zip archive, opened read-only with
// libzip, and each XML part read as a stream of elements with expat, a
// chunk at a time, so that no part is ever held whole.
//
// The archive is outside input: its directory, each part's inflated size,
// each piece of markup and each text are bounded, and every failure raises
// EDataSetError naming the workbook and the part.

#include "foundation/ZorvDataSets.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <string>
#include <vector>

struct zip;
struct zip_file;
struct XML_ParserStruct;

namespace ZorvXlsxParts {

// No part is inflated beyond this: a few bytes of deflated XML can stand
// for gigabytes.
constexpr qint64 kMaxPartBytes = qint64(256) << 20;
// The longest text a cell may hold, in UTF-16 code units.
constexpr qint64 kMaxTextLength = 1'048'576;
// The longest piece of markup (a tag with its attributes, a comment); text
// between tags comes in pieces and is bounded by kMaxTextLength.
constexpr qint64 kMaxMarkupBytes = qint64(1) << 20;
// No writer nests a part's elements more than a few dozen deep; expat keeps
// every open element.
constexpr int kMaxDepth = 256;
// All expat holds for one part: its buffers, the names of the open elements
// and every different name the part used, which expat keeps to the end.
constexpr qint64 kMaxParserBytes = qint64(16) << 20;
// libzip holds an archive's whole directory: at most this many parts, and
// this many bytes of directory.
constexpr qint64 kMaxParts = 65'535;
constexpr qint64 kMaxDirectoryBytes = qint64(4) << 20;

// A number as the messages write it: 1,048,576.
QString Thousands(qint64 aNumber);

class TZipArchive {
public:
    // A file, or bytes (which the archive keeps); aName stands for the
    // workbook in messages.
    static std::unique_ptr<TZipArchive> Open(const QString& aPath);
    static std::unique_ptr<TZipArchive> Open(const QByteArray& aBytes, const QString& aName);
    ~TZipArchive();
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    const QString& Name() const { return fName; }
    bool Has(const QString& aPart) const { return Locate(aPart) >= 0; }
    // The inflated size the directory claims for the part, up to
    // kMaxPartBytes (0 when it is missing); reading the part holds it to
    // that bound whatever the directory claims.
    qint64 ClaimedSize(const QString& aPart) const;
    [[noreturn]] void Fail(const QString& aPart, const QString& aReason) const;

private:
    friend class TPartReader;
    TZipArchive(zip* anArchive, const QString& aName, const QByteArray& aBytes);
    qint64 Locate(const QString& aPart) const;

    zip* fArchive;
    QString fName;
    QByteArray fBytes;
};

// The memory expat holds for one part, for TPartReader alone.
struct TParserMemory {
    qint64 used = 0;
    // An allocation was refused for passing kMaxParserBytes.
    bool refused = false;
};

// One XML part, read element by element. Names are local names (without
// their namespace); a part that is no well-formed XML, or holds a document
// type declaration, nests elements more than kMaxDepth deep or takes expat
// more than kMaxParserBytes, fails naming itself and the line.
class TPartReader {
public:
    // Raises when the part is missing.
    TPartReader(const TZipArchive& anArchive, const QString& aPart);
    ~TPartReader();
    TPartReader(const TPartReader&) = delete;
    TPartReader& operator=(const TPartReader&) = delete;

    // Moves to the next start element; false at the end of the part.
    bool NextStart();
    // Moves to the next start element inside the element aParent (which
    // never holds an element of its own name), false at its end.
    bool NextChild(const char* aParent);
    bool Is(const char* aLocalName) const;
    QString Attribute(const char* aLocalName) const;
    // The same as bytes, good until the reader moves on.
    QByteArrayView RawAttribute(const char* aLocalName) const;
    // Skips what the current start element holds, up to its end.
    void SkipElement();
    // The text of the current start element, which may hold no element,
    // as UTF-8; no longer than the longest text a cell may hold takes.
    std::string ElementBytes();
    // UTF-8 bytes as text, failing when they are longer than a cell may hold.
    QString BoundedText(QByteArrayView aBytes) const;
    // The text of every <t> below the current element (a string item or
    // an inline string), leaving out phonetic runs (<rPh>), with Excel's
    // _xHHHH_ escapes undone.
    QString RichText();
    // Fails at the current element's line.
    [[noreturn]] void Fail(const QString& aReason) const;

private:
    enum class TKind : quint8 { Start, End, Text, EndOfPart };
    // Bytes kept in fArena.
    struct TSpan {
        qsizetype at = 0;
        qsizetype size = 0;
    };
    struct TEvent {
        TKind kind = TKind::EndOfPart;
        // The local name, or the text of a Text event.
        TSpan bytes;
        // Local name and value in turn, in fAttributes.
        std::size_t firstAttribute = 0;
        std::size_t attributeSpans = 0;
        qint64 line = 0;
    };

    TKind ReadNext();
    void Feed();
    QByteArrayView View(TSpan aSpan) const { return QByteArrayView(fArena.data() + aSpan.at, aSpan.size); }
    void AppendText(QString& aText) const;
    [[noreturn]] void FailTooLong() const;
    // What expat's handlers call.
    TSpan Keep(const char* aBytes, qsizetype aSize);
    void Push(const TEvent& anEvent);
    void MarkProgress();
    // False, ending the parse, when the piece of markup expat hands on is
    // longer than kMaxMarkupBytes.
    bool MarkupFits();
    static QString MarkupTooLong();
    void Abort(const QString& aReason);
    static void OnStart(void* aReader, const char* aName, const char** anAttributes);
    static void OnEnd(void* aReader, const char* aName);
    static void OnText(void* aReader, const char* aText, int aLength);
    static void OnOther(void* aReader, const char* aText, int aLength);
    static void OnDoctype(void* aReader, const char*, const char*, const char*, int);

    const TZipArchive& fArchive;
    QString fPart;
    zip_file* fFile = nullptr;
    TParserMemory fParserMemory;
    XML_ParserStruct* fParser = nullptr;
    // The elements expat has open.
    int fDepth = 0;
    // The events expat ran ahead with and the bytes they hold, all let go
    // of (keeping their room) once every event is read.
    std::vector<TEvent> fEvents;
    std::size_t fNextEvent = 0;
    std::vector<TSpan> fAttributes;
    std::string fArena;
    TEvent fCurrent;
    qint64 fFed = 0;
    qint64 fConsumed = 0;
    QString fAbortReason;
};

}  // namespace ZorvXlsxParts
