#include "foundation/ZorvJSON.h"

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvMathUtils.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLargest = std::numeric_limits<double>::max();

// A number under the en-US settings. The largest double's own text (15
// digits, so just above the double range) reads back as that double.
bool readNumber(QStringView aText, double& aValue)
{
    if (TZorvMathUtils::TextToFloat(aText.toString(), aValue, TFormatSettings::EnUS()))
        return true;
    static const QString largest = TZorvMathUtils::FloatToStr(kLargest, TFormatSettings::EnUS());
    const bool negative = aText.startsWith(u'-');
    if (aText.mid(negative ? 1 : 0).compare(largest, Qt::CaseInsensitive) != 0)
        return false;
    aValue = negative ? -kLargest : kLargest;
    return true;
}

QString escapedText(const QString& s)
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
char16_t unicodeEscape(const QString& s, qsizetype anAt)
{
    const QString digits = s.mid(anAt, 4);
    int code = digits.size() == 4 ? 0 : -1;
    for (qsizetype i = 0; i < digits.size() && code >= 0; ++i) {
        const int digit = TZorvMathUtils::HexDigit(digits[i]);
        code = digit < 0 ? -1 : code * 16 + digit;
    }
    if (code < 0)
        throw EConvertError(QStringLiteral("'$%1' is not a valid integer value").arg(digits));
    return static_cast<char16_t>(code);
}

// Reads one text; every refusal raises, and ParseJSON turns that into no value.
class TJsonReader {
public:
    explicit TJsonReader(const QString& aText) : fText(aText) {}

    std::unique_ptr<TJsonValue> ReadRoot()
    {
        fAt = fText.indexOf(u'{');
        if (fAt < 0)
            Refuse();
        auto root = std::make_unique<TJsonValue>();
        ReadObject(*root, 1);
        return root;
    }

private:
    [[noreturn]] void RefuseAt(qsizetype anAt) const
    {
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
        while (!AtEnd() && Current() <= 32)
            ++fAt;
    }
    void CheckDepth(int aDepth) const
    {
        if (aDepth > TJsonValue::kMaxDepth)
            Refuse();
    }

    // An object or an array: its items until the closing character, each
    // followed by an optional comma.
    template <typename ReadItem>
    void ReadList(char16_t anOpening, char16_t aClosing, int aDepth, ReadItem aReadItem)
    {
        CheckDepth(aDepth);
        Expect(anOpening);
        SkipWhiteSpace();
        while (Current() != aClosing) {
            if (AtEnd())
                Refuse();
            aReadItem();
            SkipSeparator();
        }
        Expect(aClosing);
        SkipWhiteSpace();
    }

    void ReadObject(TJsonValue& aValue, int aDepth)
    {
        ReadList(u'{', u'}', aDepth, [&] {
            const qsizetype keyAt = fAt;
            const QString key = ReadQuoted();
            Expect(u':');
            auto member = std::make_unique<TJsonValue>();
            ReadValue(*member, aDepth);
            if (!aValue.Fields().Add(key, std::move(member)))
                RefuseAt(keyAt);
        });
    }

    void ReadArray(TJsonValue& aValue, int aDepth)
    {
        ReadList(u'[', u']', aDepth, [&] {
            auto element = std::make_unique<TJsonValue>();
            ReadValue(*element, aDepth);
            aValue.Append(std::move(element));
        });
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

    void ReadValue(TJsonValue& aValue, int aDepth)
    {
        SkipWhiteSpace();
        if (AtEnd())
            Refuse();
        const char16_t first = Current();
        if (first == u'"') {
            aValue.SetAsEscapedString(ReadQuoted());
        } else if (first == u'-' || (first >= u'0' && first <= u'9')) {
            const qsizetype tokenAt = fAt;
            double number;
            if (!readNumber(ReadToken(), number))
                RefuseAt(tokenAt);
            aValue.SetAsFloat(number);
        } else if (first == u'[') {
            ReadArray(aValue, aDepth + 1);
        } else if (first == u'{') {
            ReadObject(aValue, aDepth + 1);
        } else if (first == u't' || first == u'f') {
            const qsizetype tokenAt = fAt;
            const QStringView token = ReadToken();
            if (token != u"true" && token != u"false")
                RefuseAt(tokenAt);
            aValue.SetAsBoolean(token == u"true");
        } else if (first == u'n') {
            const qsizetype tokenAt = fAt;
            if (ReadToken() != u"null")
                RefuseAt(tokenAt);
            aValue.SetNull();
        } else {
            Refuse();
        }
    }

    // The run up to white space (codes 1 to 32), ",", "]", "}" or the end.
    QStringView ReadToken()
    {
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
    QString ReadQuoted()
    {
        SkipWhiteSpace();
        Expect(u'"');
        const qsizetype start = fAt;
        qsizetype backslashes = 0;
        while (!AtEnd()) {
            const char16_t c = Current();
            if (c == u'"' && backslashes % 2 == 0) {
                ++fAt;
                return fText.mid(start, fAt - 1 - start);
            }
            backslashes = c == u'\\' ? backslashes + 1 : 0;
            ++fAt;
        }
        Refuse();
    }

    const QString& fText;
    qsizetype fAt = 0;
};

}  // namespace

// TJsonFields

TJsonValue* TJsonFields::Find(const QString& aKey) const
{
    const auto found = fIndex.constFind(aKey);
    return found == fIndex.constEnd() ? nullptr : fMembers[found.value()].second.get();
}

bool TJsonFields::Add(const QString& aKey, std::unique_ptr<TJsonValue> aValue)
{
    if (fIndex.contains(aKey))
        return false;
    fIndex.insert(aKey, Count());
    fMembers.emplace_back(aKey, std::move(aValue));
    return true;
}

TJsonValue* TJsonFields::Put(const QString& aKey, std::unique_ptr<TJsonValue> aValue)
{
    TJsonValue* value = aValue.get();
    const auto found = fIndex.constFind(aKey);
    if (found == fIndex.constEnd())
        Add(aKey, std::move(aValue));
    else
        fMembers[found.value()].second = std::move(aValue);
    return value;
}

// TJsonValue

TJsonValue::TJsonValue() : fValueX(kNaN) {}

TJsonValue::~TJsonValue() = default;

std::unique_ptr<TJsonValue> TJsonValue::ParseJSON(const QString& aText)
{
    try {
        return TJsonReader(aText).ReadRoot();
    } catch (const std::exception&) {
        return nullptr;
    }
}

void TJsonValue::Clear()
{
    fValue.clear();
    fValueX = kNaN;
    fValueType = TJsonValueTypes::jvNull;
    fFields.reset();
    fItems.reset();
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
    const QString inner = aTabs + QStringLiteral("    ");
    const bool list = IsObject() || IsArray();
    if (IsObject()) {
        aBuilder += u'{';
        for (int i = 0; i < fFields->Count(); ++i) {
            aBuilder += u'"' + fFields->Key(i) + QStringLiteral("\":");
            fFields->Value(i)->EmitJSON(aBuilder, aPretty, inner, i == fFields->Count() - 1);
        }
        aBuilder += u'}';
    } else if (IsArray()) {
        if (aPretty)
            aBuilder += QStringLiteral("\r\n") + inner;
        aBuilder += u'[';
        if (aPretty)
            aBuilder += u' ';
        for (int i = 0; i < fItems->Count(); ++i)
            (*fItems)[i]->EmitJSON(aBuilder, aPretty, inner, i == fItems->Count() - 1);
        aBuilder += u']';
    } else {
        aBuilder += AsEscapedString();
    }
    if (!isFinalItemInList) {
        aBuilder += u',';
        if (aPretty)
            aBuilder += u' ';
    }
    if (list && aPretty)
        aBuilder += QStringLiteral("\r\n") + aTabs + QStringLiteral("  ");
}

// Scalars

QString TJsonValue::AsString() const
{
    switch (fValueType) {
    case TJsonValueTypes::jvString: return fValue;
    case TJsonValueTypes::jvNumber: return TZorvMathUtils::FloatToStr(fValueX);
    case TJsonValueTypes::jvObject: return QStringLiteral("{}");
    case TJsonValueTypes::jvArray: return QStringLiteral("[]");
    case TJsonValueTypes::jvBoolean: return fValueX != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case TJsonValueTypes::jvNull: break;
    }
    return QString();
}

void TJsonValue::SetAsString(const QString& aText)
{
    Clear();
    fValue = aText;
    fValueType = aText.isEmpty() ? TJsonValueTypes::jvNull : TJsonValueTypes::jvString;
}

QString TJsonValue::AsEscapedString() const
{
    switch (fValueType) {
    case TJsonValueTypes::jvString: return escapedText(fValue);
    case TJsonValueTypes::jvNumber: return TZorvMathUtils::FloatToStr(fValueX, TFormatSettings::EnUS());
    case TJsonValueTypes::jvNull: return QStringLiteral("null");
    default: return AsString();
    }
}

void TJsonValue::SetAsEscapedString(const QString& aEscapedText)
{
    QString text;
    text.reserve(aEscapedText.size());
    for (qsizetype i = 0; i < aEscapedText.size(); ++i) {
        const QChar c = aEscapedText[i];
        if (c != u'\\') {
            text += c;
            continue;
        }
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
    SetAsString(text);
}

double TJsonValue::AsFloat() const
{
    switch (fValueType) {
    case TJsonValueTypes::jvString: {
        double value;
        if (!readNumber(fValue, value))
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(fValue));
        return value;
    }
    case TJsonValueTypes::jvNumber:
    case TJsonValueTypes::jvBoolean: return fValueX;
    default: return kNaN;
    }
}

void TJsonValue::SetAsFloat(double aValue)
{
    Clear();
    fValueX = aValue;
    fValueType = TJsonValueTypes::jvNumber;
}

qint32 TJsonValue::AsInteger() const
{
    switch (fValueType) {
    case TJsonValueTypes::jvString: {
        qint32 value;
        if (!TZorvMathUtils::ZorvVal(fValue, value))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(fValue));
        return value;
    }
    case TJsonValueTypes::jvNumber:
    case TJsonValueTypes::jvBoolean: {
        const double rounded = std::nearbyint(fValueX);
        if (!(rounded >= std::numeric_limits<qint32>::min() && rounded <= std::numeric_limits<qint32>::max()))
            throw EConvertError(QStringLiteral("%1 is not a valid integer value").arg(AsEscapedString()));
        return static_cast<qint32>(rounded);
    }
    default: return -1;
    }
}

void TJsonValue::SetAsInteger(qint32 aValue)
{
    SetAsFloat(aValue);
}

bool TJsonValue::AsBoolean() const
{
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
    fValueX = aValue ? 1 : 0;
    fValueType = TJsonValueTypes::jvBoolean;
}

// Objects and arrays

TJsonValueList& TJsonValue::AsArray()
{
    if (!fItems) {
        Clear();
        fItems = std::make_unique<TJsonValueList>(true);
        fValueType = TJsonValueTypes::jvArray;
    }
    return *fItems;
}

TJsonFields& TJsonValue::Fields()
{
    if (!fFields) {
        Clear();
        fFields = std::make_unique<TJsonFields>();
        fValueType = TJsonValueTypes::jvObject;
    }
    return *fFields;
}

bool TJsonValue::HasField(const QString& aKey) const
{
    return fFields && fFields->Find(aKey);
}

TJsonValue* TJsonValue::GetValue(const QString& aKey)
{
    TJsonFields& fields = Fields();
    if (TJsonValue* found = fields.Find(aKey))
        return found;
    return fields.Put(aKey, std::make_unique<TJsonValue>());
}

void TJsonValue::SetValue(const QString& aKey, std::unique_ptr<TJsonValue> aValue)
{
    Fields().Put(aKey, std::move(aValue));
}

TJsonValue* TJsonValue::GetItem(int anIndex)
{
    return AsArray()[anIndex];
}

TJsonValue* TJsonValue::Append(std::unique_ptr<TJsonValue> aValue)
{
    AsArray().Add(aValue.get());
    return aValue.release();
}

TJsonValue* TJsonValue::Append(const QString& aText)
{
    auto value = std::make_unique<TJsonValue>();
    value->SetAsString(aText);
    return Append(std::move(value));
}

TJsonValue* TJsonValue::Append(double aValue)
{
    auto value = std::make_unique<TJsonValue>();
    value->SetAsFloat(aValue);
    return Append(std::move(value));
}

TJsonValue* TJsonValue::Append(qint32 aValue)
{
    return Append(static_cast<double>(aValue));
}

TJsonValue* TJsonValue::Append(bool aValue)
{
    auto value = std::make_unique<TJsonValue>();
    value->SetAsBoolean(aValue);
    return Append(std::move(value));
}
