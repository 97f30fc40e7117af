#include "app/ui/uChoiceList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int cPictureWidth = 96;
constexpr int cPictureHeight = 64;
// Space below the hint, as the item's design leaves it.
constexpr int cHintMargin = 4;

QLabel* PictureLabel(const QImage& aPicture)
{
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("image"));
    label->setFixedSize(cPictureWidth, cPictureHeight);
    label->setAlignment(Qt::AlignCenter);
    if (!aPicture.isNull()) {
        const QSize shown = aPicture.size().scaled(cPictureWidth, cPictureHeight, Qt::KeepAspectRatio);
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
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    row->setContentsMargins(4, 4, 4, 0);
    row->addWidget(PictureLabel(anItem.Picture), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* caption = new QLabel(anItem.Text);
    caption->setObjectName(QStringLiteral("text"));
    caption->setStyleSheet(QStringLiteral("font-weight: bold"));
    caption->setWordWrap(true);
    texts->addWidget(caption);
    auto* hint = new QLabel(anItem.Hint);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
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

void TChoiceList::GrowToFit(QListWidgetItem* anItem)
{
    QWidget* widget = itemWidget(anItem);
    if (!widget)
        return;
    const int width = viewport()->width();
    const int need = (widget->hasHeightForWidth() && width > 0 ? widget->heightForWidth(width) : widget->sizeHint().height()) +
                     cHintMargin;
    if (anItem->sizeHint().height() < need)
        anItem->setSizeHint(QSize(0, need));
}

QItemSelectionModel::SelectionFlags TChoiceList::selectionCommand(const QModelIndex&, const QEvent*) const
{
    return QItemSelectionModel::NoUpdate;
}

void TChoiceList::resizeEvent(QResizeEvent* anEvent)
{
    QListWidget::resizeEvent(anEvent);
    for (int i = 0; i < count(); ++i)
        GrowToFit(item(i));
}
