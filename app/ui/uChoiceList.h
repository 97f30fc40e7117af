#pragma once
// TChoiceList: the answer choices beside a question. Each item shows a
// picture ("image"), the choice's text, its hint ("hint") and, for pictures
// that can be shown large, an information button ("info"). Items are at
// least 72 pixels high and grow to show their whole hint; they never shrink.
//
// An item carries the position of its choice among the topic's choices
// (ChoiceRole, -1 for the skip item), the index of its picture in the
// choice's picture list (PictureRole), the choice's reference
// (ReferenceRole) and its text (TextRole). A click on an item is the view's
// itemClicked; a click on an information button is InfoClicked.

#include <QImage>
#include <QListWidget>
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

    QListWidgetItem* AddItem(const TItem& anItem);
    // The item's information button; null for an item without a widget.
    QWidget* InfoButton(QListWidgetItem* anItem) const;

Q_SIGNALS:
    void InfoClicked(QListWidgetItem* anItem);

protected:
    void resizeEvent(QResizeEvent* anEvent) override;
    // Clicks and keys never select: the answer decides what is selected.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& anIndex,
                                                         const QEvent* anEvent = nullptr) const override;

private:
    void GrowToFit(QListWidgetItem* anItem);
};
