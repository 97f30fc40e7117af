#pragma once
// TPrintDialog: Qt's print dialog, with its "Output file" field mended.
//
// The field completes names from a file model of its own, which would read
// the files it lists to tell their type (see TFileIconsByName); it lists
// them by name alone here. Its browse button opens TSaveFileDialog, which
// takes a name with quotation marks as the one name it is. An output file
// that is no plain file (a named pipe, a device) is refused before Qt's own
// check opens it, which would wait for a reader for good.

#include <QPrintDialog>

class QLineEdit;

class TPrintDialog : public QPrintDialog {
public:
    TPrintDialog(QPrinter* aPrinter, QWidget* aParent);

private:
    void BrowseOutputFile(QLineEdit& anOutputFile);
    // Qt's check of the fields, after the output file's.
    void CheckFields(const QLineEdit& anOutputFile);
};
