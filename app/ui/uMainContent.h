#pragma once
// TMainContent: the main window's decisions that need no window: its size
// from the content's "ui.defaults" and the user's saved size, its frame
// fitted to the screen, which content pages keep their style sheet, the
// caption, the introduction list of the analyses, the content's Boolean
// texts and the build date stamp.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

struct TAnalysisListEntry {
    QString ID;
    QString Title;
};

class TMainContent {
public:
    // The size the window opens at: unchanged when "ui.defaults" is empty;
    // otherwise the saved size where there is one, else the ini's main_width
    // and main_height of the device's section, else the current size.
    static QSize WindowSize(const QString& anUiDefaults, const QString& aDevice, std::optional<qint32> aSavedWidth,
                            std::optional<qint32> aSavedHeight, const QSize& aCurrent);
    // A window's frame moved and made smaller as little as it takes to lie
    // within the available area of its screen.
    static QRect FittedFrame(const QRect& aFrame, const QRect& anAvailable);
    // The part of a screen's available area that a frame may take at a
    // display scale of aScale. At a fractional scale Qt rounds each side of
    // the frame to whole pixels, by up to half of one: a pixel on the right
    // and at the bottom is left free for that.
    static QRect AreaForFrame(const QRect& anAvailable, qreal aScale);

    // Whether the page key is excluded from the new style sheet: the key
    // stands somewhere in "css.excluded_pages" taken in lower case (so the
    // setting may list several keys, in any case and with any separators), or
    // the setting names a group of keys above it ("page.analysis" covers the
    // four analysis pages).
    static bool CssExcluded(const QString& anExcludedPages, const QString& aPageKey);

    // Title - subtitle; subtitle - title in a right-to-left language.
    static QString WindowCaption(const QString& aTitle, const QString& aSubtitle, bool aRightToLeft);

    // The links that run each analysis, one line each between "<div>" and
    // "</div>"; ids and titles are escaped, as content text in HTML is.
    static QString IntroList(const QList<TAnalysisListEntry>& anAnalyses);

    // A number (0 false, any other true) or the words true and false in any
    // case; anything else, the empty text included, is false.
    static bool BooleanText(const QString& aText);

    // The date this program was built, as yyyy.mm.dd.
    static QString CompileDate();
    // Year, month and day of a "yyyy.mm.dd" stamp: characters 1-4, 6-7, 9-10.
    static QString StampYear(const QString& aStamp) { return aStamp.mid(0, 4); }
    static QString StampMonth(const QString& aStamp) { return aStamp.mid(5, 2); }
    static QString StampDay(const QString& aStamp) { return aStamp.mid(8, 2); }
};
