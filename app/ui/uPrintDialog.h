#pragma once
// TPrintDialog: Qt's print dialog, with its "Output file" field mended.
//
// The field completes names from a file model of its own, which would read
// the files it lists to tell their type (see TFileIconsByName); it lists
// them by name alone here. Its browse button opens TSaveFileDialog, which
// takes a name with quotation marks as the one name it is.

#include <QPrintDialog>

class QLineEdit;

class TPrintDialog : public QPrintDialog {
public:
    TPrintDialog(QPrinter* aPrinter, QWidget* aParent);

private:
    void BrowseOutputFile(QLineEdit& anOutputFile);
};
