#pragma once
// TSaveFileDialog: the dialog in which the user names a file to write.
//
// It lists folders without reading the files in them (TFileIconsByName).

#include <QFileDialog>

class TSaveFileDialog : public QFileDialog {
public:
    explicit TSaveFileDialog(QWidget* aParent, const QString& aCaption = QString());

    // The file the user chose, once the dialog is accepted.
    QString ChosenFile() const;
};
