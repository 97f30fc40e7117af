/*
 * Extends Qt's print dialog so that the window's thread never opens an output file that may block.
 * Before the first show it finds Qt's internal form widgets by their object names. It moves Print
 * from Qt's private field check to CheckFields, and the browse button to BrowseOutputFile.
 * CheckFields first probes the file on a thread of its own and hands over to Qt's check only when
 * the file answers. If any expected part is missing, the dialog logs what differs and withdraws
 * printing to a file.
 */
#include "app/ui/uPrintDialog.h"

#include "app/ui/uCaptions.h"
#include "app/ui/uFileIconsByName.h"
#include "app/ui/uMessageBoxes.h"
#include "app/ui/uOutputFileProbe.h"
#include "app/ui/uSaveFileDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <utility>

TPrintDialog::TPrintDialog(QPrinter* aPrinter, QWidget* aParent, TLogEvent aLogEvent)
    : QPrintDialog(aPrinter, aParent), fLogEvent(std::move(aLogEvent))
{
}

// Qt fills its form in as the dialog is shown: whether it offers an output
// file is settled before then.
void TPrintDialog::setVisible(bool aVisible)
{
    // std::exchange sets the flag and returns its old value, so the form is mended on the first
    // show only, however often the dialog is shown again.
    if (aVisible && !std::exchange(fMended, true)) {
        const QString differs = MendOutputFile();
        if (!differs.isEmpty()) {
            fLogEvent(QStringLiteral("printing"),
                      QStringLiteral("The print dialog offers no output file: Qt's form is not the one known (%1).")
                          .arg(differs));
            // Without the mended form, Qt's own check would open the file on the window's thread,
            // so the file choice is taken away instead.
            setOption(QAbstractPrintDialog::PrintToFile, false);
        }
    }
    QPrintDialog::setVisible(aVisible);
}

QString TPrintDialog::MendOutputFile()
{
    // These names and the slot below belong to Qt's internal form. Each one that is not found
    // turns its entry below to false.
    auto* outputFile = findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* browse = findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
    auto* printers = findChild<QComboBox*>(QStringLiteral("printers"));
    auto* buttons = findChild<QDialogButtonBox*>();
    QCompleter* completer = outputFile ? outputFile->completer() : nullptr;
    auto* files = completer ? qobject_cast<QFileSystemModel*>(completer->model()) : nullptr;
    // The first missing part in this order is the one reported.
    const std::pair<bool, const char*> parts[] = {
        {outputFile != nullptr, "no field \"filename\""},
        {browse != nullptr, "no button \"fileBrowser\""},
        {printers != nullptr, "no list \"printers\""},
        {buttons != nullptr, "no buttons"},
        {files != nullptr, "no file model completing the output file"},
        {metaObject()->indexOfSlot("_q_checkFields()") >= 0, "no check _q_checkFields()"},
    };
    for (const auto& [found, part] : parts) {
        if (!found)
            return QString::fromUtf8(part);
    }
    files->setIconProvider(&TFileIconsByName::Shared());
    // Print runs Qt's check of the fields, which opens the output file.
    if (!disconnect(buttons, SIGNAL(accepted()), this, SLOT(_q_checkFields())))
        return QStringLiteral("Print not connected to _q_checkFields()");
    // outputFile and printers are children of the dialog, and the connection's context is this, so
    // the pointers outlive every call.
    connect(buttons, &QDialogButtonBox::accepted, this, [this, outputFile] { CheckFields(*outputFile); });
    // Removing every receiver of clicked takes out Qt's own browse handler. False means there was
    // none to remove.
    if (!disconnect(browse, &QAbstractButton::clicked, nullptr, nullptr))
        return QStringLiteral("the browse button not connected");
    connect(browse, &QAbstractButton::clicked, this,
            [this, outputFile, printers] { BrowseOutputFile(*outputFile, *printers); });
    return {};
}

void TPrintDialog::CheckFields(const QLineEdit& anOutputFile)
{
    const QString fileName = anOutputFile.text();
    // A disabled field is not probed and counts as answering.
    const TOutputFileProbe::TAnswer answer =
        anOutputFile.isEnabled() ? TOutputFileProbe::Probe(fileName) : TOutputFileProbe::TAnswer::Answers;
    if (answer == TOutputFileProbe::TAnswer::NoPlainFile) {
        // In Qt's own words, as its check says of a file it cannot write.
        QMessageBox::warning(this, windowTitle(),
                             QPrintDialog::tr("File %1 is not writable.\nPlease choose a different file name.").arg(fileName));
        return;
    }
    if (answer == TOutputFileProbe::TAnswer::NoAnswer) {
        TMessageBoxes::Show(this, TMessageKind::Warning,
                            TMessageText::WithPath(Caption(QStringLiteral("TformMain.msgOutputFileNoAnswer"),
                                                           QStringLiteral("The file \"%1\" does not answer: another program "
                                                                          "holds it, or it lies on a network share that is "
                                                                          "down. Please choose another file.")),
                                                   QDir::toNativeSeparators(fileName)));
        return;
    }
    if (answer == TOutputFileProbe::TAnswer::EarlierLookWaits) {
        TMessageBoxes::Show(this, TMessageKind::Warning,
                            TMessageText::WithPath(Caption(QStringLiteral("TformMain.msgOutputFileEarlierNoAnswer"),
                                                           QStringLiteral("The file \"%1\" cannot be looked at now: the "
                                                                          "program still waits for another file that does "
                                                                          "not answer. Please try again later.")),
                                                   QDir::toNativeSeparators(fileName)));
        return;
    }
    // Only an answering file reaches Qt's check. It is called by name because the slot is not
    // public, and it may then open the file.
    QMetaObject::invokeMethod(this, "_q_checkFields");
}

// As Qt's browse button does: the file chosen fills the field, and the
// printer that writes a PDF file is chosen; replacing a file is asked when
// the dialog is accepted.
void TPrintDialog::BrowseOutputFile(QLineEdit& anOutputFile, QComboBox& aPrinters)
{
    TSaveFileDialog dialog(this, QPrintDialog::tr("Print To File ..."));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(anOutputFile.text());
    // An empty choice is treated like a cancel, and the field keeps its text.
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenFile().isEmpty())
        return;
    anOutputFile.setText(dialog.ChosenFile());
    // The entry is found by Qt's translated label. If it is not found, the printer choice stays as
    // it was.
    const int toFile = aPrinters.findText(QPrintDialog::tr("Print to File (PDF)"));
    if (toFile >= 0)
        aPrinters.setCurrentIndex(toFile);
}
