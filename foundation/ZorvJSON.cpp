/*
 * Parses a JSON text whose root is an object into a tree of TJsonValue, and writes such a tree
 * back as compact or indented text. Each value holds one payload chosen by its type: a number
 * (booleans use this too), a short text kept inline, a long text on the heap, or the items of an
 * array or object. Items live in TJsonItems, which is a block sized by the reader's count followed
 * by a deque for anything added later. Items therefore never move, and an object's hash index can
 * point into their keys. TReader counts in a first pass and fills in a second, and ParseJSON
 * returns null on any failure.
 */
#include "foundation/ZorvJSON.h"

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvMathUtils.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <new>

namespace {

// AsFloat returns this for a value that is neither a number, a boolean nor a string.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLargest = std::numeric_limits<double>::max();

// A number under the en-US settings. The largest double's own text (15
// digits, so just above the double range) reads back as that double.
bool readNumber(QStringView aText, double& aValue)
{
    // Any text the en-US parser accepts wins. Only after that is the largest double's printed form
    // tried, matched in either letter case and with one optional leading minus.
    if (TZorvMathUtils::TextToFloat(aText.toString(), aValue, TFormatSettings::EnUS()))
        return true;
    static const QString largest = TZorvMathUtils::FloatToStr(kLargest, TFormatSettings::EnUS());
    const bool negative = aText.startsWith(u'-');
    if (aText.mid(negative ? 1 : 0).compare(largest, Qt::CaseInsensitive) != 0)
        return false;
    aValue = negative ? -kLargest : kLargest;
    return true;
}

QString escapedText(QStringView s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    for (const QChar c : s) {
        switch (c.unicode()) {
        case 8: out += QStringLiteral("\\b"); break;
        case 9: out += QStringLiteral("\\t"); break;
        case 10: out += QStringLiteral("\\n"); break;
        case 12: out += QStringLiteral("\\f"); break;
        case 13: out += QStringLiteral("\\r"); break;
        case u'"':
        case u'\'':
        case u'/':
        case u'\\':
            out += u'\\';
            out += c;
            break;
        default:
            if (c.unicode() < 32)
                out += QStringLiteral("\\u00") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

// The code of the four hexadecimal digits after a \u.
char16_t unicodeEscape(QStringView s, qsizetype anAt)
{
    const QStringView digits = s.mid(anAt, 4);
    // Fewer than four characters left, or any character that is not a hex digit, sets code to -1
    // and raises. For example, "00e9" gives 0xE9.
    int code = digits.size() == 4 ? 0 : -1;
    for (qsizetype i = 0; i < digits.size() && code >= 0; ++i) {
        const int digit = TZorvMathUtils::HexDigit(digits[i]);
        code = digit < 0 ? -1 : code * 16 + digit;
    }
    if (code < 0)
        throw EConvertError(QStringLiteral("'$%1' is not a valid integer value").arg(digits.toString()));
    return static_cast<char16_t>(code);
}

}  // namespace

// TJsonItems

// The items added after those the reader counted, and an object's index.
template <typename T>
struct TJsonMore {
    // The items in the first block; the rest are in added.
    quint32 firstCount = 0;
    std::unique_ptr<std::deque<T>> added;
    // An object's keys and the places of their members.
    QHash<QStringView, quint32> index;
};

template <typename T>
T& TJsonItems<T>::At(quint32 anIndex) const
{
    // The raw block serves every index below firstCount, and every index while nothing has gone to
    // the deque.
    if (!more || !more->added || anIndex < more->firstCount)
        return first[anIndex];
    return (*more->added)[anIndex - more->firstCount];
}

template <typename T>
template <typename... TArgs>
T& TJsonItems<T>::Add(quint32 aCount, quint32 aRoom, TArgs&&... someArgs)
{
    // Fills the block sized by aRoom in place while there is room and nothing has yet gone to the
    // deque. The block is allocated raw on the first add, so only the slots already constructed
    // hold objects. Example: with room 3, items 0 to 2 go here, the fourth starts the deque with
    // firstCount 3, and At(3) then reads added[0].
    if (aCount < aRoom && !(more && more->added)) {
        if (!first)
            first = static_cast<T*>(::operator new(sizeof(T) * aRoom));
        return *new (first + aCount) T(std::forward<TArgs>(someArgs)...);
    }
    if (!more)
        more = new TJsonMore<T>;
    if (!more->added) {
        more->added = std::make_unique<std::deque<T>>();
        // Records how many items the raw block holds, so At and Free know where it ends.
        more->firstCount = aCount;
    }
    // A deque keeps references to earlier items valid as it grows, which the object key index
    // relies on.
    return more->added->emplace_back(std::forward<TArgs>(someArgs)...);
}

template <typename T>
void TJsonItems<T>::Free(quint32 aCount)
{
    // Only the constructed slots of the raw block are destroyed by hand. Deleting more destroys
    // the deque and the items in it.
    const quint32 inFirst = more && more->added ? more->firstCount : aCount;
    for (quint32 i = 0; i < inFirst; ++i)
        first[i].~T();
    ::operator delete(first);
    delete more;
}

// Reads one text in two passes; every refusal raises, and ParseJSON turns
// that into no value. The first pass builds nothing: it checks the text's
// form and counts the items of every object and array, in the order they
// open. The second builds the value, giving each object and array room for
// exactly the items counted, and checks the rest (numbers, escapes, keys
// that repeat).
class TJsonValue::TReader {
public:
    explicit TReader(const QString& aText) : fText(aText) {}

    std::unique_ptr<TJsonValue> ReadRoot()
    {
        // Anything before the first "{" is skipped, and nothing after the root's closing brace is
        // read. With no "{" at all, the refusal reports position 0.
        const qsizetype start = fText.indexOf(u'{');
        if (start < 0)
            RefuseAt(start);
        fAt = start;
        ReadObject(nullptr, 1);
        auto root = std::make_unique<TJsonValue>();
        // The second pass restarts at the same place, so lists open in the same order and each one
        // takes the count the first pass left for it.
        fAt = start;
        fBuilding = true;
        ReadObject(root.get(), 1);
        return root;
    }

private:
    [[noreturn]] void RefuseAt(qsizetype anAt) const
    {
        // Positions are reported counting from 1.
        throw Exception(QStringLiteral("Badly formatted JSON at position %1.").arg(anAt + 1));
    }
    [[noreturn]] void Refuse() const { RefuseAt(fAt); }
    bool AtEnd() const { return fAt >= fText.size(); }
    char16_t Current() const { return AtEnd() ? 0 : fText[fAt].unicode(); }
    void Expect(char16_t c)
    {
        if (AtEnd() || Current() != c)
            Refuse();
        ++fAt;
    }
    void SkipWhiteSpace()
    {
        // Any code up to 32, control characters included, counts as white space.
        while (!AtEnd() && Current() <= 32)
            ++fAt;
    }
    void CheckDepth(int aDepth) const
    {
        if (aDepth > TJsonValue::kMaxDepth)
            Refuse();
    }

    // An object or an array: its items until the closing character, each
    // followed by an optional comma. aReadItem takes the room counted.
    template <typename ReadItem>
    void ReadList(char16_t anOpening, char16_t aClosing, int aDepth, ReadItem aReadItem)
    {
        CheckDepth(aDepth);
        Expect(anOpening);
        SkipWhiteSpace();
        // slot is this list's own entry. Nested lists push their entries after it while it is
        // read, and its count is written at slot at the end, so the entries stay in opening order.
        const std::size_t slot = fRooms.size();
        quint32 room = 0;
        if (fBuilding) {
            // The front entry belongs to this list, because the building pass opens lists in the
            // same order the counting pass did.
            room = fRooms.front();
            fRooms.pop_front();
        } else {
            fRooms.push_back(0);
        }
        quint32 items = 0;
        // Commas are optional and a trailing comma is allowed, so "[1 2,]" reads as two items.
        while (Current() != aClosing) {
            // Current gives 0 at the end, never the closing character, so the end of input has to
            // be checked here.
            if (AtEnd())
                Refuse();
            aReadItem(room);
            ++items;
            SkipSeparator();
        }
        if (!fBuilding)
            fRooms[slot] = items;
        Expect(aClosing);
        SkipWhiteSpace();
    }

    // Into aValue, or, in the first pass, into nothing.
    void ReadObject(TJsonValue* aValue, int aDepth)
    {
        ReadList(u'{', u'}', aDepth, [&](quint32 aRoom) {
            const qsizetype keyAt = fAt;
            // The key is kept as its raw text between the quotes, with escapes left undecoded. The
            // colon must follow the closing quote with no white space between them.
            const QStringView key = ReadQuoted();
            Expect(u':');
            TJsonValue* member = nullptr;
            if (aValue) {
                // NewMember refuses a repeated key, reported at the key's position. The counting
                // pass builds nothing, so repeated keys are caught only in the building pass.
                member = aValue->NewMember(key.toString(), aRoom);
                if (!member)
                    RefuseAt(keyAt);
            }
            // The member's value is read at the object's depth, because ReadValue adds one only
            // for a nested object or array.
            ReadValue(member, aDepth);
        });
    }

    void ReadArray(TJsonValue* aValue, int aDepth)
    {
        ReadList(u'[', u']', aDepth,
                 [&](quint32 aRoom) { ReadValue(aValue ? aValue->NewElement(aRoom) : nullptr, aDepth); });
    }

    // White space, then an optional comma and the white space after it.
    void SkipSeparator()
    {
        SkipWhiteSpace();
        if (Current() == u',' && !AtEnd()) {
            ++fAt;
            SkipWhiteSpace();
        }
    }

    void ReadValue(TJsonValue* aValue, int aDepth)
    {
        SkipWhiteSpace();
        if (AtEnd())
            Refuse();
        const char16_t first = Current();
        const qsizetype tokenAt = fAt;
        if (first == u'"') {
            const QStringView text = ReadQuoted();
            if (aValue)
                aValue->SetAsEscapedString(text);
        } else if (first == u'-' || (first >= u'0' && first <= u'9')) {
            const QStringView token = ReadToken();
            // Number tokens are checked only in the building pass, through readNumber.
            if (aValue) {
                double number;
                if (!readNumber(token, number))
                    RefuseAt(tokenAt);
                aValue->SetAsFloat(number);
            }
        } else if (first == u'[') {
            ReadArray(aValue, aDepth + 1);
        } else if (first == u'{') {
            ReadObject(aValue, aDepth + 1);
        } else if (first == u't' || first == u'f') {
            const QStringView token = ReadToken();
            if (token != u"true" && token != u"false")
                RefuseAt(tokenAt);
            if (aValue)
                aValue->SetAsBoolean(token == u"true");
        } else if (first == u'n') {
            // null sets nothing on the new item.
            if (ReadToken() != u"null")
                RefuseAt(tokenAt);
        } else {
            Refuse();
        }
    }

    // The run up to white space (codes 1 to 32), ",", "]", "}" or the end.
    QStringView ReadToken()
    {
        // Example: in "12.5]" the token is "12.5", and in "truex," it is "truex", which ReadValue
        // then refuses. Code 0 does not end a token.
        const qsizetype start = fAt;
        while (!AtEnd()) {
            const char16_t c = Current();
            if ((c >= 1 && c <= 32) || c == u',' || c == u']' || c == u'}')
                break;
            ++fAt;
        }
        return QStringView(fText).mid(start, fAt - start);
    }

    // The raw text between double quotes. A quote after an odd run of
    // backslashes is escaped; the run is counted on the way, so the scan
    // stays linear.
    QStringView ReadQuoted()
    {
        SkipWhiteSpace();
        Expect(u'"');
        const qsizetype start = fAt;
        qsizetype backslashes = 0;
        while (!AtEnd()) {
            const char16_t c = Current();
            // Example: in a\"b" the quote follows one backslash, so it is escaped and scanning
            // goes on. In a\\" the two backslashes leave the quote unescaped, so it ends the text.
            if (c == u'"' && backslashes % 2 == 0) {
                ++fAt;
                return QStringView(fText).mid(start, fAt - 1 - start);
            }
            backslashes = c == u'\\' ? backslashes + 1 : 0;
            ++fAt;
        }
        // A text whose closing quote never comes is refused at the end of the input.
        Refuse();
    }

    // The reader keeps only a reference, so the text must outlive it. Every view it hands out is
    // copied into a value before the reader is done.
    const QString& fText;
    qsizetype fAt = 0;
    bool fBuilding = false;
    // The items of each object and array, in the order they open: the first
    // pass adds them, the second takes them.
    std::deque<quint32> fRooms;
};

// TJsonValue

TJsonValue::TJsonValue() : fPayload{} {}

TJsonValue::~TJsonValue()
{
    Clear();
}

std::unique_ptr<TJsonValue> TJsonValue::ParseJSON(const QString& aText)
{
    try {
        // Any std::exception from either pass, a failed allocation included, gives null. On
        // success the root is always an object.
        return TReader(aText).ReadRoot();
    } catch (const std::exception&) {
        return nullptr;
    }
}

void TJsonValue::Clear()
{
    switch (fValueType) {
    case TJsonValueTypes::jvString:
        // A string with fShortSize 0 owns a heap QString; a short one is held inline and needs
        // nothing freed.
        if (fShortSize == 0)
            delete fPayload.text;
        break;
    case TJsonValueTypes::jvArray: fPayload.elements.Free(fCount); break;
    case TJsonValueTypes::jvObject: fPayload.members.Free(fCount); break;
    default: break;
    }
    // Resetting the type to null means a later Clear, such as the destructor's, frees nothing a
    // second time.
    fPayload.number = 0;
    fCount = 0;
    fShortSize = 0;
    fValueType = TJsonValueTypes::jvNull;
}

void TJsonValue::TakeFrom(TJsonValue& aSource)
{
    // Moves the payload bitwise and marks the source null, so afterwards only this value owns it.
    // This value's own payload is overwritten rather than freed, so callers pass in a new or
    // cleared value.
    fPayload = aSource.fPayload;
    fCount = aSource.fCount;
    fShortSize = aSource.fShortSize;
    fValueType = aSource.fValueType;
    aSource.fCount = 0;
    aSource.fShortSize = 0;
    aSource.fValueType = TJsonValueTypes::jvNull;
}

// Writing

QString TJsonValue::EmitJSON() const
{
    QString builder;
    builder.reserve(4096);
    EmitJSON(builder, false, QString(), true);
    return builder;
}

QString TJsonValue::EmitPrettyJSON() const
{
    QString builder;
    builder.reserve(4096);
    EmitJSON(builder, true, QString(), true);
    return builder;
}

void TJsonValue::EmitJSON(QString& aBuilder, bool aPretty, const QString& aTabs, bool isFinalItemInList) const
{
    // In pretty mode, nested items are written with four more spaces of indent.
    const QString inner = aTabs + QStringLiteral("    ");
    const bool list = IsObject() || IsArray();
    if (IsObject()) {
        aBuilder += u'{';
        for (quint32 i = 0; i < fCount; ++i) {
            const TJsonMember& member = Member(i);
            // Keys are written as stored, without escaping, so a parsed key, kept in its raw
            // escaped form, goes out unchanged.
            aBuilder += u'"' + member.key + QStringLiteral("\":");
            // Every member but the last is followed by a comma. Example compact output:
            // {"a":[1,2]}.
            member.value.EmitJSON(aBuilder, aPretty, inner, i == fCount - 1);
        }
        aBuilder += u'}';
    } else if (IsArray()) {
        // In pretty mode an array starts on a new line at the inner indent; an object does not.
        if (aPretty)
            aBuilder += QStringLiteral("\r\n") + inner;
        aBuilder += u'[';
        if (aPretty)
            aBuilder += u' ';
        for (quint32 i = 0; i < fCount; ++i)
            fPayload.elements.At(i).EmitJSON(aBuilder, aPretty, inner, i == fCount - 1);
        aBuilder += u']';
    } else {
        aBuilder += AsEscapedString();
    }
    if (!isFinalItemInList) {
        aBuilder += u',';
        if (aPretty)
            aBuilder += u' ';
    }
    // After an object or array, pretty mode breaks the line and indents by the caller's tabs plus
    // two spaces.
    if (list && aPretty)
        aBuilder += QStringLiteral("\r\n") + aTabs + QStringLiteral("  ");
}

// Scalars

QStringView TJsonValue::Text() const
{
    // An fShortSize above 0 marks inline text; 0 means the text is the heap QString.
    return fShortSize > 0 ? QStringView(fPayload.shortText, fShortSize) : QStringView(*fPayload.text);
}

void TJsonValue::SetText(QStringView aText)
{
    // Longer texts go to SetAsString, whose own size test sends them to the heap, so the two
    // methods never call each other in a loop.
    if (aText.size() > kShortText) {
        SetAsString(aText.toString());
        return;
    }
    // Taken before the value clears, in case aText lies in it.
    const auto size = static_cast<quint8>(aText.size());
    char16_t text[kShortText];
    std::copy(aText.utf16(), aText.utf16() + size, text);
    Clear();
    // fShortSize 0 means a heap text, so an empty text cannot be held inline and the value is left
    // null. AsString still gives an empty text for it.
    if (size == 0)
        return;
    std::copy(text, text + size, fPayload.shortText);
    fShortSize = size;
    fValueType = TJsonValueTypes::jvString;
}

QString TJsonValue::AsString() const
{
    switch (fValueType) {
    case TJsonValueTypes::jvString: return fShortSize > 0 ? Text().toString() : *fPayload.text;
    // Numbers use FloatToStr's default settings here, unlike the en-US form AsEscapedString uses.
    case TJsonValueTypes::jvNumber: return TZorvMathUtils::FloatToStr(fPayload.number);
    // Objects and arrays give only placeholders, not their contents.
    case TJsonValueTypes::jvObject: return QStringLiteral("{}");
    case TJsonValueTypes::jvArray: return QStringLiteral("[]");
    case TJsonValueTypes::jvBoolean: return fPayload.number != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case TJsonValueTypes::jvNull: break;
    }
    return QString();
}

void TJsonValue::SetAsString(const QString& aText)
{
    if (aText.size() <= kShortText) {
        SetText(aText);
        return;
    }
    // A long text is shared, not copied.
    auto text = std::make_unique<QString>(aText);
    // The copy is made before Clear, so aText may safely be this value's own heap text.
    Clear();
    fValueType = TJsonValueTypes::jvString;
    fPayload.text = text.release();
}

QString TJsonValue::AsEscapedString() const
{
    switch (fValueType) {
    case TJsonValueTypes::jvString: return escapedText(Text());
    // Uses the en-US settings, the same ones readNumber reads with.
    case TJsonValueTypes::jvNumber: return TZorvMathUtils::FloatToStr(fPayload.number, TFormatSettings::EnUS());
    case TJsonValueTypes::jvNull: return QStringLiteral("null");
    default: return AsString();
    }
}

void TJsonValue::SetAsEscapedString(QStringView aEscapedText)
{
    // A text with no backslash needs no decoding and is stored as it is.
    if (!aEscapedText.contains(u'\\')) {
        SetText(aEscapedText);
        return;
    }
    QString text;
    text.reserve(aEscapedText.size());
    for (qsizetype i = 0; i < aEscapedText.size(); ++i) {
        const QChar c = aEscapedText[i];
        if (c != u'\\') {
            text += c;
            continue;
        }
        // A backslash at the very end of the text is dropped.
        if (++i >= aEscapedText.size())
            break;
        switch (aEscapedText[i].unicode()) {
        case u'"': text += u'"'; break;
        case u'\'': text += u'\''; break;
        case u'/': text += u'/'; break;
        case u'\\': text += u'\\'; break;
        case u'b': text += QChar(8); break;
        case u'f': text += QChar(12); break;
        case u'n': text += QChar(10); break;
        case u'r': text += QChar(13); break;
        case u't': text += QChar(9); break;
        case u'u':
            text += QChar(unicodeEscape(aEscapedText, i + 1));
            i += 4;
            break;
        default: break;  // an unknown escape drops both characters
        }
    }
    SetText(text);
}

double TJsonValue::AsFloat() const
{
    switch (fValueType) {
    case TJsonValueTypes::jvString: {
        double value;
        // A string must read as an en-US number, or EConvertError is raised. A boolean gives 1 or
        // 0, and objects, arrays and null give NaN.
        if (!readNumber(Text(), value))
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(AsString()));
        return value;
    }
    case TJsonValueTypes::jvNumber:
    case TJsonValueTypes::jvBoolean: return fPayload.number;
    default: return kNaN;
    }
}

void TJsonValue::SetAsFloat(double aValue)
{
    Clear();
    fPayload.number = aValue;
    fValueType = TJsonValueTypes::jvNumber;
}

qint32 TJsonValue::AsInteger() const
{
    switch (fValueType) {
    case TJsonValueTypes::jvString: {
        qint32 value;
        if (!TZorvMathUtils::ZorvVal(AsString(), value))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AsString()));
        return value;
    }
    case TJsonValueTypes::jvNumber:
    case TJsonValueTypes::jvBoolean: {
        // Rounds by the current rounding mode, by default to nearest with ties to even, so 2.5
        // gives 2 and 3.5 gives 4.
        const double rounded = std::nearbyint(fPayload.number);
        // Written as a negated range test so that NaN, which fails every comparison, also raises.
        if (!(rounded >= std::numeric_limits<qint32>::min() && rounded <= std::numeric_limits<qint32>::max()))
            throw EConvertError(QStringLiteral("%1 is not a valid integer value").arg(AsEscapedString()));
        return static_cast<qint32>(rounded);
    }
    // Objects, arrays and null give -1.
    default: return -1;
    }
}

void TJsonValue::SetAsInteger(qint32 aValue)
{
    SetAsFloat(aValue);
}

bool TJsonValue::AsBoolean() const
{
    // A string or boolean reading "true" or "false" decides at once; otherwise any number other
    // than 0 is true. Example: the string "2" is true and "0" is false. A non-numeric string
    // raises through AsFloat, and objects, arrays and null give NaN, so false.
    const QString text = AsString();
    if (text == u"true")
        return true;
    if (text == u"false")
        return false;
    const double value = AsFloat();
    return !std::isnan(value) && value != 0;
}

void TJsonValue::SetAsBoolean(bool aValue)
{
    Clear();
    // Stored as 1 or 0 so that AsFloat and AsInteger read a boolean as a number.
    fPayload.number = aValue ? 1 : 0;
    fValueType = TJsonValueTypes::jvBoolean;
}

// Objects and arrays

TJsonValueList TJsonValue::AsArray()
{
    // Any other value, contents included, is discarded and replaced by an empty array with no
    // storage yet.
    if (!IsArray()) {
        Clear();
        fPayload.elements = {nullptr, nullptr};
        fValueType = TJsonValueTypes::jvArray;
    }
    return TJsonValueList(*this);
}

TJsonFields TJsonValue::Fields()
{
    // Any other value is discarded and replaced by an empty object.
    if (!IsObject()) {
        Clear();
        fPayload.members = {nullptr, nullptr};
        fValueType = TJsonValueTypes::jvObject;
    }
    return TJsonFields(*this);
}

TJsonValue* TJsonValue::NewElement(quint32 aRoom)
{
    AsArray();
    // Room 0, as passed outside parsing, sends every element to the deque. The reader passes its
    // count, so its elements fill one block.
    TJsonValue& element = fPayload.elements.Add(fCount, aRoom);
    ++fCount;
    return &element;
}

TJsonValue* TJsonValue::NewMember(const QString& aKey, quint32 aRoom)
{
    Fields();
    // A repeated key gives null and leaves the object unchanged.
    if (FindMember(aKey))
        return nullptr;
    TJsonMember& member = fPayload.members.Add(fCount, aRoom, aKey);
    ++fCount;
    IndexNewMember(aRoom);
    return &member.value;
}

void TJsonValue::IndexNewMember(quint32 aRoom)
{
    // Small objects are searched one by one, and the hash is built only once the count passes
    // kIndexedMembers.
    if (fCount <= static_cast<quint32>(kIndexedMembers))
        return;
    TJsonItems<TJsonMember>& members = fPayload.members;
    if (!members.more)
        members.more = new TJsonMore<TJsonMember>;
    QHash<QStringView, quint32>& index = members.more->index;
    // On first use the index takes every earlier member at once. It is reserved for the larger of
    // the count and the room, so the reader's objects do not rehash.
    if (index.isEmpty()) {
        index.reserve(std::max(fCount, aRoom));
        for (quint32 i = 0; i + 1 < fCount; ++i)
            index.insert(members.At(i).key, i);
    }
    // Keys are indexed as views into the members' own keys, which stay valid because items never
    // move.
    index.insert(members.At(fCount - 1).key, fCount - 1);
}

TJsonValue* TJsonValue::FindMember(QStringView aKey) const
{
    if (!IsObject())
        return nullptr;
    const TJsonItems<TJsonMember>& members = fPayload.members;
    // Uses the index when it has been built; otherwise compares keys one by one.
    if (members.more && !members.more->index.isEmpty()) {
        const auto found = members.more->index.constFind(aKey);
        return found == members.more->index.constEnd() ? nullptr : &members.At(*found).value;
    }
    for (quint32 i = 0; i < fCount; ++i) {
        if (members.At(i).key == aKey)
            return &members.At(i).value;
    }
    return nullptr;
}

bool TJsonValue::HasField(const QString& aKey) const
{
    return FindMember(aKey) != nullptr;
}

TJsonValue* TJsonValue::GetValue(const QString& aKey)
{
    // Fields() first turns a value that is not an object into an empty object. A missing key is
    // then added as a new member and returned.
    if (TJsonValue* found = Fields().Find(aKey))
        return found;
    return NewMember(aKey, 0);
}

void TJsonValue::SetValue(const QString& aKey, std::unique_ptr<TJsonValue> aValue)
{
    Fields().Put(aKey, std::move(aValue));
}

TJsonValue* TJsonValue::GetItem(int anIndex)
{
    // A value that is not an array first becomes an empty array, so any index into it then raises
    // EArgumentOutOfRangeException.
    return AsArray()[anIndex];
}

TJsonValue* TJsonValue::Append(std::unique_ptr<TJsonValue> aValue)
{
    TJsonValue* element = NewElement(0);
    // aValue must not be null. Its contents move into the new element, and the emptied value is
    // freed with its pointer.
    element->TakeFrom(*aValue);
    return element;
}

TJsonValue* TJsonValue::Append(const QString& aText)
{
    TJsonValue* element = NewElement(0);
    element->SetAsString(aText);
    return element;
}

TJsonValue* TJsonValue::Append(double aValue)
{
    TJsonValue* element = NewElement(0);
    element->SetAsFloat(aValue);
    return element;
}

TJsonValue* TJsonValue::Append(qint32 aValue)
{
    // Stored as a double, like every number.
    return Append(static_cast<double>(aValue));
}

TJsonValue* TJsonValue::Append(bool aValue)
{
    TJsonValue* element = NewElement(0);
    element->SetAsBoolean(aValue);
    return element;
}

// TJsonValueList

TJsonValue* TJsonValueList::const_iterator::operator*() const
{
    return &fArray->fPayload.elements.At(fIndex);
}

TJsonValue* TJsonValueList::operator[](int anIndex) const
{
    // Indexes out of range raise here rather than reach At, which does no bounds check.
    if (anIndex < 0 || anIndex >= Count())
        throw EArgumentOutOfRangeException();
    return &fArray.fPayload.elements.At(static_cast<quint32>(anIndex));
}

// TJsonFields

const QString& TJsonFields::Key(int anIndex) const
{
    if (anIndex < 0 || anIndex >= Count())
        throw EArgumentOutOfRangeException();
    return fObject.Member(static_cast<quint32>(anIndex)).key;
}

TJsonValue* TJsonFields::Value(int anIndex) const
{
    if (anIndex < 0 || anIndex >= Count())
        throw EArgumentOutOfRangeException();
    return &fObject.Member(static_cast<quint32>(anIndex)).value;
}

bool TJsonFields::Add(const QString& aKey, std::unique_ptr<TJsonValue> aValue)
{
    // A repeated key returns false and leaves aValue unused, to be freed with its pointer.
    TJsonValue* member = fObject.NewMember(aKey, 0);
    if (!member)
        return false;
    member->TakeFrom(*aValue);
    return true;
}

TJsonValue* TJsonFields::Put(const QString& aKey, std::unique_ptr<TJsonValue> aValue)
{
    TJsonValue* member = fObject.FindMember(aKey);
    // An existing member is cleared first, so that TakeFrom, which overwrites without freeing,
    // loses nothing the member owned.
    if (member)
        member->Clear();
    else
        member = fObject.NewMember(aKey, 0);
    member->TakeFrom(*aValue);
    return member;
}
