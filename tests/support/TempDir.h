#pragma once
// A fresh folder per test, removed with everything in it afterwards.

#include <QString>
#include <QTemporaryDir>

class TTempDir {
public:
    TTempDir();
    QString Path() const { return fDir.path(); }
    QString File(const QString& aName) const { return fDir.filePath(aName); }

private:
    QTemporaryDir fDir;
};
