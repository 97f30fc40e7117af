#pragma once
// The question navigation list beside an analysis: one row per data topic of
// the analysis, in its question order, showing the topic's display name and
// the image of its state.
//
// TAnalysisNavigationModel keeps only texts and states, so it never holds a
// topic or an analysis (both are rebuilt when the language changes). An
// update that keeps the number of rows reports just the rows that changed,
// so a keystroke in the answer field costs the view one repaint.
//
// TAnalysisNavigationDelegate paints its rows. The list lays out every row
// at the size of one of them, whichever name that is, and widens each row to
// the list: so a row asks for no width of its own. The list then never
// scrolls sideways and the style ends a name too long for its row with "…".

#include "app/ui/uFocusFrame.h"
#include "app/ui/uIndicatorImages.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QList>
#include <QSize>
#include <QString>
#include <map>

class DKalvorinAnalysis;
class DSimpleVarNode;

struct TNavigationRow {
    QString Name;
    TIndicatorStyle Style = TIndicatorStyle::None;

    bool operator==(const TNavigationRow&) const = default;
};

// The state shown for a topic, the first that holds: ignored, has data,
// skipped, no impact left (impact 0 or below), no data.
TIndicatorStyle NavigationStyle(DKalvorinAnalysis& anAnalysis, DSimpleVarNode& aTopic);

// The rows of every data topic of the analysis.
QList<TNavigationRow> NavigationRows(DKalvorinAnalysis& anAnalysis);

class TAnalysisNavigationModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int StyleRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    void SetIndicatorImages(const TIndicatorImages& aImages);
    bool HasIndicatorImages() const { return !fIcons.empty(); }
    void SetRows(const QList<TNavigationRow>& aRows);
    const QList<TNavigationRow>& Rows() const { return fRows; }

    int rowCount(const QModelIndex& aParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& anIndex, int aRole) const override;

private:
    QList<TNavigationRow> fRows;
    std::map<TIndicatorStyle, QIcon> fIcons;
};

class TAnalysisNavigationDelegate : public TFocusFrameDelegate {
public:
    using TFocusFrameDelegate::TFocusFrameDelegate;

    QSize sizeHint(const QStyleOptionViewItem& anOption, const QModelIndex& anIndex) const override;
};
