#pragma once
// TFocusFrameDelegate: paints the items of a list as the style does, and
// the focus on a selected current item as a frame in the colour of selected
// text. The style marks the focus in the colour of the selection, which a
// selected item has already: in a list whose current item is the selected
// one (the question shown, the choice given) the focus would not show.

#include <QStyledItemDelegate>

class TFocusFrameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* aPainter, const QStyleOptionViewItem& anOption, const QModelIndex& anIndex) const override;
};
