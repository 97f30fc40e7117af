/*
 * Shows each choice as a list item, keeping the choice's data in the item's roles. The item's
 * widget lays out a picture, the bold text, the hint and an information button. selectionCommand
 * refuses every selection update from the view, so the mouse and key handlers emit ItemChosen
 * instead and the program selects items itself. fFilling counts each Clear, so a release matches a
 * press only within one filling. GrowToFit sets an item's height from its widget at the viewport's
 * width each time an item is added or the list is resized.
 */
#include "app/ui/uChoiceList.h"

#include "app/ui/uFocusFrame.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// Space below the hint, as the item's design leaves it.
constexpr int cHintMargin = 4;

// Text that follows the given direction, whatever its own letters say.
QLabel* TextLabel(const QString& aText, const QString& aName, Qt::LayoutDirection aDirection)
{
    auto* label = new QLabel(aText);
    label->setObjectName(aName);
    label->setWordWrap(true);
    // AlignAbsolute makes Left and Right mean the screen's sides, so a right-to-left layout is not
    // mirrored a second time.
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignTop |
                        (aDirection == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    return label;
}

QLabel* PictureLabel(const QImage& aPicture)
{
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("image"));
    label->setFixedSize(TChoiceList::cPictureSize);
    label->setAlignment(Qt::AlignCenter);
    if (!aPicture.isNull()) {
        // Pictures are only scaled down. A 192×128 picture shows at 96×64, smoothed; a 48×32 one
        // keeps its own size, centred in the box.
        const QSize shown = aPicture.size().scaled(TChoiceList::cPictureSize, Qt::KeepAspectRatio);
        label->setPixmap(QPixmap::fromImage(
            aPicture.size().width() > shown.width() ? aPicture.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                                    : aPicture));
    }
    return label;
}

}  // namespace

TChoiceList::TChoiceList(QWidget* aParent) : QListWidget(aParent)
{
    // Items are chosen by clicking; the program selects the items that equal
    // the answer, as several pictures of one choice can (so several may be
    // selected, and only the program selects: see selectionCommand).
    setSelectionMode(QAbstractItemView::MultiSelection);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new TFocusFrameDelegate(this));
}

void TChoiceList::Clear()
{
    // Counted before clearing, so a press taken before this no longer matches its release.
    ++fFilling;
    clear();
}

QListWidgetItem* TChoiceList::AddItem(const TItem& anItem)
{
    auto* item = new QListWidgetItem(this);
    item->setData(ChoiceRole, anItem.Choice);
    item->setData(PictureRole, anItem.PictureIndex);
    item->setData(ReferenceRole, anItem.Reference);
    item->setData(TextRole, anItem.Text);
    item->setToolTip(anItem.Hint);

    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    // No bottom margin here; GrowToFit adds cHintMargin below the hint instead.
    row->setContentsMargins(4, 4, 4, 0);
    row->addWidget(PictureLabel(anItem.Picture), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    QLabel* caption = TextLabel(anItem.Text, QStringLiteral("text"), layoutDirection());
    caption->setStyleSheet(QStringLiteral("font-weight: bold"));
    texts->addWidget(caption);
    QLabel* hint = TextLabel(anItem.Hint, QStringLiteral("hint"), layoutDirection());
    hint->setVisible(!anItem.Hint.isEmpty());
    texts->addWidget(hint);
    texts->addStretch();
    row->addLayout(texts, 1);
    auto* info = new QToolButton;
    info->setObjectName(QStringLiteral("info"));
    info->setText(QStringLiteral("i"));
    info->setVisible(anItem.InfoVisible);
    row->addWidget(info, 0, Qt::AlignTop);
    connect(info, &QToolButton::clicked, this, [this, item] { Q_EMIT InfoClicked(item); });
    // Filtered so that a button taking the focus is scrolled into view.
    info->installEventFilter(this);

    // Every item starts at cItemHeight, and GrowToFit only raises it.
    item->setSizeHint(QSize(0, cItemHeight));
    setItemWidget(item, widget);
    GrowToFit(item);
    return item;
}

QWidget* TChoiceList::InfoButton(QListWidgetItem* anItem) const
{
    QWidget* widget = itemWidget(anItem);
    return widget ? widget->findChild<QWidget*>(QStringLiteral("info")) : nullptr;
}

QList<QWidget*> TChoiceList::InfoButtons() const
{
    QList<QWidget*> buttons;
    for (int i = 0; i < count(); ++i) {
        if (QWidget* button = InfoButton(item(i)))
            buttons.append(button);
    }
    return buttons;
}

bool TChoiceList::eventFilter(QObject* aWatched, QEvent* anEvent)
{
    if (anEvent->type() == QEvent::FocusIn) {
        for (int i = 0; i < count(); ++i) {
            // Each item is checked to find the one whose button took the focus.
            if (InfoButton(item(i)) == aWatched)
                scrollToItem(item(i));
        }
    }
    return QListWidget::eventFilter(aWatched, anEvent);
}

void TChoiceList::GrowToFit(QListWidgetItem* anItem)
{
    QWidget* widget = itemWidget(anItem);
    if (!widget)
        return;
    const int width = viewport()->width();
    // Once the viewport has a width, the height wrapped at that width is used; before that, the
    // size hint. A widget needing 90 gives 94, raising the item from 72.
    const int need = (widget->hasHeightForWidth() && width > 0 ? widget->heightForWidth(width) : widget->sizeHint().height()) +
                     cHintMargin;
    // An item never shrinks, even when a wider list needs less height.
    if (anItem->sizeHint().height() < need)
        anItem->setSizeHint(QSize(0, need));
}

QItemSelectionModel::SelectionFlags TChoiceList::selectionCommand(const QModelIndex&, const QEvent*) const
{
    // NoUpdate for every index and event, so no click or key changes the selection.
    return QItemSelectionModel::NoUpdate;
}

void TChoiceList::mousePressEvent(QMouseEvent* anEvent)
{
    // Only a left press records a row; any other button records -1, which the release ignores.
    fPressedRow = anEvent->button() == Qt::LeftButton ? row(itemAt(anEvent->position().toPoint())) : -1;
    fPressedFilling = fFilling;
    QListWidget::mousePressEvent(anEvent);
}

// One click is one choice: the second press of a double click is none.
void TChoiceList::mouseDoubleClickEvent(QMouseEvent* anEvent)
{
    // The event is accepted without the base handler. The release after it finds fPressedRow at -1
    // and chooses nothing.
    fPressedRow = -1;
    anEvent->accept();
}

void TChoiceList::mouseReleaseEvent(QMouseEvent* anEvent)
{
    // Reset at once, so each press is matched by at most one release.
    const int pressed = std::exchange(fPressedRow, -1);
    QListWidget::mouseReleaseEvent(anEvent);
    // The base handler runs first, whatever the outcome here.
    if (anEvent->button() != Qt::LeftButton || pressed < 0 || fPressedFilling != fFilling)
        return;
    // The release must land on the row that was pressed, so dragging off an item cancels the
    // choice.
    if (QListWidgetItem* released = itemAt(anEvent->position().toPoint()); released && row(released) == pressed)
        Q_EMIT ItemChosen(released);
}

void TChoiceList::keyPressEvent(QKeyEvent* anEvent)
{
    // Return, Enter and Space choose; every other key goes to the base handler, where the arrows
    // move the current item.
    const bool choose = anEvent->key() == Qt::Key_Return || anEvent->key() == Qt::Key_Enter || anEvent->key() == Qt::Key_Space;
    if (!choose) {
        QListWidget::keyPressEvent(anEvent);
        return;
    }
    anEvent->accept();
    // A key held down chooses once.
    if (!anEvent->isAutoRepeat() && currentItem())
        Q_EMIT ItemChosen(currentItem());
}

void TChoiceList::resizeEvent(QResizeEvent* anEvent)
{
    QListWidget::resizeEvent(anEvent);
    // A narrower list wraps the hints onto more lines, so each item's height is checked again.
    for (int i = 0; i < count(); ++i)
        GrowToFit(item(i));
}
