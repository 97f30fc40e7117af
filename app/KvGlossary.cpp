/*
 * Parses term=definition lines into a lower-cased lookup table plus two index-aligned lists: the
 * terms as written and their compiled patterns. It then splices hint spans into HTML-like text.
 * AddGlossaryLinks first claims the spans of markup. Each term, in glossary order, then claims its
 * first match that overlaps nothing claimed yet. The text is copied in order of position, with
 * each claimed span wrapped. Clear empties all four containers together so the lists stay aligned.
 */
#include "app/KvGlossary.h"

#include "foundation/ZorvStringUtils.h"

#include <algorithm>
#include <vector>

namespace {

struct TSpan {
    qsizetype start;
    qsizetype end;
};

bool overlaps(const std::vector<TSpan>& aSpans, qsizetype aStart, qsizetype anEnd)
{
    // Half-open ranges that touch do not overlap: [2,5) and [5,8) give 5 < 5, which is false.
    return std::any_of(aSpans.begin(), aSpans.end(),
                       [&](const TSpan& span) { return aStart < span.end && span.start < anEnd; });
}

// The end (exclusive) of the tag that opens at aStart: its first ">" outside quotes.
qsizetype tagEnd(const QString& aText, qsizetype aStart)
{
    // Holds the open quote while inside a quoted attribute, so the '>' in title="a>b" does not end
    // the tag.
    QChar quote;
    for (qsizetype i = aStart + 1; i < aText.size(); ++i) {
        const QChar c = aText[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    // An unclosed tag runs to the end of the text, so nothing after it is linked.
    return aText.size();
}

// Tags with their attributes, and character references.
std::vector<TSpan> markupOf(const QString& aText)
{
    static const QRegularExpression reference(QStringLiteral("&(?:#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);"));
    std::vector<TSpan> spans;
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const QChar c = aText[i];
        const QChar next = i + 1 < aText.size() ? aText[i + 1] : QChar();
        // A '<' opens a tag only before a letter, '/', '!' or '?', so text such as "a < b" stays
        // linkable.
        if (c == u'<' && (next.isLetter() || next == u'/' || next == u'!' || next == u'?')) {
            spans.push_back({i, tagEnd(aText, i)});
            // The loop's ++i then steps just past the tag.
            i = spans.back().end - 1;
        } else if (c == u'&') {
            const QRegularExpressionMatch match =
                reference.match(aText, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (match.hasMatch()) {
                spans.push_back({i, match.capturedEnd()});
                i = match.capturedEnd() - 1;
            }
        }
    }
    return spans;
}

struct TLink {
    TSpan span;
    QString matched;
    QString term;
};

}  // namespace

void TKvGlossary::Clear()
{
    fDefinitions.clear();
    fKeys.clear();
    fPatterns.clear();
    fInvalidTerms.clear();
}

void TKvGlossary::Build(const QString& aText)
{
    Clear();
    for (const QString& line : TZorvStringUtils::SplitLines(aText)) {
        const qsizetype equals = line.indexOf(u'=');
        const QString term = equals < 0 ? QString() : line.left(equals);
        const QString key = Lowered(term);
        // A line without '=', or starting with it, gives an empty key and is skipped. A term
        // repeated in any case keeps its first definition.
        if (key.isEmpty() || fDefinitions.contains(key))
            continue;
        // Everything after the first '=' is the definition, so a definition may itself contain
        // '='.
        fDefinitions.insert(key, line.mid(equals + 1));
        fKeys.append(term);
        // The term is a pattern of its own: its characters keep their meaning.
        QRegularExpression pattern(QStringLiteral("\\b") + term + QStringLiteral("+\\b"),
                                   QRegularExpression::CaseInsensitiveOption |
                                       QRegularExpression::UseUnicodePropertiesOption);
        if (!pattern.isValid())
            fInvalidTerms.append(term);
        // Appended even when invalid, so fPatterns[i] always belongs to fKeys[i]; AddGlossaryLinks
        // skips invalid ones by index.
        fPatterns.append(pattern);
    }
}

QString TKvGlossary::GetDefinition(const QString& anId) const
{
    const QString definition = fDefinitions.value(Lowered(anId));
    // An unknown id gives the empty text, which is returned as it is.
    if (!definition.startsWith(u'*'))
        return definition;
    const QString other = definition.mid(1);
    // One level only: "*cat" gives "[cat] " followed by cat's own definition, or by nothing when
    // cat is no term.
    return u'[' + other + QStringLiteral("] ") + fDefinitions.value(Lowered(other));
}

QString TKvGlossary::AddGlossaryLinks(const QString& aText) const
{
    // Markup is claimed first, so no match can fall inside a tag or a reference.
    std::vector<TSpan> taken = markupOf(aText);
    std::vector<TLink> links;
    for (qsizetype i = 0; i < fKeys.size(); ++i) {
        if (!fPatterns[i].isValid())
            continue;
        QRegularExpressionMatchIterator matches = fPatterns[i].globalMatch(aText);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const TSpan span{match.capturedStart(), match.capturedEnd()};
            // A match that is empty or overlaps markup or an earlier term's link is passed over,
            // and the term tries its next match.
            if (span.end == span.start || overlaps(taken, span.start, span.end))
                continue;
            taken.push_back(span);
            links.push_back({span, match.captured(), fKeys[i]});
            // Only the first usable mention of each term is linked.
            break;
        }
    }
    // Terms claim spans in glossary order, but splicing needs text order; since spans never
    // overlap, copying forward from copied suffices.
    std::sort(links.begin(), links.end(), [](const TLink& a, const TLink& b) { return a.span.start < b.span.start; });
    QString result;
    qsizetype copied = 0;
    for (const TLink& link : links) {
        // Looked up by the text as matched, case ignored.
        QString definition = GetDefinition(link.matched);
        // Escaped because the definition goes into a double-quoted attribute.
        definition.replace(u'"', QStringLiteral("&quot;"));
        result += QStringView(aText).mid(copied, link.span.start - copied);
        result += QStringLiteral("<span class=\"hint\" tabindex=\"0\" data-hint=\"") + link.term + QStringLiteral(": ") +
                  definition + QStringLiteral("\">") + link.matched + QStringLiteral("</span>");
        copied = link.span.end;
    }
    result += QStringView(aText).mid(copied);
    return result;
}
