// Printing the results page of the current analysis and saving the results
// of any analysis as PDF. Both render the page again off screen, with the
// content's style sheet and the page margin rule.

#include "app/ui/uCaptions.h"
#include "app/ui/uHtmlPanel.h"
#include "app/ui/uIdleWork.h"
#include "app/ui/uMain.h"
#include "app/ui/uPageImages.h"
#include "app/ui/uResultsPrinting.h"
#include "app/uKVEng_Analysis.h"

#include <QDate>
#include <QDir>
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
    document.PrintWithDialog(this);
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
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString fileName;
    {
        const TIdleGuard guard;
        fileName = TResultsDocument::AskPdfFileName(this, QDir(folder).filePath(proposed));
    }
    if (!fileName.isEmpty())
        SaveAnalysisResultsToPDF(analysis, fileName);
}

void TformMain::SaveAnalysisResultsToPDF(DKalvorinAnalysis* aAnalysis, const QString& aFileName)
{
    const TIdleGuard guard;
    TResultsDocument document([this](const QString& aName) { return fPageImages->htmlGetImage(aName); });
    document.Load(aAnalysis->GetResultsPage(), fApp->GetCSS());
    QString pageSize = fApp->GetUserSetting(QStringLiteral("printing.page.size"));
    if (pageSize.isEmpty())
        pageSize = QStringLiteral("A4");
    document.SaveAsPdf(aFileName, document.PdfPageSize(pageSize));
}
