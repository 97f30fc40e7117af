// Tag expansion. A page is text with tags "<$name key=value ... />"; each tag
// is replaced by its text, which is expanded in turn. The expansion builds
// its output in one pass, with the replacements expanded recursively in
// place of rescanning the page after each tag.

#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStringUtils.h"
#include "runtime/TKvRuntimeModule.h"

namespace {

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

// One level of expansion; the outermost starts the count and size afresh.
class TKvRuntimeModule::TExpansionScope {
public:
    explicit TExpansionScope(TKvRuntimeModule& aModule) : fModule(aModule)
    {
        if (fModule.fExpansionDepth++ == 0) {
            fModule.fExpansions = 0;
            fModule.fExpandedText = 0;
        }
    }
    ~TExpansionScope() { --fModule.fExpansionDepth; }
    TExpansionScope(const TExpansionScope&) = delete;
    TExpansionScope& operator=(const TExpansionScope&) = delete;

private:
    TKvRuntimeModule& fModule;
};

QString TKvRuntimeModule::ParsePage(const QString& aPage)
{
    const TExpansionScope scope(*this);
    return ExpandText(aPage);
}

QString TKvRuntimeModule::ProcessPageTag(const QString& aTag)
{
    const TExpansionScope scope(*this);
    return ExpandTag(aTag);
}

QString TKvRuntimeModule::GetTagText(const QString& aTag)
{
    return FindTagText(aTag).text;
}

QString TKvRuntimeModule::ExpandText(const QString& aText)
{
    QString expanded;
    qsizetype position = 0;
    while (true) {
        const qsizetype start = aText.indexOf(u"<$", position);
        if (start < 0)
            break;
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
    if (fExpansionDepth > kMaxTagDepth || ++fExpansions > kMaxTagExpansions || fExpandedText > kMaxExpandedText)
        return QString();
    const TTagText found = FindTagText(aTag);
    fExpandedText += found.text.size();
    if (found.fromVariable)
        return TZorvStringUtils::HtmlEncode(found.text, false);
    const TExpansionScope scope(*this);
    return ExpandText(found.text);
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
