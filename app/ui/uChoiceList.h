#pragma once
// TChoiceList: the answer choices beside a question. Each item shows a
// picture ("image"), the choice's text, its hint ("hint") and, for pictures
// that can be shown large, an information button ("info"). Items are at
// least 72 pixels high and grow to show their whole hint; they never shrink.
//
// An item carries the position of its choice among the topic's choices
// (ChoiceRole, -1 for the skip item), the index of its picture in the
// choice's picture list (PictureRole), the choice's reference
// (ReferenceRole) and its text (TextRole). Texts follow the layout's
// direction, also those without letters of a direction (numbers).
//
// An item is chosen (ItemChosen) by a click on it, or by Enter or Space on
// the current item, which the arrow keys move; with the focus, the current
// item shows it, a chosen one too. The second press of a double
// click chooses nothing, and neither does a click whose press came before
// the list was filled anew. A click on an information button, or Space on
// it, is InfoClicked; the window's Tab order reaches the buttons after the
// list (InfoButtons), and a button that takes the focus is scrolled into
// view.

#include <QImage>
#include <QListWidget>
#include <QSize>
#include <QString>

class TChoiceList : public QListWidget {
    Q_OBJECT

public:
    static constexpr int ChoiceRole = Qt::UserRole;
    static constexpr int PictureRole = Qt::UserRole + 1;
    static constexpr int ReferenceRole = Qt::UserRole + 2;
    // The choice's text, which a click puts in the answer field.
    static constexpr int TextRole = Qt::UserRole + 3;
    static constexpr int cItemHeight = 72;
    // The box an item shows its picture in.
    static constexpr QSize cPictureSize{96, 64};

    struct TItem {
        QString Text;
        QString Hint;
        QImage Picture;
        bool InfoVisible = false;
        int Choice = -1;
        int PictureIndex = 0;
        QString Reference;
    };

    explicit TChoiceList(QWidget* aParent = nullptr);

    // Removes every item.
    void Clear();
    QListWidgetItem* AddItem(const TItem& anItem);
    // The item's information button; null for an item without a widget.
    QWidget* InfoButton(QListWidgetItem* anItem) const;
    // The information buttons of all items, in the items' order, hidden ones too.
    QList<QWidget*> InfoButtons() const;

Q_SIGNALS:
    void ItemChosen(QListWidgetItem* anItem);
    void InfoClicked(QListWidgetItem* anItem);

protected:
    bool eventFilter(QObject* aWatched, QEvent* anEvent) override;
    void resizeEvent(QResizeEvent* anEvent) override;
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void keyPressEvent(QKeyEvent* anEvent) override;
    // Clicks and keys never select: the answer decides what is selected.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& anIndex,
                                                         const QEvent* anEvent = nullptr) const override;

private:
    void GrowToFit(QListWidgetItem* anItem);

    // The row a left press landed on and the filling it belongs to.
    int fPressedRow = -1;
    quint64 fPressedFilling = 0;
    quint64 fFilling = 0;
};
