#include "app/ui/uPrintDialog.h"

#include "app/ui/uFileIconsByName.h"
#include "app/ui/uSaveFileDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>

TPrintDialog::TPrintDialog(QPrinter* aPrinter, QWidget* aParent) : QPrintDialog(aPrinter, aParent)
{
    // The names are those of Qt's own form; a platform's own dialog has none.
    auto* outputFile = findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!outputFile)
        return;
    if (QCompleter* completer = outputFile->completer()) {
        if (auto* files = qobject_cast<QFileSystemModel*>(completer->model()))
            files->setIconProvider(&TFileIconsByName::Shared());
    }
    if (auto* browse = findChild<QAbstractButton*>(QStringLiteral("fileBrowser"))) {
        disconnect(browse, &QAbstractButton::clicked, nullptr, nullptr);
        connect(browse, &QAbstractButton::clicked, this, [this, outputFile] { BrowseOutputFile(*outputFile); });
    }
    // Print runs Qt's check of the fields, which opens the output file.
    auto* buttons = findChild<QDialogButtonBox*>();
    if (buttons && metaObject()->indexOfSlot("_q_checkFields()") >= 0) {
        disconnect(buttons, SIGNAL(accepted()), this, SLOT(_q_checkFields()));
        connect(buttons, &QDialogButtonBox::accepted, this, [this, outputFile] { CheckFields(*outputFile); });
    }
}

void TPrintDialog::CheckFields(const QLineEdit& anOutputFile)
{
    const QFileInfo file(anOutputFile.text());
    if (anOutputFile.isEnabled() && file.exists() && !file.isFile() && !file.isDir()) {
        // In Qt's own words, as its check says of a file it cannot write.
        QMessageBox::warning(this, windowTitle(),
                             QPrintDialog::tr("File %1 is not writable.\nPlease choose a different file name.")
                                 .arg(anOutputFile.text()));
        return;
    }
    QMetaObject::invokeMethod(this, "_q_checkFields");
}

// As Qt's browse button does: the file chosen fills the field, and the
// printer that writes a PDF file is chosen; replacing a file is asked when
// the dialog is accepted.
void TPrintDialog::BrowseOutputFile(QLineEdit& anOutputFile)
{
    TSaveFileDialog dialog(this, QPrintDialog::tr("Print To File ..."));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(anOutputFile.text());
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenFile().isEmpty())
        return;
    anOutputFile.setText(dialog.ChosenFile());
    if (auto* printers = findChild<QComboBox*>(QStringLiteral("printers"))) {
        const int toFile = printers->findText(QPrintDialog::tr("Print to File (PDF)"));
        if (toFile >= 0)
            printers->setCurrentIndex(toFile);
    }
}
