#include "app/ui/uBoundedWebPage.h"

#include "app/ui/uPageMemoryGuard.h"

#include <QChildEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QWebEngineView>

namespace {

// Takes the colour box a view's page may not open as the engine shows it:
// the box is polished just before it shows, and then shows nowhere; the
// rejection that follows answers the page as a cancel does.
class TColourBoxRefusal : public QObject {
public:
    explicit TColourBoxRefusal(QWebEngineView* aView) : QObject(aView), fView(aView) { aView->installEventFilter(this); }

    bool eventFilter(QObject* aWatched, QEvent* anEvent) override
    {
        if (aWatched != fView || anEvent->type() != QEvent::ChildPolished)
            return false;
        auto* box = qobject_cast<QColorDialog*>(static_cast<QChildEvent*>(anEvent)->child());
        const auto* page = dynamic_cast<const TBoundedWebPage*>(fView->page());
        if (box && !(page && page->OpensChoosers())) {
            // A box kept off the screen still blocks its window while it is
            // modal, and the window's clicks would go nowhere until it ends.
            box->setWindowModality(Qt::NonModal);
            box->setAttribute(Qt::WA_DontShowOnScreen);
            QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWebEngineView* fView;
};

}  // namespace

TBoundedWebPage::TBoundedWebPage(QWebEngineProfile* aProfile, QObject* aParent) : QWebEnginePage(aProfile, aParent)
{
    TPageMemoryGuard::Watch(this);
}

void TBoundedWebPage::RefuseColourBoxes(QWebEngineView* aView)
{
    new TColourBoxRefusal(aView);
}

void TBoundedWebPage::javaScriptAlert(const QUrl&, const QString&) {}

bool TBoundedWebPage::javaScriptConfirm(const QUrl&, const QString& aMsg)
{
    // WebEngine asks its question before leaving a page as a confirmation
    // with this text of its own. A page's own confirm() of the same text is
    // answered OK, which is of no harm.
    return aMsg == QCoreApplication::translate("QWebEnginePage",
                                               "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

bool TBoundedWebPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

QStringList TBoundedWebPage::chooseFiles(FileSelectionMode aMode, const QStringList& anOldFiles,
                                         const QStringList& anAcceptedMimeTypes)
{
    if (!fOpensChoosers)
        return {};
    return QWebEnginePage::chooseFiles(aMode, anOldFiles, anAcceptedMimeTypes);
}
