// Printing the results page of the current analysis and saving the results
// of any analysis as PDF. Both render the page again off screen, with the
// content's style sheet and the page margin rule, on the paper of the user's
// setting or, without one, of the user's locale.

#include "app/ui/uCaptions.h"
#include "app/ui/uHtmlPanel.h"
#include "app/ui/uIdleWork.h"
#include "app/ui/uMain.h"
#include "app/ui/uMessageBoxes.h"
#include "app/ui/uPageImages.h"
#include "app/ui/uResultsPrinting.h"
#include "app/uKVEng_Analysis.h"
#include "foundation/ZorvPath.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QScopeGuard>
#include <QStandardPaths>

namespace {

QString NoResultsMessage()
{
    return Caption(QStringLiteral("TformMain.msgNoResults"), QStringLiteral("Start an analysis first: there are no results yet."));
}

}  // namespace

void TformMain::PrintAnalysisResults()
{
    if (!CurrentAnalysis()) {
        Inform(NoResultsMessage());
        return;
    }
    UpdateAnalysisResultsPage();
    const TIdleGuard guard;
    TResultsDocument document([this](const QString& aName) { return fPageImages->htmlGetImage(aName); });
    document.Load(htmlAnalysisResults->Html(), htmlAnalysisResults->Css());
    document.PrintWithDialog(this, TResultsDocument::PrintPageSize(PageSizeSetting()),
                             [this](const QString& anEvent, const QString& aMessage) { fApp->Log(anEvent, aMessage); });
}

QString TformMain::PageSizeSetting()
{
    return fApp->GetUserSetting(QStringLiteral("printing.page.size"));
}

void TformMain::PdfAnalysisResults()
{
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    // The command can sit on any page, also where no analysis is open.
    if (!analysis) {
        Inform(NoResultsMessage());
        return;
    }
    const QString proposed = TResultsDocument::ProposedPdfName(analysis->ResultsFilename(), QDate::currentDate());
    const QString folder = TZorvPath::UserFolder(QStandardPaths::DocumentsLocation);
    QString fileName;
    {
        const TIdleGuard guard;
        fileName = TResultsDocument::AskPdfFileName(this, QDir(folder).filePath(proposed));
    }
    if (fileName.isEmpty())
        return;
    // Making the PDF takes a moment: the cursor shows it is under way, and a
    // word says when it is done.
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        try {
            SaveAnalysisResultsToPDF(analysis, fileName);
        } catch (const EPdfNotWritten& e) {
            ReportFailure(e.Message(), TMessageText::WithPath(e.Text(), QDir::toNativeSeparators(e.FileName())));
            return;
        }
    }
    TMessageBoxes::Show(this, TMessageKind::Information,
                        TMessageText::WithPath(Caption(QStringLiteral("TformMain.msgPdfSaved"),
                                                       QStringLiteral("The results are saved in \"%1\".")),
                                               QDir::toNativeSeparators(fileName)));
}

void TformMain::SaveAnalysisResultsToPDF(DKalvorinAnalysis* aAnalysis, const QString& aFileName)
{
    const TIdleGuard guard;
    TResultsDocument document([this](const QString& aName) { return fPageImages->htmlGetImage(aName); });
    document.Load(aAnalysis->GetResultsPage(), fApp->GetCSS());
    document.SaveAsPdf(aFileName, document.PdfPageSize(PageSizeSetting()));
}
