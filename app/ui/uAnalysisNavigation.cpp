/*
 * Builds the navigation list's rows from an analysis's data topics and serves them to a view
 * through a list model. NavigationRows reads each topic's name and state once. SetRows compares
 * the new rows with the kept ones, and SetIndicatorImages turns the image for each state into an
 * icon. The model gives a row's name as its text, its state's icon as its decoration, and the
 * state as a number under StyleRole.
 */
#include "app/ui/uAnalysisNavigation.h"

#include "app/uKVEng_Analysis.h"

#include <QPixmap>

TIndicatorStyle NavigationStyle(DKalvorinAnalysis& anAnalysis, DSimpleVarNode& aTopic)
{
    if (aTopic.GetIgnore())
        return TIndicatorStyle::Ignored;
    if (aTopic.HasData())
        return TIndicatorStyle::HasData;
    if (aTopic.Skipped())
        return TIndicatorStyle::Skipped;
    // The checks above come first, so a topic that is ignored, has data or is skipped shows that
    // state whatever its impact.
    if (anAnalysis.DataImpact(&aTopic) <= 0)
        return TIndicatorStyle::NoImpact;
    return TIndicatorStyle::NoData;
}

QList<TNavigationRow> NavigationRows(DKalvorinAnalysis& anAnalysis)
{
    QList<TNavigationRow> rows;
    rows.reserve(anAnalysis.DataTopics().Count());
    for (DSimpleVarNode* topic : anAnalysis.DataTopics())
        rows.append({topic->GetDisplayName(), NavigationStyle(anAnalysis, *topic)});
    return rows;
}

void TAnalysisNavigationModel::SetIndicatorImages(const TIndicatorImages& aImages)
{
    fIcons.clear();
    for (const auto& [style, image] : aImages)
        fIcons.emplace(style, QIcon(QPixmap::fromImage(image)));
    // New icons touch every row, so the decoration of the whole range is reported; with no rows
    // nothing is emitted.
    if (!fRows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(fRows.size()) - 1), {Qt::DecorationRole});
}

void TAnalysisNavigationModel::SetRows(const QList<TNavigationRow>& aRows)
{
    // A different count resets the whole model, because rows cannot then be matched by position.
    // With equal counts, rows are compared and replaced in place.
    if (aRows.size() != fRows.size()) {
        beginResetModel();
        fRows = aRows;
        endResetModel();
        return;
    }
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < aRows.size(); ++i) {
        if (aRows[i] == fRows[i])
            continue;
        fRows[i] = aRows[i];
        if (first < 0)
            first = i;
        last = i;
    }
    // One signal spans the first through the last changed row, unchanged rows between them
    // included: if rows 2 and 5 change, rows 2 to 5 are reported.
    if (first >= 0)
        Q_EMIT dataChanged(index(int(first)), index(int(last)));
}

int TAnalysisNavigationModel::rowCount(const QModelIndex& aParent) const
{
    // As a flat list, no valid index has children.
    return aParent.isValid() ? 0 : int(fRows.size());
}

QVariant TAnalysisNavigationModel::data(const QModelIndex& anIndex, int aRole) const
{
    if (!anIndex.isValid() || anIndex.row() >= fRows.size())
        return {};
    const TNavigationRow& row = fRows[anIndex.row()];
    switch (aRole) {
    case Qt::DisplayRole:
        return row.Name;
    case Qt::DecorationRole:
        // A state with no image shows no icon.
        if (const auto icon = fIcons.find(row.Style); icon != fIcons.end())
            return icon->second;
        return {};
    case StyleRole:
        return int(row.Style);
    default:
        return {};
    }
}

QSize TAnalysisNavigationDelegate::sizeHint(const QStyleOptionViewItem& anOption, const QModelIndex& anIndex) const
{
    // Width 0 asks for no width, and the height is the base delegate's.
    return {0, TFocusFrameDelegate::sizeHint(anOption, anIndex).height()};
}
