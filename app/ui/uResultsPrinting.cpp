/*
 * Renders results HTML in an off-screen THtmlPanel and turns it into PDF files or printed pages.
 * Each step waits up to cTimeoutMs and throws EResultsPrintError, or EPdfNotWritten for the file,
 * when the panel reports failure. SaveAsPdf, Print and PdfPageSize work on what Load last
 * rendered. A page size comes from a setting's name through PageSizeByName, otherwise from the
 * locale, or, for a PDF, from the rendered page's measured size. Every page layout is built by
 * Layout, so its margins match cPageMarginRule.
 */
#include "app/ui/uResultsPrinting.h"

#include "app/ui/uCaptions.h"
#include "app/ui/uPrintDialog.h"
#include "app/ui/uSaveFileDialog.h"
#include "app/ui/uWebWait.h"
#include "foundation/ZorvTextCompare.h"

#include <QPointer>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>

namespace {

constexpr double cMarginMm = 10;
// Readers refuse PDF pages longer than 200 inches.
constexpr double cMaxPagePoints = 14400;

// Where Letter is the usual paper; A4 serves everywhere else.
constexpr QLocale::Territory cLetterTerritories[] = {
    QLocale::UnitedStates, QLocale::Canada,    QLocale::Mexico,    QLocale::Belize,     QLocale::Guatemala,
    QLocale::ElSalvador,   QLocale::Nicaragua, QLocale::CostaRica, QLocale::Panama,     QLocale::Colombia,
    QLocale::Venezuela,    QLocale::Chile,     QLocale::Bolivia,   QLocale::PuertoRico, QLocale::Philippines};

}  // namespace

EPdfNotWritten::EPdfNotWritten(const QString& aText, const QString& aFileName)
    : EResultsPrintError(QString(aText).arg(aFileName)), fText(aText), fFileName(aFileName)
{
}

TResultsDocument::TResultsDocument(THtmlPanel::TImageHandler aImageHandler)
{
    fDocument.SetImageHandler(std::move(aImageHandler));
    // The width pages are laid out at when a page's own size is asked for.
    fDocument.resize(800, 600);
}

void TResultsDocument::Load(const QString& aHtml, const QString& aCss)
{
    fDocument.BeginUpdate();
    // The margin and noprint rules come after aCss, so at equal specificity they win over the
    // content's own rules.
    fDocument.SetCss(aCss + QLatin1String(cPageMarginRule) + QLatin1String(cNoPrintRule));
    fDocument.SetHtml(aHtml);
    fDocument.EndUpdate();
    // A load that fails or runs out of time raises, so nothing is printed from a half-rendered
    // page.
    if (!fDocument.WaitForLoad(cTimeoutMs))
        throw EResultsPrintError(Caption(QStringLiteral("TformMain.msgResultsNotRendered"),
                                         QStringLiteral("The results page could not be rendered for printing.")));
}

// The engine takes page margins from the layout, not from the style sheet's
// rule, so the layout carries the rule's margins.
QPageLayout TResultsDocument::Layout(const QPageSize& aPageSize)
{
    return QPageLayout(aPageSize, QPageLayout::Portrait, QMarginsF(cMarginMm, cMarginMm, cMarginMm, cMarginMm),
                       QPageLayout::Millimeter);
}

void TResultsDocument::SaveAsPdf(const QString& aFileName, const QPageSize& aPageSize)
{
    if (!fDocument.SaveToPdf(aFileName, Layout(aPageSize), cTimeoutMs))
        throw EPdfNotWritten(
            Caption(QStringLiteral("TformMain.msgPdfNotWritten"), QStringLiteral("The PDF file \"%1\" could not be written.")),
            aFileName);
}

void TResultsDocument::Print(QPrinter& aPrinter)
{
    // The printer keeps the paper chosen in the dialog but gets portrait orientation and the 10 mm
    // margins, replacing the layout the dialog left.
    aPrinter.setPageLayout(Layout(aPrinter.pageLayout().pageSize()));
    if (!fDocument.Print(aPrinter, cTimeoutMs))
        throw EResultsPrintError(
            Caption(QStringLiteral("TformMain.msgResultsNotPrinted"), QStringLiteral("The results page could not be printed.")));
}

bool TResultsDocument::PrintWithDialog(QWidget* aParent, const QPageSize& aPageSize, const TPrintDialog::TLogEvent& aLogEvent)
{
    QPrinter printer(QPrinter::HighResolution);
    // The proposed paper is set before the dialog opens, so the dialog shows it; the user's choice
    // stays on the printer and Print keeps it.
    printer.setPageLayout(Layout(aPageSize));
    TPrintDialog dialog(&printer, aParent, aLogEvent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Print(printer);
    return true;
}

QPageSize TResultsDocument::PdfPageSize(const QString& aPageSizeName)
{
    // An empty name takes the locale's paper, and a known name takes that size; only an unknown
    // name measures the page.
    if (aPageSizeName.isEmpty())
        return LocalePageSize();
    if (const std::optional<QPageSize> named = PageSizeByName(aPageSizeName))
        return *named;
    QVariantList size;
    TWebWait wait(cTimeoutMs);
    QPointer<QEventLoop> loop = wait.Loop();
    // The root element's scroll size is the whole rendered content in CSS pixels, not just the
    // visible area.
    fDocument.View()->page()->runJavaScript(
        QStringLiteral("[document.documentElement.scrollWidth, document.documentElement.scrollHeight]"),
        [&size, loop](const QVariant& aValue) {
            // The answer may come after the wait has ended; once its loop no longer exists the
            // QPointer is null and the answer is dropped.
            if (!loop)
                return;
            size = aValue.toList();
            loop->quit();
        });
    wait.Run();
    // A timeout leaves size empty, and any answer that is not a two-item list fails the same way.
    if (size.size() != 2)
        throw EResultsPrintError(Caption(QStringLiteral("TformMain.msgResultsNotMeasured"),
                                         QStringLiteral("The results page could not be measured for printing.")));
    // CSS pixels are 1/96 inch; the margins come on top of the content.
    const auto points = [](const QVariant& aPixels) {
        // For example, 800 px gives 600 pt, plus about 56.7 pt of margins, which is about 656.7
        // pt. The clamp keeps each side between 72 pt and cMaxPagePoints.
        return std::clamp(aPixels.toDouble() * 72 / 96 + 2 * cMarginMm * 72 / 25.4, 72.0, cMaxPagePoints);
    };
    // ExactMatch keeps the measured size instead of snapping it to a nearby standard size.
    return QPageSize(QSizeF(points(size[0]), points(size[1])), QPageSize::Point, QString(), QPageSize::ExactMatch);
}

std::optional<QPageSize> TResultsDocument::PageSizeByName(const QString& aName)
{
    // Custom is skipped because it has no fixed size; the first id whose key matches, ignoring
    // ASCII case, wins.
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const auto pageSizeId = QPageSize::PageSizeId(id);
        if (pageSizeId != QPageSize::Custom && TZorvTextCompare::AsciiSame(QPageSize::key(pageSizeId), aName))
            return QPageSize(pageSizeId);
    }
    return std::nullopt;
}

QPageSize TResultsDocument::PrintPageSize(const QString& aPageSizeName)
{
    // Unlike PdfPageSize, an unknown name here falls back to the locale's paper too.
    return PageSizeByName(aPageSizeName).value_or(LocalePageSize());
}

QPageSize TResultsDocument::LocalePageSize(const QLocale& aLocale)
{
    // Either test alone picks Letter, so a listed territory gets Letter even when its measurement
    // system is metric.
    const bool letter = aLocale.measurementSystem() == QLocale::ImperialUSSystem ||
                        std::find(std::begin(cLetterTerritories), std::end(cLetterTerritories), aLocale.territory()) !=
                            std::end(cLetterTerritories);
    return QPageSize(letter ? QPageSize::Letter : QPageSize::A4);
}

QString TResultsDocument::ProposedPdfName(const QString& aResultsFilename, const QDate& aToday)
{
    // For example, "run" gives "run_" followed by the four-digit year, the zero-padded month and
    // day separated by dots, and ".pdf".
    return aResultsFilename + QLatin1Char('_') + aToday.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(".pdf");
}

QString TResultsDocument::AskPdfFileName(QWidget* aParent, const QString& aProposedName)
{
    TSaveFileDialog dialog(aParent);
    dialog.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(aProposedName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // ChosenFile returns a quoted name whole, where selectedFiles would split it.
    return dialog.ChosenFile();
}
