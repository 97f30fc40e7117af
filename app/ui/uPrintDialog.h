#pragma once
// TPrintDialog: Qt's print dialog, with its "Output file" field mended.
//
// The field completes names from a file model of its own, which would read
// the files it lists to tell their type (see TFileIconsByName); it lists
// them by name alone here. Its browse button opens TSaveFileDialog, which
// takes a name with quotation marks as the one name it is. Before Qt's own
// check opens the output file, TOutputFileProbe looks at it: a file that is
// no plain file (a named pipe, a device), or one that does not answer in a
// short while (under another program's lease, on a hung network share), is
// refused, and the dialog stays open for another name. So is any file
// while the look at one that did not answer still waits.
//
// The mending reaches into Qt's form by the names of its parts and of its
// check. Where one is missing (another version of Qt), the event log says
// so and the dialog offers no output file at all.

#include <QPrintDialog>
#include <QString>
#include <functional>

class QComboBox;
class QLineEdit;

class TPrintDialog : public QPrintDialog {
public:
    using TLogEvent = std::function<void(const QString& anEvent, const QString& aMessage)>;

    TPrintDialog(QPrinter* aPrinter, QWidget* aParent, TLogEvent aLogEvent);

    void setVisible(bool aVisible) override;

private:
    // Mends the form; where Qt's form is not the one known, what differs.
    QString MendOutputFile();
    void BrowseOutputFile(QLineEdit& anOutputFile, QComboBox& aPrinters);
    // Qt's check of the fields, after the output file's.
    void CheckFields(const QLineEdit& anOutputFile);

    TLogEvent fLogEvent;
    bool fMended = false;
};
