#include "app/ui/uGoalBars.h"
#include "app/ui/uOutputFileProbe.h"
#include "app/ui/uPageImages.h"
#include "app/ui/uPrintDialog.h"
#include "app/ui/uResultsPrinting.h"
#include "tests/foundation/TempUserFolders.h"
#include "tests/support/Oracle.h"
#include "tests/support/OracleServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct TPdfFacts {
    int pages = 0;
    QSizeF pageSize;
    QString text;
    double firstWordX = -1;
    QList<QSize> images;
};

// Reads the PDF with poppler's tools, not with Qt.
TPdfFacts ReadPdf(const QString& aFileName)
{
    const TOracleResult result = RunOracle(QStringLiteral("pdf_facts.py"), {aFileName});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    const QJsonObject facts = QJsonDocument::fromJson(result.output.toUtf8()).object();
    TPdfFacts pdf;
    pdf.pages = facts.value(QStringLiteral("pages")).toInt();
    const QJsonArray size = facts.value(QStringLiteral("page_size")).toArray();
    pdf.pageSize = QSizeF(size.at(0).toDouble(), size.at(1).toDouble());
    pdf.text = facts.value(QStringLiteral("text")).toString();
    pdf.firstWordX = facts.value(QStringLiteral("first_word_x")).toDouble(-1);
    for (const QJsonValue& image : facts.value(QStringLiteral("images")).toArray())
        pdf.images << QSize(image.toArray().at(0).toInt(), image.toArray().at(1).toInt());
    return pdf;
}

// Page sizes within a point of each other: the engine rounds to its own units.
bool SamePageSize(const QSizeF& a, const QSizeF& b)
{
    return std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

// Answers the next modal dialog of that kind as soon as it shows, however
// long it takes to come, for as long as the object returned lives: a dialog
// that never comes leaves no answer for a later one.
template <class TDialog>
[[nodiscard]] std::unique_ptr<QTimer> AnswerDialog(const std::function<void(TDialog&)>& aAnswer)
{
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(5);
    QObject::connect(poll.get(), &QTimer::timeout, poll.get(), [timer = poll.get(), aAnswer] {
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        aAnswer(*dialog);
    });
    poll->start();
    return poll;
}

[[nodiscard]] std::unique_ptr<QTimer> AnswerSaveDialog(const std::function<void(QFileDialog&)>& aAnswer)
{
    return AnswerDialog<QFileDialog>(aAnswer);
}

const QString cResultsPage = QStringLiteral(
    "<body><h1>Results of the analysis</h1><p>Risk stays low.</p><img src=\"goalbar|stoplight|0.62|0.15.kv\"></body>");

class ResultsPrintingTest : public ::testing::Test {
protected:
    ResultsPrintingTest()
        : fImages({[](const QString&) { return QImage(); }, [](const QString&) { return QImage(); },
                   [](const QString&, const QString&) {}}),
          fDocument([this](const QString& aName) { return fImages.htmlGetImage(aName); })
    {
    }

    TPageImages fImages;
    TResultsDocument fDocument;
    TTempDir fFolder;
};

TEST_F(ResultsPrintingTest, PdfPagesOfTheNamedSizeWithTextMarginsAndGoalBars)
{
    fDocument.Load(cResultsPage, QStringLiteral("h1 { color: #123456; }"));
    const struct {
        const char* name;
        QSizeF points;
    } cases[] = {{"A4", {595.28, 841.89}}, {"letter", {612, 792}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = fFolder.File(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        fDocument.SaveAsPdf(file, fDocument.PdfPageSize(QString::fromLatin1(c.name)));
        const TPdfFacts pdf = ReadPdf(file);
        EXPECT_EQ(pdf.pages, 1);
        EXPECT_TRUE(SamePageSize(pdf.pageSize, c.points)) << pdf.pageSize.width() << " x " << pdf.pageSize.height();
        EXPECT_TRUE(pdf.text.contains(QStringLiteral("Results of the analysis"))) << pdf.text.toStdString();
        EXPECT_TRUE(pdf.text.contains(QStringLiteral("Risk stays low.")));
        EXPECT_TRUE(pdf.images.contains(QSize(TGoalBar::cWidth, TGoalBar::cHeight)));
        // 10 mm (28.3 pt) of page margin, then the body's own 8 pixels (6 pt).
        EXPECT_NEAR(pdf.firstWordX, 28.35 + 6, 3);
    }
}

// Links that do nothing on paper are left off the PDF and the printout when
// the page marks them, whatever the content's style sheet says of them.
TEST_F(ResultsPrintingTest, WhatThePageMarksNoprintStaysOffPaper)
{
    fDocument.Load(QStringLiteral("<body><h1>Results of the analysis</h1><p class=\"next noprint\">"
                                  "<a id=\"PrintAnalysisResults()\">Print</a> <a id=\"PdfAnalysisResults()\">Save as "
                                  "PDF</a></p><p>Risk stays low.</p></body>"),
                   QStringLiteral("p.next { display: block; }"));
    const QString saved = fFolder.File(QStringLiteral("saved.pdf"));
    fDocument.SaveAsPdf(saved, QPageSize(QPageSize::A4));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = fFolder.File(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    fDocument.Print(printer);
    for (const QString& file : {saved, printed}) {
        SCOPED_TRACE(file.toStdString());
        const QString text = ReadPdf(file).text;
        EXPECT_TRUE(text.contains(QStringLiteral("Results of the analysis"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Risk stays low.")));
        EXPECT_FALSE(text.contains(QStringLiteral("Print"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Save as PDF")));
    }
}

TEST_F(ResultsPrintingTest, AnUnknownPageSizeNameTakesThePagesOwnSize)
{
    fDocument.Load(QStringLiteral("<body style=\"margin: 0\"><div style=\"width: 960px; height: 300px\">wide</div></body>"), QString());
    const QSizeF size = fDocument.PdfPageSize(QStringLiteral("no such size")).size(QPageSize::Point);
    // 960 pixels are 720 points, plus 10 mm of margin on either side.
    EXPECT_NEAR(size.width(), 720 + 2 * 28.35, 1);
    const QString file = fFolder.File(QStringLiteral("own.pdf"));
    fDocument.SaveAsPdf(file, fDocument.PdfPageSize(QStringLiteral("no such size")));
    EXPECT_TRUE(SamePageSize(ReadPdf(file).pageSize, size));
}

// The print dialog sets the printer's paper; the pages keep the margins.
TEST_F(ResultsPrintingTest, PrintingUsesThePrintersPaper)
{
    fDocument.Load(cResultsPage, QString());
    const struct {
        QPageSize::PageSizeId paper;
        QSizeF points;
    } cases[] = {{QPageSize::Letter, {612, 792}}, {QPageSize::A5, {419.53, 595.28}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QPageSize::key(c.paper).toStdString());
        const QString file = fFolder.File(QPageSize::key(c.paper) + QStringLiteral(".pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageSize(QPageSize(c.paper));
        fDocument.Print(printer);
        const TPdfFacts pdf = ReadPdf(file);
        EXPECT_TRUE(SamePageSize(pdf.pageSize, c.points)) << pdf.pageSize.width() << " x " << pdf.pageSize.height();
        EXPECT_TRUE(pdf.text.contains(QStringLiteral("Risk stays low.")));
        EXPECT_TRUE(pdf.images.contains(QSize(TGoalBar::cWidth, TGoalBar::cHeight)));
        EXPECT_NEAR(pdf.firstWordX, 28.35 + 6, 3) << "10 mm of margin";
    }
}

TEST_F(ResultsPrintingTest, ACancelledPrintDialogPrintsNothing)
{
    fDocument.Load(cResultsPage, QString());
    bool asked = false;
    const auto answer = AnswerDialog<QPrintDialog>([&asked](QPrintDialog& aDialog) {
        asked = true;
        aDialog.reject();
    });
    QStringList logged;
    EXPECT_FALSE(fDocument.PrintWithDialog(nullptr, QPageSize(QPageSize::A4),
                                           [&logged](const QString& anEvent, const QString& aMessage) {
                                               logged << anEvent + u'|' + aMessage;
                                           }));
    EXPECT_TRUE(asked);
    EXPECT_EQ(logged, QStringList()) << "the output file is guarded";
}

// The guard of the output file reaches into Qt's form by the names of its
// parts and of its check. Where one is missing, as in another version of
// Qt, Qt's own check could wait on the file for good: the event log says
// what is missing, and the dialog offers no output file.
TEST(PrintDialog, WhereQtsFormIsNotTheOneKnownTheDialogOffersNoOutputFile)
{
    const auto rename = [](const char* aName) {
        return [aName](QPrintDialog& aDialog) {
            aDialog.findChild<QWidget*>(QString::fromLatin1(aName))->setObjectName(QStringLiteral("renamed"));
        };
    };
    const struct {
        const char* what;
        std::function<void(QPrintDialog&)> change;
        const char* logged;
    } cases[] = {
        {"Qt's own form", [](QPrintDialog&) {}, nullptr},
        {"no field filename", rename("filename"), "field \"filename\""},
        {"no button fileBrowser", rename("fileBrowser"), "button \"fileBrowser\""},
        {"no list printers", rename("printers"), "list \"printers\""},
        {"Print not connected to Qt's check",
         [](QPrintDialog& aDialog) {
             ASSERT_TRUE(QObject::disconnect(aDialog.findChild<QDialogButtonBox*>(), SIGNAL(accepted()), &aDialog,
                                             SLOT(_q_checkFields())));
         },
         "_q_checkFields()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPrinter printer;
        QStringList logged;
        TPrintDialog dialog(&printer, nullptr, [&logged](const QString& anEvent, const QString& aMessage) {
            logged << anEvent + u'|' + aMessage;
        });
        c.change(dialog);
        dialog.show();
        QStringList printers;
        for (const QComboBox* list : dialog.findChildren<QComboBox*>()) {
            for (int i = 0; i < list->count(); ++i)
                printers << list->itemText(i);
        }
        const bool offered = printers.contains(QPrintDialog::tr("Print to File (PDF)"));
        if (!c.logged) {
            EXPECT_EQ(logged, QStringList());
            EXPECT_TRUE(offered);
        } else {
            ASSERT_EQ(logged.size(), 1);
            EXPECT_TRUE(logged.first().startsWith(u"printing|")) << logged.first().toStdString();
            EXPECT_TRUE(logged.first().contains(QLatin1String(c.logged))) << logged.first().toStdString();
            EXPECT_FALSE(offered);
        }
        dialog.hide();
    }
}

// A pipe is told by its kind alone, without opening it; a file whose
// opening blocks (held under a lease by the helper) is no answer once the
// wait is over, though the probe did try to open it. A plain file, a
// missing one and a folder answer, and the probe makes no file.
TEST(OutputFileProbe, TellsWhatBlocksWithoutWaitingForIt)
{
    using TAnswer = TOutputFileProbe::TAnswer;
    TTempDir folder;
    TOracleServer blockingFiles(QStringLiteral("blocking_files.py"), {folder.Path()});
    ASSERT_EQ(blockingFiles.Greeting(), QStringList{QStringLiteral("ready")});
    QFile plain(folder.File(QStringLiteral("plain.pdf")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct {
        const char* file;
        TAnswer answer;
    } cases[] = {{"plain.pdf", TAnswer::Answers}, {"missing.pdf", TAnswer::Answers}, {".", TAnswer::Answers},
                 {"pipe", TAnswer::NoPlainFile},  {"notes", TAnswer::NoAnswer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The wait is short: only a probe that does not answer waits it out.
        EXPECT_EQ(TOutputFileProbe::Probe(folder.File(QString::fromLatin1(c.file)), std::chrono::milliseconds(500)),
                  c.answer);
    }
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("missing.pdf"))));
    EXPECT_EQ(QString::fromUtf8(QJsonDocument(blockingFiles.Records()).toJson(QJsonDocument::Compact)),
              QStringLiteral("[\"notes opened\"]"));
}

// The threads of this process, as the system lists them.
int ThreadCount()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Each click on Print looks at the output file again. A file that does not
// answer keeps one look waiting, not one per click, and while it waits no
// other file is looked at; once it answers, looks start again.
TEST(OutputFileProbe, OneLookWaitsAtATime)
{
    using TAnswer = TOutputFileProbe::TAnswer;
    TTempDir folder;
    TOracleServer blockingFiles(QStringLiteral("blocking_files.py"), {folder.Path()});
    ASSERT_EQ(blockingFiles.Greeting(), QStringList{QStringLiteral("ready")});
    const QString notes = folder.File(QStringLiteral("notes"));
    const QString other = folder.File(QStringLiteral("other.pdf"));
    const int threads = ThreadCount();
    for (int click = 1; click <= 3; ++click) {
        SCOPED_TRACE(click);
        EXPECT_EQ(TOutputFileProbe::Probe(notes, std::chrono::milliseconds(300)), TAnswer::NoAnswer);
        EXPECT_LE(ThreadCount(), threads + 1);
    }
    EXPECT_EQ(TOutputFileProbe::Probe(other, std::chrono::milliseconds(300)), TAnswer::EarlierLookWaits);
    EXPECT_LE(ThreadCount(), threads + 1);

    // The helper lets go of the file: the look that waited opens it and ends.
    blockingFiles.Records();
    EXPECT_EQ(TOutputFileProbe::Probe(notes, std::chrono::seconds(60)), TAnswer::Answers);
    EXPECT_EQ(TOutputFileProbe::Probe(other, std::chrono::seconds(60)), TAnswer::Answers);
}

TEST_F(ResultsPrintingTest, AFailedWriteRaisesAndLeavesNoFile)
{
    fDocument.Load(cResultsPage, QString());
    const QString file = fFolder.File(QStringLiteral("missing folder/results.pdf"));
    EXPECT_THROW(fDocument.SaveAsPdf(file, QPageSize(QPageSize::A4)), EResultsPrintError);
    EXPECT_FALSE(QFile::exists(file));
}

TEST(ResultsPrinting, PageSizeNamesAndTheProposedFileName)
{
    EXPECT_EQ(TResultsDocument::PageSizeByName(QStringLiteral("A4")), QPageSize(QPageSize::A4));
    EXPECT_EQ(TResultsDocument::PageSizeByName(QStringLiteral("LETTER")), QPageSize(QPageSize::Letter));
    EXPECT_EQ(TResultsDocument::PageSizeByName(QStringLiteral("Legal")), QPageSize(QPageSize::Legal));
    EXPECT_FALSE(TResultsDocument::PageSizeByName(QStringLiteral("no such size")));
    EXPECT_FALSE(TResultsDocument::PageSizeByName(QString()));
    EXPECT_EQ(TResultsDocument::PrintPageSize(QStringLiteral("legal")), QPageSize(QPageSize::Legal));
    EXPECT_EQ(TResultsDocument::ProposedPdfName(QStringLiteral("results"), QDate(2019, 2, 9)),
              QStringLiteral("results_2019.02.09.pdf"));
}

// Letter where the locale's territory uses it or its measures are those of
// the United States; A4 elsewhere, also for the C locale.
TEST(ResultsPrinting, TheLocalesPaper)
{
    const struct {
        const char* locale;
        QPageSize::PageSizeId paper;
    } cases[] = {{"en_US", QPageSize::Letter}, {"es_US", QPageSize::Letter}, {"fr_CA", QPageSize::Letter},
                 {"es_MX", QPageSize::Letter}, {"en_PH", QPageSize::Letter}, {"en_GB", QPageSize::A4},
                 {"de_DE", QPageSize::A4},     {"he_IL", QPageSize::A4},     {"en_AU", QPageSize::A4},
                 {"C", QPageSize::A4}};
    for (const auto& c : cases) {
        EXPECT_EQ(TResultsDocument::LocalePageSize(QLocale(QString::fromLatin1(c.locale))).id(), c.paper) << c.locale;
    }
}

TEST(ResultsPrinting, TheSaveDialogProposesTheNameAndAddsTheExtension)
{
    TTempDir folder;
    const QString proposed = folder.File(QStringLiteral("results_2019.02.09.pdf"));
    auto answer = AnswerSaveDialog([](QFileDialog& aDialog) { aDialog.reject(); });
    EXPECT_EQ(TResultsDocument::AskPdfFileName(nullptr, proposed), QString());

    answer = AnswerSaveDialog([](QFileDialog& aDialog) { QMetaObject::invokeMethod(&aDialog, "accept"); });
    EXPECT_EQ(TResultsDocument::AskPdfFileName(nullptr, proposed), proposed);

    answer = AnswerSaveDialog([](QFileDialog& aDialog) {
        aDialog.selectFile(QStringLiteral("mine"));
        QMetaObject::invokeMethod(&aDialog, "accept");
    });
    EXPECT_EQ(TResultsDocument::AskPdfFileName(nullptr, proposed), folder.File(QStringLiteral("mine.pdf")));
}

// Types aText into the save dialog's file name field and accepts it, saying
// yes to replacing a file when aReplace; a dialog that stays open is then
// cancelled, after aStillOpen has seen it. The file chosen.
QString SaveAs(const QString& aProposed, const QString& aText, bool aReplace,
               const std::function<void(QFileDialog&)>& aStillOpen = {})
{
    const auto answer = AnswerSaveDialog([=](QFileDialog& aDialog) {
        aDialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(aText);
        const auto replace = AnswerDialog<QMessageBox>([aReplace](QMessageBox& aBox) {
            aBox.button(aReplace ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        QMetaObject::invokeMethod(&aDialog, "accept");
        if (aDialog.isVisible()) {
            if (aStillOpen)
                aStillOpen(aDialog);
            aDialog.reject();
        }
    });
    return TResultsDocument::AskPdfFileName(nullptr, aProposed);
}

// Quotation marks are part of the one name typed: it gets the extension
// when it has none, "~/" is the home folder, a folder's name opens that
// folder, and an existing file is replaced only when the user says so.
TEST(ResultsPrinting, TheSaveDialogTakesANameWithQuotationMarksAsOneName)
{
    TTempUserFolders user;
    const QString home = user.Folder("HOME");
    TTempDir folder;
    const QString proposed = folder.File(QStringLiteral("results.pdf"));
    ASSERT_TRUE(QDir(folder.Path()).mkdir(QStringLiteral("sub \"q\"")));
    QFile existing(folder.File(QStringLiteral("old \"q\".pdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    const struct {
        const char* typed;
        bool replace;
        QString chosen;
    } cases[] = {
        {"name \"q\"", false, folder.File(QStringLiteral("name \"q\".pdf"))},
        {"~/Docs \"q\".pdf", false, home + QStringLiteral("/Docs \"q\".pdf")},
        {"old \"q\".pdf", true, existing.fileName()},
        {"old \"q\".pdf", false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SaveAs(proposed, QString::fromUtf8(c.typed), c.replace), c.chosen);
    }
    QString shown;
    EXPECT_EQ(SaveAs(proposed, QStringLiteral("sub \"q\""), false,
                     [&shown](QFileDialog& aDialog) { shown = aDialog.directory().absolutePath(); }),
              QString());
    EXPECT_EQ(shown, folder.File(QStringLiteral("sub \"q\"")));
}

}  // namespace
