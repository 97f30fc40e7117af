#pragma once
// TResultsDocument: an off-screen document in which an analysis's results
// page is rendered again to be printed or saved as PDF: the page HTML with
// the content's style sheet followed by the page margin rule, its images from
// the pages' image handler, rendered by WebEngine. Every call waits until
// WebEngine has finished (a local event loop runs meanwhile: callers keep
// their idle work from re-entering); a failure raises EResultsPrintError, and
// a PDF is written whole or not at all.
//
// Pages: printing uses 200 by 300 mm; a PDF uses the page size of the user's
// setting ("A4" when empty), or the rendered page's own size when the name
// is not known. Margins are 10 mm, as the rule says.

#include "app/ui/uHtmlPanel.h"
#include "foundation/ZorvExceptions.h"

#include <QDate>
#include <QPageSize>
#include <QString>
#include <optional>

class QPrinter;
class QWidget;

class EResultsPrintError : public Exception {
public:
    using Exception::Exception;
};

class TResultsDocument {
public:
    static constexpr const char* cPageMarginRule = "@page {margin: 10mm 10mm}";
    static constexpr int cTimeoutMs = 60000;

    explicit TResultsDocument(THtmlPanel::TImageHandler aImageHandler);

    // Renders the page; aCss is followed by the page margin rule.
    void Load(const QString& aHtml, const QString& aCss);
    void SaveAsPdf(const QString& aFileName, const QPageSize& aPageSize);
    // Prints on 200 by 300 mm pages; a printer that writes a PDF file gets
    // one with the page's text as text.
    void Print(QPrinter& aPrinter);
    // Asks with the print dialog first; false when the user cancels.
    bool PrintWithDialog(QWidget* aParent);

    // The page size of a PDF for the setting's name; the rendered page's
    // own size when the name is not known.
    QPageSize PdfPageSize(const QString& aPageSizeName);

    // The size a name such as "A4" or "Letter" stands for, case ignored.
    static std::optional<QPageSize> PageSizeByName(const QString& aName);
    static QPageSize PrintPageSize();
    // aResultsFilename + "_" + the date as yyyy.mm.dd + ".pdf".
    static QString ProposedPdfName(const QString& aResultsFilename, const QDate& aToday);
    // The save dialog for a PDF, proposing aProposedName; empty when cancelled.
    static QString AskPdfFileName(QWidget* aParent, const QString& aProposedName);

private:
    static QPageLayout Layout(const QPageSize& aPageSize);

    THtmlPanel fDocument;
};
