#include "app/ui/uSaveFileDialog.h"

#include "app/ui/uFileIconsByName.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

TSaveFileDialog::TSaveFileDialog(QWidget* aParent, const QString& aCaption) : QFileDialog(aParent, aCaption)
{
    setAcceptMode(AcceptSave);
    setIconProvider(&TFileIconsByName::Shared());
}

QString TSaveFileDialog::ChosenFile() const
{
    return fQuotedChoice.isEmpty() ? selectedFiles().value(0) : fQuotedChoice;
}

void TSaveFileDialog::accept()
{
    // A platform's own dialog has no such field and takes the name as typed.
    auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    fQuotedChoice.clear();
    if (!field || !field->text().contains(u'"')) {
        QFileDialog::accept();
        return;
    }
    const QString file = TypedFile(field->text());
    const QFileInfo info(file);
    if (info.isDir()) {
        setDirectory(file);
        field->clear();
        return;
    }
    // Qt's own words, in the user's language.
    if (info.exists() && !testOption(DontConfirmOverwrite) &&
        QMessageBox::warning(this, windowTitle(),
                             QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    fQuotedChoice = file;
    QDialog::accept();
}

QString TSaveFileDialog::TypedFile(const QString& aText) const
{
    QString file = directory().absoluteFilePath(aText);
    // As in Qt's dialog, "~/" is the home folder unless the folder shown
    // holds a "~" of its own.
    if (aText.startsWith(u"~/") && !QFileInfo::exists(file))
        file = QDir::home().absoluteFilePath(aText.mid(2));
    const QFileInfo info(file);
    if (!defaultSuffix().isEmpty() && !info.isDir() && !info.fileName().contains(u'.'))
        file += u'.' + defaultSuffix();
    return file;
}
