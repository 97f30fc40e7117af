/*
 * Implements the value item: it sets and reads a choice as text, number or logical word, binds a
 * constant item to a named constant of its knowledge base, compares items under the item's
 * operator, and writes and reads value-item records. Each SetValue overload stores the choice
 * text, its number and a data quality clamped to 0..1. Readers such as AsString, AsFloat and the
 * comparisons first call SetConstantValue, so a bound item shows its constant's current value.
 * Binding needs a parent that leads to a knowledge base; ReleaseConstants undoes it before a
 * reload and at destruction. Hint, reference, binding and compiled patterns live in extras made
 * only on first need.
 */
#include "engine/core/DChoiceItem.h"

#include "engine/core/DConstantList.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTextCompare.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// A quality that is no number is none.
double clampedQuality(double aDataQuality)
{
    // Any other value is held to 0..1, so 1.7 becomes 1 and -0.2 becomes 0.
    return std::isnan(aDataQuality) ? 0 : std::clamp(aDataQuality, 0.0, 1.0);
}

double parsedNumber(const QString& aText)
{
    double number;
    // When ZorvVal reports failure the item has no number, so "3.5" gives 3.5 and "red" gives
    // ERROR_FLAG.
    return TZorvMathUtils::ZorvVal(aText, number) ? number : ERROR_FLAG;
}

// The operand v stands on the left, so LT asks whether v lies below x; any operator other than
// these six, such as REGEX or IS_IN, gives false here.
template <typename T>
bool applyOperator(KV_ArgumentOperators anOp, T v, T x)
{
    switch (anOp) {
    case KV_ArgumentOperators::LT: return v < x;
    case KV_ArgumentOperators::LE: return v <= x;
    case KV_ArgumentOperators::EQ: return v == x;
    case KV_ArgumentOperators::GE: return v >= x;
    case KV_ArgumentOperators::GT: return v > x;
    case KV_ArgumentOperators::NE: return v != x;
    default: return false;
    }
}

// Only these two uses mark an item whose value is a true or false word, which Compare then weighs
// as a logical value.
bool isLogicalWord(KV_UseFlags aUse)
{
    return aUse == KV_UseFlags::use_affirmative || aUse == KV_UseFlags::use_negative;
}

// The platform's search reports no position for an empty text, so an empty
// needle is never found.
bool containsText(const QString& aHaystack, const QString& aNeedle)
{
    return !aNeedle.isEmpty() && aHaystack.contains(aNeedle);
}

}  // namespace

// Shared base of the public constructors; hint and reference are set only when non-empty, so an
// item without them makes no extras.
DChoiceItem::DChoiceItem(const QString& aHint, const QString& aReference, KV_ArgumentOperators anOp) : fOp(anOp)
{
    if (!aHint.isEmpty())
        Hint().SetOriginal(aHint);
    if (!aReference.isEmpty())
        Reference().SetOriginal(aReference);
}

// The order decides ties: a constant item stays constant even if case sensitive, and a
// case-sensitive item is never read as a true or false word.
void DChoiceItem::SetTextUse(const QString& aChoice, bool isCaseSensitive, bool isConstant)
{
    if (isConstant)
        fUse = KV_UseFlags::use_constant;
    else if (isCaseSensitive)
        fUse = KV_UseFlags::use_case_sensitive;
    else if (DSession::IsTrueString(aChoice))
        fUse = KV_UseFlags::use_affirmative;
    else if (DSession::IsFalseString(aChoice))
        fUse = KV_UseFlags::use_negative;
    else
        fUse = KV_UseFlags::use_unknown;
}

DChoiceItem::DChoiceItem(const QString& aChoice, double aDataQuality, const QString& aHint,
                         const QString& aReference, bool isCaseSensitive, KV_ArgumentOperators anOp, bool isConstant)
    : DChoiceItem(aHint, aReference, anOp)
{
    SetTextUse(aChoice, isCaseSensitive, isConstant);
    SetValue(aChoice, aDataQuality);
}

DChoiceItem::DChoiceItem(const QString& aChoice, const QString& aHint, const QString& aReference,
                         bool isCaseSensitive, KV_ArgumentOperators anOp, bool isConstant)
    : DChoiceItem(aChoice, 1.0, aHint, aReference, isCaseSensitive, anOp, isConstant)
{
}

DChoiceItem::DChoiceItem(double aChoice, double aDataQuality, const QString& aHint, const QString& aReference,
                         KV_ArgumentOperators anOp)
    : DChoiceItem(aHint, aReference, anOp)
{
    fUse = KV_UseFlags::use_numeric;
    SetValue(aChoice, aDataQuality);
}

DChoiceItem::DChoiceItem(double aChoice, const QString& aHint, const QString& aReference, KV_ArgumentOperators anOp)
    : DChoiceItem(aChoice, 1.0, aHint, aReference, anOp)
{
}

DChoiceItem::DChoiceItem(bool aChoice, double aDataQuality, const QString& aChoiceStr, const QString& aHint,
                         const QString& aReference, KV_ArgumentOperators anOp)
    : DChoiceItem(aHint, aReference, anOp)
{
    fUse = aChoice ? KV_UseFlags::use_affirmative : KV_UseFlags::use_negative;
    SetValue(aChoice, aDataQuality, aChoiceStr);
}

DChoiceItem::DChoiceItem(bool aChoice, const QString& aChoiceStr, const QString& aHint, const QString& aReference,
                         KV_ArgumentOperators anOp)
    : DChoiceItem(aChoice, 1.0, aChoiceStr, aHint, aReference, anOp)
{
}

// Extras are copied only when the source has them; Hint() and Reference() make them, so the
// constant name can then be written.
DChoiceItem::DChoiceItem(const DChoiceItem& aChoiceItem, DNode* aParent)
    : fDataQuality(aChoiceItem.fDataQuality),
      fX(aChoiceItem.fX),
      fOrigin(aChoiceItem.fOrigin),
      fUse(aChoiceItem.fUse),
      fOp(aChoiceItem.fOp)
{
    fChoice.CopyFrom(aChoiceItem.fChoice);
    if (const TItemExtras* extras = aChoiceItem.fExtras.get()) {
        Hint().CopyFrom(extras->hint);
        Reference().CopyFrom(extras->reference);
        fExtras->constant = extras->constant;
    }
    // The parent must be set before InitConstants, which looks up the knowledge base through it.
    fParent = aParent;
    if (fUse == KV_UseFlags::use_constant)
        InitConstants();
}

DChoiceItem::DChoiceItem(TStream& aStream, DNode* aParent)
{
    // A constant item is hung under aParent so that InitConstants can find the knowledge base its
    // constant belongs to.
    LoadFromStream(aStream);
    if (fUse == KV_UseFlags::use_constant) {
        fParent = aParent;
        InitConstants();
    }
}

DChoiceItem::~DChoiceItem()
{
    // Unregisters the item from its constant list so that list is not left pointing at a destroyed
    // item.
    ReleaseConstants();
}

qint32 DChoiceItem::ClassID() const
{
    return kvCHOICEITEM;
}

// Values

void DChoiceItem::SetValue(double aValue, double aDataQuality)
{
    aValue = Finite(aValue);
    fOrigin = KV_OriginFlags::org_float;
    // The text is made from the number, so a numeric item always has a choice text and HasValue is
    // true for it.
    fChoice.SetOriginal(TZorvMathUtils::FloatToStr(aValue));
    fX = aValue;
    fDataQuality = clampedQuality(aDataQuality);
}

void DChoiceItem::SetValue(double aValue)
{
    SetValue(aValue, 1.0);
}

void DChoiceItem::SetValue(const QString& aValue, double aDataQuality)
{
    fOrigin = KV_OriginFlags::org_string;
    fChoice.SetOriginal(aValue);
    fX = parsedNumber(aValue);
    fDataQuality = clampedQuality(aDataQuality);
}

void DChoiceItem::SetValue(const QString& aValue)
{
    SetValue(aValue, 1.0);
}

void DChoiceItem::SetValue(bool aValue, double aDataQuality, const QString& aChoiceStr)
{
    fOrigin = KV_OriginFlags::org_logical;
    // An empty aChoiceStr falls back to the session's true or false word; the number is 1 or 0
    // either way.
    fChoice.SetOriginal(!aChoiceStr.isEmpty() ? aChoiceStr : aValue ? DSession::gTrueString : DSession::gFalseString);
    fX = aValue ? 1 : 0;
    fDataQuality = clampedQuality(aDataQuality);
}

void DChoiceItem::SetValue(bool aValue, const QString& aChoiceStr)
{
    SetValue(aValue, 1.0, aChoiceStr);
}

void DChoiceItem::SetDataQuality(double aDataQuality)
{
    fDataQuality = clampedQuality(aDataQuality);
}

QString DChoiceItem::AsString() const
{
    // A bound item may refresh fChoice here before its translated text is read.
    SetConstantValue();
    return fChoice.Translated();
}

QString DChoiceItem::AsStringWithHint() const
{
    const QString hint = Hint().Translated();
    return hint.isEmpty() ? AsString() : AsString() + QStringLiteral(" (") + hint + QStringLiteral(")");
}

double DChoiceItem::AsFloat() const
{
    SetConstantValue();
    return fX;
}

// The use of a logical word decides first; otherwise only a nonzero number that is not ERROR_FLAG
// counts as true.
bool DChoiceItem::AsBoolean() const
{
    SetConstantValue();
    if (fUse == KV_UseFlags::use_negative)
        return false;
    if (fUse == KV_UseFlags::use_affirmative)
        return true;
    return fX != 0 && fX != ERROR_FLAG;
}

QString DChoiceItem::NameText() const
{
    return fUse == KV_UseFlags::use_constant && !ConstantName().isEmpty() ? ConstantName() : AsString();
}

DChoiceItem::TItemExtras& DChoiceItem::Extras() const
{
    // Made on first need even from const readers, which is why fExtras is mutable.
    if (!fExtras)
        fExtras = std::make_unique<TItemExtras>();
    return *fExtras;
}

const TZorvTranslatedString& DChoiceItem::Hint() const
{
    // Reading never makes extras: an item without them answers with this shared empty text.
    static const TZorvTranslatedString none;
    return fExtras ? fExtras->hint : none;
}

const TZorvTranslatedString& DChoiceItem::Reference() const
{
    static const TZorvTranslatedString none;
    return fExtras ? fExtras->reference : none;
}

const QString& DChoiceItem::ConstantName() const
{
    static const QString none;
    return fExtras ? fExtras->constant : none;
}

bool DChoiceItem::HasValue() const
{
    return !fChoice.Translated().isEmpty();
}

// Constants

void DChoiceItem::InitConstants()
{
    // The constant's name is the item's choice text as given.
    TItemExtras& extras = Extras();
    extras.constant = fChoice.Original();
    // An item outside any knowledge base has no constants to bind to; it keeps
    // the number it holds.
    DKnowledgeBase* knowledgeBase = GetItsKnowledgeBase();
    if (!knowledgeBase)
        return;
    extras.constants = &knowledgeBase->Constants();
    extras.constants->AddUser(this);
    extras.constants->AddConstant(extras.constant);
    // Takes the constant's value at once, so the item reads as the constant's number from the
    // start.
    SetConstantValue();
}

void DChoiceItem::SetConstantValue() const
{
    if (!fExtras || !fExtras->constants)
        return;
    const double value = fExtras->constants->Value(fExtras->constant);
    // Nothing changes while the constant keeps the value last taken, so the text is rebuilt only
    // when the value moves.
    if (value == fX)
        return;
    fX = value;
    fChoice.SetOriginal(TZorvMathUtils::FloatToStr(value));
    fOrigin = KV_OriginFlags::org_float;
    // A constant's value is taken as a full-quality float, whatever origin and quality the item
    // had.
    fDataQuality = 1;
}

void DChoiceItem::ReleaseConstants()
{
    if (!fExtras || !fExtras->constants)
        return;
    fExtras->constants->RemoveUser(this);
    // Clearing the pointer makes a second release, as in LoadFromStream then the destructor, do
    // nothing.
    fExtras->constants = nullptr;
}

// Comparison

bool DChoiceItem::Compare(double aChoice) const
{
    SetConstantValue();
    if (fX == ERROR_FLAG)
        return false;
    // The value given is the left operand: with GT and fX 5, Compare(7) is true.
    return applyOperator(fOp, aChoice, fX);
}

bool DChoiceItem::Compare(const DChoiceItem& aChoice) const
{
    SetConstantValue();
    // AsFloat refreshes aChoice from its own constant when it is bound.
    const double v = aChoice.AsFloat();
    const bool result = v != ERROR_FLAG && Compare(v);
    // Both numbers are known, so the answer is numeric alone, for example "10" GT "9" compares 10
    // with 9 and not the texts.
    if (fX != ERROR_FLAG && v != ERROR_FLAG)
        return result;
    // A number is missing here; when either side is a number or a constant, no text comparison is
    // tried and the numeric result stands, which is false when either number is ERROR_FLAG.
    if (fUse == KV_UseFlags::use_constant || fOrigin == KV_OriginFlags::org_float ||
        aChoice.fOrigin == KV_OriginFlags::org_float)
        return result;
    if (isLogicalWord(fUse) && isLogicalWord(aChoice.fUse))
        return applyOperator(fOp, aChoice.fUse == KV_UseFlags::use_affirmative, fUse == KV_UseFlags::use_affirmative);
    return CompareTexts(aChoice);
}

bool DChoiceItem::CompareTexts(const DChoiceItem& aChoice) const
{
    const QString s = aChoice.AsString();
    const QString current = fChoice.Translated();
    // The current translation is tried first; the other languages are tried only when this fails.
    if (CompareText(s, current))
        return true;
    if (fChoice.TranslationCount() == 0)
        return false;
    bool skippedCurrent = false;
    // The first text equal to the current one was already tried and is skipped once; later equal
    // texts are still tried.
    auto tryText = [&](const QString& t) {
        if (!skippedCurrent && t == current) {
            skippedCurrent = true;
            return false;
        }
        return CompareText(s, t);
    };
    if (tryText(fChoice.Original()))
        return true;
    for (const auto& translation : fChoice.Translations()) {
        if (tryText(translation.Object->s))
            return true;
    }
    return false;
}

// Each text starts from the value as given: one language's cutting and
// masking must not change what the next language is compared with.
bool DChoiceItem::CompareText(QString s, QString t) const
{
    // Under REGEX the item's text t is the pattern and s the text searched.
    if (fOp == KV_ArgumentOperators::REGEX)
        return MatchesRegex(s, t);
    const qsizetype star = t.indexOf(u'*');
    // A star cuts both texts at its place in t, so t "abc*" with s "abcdef" compares "abc" with
    // "abc"; a star in first place cuts nothing.
    if (star >= 1) {
        s.truncate(star);
        t.truncate(star);
    }
    // Each question mark in t masks the same place in s, so t "a?c" with s "abc" makes s "a?c";
    // places beyond the end of s stay as they are.
    for (qsizetype i = t.indexOf(u'?'); i >= 0 && i < s.size(); i = t.indexOf(u'?', i + 1))
        s[i] = u'?';
    const bool caseSensitive = fUse == KV_UseFlags::use_case_sensitive;
    // c is negative, zero or positive as s sorts before, with or after t; the rules apply to the
    // cut and masked texts.
    const int c = caseSensitive ? QStringView(s).compare(t) : TZorvTextCompare::AsciiCompare(s, t);
    switch (fOp) {
    case KV_ArgumentOperators::IS_IN:
    case KV_ArgumentOperators::CONTAINS: {
        if (c == 0)
            return true;
        const QLocale locale;
        const QString value = caseSensitive ? s : locale.toLower(s);
        const QString item = caseSensitive ? t : locale.toLower(t);
        // IS_IN asks whether the given value lies inside the item's text and CONTAINS the reverse,
        // both after lowering case unless the item is case sensitive.
        return fOp == KV_ArgumentOperators::IS_IN ? containsText(item, value) : containsText(value, item);
    }
    default:
        // Order operators compare c with 0, so LT is true when s sorts before t.
        return applyOperator(fOp, c, 0);
    }
}

// A pattern that does not compile, or a match that runs over the engine's
// limits, counts as no match.
bool DChoiceItem::MatchesRegex(const QString& s, const QString& aPattern) const
{
    // The cache is keyed by pattern text alone, the case option being fixed at compile time from
    // the item's use.
    auto& regexCache = Extras().regexCache;
    auto cached = regexCache.find(aPattern);
    if (cached == regexCache.end()) {
        QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
        if (fUse != KV_UseFlags::use_case_sensitive)
            options |= QRegularExpression::CaseInsensitiveOption;
        cached = regexCache.insert(aPattern, QRegularExpression(aPattern, options));
    }
    return cached->isValid() && cached->match(s).hasMatch();
}

// Records

void DChoiceItem::WriteBin(TStream& aStream) const
{
    // A bound item is stored as the name of its constant, as it was made, so
    // that a load binds it again; the number it refreshed to is not stored.
    const QString& constant = ConstantName();
    // A constant item whose name is empty is written as it stands.
    const bool bound = fUse == KV_UseFlags::use_constant && !constant.isEmpty();
    const KV_OriginFlags origin = bound ? KV_OriginFlags::org_string : fOrigin;
    aStream.WriteByte(static_cast<quint8>(origin));
    aStream.WriteByte(static_cast<quint8>(fUse));
    aStream.WriteByte(static_cast<quint8>(fOp));
    const QString& text = bound ? constant : fChoice.Original();
    // The payload follows the origin written: text for strings, the number for floats, both for
    // logical items.
    switch (origin) {
    case KV_OriginFlags::org_string:
        aStream.WriteString(text);
        break;
    case KV_OriginFlags::org_float:
        aStream.WriteDouble(fX);
        break;
    case KV_OriginFlags::org_logical:
        aStream.WriteString(text);
        aStream.WriteDouble(fX);
        break;
    default:
        break;
    }
    // Empty slots read back as the plain hint and reference texts; the full translated texts
    // follow the record version.
    aStream.WriteString(QString());
    aStream.WriteString(QString());
    // The record version, read by ReadVersion in LoadFromStream; version 1 carries the translated
    // texts.
    aStream.WriteInt(1);
    if (bound) {
        TZorvTranslatedString choice;
        choice.CopyFrom(fChoice);
        choice.SetOriginal(constant);
        choice.SaveToStream(aStream);
    } else {
        fChoice.SaveToStream(aStream);
    }
    Hint().SaveToStream(aStream);
    Reference().SaveToStream(aStream);
    const bool fullQuality = fDataQuality == 1;
    // Full quality is stored as flag 0 alone; any other quality as flag 1 followed by the value.
    aStream.WriteInt(fullQuality ? 0 : 1);
    if (!fullQuality)
        aStream.WriteDouble(fDataQuality);
}

void DChoiceItem::LoadFromStream(TStream& aStream)
{
    // The record may change use or constant, so any old binding is dropped first.
    ReleaseConstants();
    fOrigin = static_cast<KV_OriginFlags>(aStream.ReadByte());
    fUse = static_cast<KV_UseFlags>(aStream.ReadByte());
    fOp = static_cast<KV_ArgumentOperators>(aStream.ReadByte());
    switch (fOrigin) {
    case KV_OriginFlags::org_string:
        fChoice.SetOriginal(aStream.ReadString());
        // A string item's number is parsed again rather than read from the record.
        fX = parsedNumber(fChoice.Original());
        break;
    case KV_OriginFlags::org_float:
        fX = Finite(aStream.ReadDouble());
        break;
    case KV_OriginFlags::org_logical:
        fChoice.SetOriginal(aStream.ReadString());
        fX = Finite(aStream.ReadDouble());
        break;
    default:
        break;
    }
    // Most items have neither hint nor reference: both are read apart.
    static TZorvTranslatedString hint;
    static TZorvTranslatedString reference;
    hint.Clear();
    reference.Clear();
    hint.SetOriginal(aStream.ReadString());
    reference.SetOriginal(aStream.ReadString());
    // Records below version 1 end after the plain hint and reference texts.
    const qint32 version = aStream.ReadVersion(1, QStringLiteral("DChoiceItem.LoadFromStream (1)"));
    if (version < 1) {
        // Only older records spell the number of a float item by its value.
        if (fOrigin == KV_OriginFlags::org_float)
            fChoice.SetOriginal(TZorvMathUtils::FloatToStr(fX));
        TakeTexts(hint, reference);
        fDataQuality = 1;
        return;
    }
    fChoice.LoadFromStream(aStream);
    hint.LoadFromStream(aStream);
    reference.LoadFromStream(aStream);
    TakeTexts(hint, reference);
    const qint32 inner = aStream.ReadVersion(1, QStringLiteral("DChoiceItem.LoadFromStream (2)"));
    // The inner flag matches WriteBin: 0 means full quality with nothing more to read.
    fDataQuality = inner < 1 ? 1 : aStream.ReadDouble();
}

void DChoiceItem::TakeTexts(TZorvTranslatedString& aHint, TZorvTranslatedString& aReference)
{
    // A text counts as empty only when it has neither original nor translations.
    const auto isEmpty = [](const TZorvTranslatedString& s) { return s.Original().isEmpty() && s.TranslationCount() == 0; };
    if (isEmpty(aHint) && isEmpty(aReference)) {
        // When both are empty, existing extras are cleared but not made, so a plain item stays
        // without extras.
        if (fExtras) {
            fExtras->hint.Clear();
            fExtras->reference.Clear();
        }
        return;
    }
    // Swapping moves the read texts into the extras; the static buffers keep the old texts until
    // the next load clears them.
    Extras().hint.Swap(aHint);
    fExtras->reference.Swap(aReference);
}
