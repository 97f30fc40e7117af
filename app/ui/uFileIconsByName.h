#pragma once
// TFileIconsByName: the icons and type names the program's file dialogs show
// for the files they list, told from each file's name and kind alone.
//
// Qt's own providers learn a file's type from its first bytes, on the
// window's thread: a listed file whose reading blocks (/proc/kmsg, a file of
// a hung network share) would hang the window for good. This one never opens
// a listed file.

#include <QFileIconProvider>
#include <QMimeDatabase>

class TFileIconsByName : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& aInfo) const override;
    QString type(const QFileInfo& aInfo) const override;

    // The one provider of the program. A dialog's file model keeps using it
    // until the model is deleted, which may come after its dialog, so it is
    // never freed.
    static TFileIconsByName& Shared();

private:
    QMimeType TypeByName(const QFileInfo& aInfo) const;

    QMimeDatabase fMimeTypes;
};
