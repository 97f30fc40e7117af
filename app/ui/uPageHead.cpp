#include "app/ui/uPageHead.h"

namespace {

// The blanks the parser passes over before a document type declaration: the
// no-break space and the other Unicode blanks are text.
bool IsAsciiBlank(QChar aChar)
{
    const char16_t c = aChar.unicode();
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ';
}

bool StartsAt(const QString& aHtml, qsizetype anAt, QLatin1StringView aText, Qt::CaseSensitivity aCase = Qt::CaseSensitive)
{
    return QStringView(aHtml).mid(anAt).startsWith(aText, aCase);
}

// Just after the comment whose "<!--" starts at anOpen, or -1 when it runs to
// the end. It ends at the first ">" that follows "--" or "--!" inside it, or
// that directly follows its "<!--" or "<!---".
qsizetype CommentEnd(const QString& aHtml, qsizetype anOpen)
{
    const qsizetype body = anOpen + 4;
    for (qsizetype close = aHtml.indexOf(u'>', body); close >= 0; close = aHtml.indexOf(u'>', close + 1)) {
        const QStringView text = QStringView(aHtml).mid(body, close - body);
        if (text.isEmpty() || text == u"-" || text.endsWith(u"--") || text.endsWith(u"--!"))
            return close + 1;
    }
    return -1;
}

// Just after the first ">" from anOpen on, or -1.
qsizetype TagEnd(const QString& aHtml, qsizetype anOpen)
{
    const qsizetype close = aHtml.indexOf(u'>', anOpen);
    return close < 0 ? -1 : close + 1;
}

qsizetype HeadPosition(const QString& aHtml)
{
    qsizetype at = 0;
    for (;;) {
        while (at < aHtml.size() && IsAsciiBlank(aHtml[at]))
            ++at;
        // Nothing inside the declaration, quoted or not, outlasts its first
        // ">"; one without it would take in the head.
        if (StartsAt(aHtml, at, QLatin1StringView("<!doctype"), Qt::CaseInsensitive)) {
            const qsizetype end = TagEnd(aHtml, at);
            return end < 0 ? 0 : end;
        }
        qsizetype next = -1;
        if (StartsAt(aHtml, at, QLatin1StringView("<!--")))
            next = CommentEnd(aHtml, at);
        else if (StartsAt(aHtml, at, QLatin1StringView("<!")) || StartsAt(aHtml, at, QLatin1StringView("<?")))
            // Any other "<!", and "<?", open a comment that ends at the first ">".
            next = TagEnd(aHtml, at);
        if (next < 0)
            return 0;
        at = next;
    }
}

}  // namespace

QString TPageHead::Insert(const QString& aHtml, const QString& aHead)
{
    QString page = aHtml.startsWith(u'\uFEFF') ? aHtml.mid(1) : aHtml;
    page.insert(HeadPosition(page), aHead);
    return page;
}
