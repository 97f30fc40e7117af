#pragma once
// TPageHead: puts elements of the program's own (a content security policy,
// a style sheet) in front of a page's HTML so that the engine takes them into
// the document's head whatever the page begins with. Only a document type
// declaration that the engine honours stays in front of them: one preceded
// by nothing but ASCII blanks and comments. Anything else before the head
// (text of any kind, a no-break space, a tag) would start the body first, and
// the engine ignores a policy in the body.

#include <QString>

class TPageHead {
public:
    // aHtml with aHead just after a leading document type declaration, else
    // at the very start. A leading byte-order mark goes: the page is served
    // as UTF-8 in any case.
    static QString Insert(const QString& aHtml, const QString& aHead);
};
