// A panel's page comes from the content: whatever it begins with, the
// program's head goes in once, either at the very start or just after a
// ">" (the end of a leading document type declaration), and the page's own
// text stays as it was, but for a leading byte-order mark.

#include "app/ui/uPageHead.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
    // UTF-8 decoding never yields a lone surrogate, so the head is found once.
    const QString head = QString(QChar(0xD800)) + QStringLiteral("<meta>");
    const QString page = TPageHead::Insert(html, head);
    const qsizetype at = page.indexOf(head);
    const QString own = html.startsWith(u'\uFEFF') ? html.mid(1) : html;
    if (at < 0 || page.indexOf(head, at + 1) >= 0 || page.left(at) + page.mid(at + head.size()) != own ||
        (at > 0 && page[at - 1] != u'>'))
        std::abort();
    return 0;
}
