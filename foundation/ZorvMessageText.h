#pragma once
// Outside text quoted in a message. A message names the text it refused, so
// that the user can find it; a text of a million characters would make the
// message that long, so only its beginning is quoted.

#include <QString>
#include <QStringView>

namespace ZorvMessageText {

// The most characters of a text a message quotes.
constexpr qsizetype kQuotedLength = 64;

// The text whole when it is no longer than kQuotedLength, else its first
// characters (never half a surrogate pair) followed by "…".
QString Clipped(QStringView aText);

}  // namespace ZorvMessageText
