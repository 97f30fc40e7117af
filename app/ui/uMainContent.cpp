/*
 * Each helper of TMainContent is static and keeps no state, so calls are independent and may come
 * in any order. Settings texts are parsed again on every call: the ui defaults through an
 * in-memory ini file, and the excluded pages through a lower-cased split.
 */
#include "app/ui/uMainContent.h"

#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

QSize TMainContent::WindowSize(const QString& anUiDefaults, const QString& aDevice, std::optional<qint32> aSavedWidth,
                               std::optional<qint32> aSavedHeight, const QSize& aCurrent)
{
    if (anUiDefaults.isEmpty())
        return aCurrent;
    // The ini is read only when the text is not empty. Width and height fall back separately: a
    // saved width of 1200 with no saved height and main_height=700 in the device's section gives
    // 1200x700.
    TZorvMemIniFile ini;
    ini.SetAsString(anUiDefaults);
    const qint32 width = aSavedWidth ? *aSavedWidth : ini.ReadInteger(aDevice, QStringLiteral("main_width"), aCurrent.width());
    const qint32 height =
        aSavedHeight ? *aSavedHeight : ini.ReadInteger(aDevice, QStringLiteral("main_height"), aCurrent.height());
    return {width, height};
}

QRect TMainContent::FittedFrame(const QRect& aFrame, const QRect& anAvailable)
{
    // The size is bounded first, so each clamp below has an upper bound no lower than its lower
    // bound, which std::clamp requires.
    QRect fitted(aFrame.topLeft(), aFrame.size().boundedTo(anAvailable.size()));
    // QRect's right() is left()+width()-1, hence the +1. For an available left of 0 and right of
    // 1919, an 800-wide frame at left 1500 may start at most at 1919-800+1=1120, so it moves to
    // 1120.
    fitted.moveLeft(std::clamp(fitted.left(), anAvailable.left(), anAvailable.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), anAvailable.top(), anAvailable.bottom() - fitted.height() + 1));
    return fitted;
}

QRect TMainContent::AreaForFrame(const QRect& anAvailable, qreal aScale)
{
    // Only a whole-number scale keeps the full area. At 1.25 an area of 1920x1040 becomes
    // 1919x1039; at 2.0 it stays as it is.
    return aScale == std::floor(aScale) ? anAvailable : anAvailable.adjusted(0, 0, -1, -1);
}

bool TMainContent::CssExcluded(const QString& anExcludedPages, const QString& aPageKey)
{
    const QString excluded = anExcludedPages.toLower();
    // A plain substring test on the whole lower-cased setting: "page.intro" matches "Page.Intro,
    // page.help".
    if (excluded.contains(aPageKey))
        return true;
    // The pattern is compiled once. Any run of characters other than lower-case letters, digits,
    // dots and underscores separates entries.
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9._]+"));
    for (const QString& entry : excluded.split(separators, Qt::SkipEmptyParts))
        if (aPageKey.startsWith(entry + u'.'))
            return true;
    return false;
}

QString TMainContent::WindowCaption(const QString& aTitle, const QString& aSubtitle, bool aRightToLeft)
{
    return aRightToLeft ? aSubtitle + QStringLiteral(" - ") + aTitle : aTitle + QStringLiteral(" - ") + aSubtitle;
}

QString TMainContent::IntroList(const QList<TAnalysisListEntry>& anAnalyses)
{
    QStringList lines{QStringLiteral("<div>")};
    for (const TAnalysisListEntry& analysis : anAnalyses)
        lines << QStringLiteral("<a id=\"RunAnalysis('") + analysis.ID.toHtmlEscaped() +
                     QStringLiteral("')\"><img src=\"gui_imgGears\" />") + analysis.Title.toHtmlEscaped() +
                     QStringLiteral("</a><br />");
    lines << QStringLiteral("</div>");
    // Lines are joined with CRLF and end with one more CRLF.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool TMainContent::BooleanText(const QString& aText)
{
    const QString text = TZorvStringUtils::Trim(aText);
    double number = 0;
    // Any text that reads as a number decides by its value, so " 2 " is true and "0.0" is false.
    if (TZorvMathUtils::ZorvVal(text, number))
        return number != 0;
    return TZorvTextCompare::AsciiSame(text, u"true");
}

QString TMainContent::CompileDate()
{
    // __DATE__ is "Mmm dd yyyy", the day padded with a blank.
    const QString date = QString::fromLatin1(__DATE__).simplified();
    // The C locale reads the English month abbreviation whatever the user's locale is.
    // simplified() turns the padding blank into a single one, so "d" accepts one or two digits.
    return QLocale::c().toDate(date, QStringLiteral("MMM d yyyy")).toString(QStringLiteral("yyyy.MM.dd"));
}
