// Tag expansion and pages. A page is text with tags "<$name key=value ... />";
// each tag is replaced by its text, which is expanded in turn. The expansion
// builds its output in one pass, with the replacements expanded recursively
// in place of rescanning the page after each tag. The page shown then has
// its form fields set from the session variables.

#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"
#include "runtime/TKvRuntimeModule.h"

#include <QStringBuilder>
#include <algorithm>

namespace {

// A copy with only the letters A-Z lowered, so that positions found in it
// hold in the original.
QString asciiLower(const QString& aText)
{
    QString lower = aText;
    for (QChar& c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lower;
}

// Where an attribute's value lies in an element; start -1 when absent.
struct TAttributeValue {
    qsizetype start = -1;
    qsizetype length = 0;
};

// The value after aKey (which ends with its opening quote), up to the next
// double quote or the element's end.
TAttributeValue attributeValue(const QString& aLowerElement, QStringView aKey)
{
    const qsizetype at = aLowerElement.indexOf(aKey);
    if (at < 0)
        return {};
    const qsizetype start = at + aKey.size();
    const qsizetype close = aLowerElement.indexOf(u'"', start);
    return {start, (close < 0 ? aLowerElement.size() : close) - start};
}

// The whole checked attribute with its leading blank: " checked" standing
// alone, before "/" or ">", or with a value (checked="checked").
TAttributeValue checkedAttribute(const QString& aLowerElement)
{
    const QStringView word = u" checked";
    for (qsizetype at = aLowerElement.indexOf(word); at >= 0; at = aLowerElement.indexOf(word, at + 1)) {
        qsizetype end = at + word.size();
        const QChar next = end < aLowerElement.size() ? aLowerElement[end] : u' ';
        if (next == u' ' || next == u'/' || next == u'>')
            return {at, end - at};
        if (next != u'=')
            continue;
        ++end;
        if (end < aLowerElement.size() && (aLowerElement[end] == u'"' || aLowerElement[end] == u'\'')) {
            const qsizetype close = aLowerElement.indexOf(aLowerElement[end], end + 1);
            end = close < 0 ? aLowerElement.size() : close + 1;
        } else {
            while (end < aLowerElement.size() && aLowerElement[end] != u' ' && aLowerElement[end] != u'/' &&
                   aLowerElement[end] != u'>')
                ++end;
        }
        return {at, end - at};
    }
    return {};
}

// The last position of the tag whose "<" is at aStart: every "<" met
// before the current ">" demands one more ">". Searches that find nothing
// stop at the text's last character.
qsizetype tagEnd(const QString& aText, qsizetype aStart)
{
    const qsizetype last = aText.size() - 1;
    const auto nextAfter = [&aText, last](QChar c, qsizetype aFrom) {
        const qsizetype found = aFrom + 1 > last ? -1 : aText.indexOf(c, aFrom + 1);
        return found < 0 ? last : found;
    };
    qsizetype i = aStart;
    qsizetype j = aStart + 2;
    while (i < j) {
        i = nextAfter(u'<', i);
        j = nextAfter(u'>', j);
    }
    return j;
}

}  // namespace

struct TKvRuntimeModule::TTagText {
    QString text;
    // A session variable's value: outside input, never expanded.
    bool fromVariable = false;
};

// A page being built; the outermost starts the count of tags and of text
// afresh, so that the tag texts of a page and the values its fields take
// count against one bound.
class TKvRuntimeModule::TPageScope {
public:
    explicit TPageScope(TKvRuntimeModule& aModule) : fModule(aModule)
    {
        if (fModule.fPageDepth++ == 0) {
            fModule.fExpansions = 0;
            fModule.fExpandedText = 0;
        }
    }
    ~TPageScope()
    {
        if (--fModule.fPageDepth == 0)
            fModule.fMeasuredValues.clear();
    }
    TPageScope(const TPageScope&) = delete;
    TPageScope& operator=(const TPageScope&) = delete;

private:
    TKvRuntimeModule& fModule;
};

// One level of expansion.
class TKvRuntimeModule::TExpansionScope {
public:
    explicit TExpansionScope(TKvRuntimeModule& aModule) : fModule(aModule) { ++fModule.fExpansionDepth; }
    ~TExpansionScope() { --fModule.fExpansionDepth; }
    TExpansionScope(const TExpansionScope&) = delete;
    TExpansionScope& operator=(const TExpansionScope&) = delete;

private:
    TKvRuntimeModule& fModule;
};

QString TKvRuntimeModule::ParsePage(const QString& aPage)
{
    const TPageScope page(*this);
    const TExpansionScope scope(*this);
    return ExpandText(aPage);
}

QString TKvRuntimeModule::ProcessPageTag(const QString& aTag)
{
    const TPageScope page(*this);
    const TExpansionScope scope(*this);
    return ExpandTag(aTag);
}

QString TKvRuntimeModule::GetTagText(const QString& aTag)
{
    return FindTagText(aTag).text;
}

QString TKvRuntimeModule::ExpandText(const QString& aText)
{
    qsizetype start = aText.indexOf(u"<$");
    // A text without tags is shared, not copied.
    if (start < 0)
        return aText;
    QString expanded;
    qsizetype position = 0;
    for (; start >= 0; start = aText.indexOf(u"<$", position)) {
        const qsizetype end = tagEnd(aText, start);
        // Only at the end of the text can a tag be this short: the rest
        // stays as it is.
        if (end - start + 1 < 4)
            break;
        expanded += QStringView(aText).mid(position, start - position);
        expanded += ExpandTag(TZorvStringUtils::Trim(aText.mid(start + 2, end - start - 3)));
        position = end + 1;
    }
    expanded += QStringView(aText).mid(position);
    return expanded;
}

QString TKvRuntimeModule::ExpandTag(const QString& aTag)
{
    if (fExpansionDepth > kMaxTagDepth || ++fExpansions > kMaxTagExpansions)
        return QString();
    const TTagText found = FindTagText(aTag);
    // The text is counted before it is taken, so that one large text cannot
    // carry the page past the bound; a variable's as the page shows it.
    const qsizetype size = found.fromVariable ? ShownSize(found.text) : found.text.size();
    if (!CountPageText(size))
        return QString();
    if (found.fromVariable)
        return TZorvStringUtils::HtmlEncode(found.text, false);
    const TExpansionScope scope(*this);
    return ExpandText(found.text);
}

bool TKvRuntimeModule::CountPageText(qsizetype aSize)
{
    if (aSize > kMaxExpandedText - fExpandedText)
        return false;
    fExpandedText += aSize;
    return true;
}

qsizetype TKvRuntimeModule::ShownSize(const QString& aValue)
{
    if (aValue.isEmpty())
        return 0;
    auto measured = fMeasuredValues.find(aValue.constData());
    if (measured == fMeasuredValues.end() || measured->value.size() != aValue.size())
        measured = fMeasuredValues.insert(aValue.constData(),
                                          {aValue, TZorvStringUtils::HtmlEncodedSize(aValue, false)});
    return measured->shownSize;
}

TKvRuntimeModule::TTagText TKvRuntimeModule::FindTagText(const QString& aTag)
{
    if (GetSessionVariableExists(aTag))
        return {GetSessionVariableAsString(aTag), true};
    const QString lang = GetCurrentLanguage();
    const TKvRuntimeBossObject* owners[] = {fCurrItem, fCurrSection, this};
    for (const TKvRuntimeBossObject* owner : owners) {
        if (!owner)
            continue;
        TZorvTagSourceType source = stNotFound;
        const TZorvTextTagInfo& tag = owner->textTags().GetTag(aTag, lang, source);
        if (source != stNotFound)
            return {tag.Text(), false};
    }
    TZorvTagSourceType source = stNotFound;
    const TZorvTextTagInfo& core = fCoreTags->GetTag(aTag, lang, source);
    if (source != stNotFound)
        return {core.Text(), false};
    return {PageFunctionText(aTag), false};
}

const TZorvImageTagInfo* TKvRuntimeModule::GetImageTag(const QString& aName) const
{
    const QString lang = GetCurrentLanguage();
    const TKvRuntimeBossObject* owners[] = {fCurrItem, fCurrSection, this};
    for (const TKvRuntimeBossObject* owner : owners) {
        if (!owner)
            continue;
        TZorvTagSourceType source = stNotFound;
        const TZorvImageTagInfo& tag = owner->imageTags().GetTag(aName, lang, source);
        if (source != stNotFound)
            return &tag;
    }
    return nullptr;
}

// ---- Pages ----

QString TKvRuntimeModule::CurrentPage()
{
    fOfferedCommands.clear();
    if (!fCurrSection)
        return t::GetTranslation(QStringLiteral("strNoCurrentPageAvailable"));
    // The fields count on from the tag texts that built the page.
    const TPageScope scope(*this);
    std::vector<std::pair<QString, QString>> offered;
    QString page = AdjustInputs(fCurrSection->CurrentPage(), &offered);
    fOfferedCommands = std::move(offered);
    return page;
}

QString TKvRuntimeModule::BuildSectionContent()
{
    return fCurrSection ? fCurrSection->BuildContent() : QString();
}

bool TKvRuntimeModule::PageOffersCommand(const QString& aFieldName, const QString& aCommandLine) const
{
    return std::any_of(fOfferedCommands.begin(), fOfferedCommands.end(), [&](const auto& aField) {
        return TZorvTextCompare::AsciiSame(aField.first, aFieldName) && aField.second == aCommandLine;
    });
}

QString TKvRuntimeModule::AdjustInputTagValues(const QString& aPage)
{
    const TPageScope scope(*this);
    return AdjustInputs(aPage, nullptr);
}

QString TKvRuntimeModule::AdjustInputs(const QString& aPage, std::vector<std::pair<QString, QString>>* aCommands)
{
    const qsizetype lastStart = aPage.size() - 8;
    const auto isInput = [&aPage](qsizetype aStart) {
        return aPage[aStart + 6] == u' ' && asciiLower(aPage.mid(aStart + 1, 5)) == u"input";
    };
    QString adjusted;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        qsizetype start = aPage.indexOf(u'<', from);
        while (start >= 0 && start <= lastStart && !isInput(start))
            start = aPage.indexOf(u'<', start + 1);
        if (start < 0 || start > lastStart)
            break;
        const qsizetype close = aPage.indexOf(u'>', start + 6);
        const qsizetype end = close < 0 ? aPage.size() : close + 1;
        const QString element = aPage.mid(start, end - start);
        const QString changed = AdjustInput(element, aCommands);
        if (changed != element) {
            adjusted += QStringView(aPage).mid(copied, start - copied);
            adjusted += changed;
            copied = end;
        }
        from = end;
    }
    if (copied == 0)
        return aPage;
    adjusted += QStringView(aPage).mid(copied);
    return adjusted;
}

QString TKvRuntimeModule::AdjustInput(const QString& anElement, std::vector<std::pair<QString, QString>>* aCommands)
{
    const QString lower = asciiLower(anElement);
    const qsizetype nameAt = lower.indexOf(u" name=\"");
    if (nameAt < 0)
        return anElement;
    const qsizetype nameStart = nameAt + 7;
    const qsizetype nameEnd = anElement.indexOf(u'"', nameStart);
    if (nameEnd <= nameStart)
        return anElement;
    const QString name = anElement.mid(nameStart, nameEnd - nameStart);
    if (aCommands && lower.contains(u" type=\"hidden\"") &&
        QStringView(lower).mid(nameStart, nameEnd - nameStart).endsWith(u"_cmd")) {
        if (const TAttributeValue value = attributeValue(lower, u" value=\""); value.start >= 0)
            aCommands->emplace_back(name, TZorvStringUtils::HtmlDecode(anElement.mid(value.start, value.length)));
    }
    const bool checkBox = lower.contains(u" type=\"checkbox\"");
    if ((!checkBox && !lower.contains(u" type=\"text\"")) || name.startsWith(u"topic_") ||
        !GetSessionVariableExists(name))
        return anElement;

    // What a field gains counts against the page's bound as a tag's text
    // does: a variable whose value would carry the page past it stands for
    // the empty text, an empty field or a box not ticked.
    QString element = anElement;
    if (checkBox) {
        static constexpr QStringView kChecked = u" CHECKED ";
        const TAttributeValue checked = checkedAttribute(lower);
        const bool mustBeChecked = GetSessionVariableAsBoolean(name);
        if (checked.start >= 0 && !mustBeChecked)
            element.remove(checked.start, checked.length);
        else if (checked.start < 0 && mustBeChecked && CountPageText(kChecked.size()))
            element.insert(nameEnd + 1, kChecked);
        return element;
    }
    // Values are outside input: encoded, so that they stay the field's value,
    // and counted before they are encoded. A field that shows its value
    // already gains nothing.
    static constexpr QStringView kValueOpen = u" value=\"";
    static constexpr QStringView kValueClose = u"\" ";
    const QString text = GetSessionVariableAsString(name);
    const qsizetype size = ShownSize(text);
    const TAttributeValue old = attributeValue(lower, kValueOpen);
    if (old.start >= 0 && old.length == size &&
        QStringView(element).mid(old.start, old.length) == TZorvStringUtils::HtmlEncode(text, false))
        return element;
    const qsizetype gained = old.start >= 0 ? size : kValueOpen.size() + size + kValueClose.size();
    const QString value = size > 0 && CountPageText(gained) ? TZorvStringUtils::HtmlEncode(text, false) : QString();
    if (old.start >= 0) {
        element.replace(old.start, old.length, value);
        return element;
    }
    if (value.isEmpty())
        return element;
    const qsizetype tail = element.endsWith(u"/>") ? 2 : element.endsWith(u'>') ? 1 : 0;
    element.insert(element.size() - tail, QString(kValueOpen % value % kValueClose));
    return element;
}
