/*
 * Implements translated strings and translated RTF documents on the TZorvTranslatedTextOf base.
 * Each holds a default item and items keyed by language code, and writes them to a TStream with
 * version words between entries. Loading clears first and adds each translation with AddRead. On
 * success it drops repeated codes and then sorts; on an exception it only drops repeated codes and
 * rethrows. RTF documents also read an older single-document form, told apart by a non-empty first
 * string, and write their RTF or text to files atomically.
 */
#include "foundation/ZorvTranslatedText.h"

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTextEncoding.h"

#include <QRegularExpression>
#include <QtEndian>

QString TZorvTranslatedText::fCurrentLangCode;

namespace {

// Written after each entry and passed to ReadVersion on load, together with a numbered place name.
constexpr qint32 kStringVersion = 0;
constexpr qint32 kDocVersion = 0;

// Lines split at CR, LF or CR LF, each ended by CR LF; a final line break
// ends the last line rather than starting an empty one.
QString withCrLfLines(const QString& aText)
{
    // Empty text stays empty instead of becoming a lone CR LF.
    if (aText.isEmpty())
        return aText;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString text = aText;
    // CR LF is the first alternative, so it becomes one break, not two: "a\r\nb" stays two lines.
    text.replace(lineBreak, QStringLiteral("\r\n"));
    // After the replace every break ends in LF, so this fires only when the last line lacks one:
    // "a\nb" becomes "a\r\nb\r\n".
    if (!text.endsWith(u'\n'))
        text += QStringLiteral("\r\n");
    return text;
}

}  // namespace

const QString& TZorvTranslatedString::GetTranslation(QStringView aLang) const
{
    return TZorvTranslatedTextOf::GetTranslation(aLang).s;
}

void TZorvTranslatedString::SetTranslation(const QString& aLang, const QString& s)
{
    TZorvTranslatedTextOf::SetTranslation(aLang, std::make_unique<TZorvStringHolder>(TZorvStringHolder{s}));
}

const QString& TZorvTranslatedString::GetTranslationByIndex(qsizetype i) const
{
    // Indexes are 1-based over Translations(); 0 or any index past the count gives the default
    // text.
    if (i < 1 || i > TranslationCount())
        return fDefault.s;
    return Translations()[i - 1].Object->s;
}

void TZorvTranslatedString::Clear()
{
    TZorvTranslatedTextOf::Clear();
    fDefault.s.clear();
}

void TZorvTranslatedString::SaveToStream(TStream& aStream) const
{
    aStream.WriteInt(kStringVersion);
    // Record order: version, default text, count, then for each translation its language, its text
    // and a version word; LoadFromStream reads in the same order.
    aStream.WriteString(fDefault.s);
    aStream.WriteInt(static_cast<qint32>(Translations().size()));
    for (const auto& translation : Translations()) {
        aStream.WriteString(translation.LangCode);
        aStream.WriteString(translation.Object->s);
        aStream.WriteInt(kStringVersion);
    }
}

void TZorvTranslatedString::LoadFromStream(TStream& aStream)
{
    // Only the translations are cleared here; the read below overwrites the default.
    TZorvTranslatedTextOf::Clear();
    aStream.ReadVersion(kStringVersion, QStringLiteral("TZorvTranslatedString.LoadFromStream (1)"));
    fDefault.s = aStream.ReadString();
    // Each translation is at least 12 bytes, so a forged count ends with the
    // stream; nothing is reserved ahead.
    const qint32 count = aStream.ReadInt();
    try {
        for (qint32 i = 0; i < count; ++i) {
            QString lang = aStream.ReadString();
            QString text = aStream.ReadString();
            AddRead(std::move(lang), std::make_unique<TZorvStringHolder>(TZorvStringHolder{std::move(text)}));
            aStream.ReadVersion(kStringVersion, QStringLiteral("TZorvTranslatedString.LoadFromStream (2)"));
        }
    } catch (...) {
        // On a failed read, the translations already added stay, with repeated codes removed, and
        // the exception is passed on.
        DropRepeatedCodes();
        throw;
    }
    DropRepeatedCodes();
    SortTranslations();
}

void TZorvTranslatedString::CopyFrom(const TZorvTranslatedString& aSource)
{
    // Most texts have no translation: the record would carry the text alone.
    if (aSource.TranslationCount() == 0) {
        Clear();
        SetOriginal(aSource.Original());
        return;
    }
    // Otherwise a round trip through a memory stream copies the default and every translation,
    // with the same handling of repeats and order as a load.
    TMemoryStream stream;
    aSource.SaveToStream(stream);
    stream.Rewind();
    LoadFromStream(stream);
}

void TZorvRtfDocItem::LoadRtfFromStream(TStream& aStream, qint32 aLength)
{
    // A negative length reads the whole stream from position 0, not from the current position,
    // including bytes read earlier.
    if (aLength < 0) {
        const qint64 size = aStream.Size();
        if (size < 0)
            throw EReadError();
        aStream.SetPosition(0);
        QByteArray whole(size, Qt::Uninitialized);
        aStream.ReadBuffer(whole.data(), size);
        fRTF = whole;
        return;
    }
    if (aLength == 0)
        fRTF.clear();
    else
        fRTF = aStream.ReadTBytes(aLength);
}

void TZorvRtfDocItem::SaveRtfToStream(TStream& aStream) const
{
    aStream.WriteBuffer(fRTF.constData(), fRTF.size());
}

void TZorvRtfDocItem::SaveTextToStream(TStream& aStream) const
{
    // UTF-16LE with no byte-order mark and no length prefix: 3 code units write 6 bytes.
    QByteArray bytes(fText.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(fText.utf16(), fText.size(), bytes.data());
    aStream.WriteBuffer(bytes.constData(), bytes.size());
}

void TZorvRtfDocItem::LoadFromStream(TStream& aStream)
{
    fTitle = aStream.ReadString();
    fText = aStream.ReadString();
    // A zero or negative length leaves the RTF empty; here a negative value never means the whole
    // stream.
    const qint32 rtfLength = aStream.ReadInt();
    if (rtfLength > 0)
        fRTF = aStream.ReadTBytes(rtfLength);
    else
        fRTF.clear();
}

void TZorvRtfDocItem::SaveToStream(TStream& aStream) const
{
    aStream.WriteString(fTitle);
    aStream.WriteString(fText);
    aStream.WriteInt(static_cast<qint32>(fRTF.size()));
    // The length comes first, then the raw bytes, as LoadFromStream reads them back with
    // ReadTBytes.
    aStream.WriteTBytes(fRTF, static_cast<qint32>(fRTF.size()));
}

void TZorvRtfDocItem::LoadRtfFromFile(const QString& aFileName)
{
    TFileStream file(aFileName, TFileStream::TFileMode::fmOpenRead);
    // Length -1 takes the whole file from its first byte.
    LoadRtfFromStream(file, -1);
}

void TZorvRtfDocItem::SaveRtfToFile(const QString& aFileName) const
{
    TZorvFileUtils::SaveFileAtomically(aFileName, fRTF);
}

void TZorvRtfDocItem::SaveTextToFile(const QString& aFileName) const
{
    // Written as UTF-8, since ToAnsi is toUtf8, with CR LF line ends and a line end after the last
    // line.
    TZorvFileUtils::SaveFileAtomically(aFileName, TZorvTextEncoding::ToAnsi(withCrLfLines(fText)));
}

TZorvRtfDocItem& TZorvTranslatedRtfDocItem::GetTranslationDocItem(const QString& aLang)
{
    // An empty code selects the default document.
    if (aLang.isEmpty())
        return fDefault;
    const qsizetype i = IndexOf(aLang);
    if (i >= 0)
        return *(*fTranslations)[i].Object;
    // An unknown code appends an empty document and returns it, so the caller fills in a new
    // translation; it goes at the end and is not sorted here.
    EditTranslations().push_back({aLang, std::make_unique<TZorvRtfDocItem>()});
    return *fTranslations->back().Object;
}

void TZorvTranslatedRtfDocItem::Clear()
{
    TZorvTranslatedTextOf::Clear();
    fDefault = TZorvRtfDocItem();
}

void TZorvTranslatedRtfDocItem::SaveToStream(TStream& aStream) const
{
    // LoadFromStream takes a non-empty first string as the title of the older form, so the current
    // form starts with an empty one.
    aStream.WriteString(QString());  // an empty legacy title marks the current form
    aStream.WriteInt(fFlags);
    aStream.WriteInt(kDocVersion);
    fDefault.SaveToStream(aStream);
    aStream.WriteInt(static_cast<qint32>(Translations().size()));
    for (const auto& translation : Translations()) {
        aStream.WriteString(translation.LangCode);
        translation.Object->SaveToStream(aStream);
        aStream.WriteInt(kDocVersion);
    }
    // A closing version word ends the record; LoadCurrentForm checks it as place (3).
    aStream.WriteInt(kDocVersion);
}

void TZorvTranslatedRtfDocItem::LoadFromStream(TStream& aStream)
{
    Clear();
    const QString legacyTitle = aStream.ReadString();
    if (legacyTitle.isEmpty())
        LoadCurrentForm(aStream);
    else
        LoadLegacyForm(aStream, legacyTitle);
}

// The old single-document form: no translations, no version word, and a
// negative RTF length taking the whole stream from its first byte.
void TZorvTranslatedRtfDocItem::LoadLegacyForm(TStream& aStream, const QString& aTitle)
{
    fDefault.SetTitle(aTitle);
    fDefault.SetText(aStream.ReadString());
    const qint32 rtfLength = aStream.ReadInt();
    // In the older form the flags come between the RTF length and the RTF bytes.
    fFlags = aStream.ReadInt();
    // A negative rtfLength here makes LoadRtfFromStream take the whole stream from position 0.
    fDefault.LoadRtfFromStream(aStream, rtfLength);
}

void TZorvTranslatedRtfDocItem::LoadCurrentForm(TStream& aStream)
{
    // LoadFromStream has already read the empty first string.
    fFlags = aStream.ReadInt();
    aStream.ReadVersion(kDocVersion, QStringLiteral("TZorvTranslatedRtfDocItem.LoadFromStream (1)"));
    fDefault.LoadFromStream(aStream);
    // Each translation is at least 16 bytes, so a forged count ends with the
    // stream; nothing is reserved ahead.
    const qint32 count = aStream.ReadInt();
    try {
        for (qint32 i = 0; i < count; ++i) {
            QString lang = aStream.ReadString();
            auto doc = std::make_unique<TZorvRtfDocItem>();
            doc->LoadFromStream(aStream);
            AddRead(std::move(lang), std::move(doc));
            aStream.ReadVersion(kDocVersion, QStringLiteral("TZorvTranslatedRtfDocItem.LoadFromStream (2)"));
        }
        // Checked only after all translations are read, matching the closing word that
        // SaveToStream writes.
        aStream.ReadVersion(kDocVersion, QStringLiteral("TZorvTranslatedRtfDocItem.LoadFromStream (3)"));
    } catch (...) {
        DropRepeatedCodes();
        throw;
    }
    DropRepeatedCodes();
    SortTranslations();
}
