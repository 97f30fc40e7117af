#pragma once
// TResultsDocument: an off-screen document in which an analysis's results
// page is rendered again to be printed or saved as PDF: the page HTML with
// the content's style sheet followed by the page margin rule and a rule that
// leaves elements of the class "noprint" (links that do nothing on paper)
// off the page, its images from the pages' image handler, rendered by
// WebEngine. Every call waits until
// WebEngine has finished (a local event loop runs meanwhile: callers keep
// their idle work from re-entering); a failure raises EResultsPrintError, and
// a PDF is written whole or not at all.
//
// Pages: the paper of the user's setting when it names one, else the usual
// paper of the user's locale (Letter where it is the rule, A4 elsewhere).
// The print dialog proposes that paper and prints on the one chosen in it;
// a PDF whose setting names no known size takes the rendered page's own
// size. Margins are 10 mm, as the rule says.

#include "app/ui/uHtmlPanel.h"
#include "app/ui/uPrintDialog.h"
#include "foundation/ZorvExceptions.h"

#include <QDate>
#include <QLocale>
#include <QPageSize>
#include <QString>
#include <optional>

class QPrinter;
class QWidget;

class EResultsPrintError : public Exception {
public:
    using Exception::Exception;
};

// The PDF file could not be written. Besides the whole message, it keeps
// the words, which quote the file name as %1, and the file name, so that a
// box can show the name as a path.
class EPdfNotWritten : public EResultsPrintError {
public:
    EPdfNotWritten(const QString& aText, const QString& aFileName);

    const QString& Text() const { return fText; }
    const QString& FileName() const { return fFileName; }

private:
    QString fText;
    QString fFileName;
};

class TResultsDocument {
public:
    static constexpr const char* cPageMarginRule = "@page {margin: 10mm 10mm}";
    static constexpr const char* cNoPrintRule = ".noprint {display: none !important}";
    static constexpr int cTimeoutMs = 60000;

    explicit TResultsDocument(THtmlPanel::TImageHandler aImageHandler);

    // Renders the page; aCss is followed by the page margin rule and the
    // rule of the class "noprint".
    void Load(const QString& aHtml, const QString& aCss);
    void SaveAsPdf(const QString& aFileName, const QPageSize& aPageSize);
    // Prints on the printer's paper; a printer that writes a PDF file gets
    // one with the page's text as text.
    void Print(QPrinter& aPrinter);
    // Asks with the print dialog first, proposing aPageSize; false when the
    // user cancels. The dialog tells aLogEvent where it cannot guard its
    // output file.
    bool PrintWithDialog(QWidget* aParent, const QPageSize& aPageSize, const TPrintDialog::TLogEvent& aLogEvent);

    // The page size of a PDF for the setting's name: the locale's paper
    // when the name is empty, the rendered page's own size when it is not
    // known.
    QPageSize PdfPageSize(const QString& aPageSizeName);

    // The size a name such as "A4" or "Letter" stands for, case ignored.
    static std::optional<QPageSize> PageSizeByName(const QString& aName);
    // The paper printing proposes: the named size, else the locale's paper.
    static QPageSize PrintPageSize(const QString& aPageSizeName);
    // The usual paper where the locale's territory is, or where its
    // measurement system is the one of the United States.
    static QPageSize LocalePageSize(const QLocale& aLocale = QLocale());
    // aResultsFilename + "_" + the date as yyyy.mm.dd + ".pdf".
    static QString ProposedPdfName(const QString& aResultsFilename, const QDate& aToday);
    // The save dialog for a PDF, proposing aProposedName; empty when cancelled.
    static QString AskPdfFileName(QWidget* aParent, const QString& aProposedName);

private:
    static QPageLayout Layout(const QPageSize& aPageSize);

    THtmlPanel fDocument;
};
