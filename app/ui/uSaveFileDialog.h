#pragma once
// TSaveFileDialog: the dialog in which the user names a file to write.
//
// It lists folders without reading the files in them (TFileIconsByName), and
// the name typed is one name, quotation marks and all: Qt's own dialog reads
// quoted words as a list of names and would write the first of them, in
// another place. As in Qt's dialog, a name without an extension gets the
// default suffix, a folder's name opens that folder, and an existing file is
// replaced only when the user says so (unless DontConfirmOverwrite is set).

#include <QFileDialog>

class TSaveFileDialog : public QFileDialog {
public:
    explicit TSaveFileDialog(QWidget* aParent, const QString& aCaption = QString());

    // The file the user chose, once the dialog is accepted.
    QString ChosenFile() const;

    void accept() override;

private:
    // The typed text as one file name, from the folder shown.
    QString TypedFile(const QString& aText) const;

    QString fQuotedChoice;
};
