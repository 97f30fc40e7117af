/*
 * PrintTo overloads that GoogleTest uses to show Qt values in failures: texts quoted, bytes as
 * spaced hex, lists bracketed, sizes and rectangles as WxH and WxH+X+Y.
 */
#pragma once
// Readable test failure messages for Qt types.

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << "hex " << b.toHex(' ').toStdString();
}

inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
    *os << ']';
}

inline void PrintTo(const QSize& s, std::ostream* os)
{
    *os << s.width() << 'x' << s.height();
}

inline void PrintTo(const QMargins& m, std::ostream* os)
{
    *os << "left " << m.left() << ", right " << m.right() << ", top " << m.top() << ", bottom " << m.bottom();
}

// A negative offset carries its own minus sign, so "+" is written only for zero or more: a 10x5
// rectangle at (-3, 4) prints 10x5-3+4.
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.width() << 'x' << r.height() << (r.x() < 0 ? "" : "+") << r.x() << (r.y() < 0 ? "" : "+") << r.y();
}
