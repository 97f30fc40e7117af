/*
 * Holds ini text in memory as sections sorted by a locale-aware comparison, each a list of its
 * lines, and reads and writes it as a whole file. Loading splits the decoded file into lines,
 * groups them under their headers and merges repeated headers. Saving joins the sections that have
 * lines back with CRLF and writes the whole text atomically, with a byte order mark, after every
 * write when AutoSave is on or whenever UpdateFile is called. Values and section names that a
 * plain line could not carry are written in an escaped form that begins with kEncodedMark and are
 * decoded on reading. TZorvDualIniFile layers an override file over a default file: reads fall
 * back from the first to the second, and writes go to one target file.
 */
#include "foundation/ZorvIniFiles.h"

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvMessageText.h"
#include "foundation/ZorvTextCompare.h"
#include "foundation/ZorvTextEncoding.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

QByteArray encodedWithMark(const QString& aText, TZorvIniEncoding aEncoding)
{
    if (aEncoding == TZorvIniEncoding::Utf8)
        return QByteArray("\xEF\xBB\xBF") + aText.toUtf8();
    // Any other encoding is UTF-16 little-endian after the FF FE mark, each code unit low byte
    // first, so a character outside the BMP goes out as its two surrogates.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + 2 * aText.size());
    for (QChar c : aText) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// A value or section name that starts with this character is taken to be in the escaped form that
// Decoded undoes, so a plain value starting with it must itself be escaped to read back the same.
constexpr QChar kEncodedMark = QChar(0x1B);

bool isLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

// A last character that reading would trim away or that would drop the line.
bool isLostAtTheEnd(QChar c) { return c.unicode() <= u' ' || c == u'='; }

QString encoded(const QString& aText)
{
    QString text(kEncodedMark);
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const QChar c = aText[i];
        if (c == u'\\')
            text += QStringLiteral("\\\\");
        else if (c == u'\r')
            text += QStringLiteral("\\r");
        else if (c == u'\n')
            text += QStringLiteral("\\n");
        else if (i == aText.size() - 1 && isLostAtTheEnd(c))
            text += QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
        else
            text += c;
    }
    return text;
}

// Every character must be a hex digit; the caller always passes exactly four.
bool isHexQuad(QStringView aText)
{
    return std::all_of(aText.cbegin(), aText.cend(), [](QChar c) { return TZorvMathUtils::HexDigit(c) >= 0; });
}

// A trimmed line is kept as a key line only with an "=" that is neither first nor last. So "a="
// and "=b" are dropped, which is why SetKey removes a key rather than storing an empty value, and
// why a trailing "=" in a value is escaped.
bool isKeyValueLine(const QString& aTrimmed)
{
    return aTrimmed.contains(u'=') && !aTrimmed.startsWith(u'=') && !aTrimmed.endsWith(u'=');
}

// The text before the first "=", or nothing for a line without one.
std::optional<QStringView> keyOf(const QString& aLine)
{
    const qsizetype equals = aLine.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    return QStringView(aLine).left(equals);
}

// aDefault is returned whenever ZorvVal reports that the text did not convert; a missing key
// reaches here as the empty string.
qint32 integerOr(const QString& aText, qint32 aDefault)
{
    qint32 value = 0;
    return TZorvMathUtils::ZorvVal(aText, value) ? value : aDefault;
}

double floatOr(const QString& aText, double aDefault)
{
    double value = 0;
    return TZorvMathUtils::ZorvVal(aText, value) ? value : aDefault;
}

}  // namespace

// ---- TZorvMemIniFileSection ----

qsizetype TZorvMemIniFileSection::IndexOfKeyForRead(const QString& aKey) const
{
    // Reading matches keys exactly when the ini is case-sensitive, and otherwise ignores ASCII
    // case only. Lines without "=", which only hungry reading keeps, are passed over.
    for (qsizetype i = 0; i < fLines.size(); ++i) {
        const std::optional<QStringView> key = keyOf(fLines[i]);
        if (!key)
            continue;
        if (fIni.CaseSensitive() ? *key == aKey : TZorvTextCompare::AsciiSame(*key, aKey))
            return i;
    }
    return -1;
}

qsizetype TZorvMemIniFileSection::IndexOfKeyForWrite(const QString& aKey) const
{
    for (qsizetype i = 0; i < fLines.size(); ++i) {
        const std::optional<QStringView> key = keyOf(fLines[i]);
        // Writes look keys up through the same locale-aware comparison as section names, and the
        // first match wins.
        if (key && fIni.CompareLocaleAware(key->toString(), aKey) == 0)
            return i;
    }
    return -1;
}

void TZorvMemIniFileSection::SetKey(const QString& aKey, const QString& aValue)
{
    // A key that IsPlainKey refuses could not be read back from its line, so it raises instead of
    // being written.
    if (!TZorvMemIniFile::IsPlainKey(aKey))
        throw EConvertError(
            QStringLiteral("\"%1\" cannot be a key of an ini text").arg(ZorvMessageText::Clipped(aKey)));
    const qsizetype index = IndexOfKeyForWrite(aKey);
    // An empty value removes the key, since "key=" would be dropped on reading. Otherwise the
    // first matching line is replaced in its place, or a new line is appended at the section's
    // end.
    if (aValue.isEmpty()) {
        if (index >= 0)
            fLines.removeAt(index);
    } else if (index >= 0) {
        fLines[index] = aKey + u'=' + TZorvMemIniFile::EncodedValue(aValue);
    } else {
        fLines.append(aKey + u'=' + TZorvMemIniFile::EncodedValue(aValue));
    }
}

void TZorvMemIniFileSection::DeleteKey(const QString& aKey)
{
    const qsizetype index = IndexOfKeyForWrite(aKey);
    if (index >= 0)
        fLines.removeAt(index);
}

QString TZorvMemIniFileSection::ReadString(const QString& aKey, const QString& aDefault) const
{
    const qsizetype index = IndexOfKeyForRead(aKey);
    if (index < 0)
        return aDefault;
    const QString& line = fLines[index];
    // The value is everything after the first "=", since keys hold none and values may; lines were
    // trimmed on loading unless read hungrily.
    return TZorvMemIniFile::Decoded(line.mid(line.indexOf(u'=') + 1));
}

qint32 TZorvMemIniFileSection::ReadInteger(const QString& aKey, qint32 aDefault) const
{
    return integerOr(ReadString(aKey, QString()), aDefault);
}

bool TZorvMemIniFileSection::ReadBool(const QString& aKey, bool aDefault) const
{
    // Only numbers are understood here, any non-zero one being true; words such as "true", and any
    // other text, give aDefault.
    double value = 0;
    if (!TZorvMathUtils::ZorvVal(ReadString(aKey, QString()), value))
        return aDefault;
    return value != 0;
}

double TZorvMemIniFileSection::ReadFloat(const QString& aKey, double aDefault) const
{
    return floatOr(ReadString(aKey, QString()), aDefault);
}

TDateTime TZorvMemIniFileSection::ReadDateTime(const QString& aKey, TDateTime aDefault) const
{
    // A date-time is stored and read as its float value, so it shares ReadFloat's parsing and
    // default.
    return ReadFloat(aKey, aDefault);
}

void TZorvMemIniFileSection::WriteString(const QString& aKey, const QString& aValue)
{
    // Each write goes through SetKey and then rewrites the whole file when AutoSave is on.
    SetKey(aKey, aValue);
    fIni.SavedByAutoSave();
}

void TZorvMemIniFileSection::WriteInteger(const QString& aKey, qint32 aValue)
{
    WriteString(aKey, QString::number(aValue));
}

void TZorvMemIniFileSection::WriteBool(const QString& aKey, bool aValue)
{
    // Written as "1" and "0", which both forms of ReadBool read back as numbers.
    WriteString(aKey, aValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void TZorvMemIniFileSection::WriteFloat(const QString& aKey, double aValue)
{
    WriteString(aKey, TZorvMathUtils::FloatToStr(aValue));
}

void TZorvMemIniFileSection::WriteDateTime(const QString& aKey, TDateTime aValue)
{
    WriteFloat(aKey, aValue);
}

// ---- TZorvMemIniFile ----

TZorvMemIniFile::TZorvMemIniFile(const QString& aFilename, TZorvIniEncoding aEncoding)
    : fEncoding(aEncoding), fCaseSensitiveCollator(QLocale())
{
    // The collator starts from the current locale and is consulted only while CaseSensitive is on.
    // SetFilename then loads the file, so a file that cannot be read raises from the constructor.
    fCaseSensitiveCollator.setCaseSensitivity(Qt::CaseSensitive);
    SetFilename(aFilename);
}

TZorvMemIniFile::~TZorvMemIniFile() = default;

int TZorvMemIniFile::CompareLocaleAware(const QString& a, const QString& b) const
{
    return fCaseSensitive ? fCaseSensitiveCollator.compare(a, b) : TZorvTextCompare::LocaleCompare(a, b);
}

void TZorvMemIniFile::SetCaseSensitive(bool aCaseSensitive)
{
    fCaseSensitive = aCaseSensitive;
    // Section order depends on the comparison, so the sections are re-sorted to keep LowerBound's
    // binary search valid; the stable sort keeps names that compare equal in their relative order.
    std::stable_sort(fSections.begin(), fSections.end(), [this](const TNamedSection& a, const TNamedSection& b) {
        return CompareLocaleAware(a.name, b.name) < 0;
    });
}

void TZorvMemIniFile::SetFilename(const QString& aFilename)
{
    fFilename = aFilename;
    // No name, or a name that is not an existing regular file, leaves the sections held as they
    // are. An existing file replaces them all, and a failure to open or read it raises
    // EFOpenError.
    if (aFilename.isEmpty() || !QFileInfo(aFilename).isFile())
        return;
    QFile file(aFilename);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(aFilename, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral("Cannot read file \"%1\". %2").arg(aFilename, file.errorString()));
    SetStrings(TZorvStringUtils::SplitLines(TZorvTextEncoding::DecodeText(bytes)));
}

void TZorvMemIniFile::SetAutoSave(bool aAutoSave)
{
    fAutoSave = aAutoSave;
    // Turning AutoSave on writes the file at once, so the file matches memory from then on.
    if (aAutoSave)
        UpdateFile();
}

void TZorvMemIniFile::SavedByAutoSave() const
{
    if (fAutoSave)
        UpdateFile();
}

QString TZorvMemIniFile::AsString() const
{
    QStringList lines;
    GetStrings(lines);
    QString text;
    // Every line ends with CRLF, the last one included.
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TZorvMemIniFile::SetAsString(const QString& aText)
{
    SetStrings(TZorvStringUtils::SplitLines(aText));
}

void TZorvMemIniFile::UpdateFile() const
{
    // An ini with no file name lives in memory only and is never written; otherwise the whole text
    // replaces the file in one atomic save.
    if (fFilename.isEmpty())
        return;
    TZorvFileUtils::SaveFileAtomically(fFilename, encodedWithMark(AsString(), fEncoding));
}

void TZorvMemIniFile::GetStrings(QStringList& aLines) const
{
    for (const TNamedSection& entry : fSections) {
        // A section without lines, such as one AddSection has just made, gets no header, so it is
        // absent from the text and will not be found after reloading.
        if (entry.section->Lines().isEmpty())
            continue;
        aLines.append(u'[' + EncodedSectionName(entry.name) + u']');
        aLines.append(entry.section->Lines());
    }
}

void TZorvMemIniFile::SetStrings(const QStringList& aLines)
{
    std::vector<TNamedSection> headed;
    // Lines before the first header have no section and are dropped.
    TZorvMemIniFileSection* current = nullptr;
    for (const QString& line : aLines) {
        const QString trimmed = TZorvStringUtils::Trim(line);
        // Unless reading hungrily, trimmed lines of two characters or fewer are skipped: the
        // shortest header or key line, "[a]" or "a=b", has three.
        if (!fHungryRead && trimmed.size() <= 2)
            continue;
        // A header is recognised on the trimmed line, and its name is decoded, so an escaped name
        // comes back as it was written.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            headed.push_back({Decoded(trimmed.mid(1, trimmed.size() - 2)),
                              std::unique_ptr<TZorvMemIniFileSection>(new TZorvMemIniFileSection(*this))});
            current = headed.back().section.get();
        } else if (current && fHungryRead) {
            current->fLines.append(line);
        } else if (current && isKeyValueLine(trimmed)) {
            current->fLines.append(trimmed);
        }
    }
    SetSectionsMerged(std::move(headed));
}

void TZorvMemIniFile::SetSectionsMerged(std::vector<TNamedSection> aHeaded)
{
    // One sort, rather than a sorted insert per header, keeps texts with many
    // headers out of quadratic time; being stable, it keeps repeated headers
    // in text order, so their lines join the first one's in that order.
    std::stable_sort(aHeaded.begin(), aHeaded.end(), [this](const TNamedSection& a, const TNamedSection& b) {
        return CompareLocaleAware(a.name, b.name) < 0;
    });
    fSections.clear();
    for (TNamedSection& entry : aHeaded) {
        // After the sort, equal names are adjacent, so each one merges into the entry before it.
        // When case is ignored, the lines of "[b]" and then "[B]" end up together under the name
        // of whichever header came first.
        if (!fSections.empty() && CompareLocaleAware(fSections.back().name, entry.name) == 0)
            fSections.back().section->fLines.append(entry.section->fLines);
        else
            fSections.push_back(std::move(entry));
    }
}

// A binary search, valid because SetSectionsMerged, AddSection and SetCaseSensitive all keep
// fSections sorted by CompareLocaleAware.
std::vector<TZorvMemIniFile::TNamedSection>::const_iterator TZorvMemIniFile::LowerBound(const QString& aName) const
{
    return std::lower_bound(fSections.cbegin(), fSections.cend(), aName,
                            [this](const TNamedSection& entry, const QString& name) {
                                return CompareLocaleAware(entry.name, name) < 0;
                            });
}

const TZorvMemIniFileSection* TZorvMemIniFile::FindSection(const QString& aName) const
{
    const auto it = LowerBound(aName);
    if (it == fSections.cend() || CompareLocaleAware(it->name, aName) != 0)
        return nullptr;
    return it->section.get();
}

TZorvMemIniFileSection* TZorvMemIniFile::FindSection(const QString& aName)
{
    // The non-const form reuses the const search and drops const from its result.
    return const_cast<TZorvMemIniFileSection*>(std::as_const(*this).FindSection(aName));
}

TZorvMemIniFileSection* TZorvMemIniFile::AddSection(const QString& aName)
{
    const auto it = LowerBound(aName);
    if (it != fSections.cend() && CompareLocaleAware(it->name, aName) == 0)
        return it->section.get();
    // Sections are held through unique_ptr, so the pointer returned here, and pointers handed out
    // earlier, survive later insertions into fSections.
    std::unique_ptr<TZorvMemIniFileSection> section(new TZorvMemIniFileSection(*this));
    TZorvMemIniFileSection* added = section.get();
    // The const iterator's offset gives the insert position that keeps fSections sorted.
    fSections.insert(fSections.begin() + (it - fSections.cbegin()), TNamedSection{aName, std::move(section)});
    return added;
}

void TZorvMemIniFile::ReadSections(QStringList& aNames) const
{
    // Names come in sorted order and include sections without lines, which saving leaves out.
    for (const TNamedSection& entry : fSections)
        aNames.append(entry.name);
}

void TZorvMemIniFile::ReadSection(const QString& aName, QStringList& aKeys) const
{
    const TZorvMemIniFileSection* section = FindSection(aName);
    if (!section)
        return;
    for (const QString& line : section->Lines())
        aKeys.append(keyOf(line).value_or(QStringView()).toString());
}

void TZorvMemIniFile::ReadSectionValues(const QString& aName, QStringList& aLines) const
{
    if (const TZorvMemIniFileSection* section = FindSection(aName))
        aLines.append(section->Lines());
}

QString TZorvMemIniFile::ReadString(const QString& aSection, const QString& aKey, const QString& aDefault) const
{
    const TZorvMemIniFileSection* section = FindSection(aSection);
    return section ? section->ReadString(aKey, aDefault) : aDefault;
}

qint32 TZorvMemIniFile::ReadInteger(const QString& aSection, const QString& aKey, qint32 aDefault) const
{
    return integerOr(ReadString(aSection, aKey, QString()), aDefault);
}

bool TZorvMemIniFile::ReadBool(const QString& aSection, const QString& aKey, bool aDefault) const
{
    // The text is lowered with the current locale, then true, yes, false, no or a number is
    // accepted; an absent key gives aDefault and any other text raises.
    const QString text = QLocale().toLower(ReadString(aSection, aKey, QString()));
    if (text.isEmpty())
        return aDefault;
    if (text == u"true" || text == u"yes")
        return true;
    if (text == u"false" || text == u"no")
        return false;
    double value = 0;
    if (TZorvMathUtils::ZorvVal(text, value))
        return value != 0;
    // The platform's text-to-boolean conversion knows no further words.
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(ZorvMessageText::Clipped(text)));
}

double TZorvMemIniFile::ReadFloat(const QString& aSection, const QString& aKey, double aDefault) const
{
    return floatOr(ReadString(aSection, aKey, QString()), aDefault);
}

TDateTime TZorvMemIniFile::ReadDateTime(const QString& aSection, const QString& aKey, TDateTime aDefault) const
{
    return ReadFloat(aSection, aKey, aDefault);
}

void TZorvMemIniFile::WriteString(const QString& aSection, const QString& aKey, const QString& aValue)
{
    // Each write creates the section when it is missing before writing through it.
    AddSection(aSection)->WriteString(aKey, aValue);
}

void TZorvMemIniFile::WriteInteger(const QString& aSection, const QString& aKey, qint32 aValue)
{
    AddSection(aSection)->WriteInteger(aKey, aValue);
}

void TZorvMemIniFile::WriteBool(const QString& aSection, const QString& aKey, bool aValue)
{
    AddSection(aSection)->WriteBool(aKey, aValue);
}

void TZorvMemIniFile::WriteFloat(const QString& aSection, const QString& aKey, double aValue)
{
    AddSection(aSection)->WriteFloat(aKey, aValue);
}

void TZorvMemIniFile::WriteDateTime(const QString& aSection, const QString& aKey, TDateTime aValue)
{
    AddSection(aSection)->WriteDateTime(aKey, aValue);
}

void TZorvMemIniFile::DeleteKey(const QString& aSection, const QString& aKey)
{
    // Deleting from a section that does not exist does nothing.
    if (TZorvMemIniFileSection* section = FindSection(aSection))
        section->DeleteKey(aKey);
}

QString TZorvMemIniFile::EncodedValue(const QString& aValue)
{
    // A value is escaped only when a plain line would change it: a leading mark, a line break, or
    // a last character that trimming or the "=" rule would lose. "C:\dir" stays plain, because
    // backslashes are special only in the escaped form.
    const bool plain = !aValue.startsWith(kEncodedMark) && std::none_of(aValue.cbegin(), aValue.cend(), isLineBreak) &&
                       (aValue.isEmpty() || !isLostAtTheEnd(aValue.back()));
    return plain ? aValue : encoded(aValue);
}

QString TZorvMemIniFile::EncodedSectionName(const QString& aName)
{
    // "[]" is too short a line for normal reading, which skips it: the
    // empty name is written as the mark alone.
    const bool plain = !aName.isEmpty() && !aName.startsWith(kEncodedMark) &&
                       std::none_of(aName.cbegin(), aName.cend(), isLineBreak);
    return plain ? aName : encoded(aName);
}

QString TZorvMemIniFile::Decoded(const QString& aText)
{
    if (!aText.startsWith(kEncodedMark))
        return aText;
    QString text;
    text.reserve(aText.size());
    for (qsizetype i = 1; i < aText.size(); ++i) {
        const QChar c = aText[i];
        const QChar next = i + 1 < aText.size() ? aText[i + 1] : QChar();
        if (c != u'\\' || next.isNull()) {
            text += c;
        } else if (next == u'\\' || next == u'r' || next == u'n') {
            text += next == u'r' ? QChar(u'\r') : next == u'n' ? QChar(u'\n') : next;
            ++i;
        } else if (next == u'u' && i + 5 < aText.size() && isHexQuad(QStringView(aText).mid(i + 2, 4))) {
            text += QChar(static_cast<char16_t>(QStringView(aText).mid(i + 2, 4).toUInt(nullptr, 16)));
            i += 5;
        } else {
            // Not written by this form: kept as it stands.
            text += c;
        }
    }
    return text;
}

bool TZorvMemIniFile::IsPlainKey(const QString& aKey)
{
    // A key must survive its line being trimmed and split. It must be non-empty, must not start
    // with whitespace or a control character, which trimming would drop, or with "[", since
    // "[a=b]" would read as a header, and must hold no "=" and no line break.
    return !aKey.isEmpty() && aKey.front().unicode() > u' ' && aKey.front() != u'[' && !aKey.contains(u'=') &&
           std::none_of(aKey.cbegin(), aKey.cend(), isLineBreak);
}

// ---- TZorvDualIniFile ----

TZorvDualIniFile::TZorvDualIniFile(const QString& aDefaultFn, const QString& aOverrideFn)
    : fSameFileForBoth(!aDefaultFn.isEmpty() && aDefaultFn == aOverrideFn),
      fDefaultIniFile(std::make_unique<TZorvMemIniFile>(aDefaultFn)),
      fOverrideIniFile(std::make_unique<TZorvMemIniFile>(aOverrideFn))
{
}

void TZorvDualIniFile::SetHungryRead(bool aHungryRead)
{
    fDefaultIniFile->SetHungryRead(aHungryRead);
    fOverrideIniFile->SetHungryRead(aHungryRead);
}

void TZorvDualIniFile::ReadSection(const QString& aName, QStringList& aKeys) const
{
    // The default file's keys are used only when the override leaves the list empty, so aKeys is
    // expected to be empty on entry; an override section without lines counts as absent.
    fOverrideIniFile->ReadSection(aName, aKeys);
    if (aKeys.isEmpty())
        fDefaultIniFile->ReadSection(aName, aKeys);
}

void TZorvDualIniFile::ReadSectionValues(const QString& aName, QStringList& aLines, bool aMerged) const
{
    fOverrideIniFile->ReadSectionValues(aName, aLines);
    if (aLines.isEmpty()) {
        fDefaultIniFile->ReadSectionValues(aName, aLines);
        return;
    }
    // Without merging, the override's lines stand alone whenever it has any.
    if (!aMerged)
        return;
    QStringList defaults;
    fDefaultIniFile->ReadSectionValues(aName, defaults);
    // Names are matched as a string list matches them: locale-aware, case-insensitive.
    auto holds = [&](const QString& aLine) {
        const std::optional<QStringView> key = keyOf(aLine);
        return std::any_of(aLines.cbegin(), aLines.cend(), [&](const QString& held) {
            if (!key)
                return held == aLine;
            const std::optional<QStringView> heldKey = keyOf(held);
            return heldKey && TZorvTextCompare::LocaleSame(heldKey->toString(), key->toString());
        });
    };
    // Merging appends the default lines whose key the override lacks, and a line without "=" is
    // matched by its whole text. For example, an override "a=1" with defaults "A=2" and "b=3"
    // gives "a=1" and "b=3".
    for (const QString& line : defaults) {
        if (!holds(line))
            aLines.append(line);
    }
}

QString TZorvDualIniFile::ReadString(const QString& aSection, const QString& aIdent, const QString& aDefault) const
{
    // Every read here consults the default file first and passes its result on as the override's
    // default, so the override wins wherever it holds the key. For ReadBool, a default-file value
    // that the file-level form rejects raises even when the override holds the key.
    return fOverrideIniFile->ReadString(aSection, aIdent, fDefaultIniFile->ReadString(aSection, aIdent, aDefault));
}

qint32 TZorvDualIniFile::ReadInteger(const QString& aSection, const QString& aIdent, qint32 aDefault) const
{
    return fOverrideIniFile->ReadInteger(aSection, aIdent, fDefaultIniFile->ReadInteger(aSection, aIdent, aDefault));
}

bool TZorvDualIniFile::ReadBool(const QString& aSection, const QString& aIdent, bool aDefault) const
{
    return fOverrideIniFile->ReadBool(aSection, aIdent, fDefaultIniFile->ReadBool(aSection, aIdent, aDefault));
}

TDateTime TZorvDualIniFile::ReadDateTime(const QString& aSection, const QString& aIdent, TDateTime aDefault) const
{
    return fOverrideIniFile->ReadDateTime(aSection, aIdent,
                                          fDefaultIniFile->ReadDateTime(aSection, aIdent, aDefault));
}

double TZorvDualIniFile::ReadFloat(const QString& aSection, const QString& aIdent, double aDefault) const
{
    return fOverrideIniFile->ReadFloat(aSection, aIdent, fDefaultIniFile->ReadFloat(aSection, aIdent, aDefault));
}

TZorvMemIniFile& TZorvDualIniFile::Target()
{
    // When both names are the same file, writes go through the default instance.
    return fSameFileForBoth ? *fDefaultIniFile : *fOverrideIniFile;
}

template <typename TWrite>
void TZorvDualIniFile::WriteOrDelete(const QString& aSection, const QString& aIdent, bool aSame, TWrite aWrite)
{
    TZorvMemIniFile& target = Target();
    // A value equal to the caller's default is removed from the target rather than stored, so
    // reading falls back to the default file or to the caller's default.
    if (aSame) {
        target.DeleteKey(aSection, aIdent);
        return;
    }
    aWrite(target);
    // Under AutoSave the write has already saved the file; otherwise the file is saved here, so
    // every write through this class reaches the disk.
    if (!target.AutoSave())
        target.UpdateFile();
}

void TZorvDualIniFile::WriteString(const QString& aSection, const QString& aIdent, const QString& aValue,
                                   const QString& aDefault)
{
    WriteOrDelete(aSection, aIdent, aValue == aDefault,
                  [&](TZorvMemIniFile& ini) { ini.WriteString(aSection, aIdent, aValue); });
}

void TZorvDualIniFile::WriteInteger(const QString& aSection, const QString& aIdent, qint32 aValue, qint32 aDefault)
{
    WriteOrDelete(aSection, aIdent, aValue == aDefault,
                  [&](TZorvMemIniFile& ini) { ini.WriteInteger(aSection, aIdent, aValue); });
}

void TZorvDualIniFile::WriteBool(const QString& aSection, const QString& aIdent, bool aValue, bool aDefault)
{
    WriteOrDelete(aSection, aIdent, aValue == aDefault,
                  [&](TZorvMemIniFile& ini) { ini.WriteBool(aSection, aIdent, aValue); });
}

void TZorvDualIniFile::WriteDateTime(const QString& aSection, const QString& aIdent, TDateTime aValue,
                                     TDateTime aDefault)
{
    WriteOrDelete(aSection, aIdent, aValue == aDefault,
                  [&](TZorvMemIniFile& ini) { ini.WriteDateTime(aSection, aIdent, aValue); });
}

void TZorvDualIniFile::WriteFloat(const QString& aSection, const QString& aIdent, double aValue, double aDefault)
{
    // Doubles, and date-times too, are compared with their defaults for exact equality.
    WriteOrDelete(aSection, aIdent, aValue == aDefault,
                  [&](TZorvMemIniFile& ini) { ini.WriteFloat(aSection, aIdent, aValue); });
}
