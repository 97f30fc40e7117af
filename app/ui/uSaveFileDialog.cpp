#include "app/ui/uSaveFileDialog.h"

#include "app/ui/uFileIconsByName.h"

TSaveFileDialog::TSaveFileDialog(QWidget* aParent, const QString& aCaption) : QFileDialog(aParent, aCaption)
{
    setAcceptMode(AcceptSave);
    setIconProvider(&TFileIconsByName::Shared());
}

QString TSaveFileDialog::ChosenFile() const
{
    return selectedFiles().value(0);
}
