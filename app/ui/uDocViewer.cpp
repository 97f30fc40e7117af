/*
 * A dialog that shows one of three views on a stack. These are a set of pictures paged by Prev,
 * Next and a row of dots, an RTF document read into a text browser, or a web page in a
 * TExternalWebView whose history the same buttons walk. Each public constructor first runs the
 * shared one, which builds the buttons and all three pages, then fills one page and makes it
 * current. ActionList1Update enables Prev and Next from the web view's history when there is one,
 * or else from the picture shown. ShowPicture and the view's HistoryChanged both call it.
 */
#include "app/ui/uDocViewer.h"

#include "app/ui/rtf/uRtfReader.h"
#include "app/ui/uExternalWebView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The values are positions in fViewers, where the pages are inserted in this order.
enum TViewerPage { cImagesPage, cDocPage, cHtmlPage };

// A picture as large as fits, its proportions kept.
class TPictureView : public QWidget {
public:
    TPictureView(const QImage& aImage, QWidget* aParent) : QWidget(aParent), fImage(aImage) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (fImage.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is centred: a 400×300 image in a 600×600 view is drawn at 600×450, starting
        // 75 pixels down.
        const QSize shown = fImage.size().scaled(size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), fImage);
    }

private:
    QImage fImage;
};

}  // namespace

TformDocViewer::TformDocViewer(QWidget* aOwner, const QString& aCaption)
    : QDialog(aOwner),
      fPrev(new QPushButton(QStringLiteral("<"), this)),
      fDone(new QPushButton(QStringLiteral("Done"), this)),
      fNext(new QPushButton(QStringLiteral(">"), this)),
      fViewers(new QStackedWidget(this)),
      fImages(new QStackedWidget),
      fImageDots(new QTabBar),
      fDocViewer(new QTextBrowser)
{
    setWindowTitle(aCaption);
    resize(800, 600);
    fPrev->setObjectName(QStringLiteral("btnPrev"));
    fDone->setObjectName(QStringLiteral("btnDone"));
    fNext->setObjectName(QStringLiteral("btnNext"));

    auto* imagesPage = new QWidget;
    auto* imagesLayout = new QVBoxLayout(imagesPage);
    imagesLayout->addWidget(fImages, 1);
    imagesLayout->addWidget(fImageDots, 0, Qt::AlignHCenter);
    fImageDots->setDrawBase(false);
    fImageDots->setExpanding(false);
    // Clicking a link in the document opens nothing.
    fDocViewer->setOpenLinks(false);
    fDocViewer->document()->setDefaultFont(QFont(QStringLiteral("Segoe UI"), 14));
    fViewers->insertWidget(cImagesPage, imagesPage);
    fViewers->insertWidget(cDocPage, fDocViewer);
    auto* htmlPage = new QWidget;
    htmlPage->setLayout(new QVBoxLayout);
    htmlPage->layout()->setContentsMargins(0, 0, 0, 0);
    fViewers->insertWidget(cHtmlPage, htmlPage);

    auto* toolBar = new QHBoxLayout;
    toolBar->addWidget(fPrev);
    toolBar->addStretch();
    toolBar->addWidget(fDone);
    toolBar->addStretch();
    toolBar->addWidget(fNext);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fViewers, 1);
    layout->addLayout(toolBar);

    connect(fDone, &QPushButton::clicked, this, &QDialog::accept);
    connect(fPrev, &QPushButton::clicked, this, &TformDocViewer::actionPrevExecute);
    connect(fNext, &QPushButton::clicked, this, &TformDocViewer::actionNextExecute);
    // A click on a dot shows the picture at that position.
    connect(fImageDots, &QTabBar::currentChanged, this, &TformDocViewer::ShowPicture);
}

TformDocViewer::TformDocViewer(QWidget* aOwner, const QString& aCaption, const QList<QImage>& aImages, int aImageIndex)
    : TformDocViewer(aOwner, aCaption)
{
    for (const QImage& image : aImages) {
        fImages->addWidget(new TPictureView(image, fImages));
        // One dot per picture, at the same index as its view.
        fImageDots->addTab(QStringLiteral("\u25CF"));
    }
    fViewers->setCurrentIndex(cImagesPage);
    if (aImages.size() == 1) {
        fPrev->hide();
        fNext->hide();
    }
    // An index outside the pictures falls back to the first.
    ShowPicture(aImageIndex >= 0 && aImageIndex < aImages.size() ? aImageIndex : 0);
}

TformDocViewer::TformDocViewer(QWidget* aOwner, const QString& aCaption, const QByteArray& aRtfDocument)
    : TformDocViewer(aOwner, aCaption)
{
    // A document is a single page, so there is nothing to step through.
    fPrev->hide();
    fNext->hide();
    fViewers->setCurrentIndex(cDocPage);
    // A read error shows its message as plain text in place of the document.
    try {
        TRtfReader::Read(aRtfDocument, *fDocViewer->document());
    } catch (const ERtfReadError& e) {
        fDocViewer->setPlainText(QStringLiteral("This document cannot be shown: ") + e.Message());
    }
}

TformDocViewer::TformDocViewer(QWidget* aOwner, const QString& aCaption, const QUrl& aUrl, const QString& aLocalFolder)
    : TformDocViewer(aOwner, aCaption)
{
    fUrl = aUrl;
    fViewers->setCurrentIndex(cHtmlPage);
    // Only this constructor creates fWebBrowser; the other methods take a non-null pointer to mean
    // the dialog shows a web page.
    fWebBrowser = new TExternalWebView(fViewers->widget(cHtmlPage));
    fViewers->widget(cHtmlPage)->layout()->addWidget(fWebBrowser);
    connect(fWebBrowser, &TExternalWebView::HistoryChanged, this, &TformDocViewer::ActionList1Update);
    fWebBrowser->SetAddress(fUrl, aLocalFolder);
    // Sets the buttons before the view reports any history change.
    ActionList1Update();
    // The page's engine takes every key where it has the focus, and the
    // dialog never hears of Escape: as a shortcut, it closes this viewer
    // as it closes the others.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QDialog::reject);
}

void TformDocViewer::SetDoneCaption(const QString& aCaption)
{
    fDone->setText(aCaption);
}

QSize TformDocViewer::LargestPictureBox(const QScreen& aScreen)
{
    // Available size in device-independent pixels, times the ratio, gives physical pixels:
    // 1280×720 at 1.5 is 1920×1080.
    return aScreen.availableSize() * aScreen.devicePixelRatio();
}

int TformDocViewer::PictureCount() const
{
    return fImages->count();
}

int TformDocViewer::ShownPicture() const
{
    return fImages->currentIndex();
}

void TformDocViewer::actionPrevExecute()
{
    // With a web page the buttons walk its history; otherwise they step through the pictures, and
    // ShowPicture ignores a step past either end.
    if (fWebBrowser)
        fWebBrowser->back();
    else
        ShowPicture(ShownPicture() - 1);
}

void TformDocViewer::actionNextExecute()
{
    if (fWebBrowser)
        fWebBrowser->forward();
    else
        ShowPicture(ShownPicture() + 1);
}

void TformDocViewer::ActionList1Update()
{
    if (fWebBrowser) {
        fPrev->setEnabled(fWebBrowser->CanGoBack());
        fNext->setEnabled(fWebBrowser->CanGoForward());
    } else {
        fPrev->setEnabled(ShownPicture() > 0);
        // With 3 pictures and the last (index 2) shown, Next is disabled.
        fNext->setEnabled(ShownPicture() < PictureCount() - 1);
    }
}

void TformDocViewer::ShowPicture(int aIndex)
{
    // Out-of-range indexes are ignored, so nothing and no button state changes.
    if (aIndex < 0 || aIndex >= PictureCount())
        return;
    fImages->setCurrentIndex(aIndex);
    fImageDots->setCurrentIndex(aIndex);
    ActionList1Update();
}
