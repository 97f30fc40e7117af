#include "app/ui/uPrintDialog.h"

#include "app/ui/uFileIconsByName.h"
#include "app/ui/uSaveFileDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QLineEdit>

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
