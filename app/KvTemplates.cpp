/*
 * Expands template tags such as "<$key$>". The trimmed key names a user setting ("user."), an
 * application setting ("app."), a computed value ("calc.", with an optional conversion suffix) or
 * otherwise a stored text, which is expanded in turn. Expand replaces tags left to right in one
 * buffer. Values that are not the user's are scanned again in place, and a stack of their ranges
 * gives each nested tag its depth. Depth, number of expansions and buffer length are bounded. The
 * first bound reached in a Parse is logged once, and the tag at it yields nothing.
 */
#include "app/KvTemplates.h"

#include "app/KvFixedFormat.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTime.h"

#include <QDateTime>
#include <cmath>
#include <vector>

namespace {

const QString kCalcPrefix = QStringLiteral("calc.");
const QString kUserPrefix = QStringLiteral("user.");
const QString kAppPrefix = QStringLiteral("app.");
const QString kLocalized = QStringLiteral("aslocalized");
const QString kLocalizedDate = QStringLiteral("aslocalizeddate");
const QString kLocalizedDateTime = QStringLiteral("aslocalizeddatetime");
const QString kPercent = QStringLiteral("aspercent");
const QString kEatenEvent = QStringLiteral("Parse() exception eaten");

// The next aChar at or after aFrom, or -1.
qsizetype nextOf(const QString& s, QChar aChar, qsizetype aFrom)
{
    // A start at or past the end searches nothing.
    return aFrom < s.size() ? s.indexOf(aChar, aFrom) : -1;
}

// The last character of the tag that starts with "<$" at aStart. The "<" and
// ">" that follow are paired by rank, "<" counted from after the tag's own
// "<" and ">" from the second character after its "$": the tag ends at the
// first ">" that comes before its "<", or that has none. A missing character
// of either kind stands at the text's last character, so a tag without ">"
// runs to the end of the text.
qsizetype tagEnd(const QString& s, qsizetype aStart)
{
    // Example: in "<$a<$b$>$>" the inner '<' at 3 pairs with the '>' at 7. The tag then ends at
    // the next '>', at 9, and its key is "a<$b$>".
    const qsizetype last = s.size() - 1;
    qsizetype lessFrom = aStart + 1;
    qsizetype greaterFrom = aStart + 3;
    for (;;) {
        const qsizetype less = nextOf(s, u'<', lessFrom);
        const qsizetype foundGreater = nextOf(s, u'>', greaterFrom);
        const qsizetype greater = foundGreater < 0 ? last : foundGreater;
        if (less < 0 || greater < less)
            return greater;
        lessFrom = less + 1;
        greaterFrom = greater + 1;
    }
}

// A tag nested inside a value inserted before: it lies between the value's
// start and aEnd (exclusive) and is aDepth values deep.
struct TOpenValue {
    qsizetype end;
    int depth;
};

}  // namespace

QString TKvTemplateExpander::Parse(const QString& s)
{
    // Reset per call, so the bounds limit each Parse on its own, and the bound is logged at most
    // once per call.
    fExpansions = 0;
    fBoundLogged = false;
    return Expand(s, 0);
}

QString TKvTemplateExpander::Expand(const QString& s, int aDepth)
{
    QString buffer = s;
    std::vector<TOpenValue> open;
    qsizetype position = 0;
    for (;;) {
        const qsizetype start = buffer.indexOf(QStringLiteral("<$"), position);
        if (start < 0)
            break;
        // Drops inserted values that end at or before this tag; the top entry left is the
        // innermost value holding it.
        while (!open.empty() && open.back().end <= start)
            open.pop_back();
        const int depth = open.empty() ? aDepth : open.back().depth;
        const qsizetype end = tagEnd(buffer, start);
        const qsizetype length = end - start + 1;
        // A "<$" with no room for a key, such as at the very end of the text, stops expansion and
        // leaves the rest unchanged.
        if (length < 4)
            break;
        // Drops "<$" and the tag's last two characters.
        const QString key = TZorvStringUtils::Trim(buffer.mid(start + 2, length - 4));
        TValue value;
        // A refused expansion leaves the value empty, so the tag is simply removed.
        if (MayExpand(depth, key))
            value = Value(key, depth);
        if (value.fromUser)
            value.text = TZorvStringUtils::HtmlEncode(value.text, false);
        // Tested with the length after replacement; a value that would push the buffer past
        // kMaxLength is dropped and the tag removed.
        if (!MayGrowTo(buffer.size() + value.text.size() - length, key))
            value = TValue();
        buffer.replace(start, length, value.text);
        const qsizetype shift = value.text.size() - length;
        for (TOpenValue& outer : open)
            outer.end = std::max(outer.end, end + 1) + shift;
        if (value.fromUser) {
            // The user's text is never scanned for tags.
            position = start + value.text.size();
        } else {
            open.push_back({start + value.text.size(), depth + 1});
            // Scanning resumes at the value's start, so tags inside it expand one level deeper.
            position = start;
        }
    }
    return buffer;
}

bool TKvTemplateExpander::MayExpand(int aDepth, const QString& aKey)
{
    // Each granted expansion counts, even one whose value turns out empty.
    if (aDepth < kMaxDepth && fExpansions < kMaxExpansions) {
        ++fExpansions;
        return true;
    }
    Bounded(aKey);
    return false;
}

bool TKvTemplateExpander::MayGrowTo(qsizetype aLength, const QString& aKey)
{
    if (aLength <= kMaxLength)
        return true;
    Bounded(aKey);
    return false;
}

void TKvTemplateExpander::Bounded(const QString& aKey)
{
    if (fBoundLogged)
        return;
    fBoundLogged = true;
    fSource.Log(kEatenEvent, QStringLiteral("template expansion bounded at \"%1\"").arg(aKey));
}

TKvTemplateExpander::TValue TKvTemplateExpander::Value(const QString& aKey, int aDepth)
{
    QString key = aKey;
    const bool computed = key.startsWith(kCalcPrefix);
    QString conversion;
    if (computed) {
        key.remove(0, kCalcPrefix.size());
        const qsizetype dot = key.lastIndexOf(u'.');
        const QString suffix = dot >= 0 ? key.mid(dot + 1).toLower() : QString();
        // Example: "calc.user.rate.aspercent" reads user setting "rate" and then converts it; any
        // other last part stays in the key.
        if (suffix == kLocalized || suffix == kLocalizedDate || suffix == kLocalizedDateTime || suffix == kPercent) {
            conversion = suffix;
            key.truncate(dot);
        }
    }
    TValue value;
    if (key.startsWith(kUserPrefix)) {
        value.text = fSource.UserSetting(key.mid(kUserPrefix.size()));
        // Only non-empty user text counts as the user's.
        value.fromUser = !value.text.isEmpty();
    } else if (key.startsWith(kAppPrefix)) {
        value.text = fSource.AppSetting(key.mid(kAppPrefix.size()));
    }
    if (computed) {
        // A non-empty setting of the same name takes precedence over the computed value.
        if (value.text.isEmpty())
            value.text = Computed(key, conversion);
        if (!conversion.isEmpty() && !value.text.isEmpty())
            value.text = Converted(value.text, conversion);
    } else if (value.text.isEmpty()) {
        // The setting was empty or no prefix matched: the whole key names a stored text, expanded
        // one level deeper.
        value.text = Expand(fSource.StoredText(aKey), aDepth + 1);
    }
    return value;
}

QString TKvTemplateExpander::Computed(const QString& aKey, const QString& aConversion)
{
    // True for all three localized suffixes, each of which starts with "aslocalized".
    const bool localized = aConversion.startsWith(kLocalized);
    if (aKey == u"font_size_percent") {
        const double appFactor = TKvFixedFormat::ReadFloat(fSource.AppSetting(QStringLiteral("app.font_size_factor")));
        const double userFactor = TKvFixedFormat::ReadFloat(fSource.UserSetting(QStringLiteral("font_size_factor")));
        // Example: factors 1.2 and 1.5 give "180". A factor not in fixed form raises
        // EConvertError, which nothing here catches.
        return TKvFixedFormat::FloatText(appFactor * 100 * userFactor);
    }
    if (aKey == u"date") {
        const QDate today = QDate::currentDate();
        return localized ? TZorvTime::LocalizedDate(today) : TKvFixedFormat::DateText(today);
    }
    if (aKey == u"now") {
        const QDateTime now = QDateTime::currentDateTime();
        return localized ? TZorvTime::LocalizedDateTime(now) : TKvFixedFormat::DateTimeText(now);
    }
    return QString();
}

QString TKvTemplateExpander::Converted(const QString& aValue, const QString& aConversion)
{
    try {
        if (aConversion == kLocalizedDate)
            return TZorvTime::LocalizedDate(TKvFixedFormat::ReadDateTime(aValue).date());
        if (aConversion == kLocalizedDateTime)
            return TZorvTime::LocalizedDateTime(TKvFixedFormat::ReadDateTime(aValue));
        if (aConversion == kPercent) {
            double number = 0;
            // The bound keeps the rounded value within qint64.
            if (!TZorvMathUtils::ZorvVal(aValue, number) || !std::isfinite(number * 100) ||
                std::fabs(number * 100) >= 9.2e18)
                throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(aValue));
            // Example: "0.256" gives 25.6, rounded to "26%".
            return QString::number(static_cast<qint64>(std::nearbyint(number * 100))) + u'%';
        }
    } catch (const EConvertError&) {
        // Logged under the same event as a bound, with the value kept unconverted.
        fSource.Log(kEatenEvent, aValue);
    }
    // Also the result for "aslocalized", which converts nothing here.
    return aValue;
}
