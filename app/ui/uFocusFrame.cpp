/*
 * Paints list items the style's way, then frames a focused, selected item in the selected-text
 * colour, so the focus shows on a highlighted row.
 */
#include "app/ui/uFocusFrame.h"

#include <QPainter>
#include <QPen>

namespace {

constexpr int cFrameWidth = 2;

}  // namespace

void TFocusFrameDelegate::paint(QPainter* aPainter, const QStyleOptionViewItem& anOption, const QModelIndex& anIndex) const
{
    QStyledItemDelegate::paint(aPainter, anOption, anIndex);
    if (!anOption.state.testFlag(QStyle::State_HasFocus) || !anOption.state.testFlag(QStyle::State_Selected))
        return;
    aPainter->save();
    aPainter->setPen(QPen(anOption.palette.color(QPalette::HighlightedText), cFrameWidth));
    aPainter->setBrush(Qt::NoBrush);
    // Inset by the pen width, so the centred pen stays inside the item.
    aPainter->drawRect(anOption.rect.adjusted(cFrameWidth, cFrameWidth, -cFrameWidth, -cFrameWidth));
    aPainter->restore();
}
