#pragma once
// Path joins, special folders, valid file names, and finding files that were
// moved: through a table of moved files registered at run time, sibling and
// program folders, the user (through a host's dialog), and a per-user
// lost-and-found file that remembers where a lost folder's files were found.
//
// Paths use "/"; a "full path" is an absolute one. Special folders come from
// the XDG folders: the desktop, the user's data folder for local application
// data, and /opt for the program files folders. The class variables are set
// up by ClassInit at start-up and released by ClassDone at exit.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

// File name (without folder) to the full path it was moved to.
using TMovedFileDictionary = QHash<QString, QString>;

// A host's open-file dialog with the given title, opening in aFolder with
// aFileName offered; true with the picked file's full name, false when cancelled.
using TMissingFileAsker =
    std::function<bool(const QString& aTitle, const QString& aFolder, const QString& aFileName, QString& aPicked)>;

class TZorvFileUtils {
public:
    TZorvFileUtils() = delete;

    // A further folder in which ResolveFilename looks; set by its users.
    static QString gFilePath;

    static void ClassInit();
    static void ClassDone();

    // Joins the parts; a part that is a full path replaces what comes before it.
    static QString CombinePath(const QString& aPart0, const QString& aPart1, bool aIncludeTrailingDelimiter);
    static QString CombinePath(const QString& aPart0, const QString& aPart1, const QString& aPart2,
                               bool aIncludeTrailingDelimiter);
    static QString CombinePath(const QString& aPart0, const QString& aPart1, const QString& aPart2,
                               const QString& aPart3, bool aIncludeTrailingDelimiter);

    // Each with a trailing delimiter.
    static QString GetDesktopPath();
    static QString GetProgramFilesPath();
    static QString GetProgramFilesX86Path();
    static QString GetLocalAppDataPath();

    // Replaces the file only once every byte is written, so a failure leaves
    // the old file as it was; raises EFOpenError or EWriteError.
    static void SaveFileAtomically(const QString& aFileName, const QByteArray& aBytes);

    static void RegisterMovedFile(const QString& aFn, const QString& aNewPath);

    // aOldPath's place under aTryPath: the try path's folders down to the
    // deepest folder name the two share (matched without regard to case),
    // then the old path's folders below it; aTryPath when they share none or
    // that folder does not exist.
    static QString MovedPath(const QString& aTryPath, const QString& aOldPath);
    // aNewPath with its trailing parts that equal aOldPath's replaced by "*".
    static QString PathDifference(const QString& aNewPath, const QString& aOldPath);
    // Undoes PathDifference against another old path.
    static QString BuildPathFromDifference(const QString& aDiffPath, const QString& aOldPath);

    // Creates and names aPath + "_T" + n + aExt for the smallest n from 0 that
    // did not exist; creating it exclusively leaves no gap for another
    // process to claim the name. Raises EFOpenError when it cannot be created.
    static QString UniqueTempFilename(const QString& aPath, const QString& aExt);
    static bool FindRealFilePath(QString& aFn, const QString& aSiblingFn);
    static bool FindRealDir(QString& aDir, const QString& aSiblingFn);
    // A name for aDir + name + aExt: control characters dropped, characters
    // no file system takes replaced by "_", at most 260 characters in all,
    // never a name made only of dots; with aUnique, counted up until free.
    static QString MakeValidFilename(const QString& aDir, const QString& aFn, const QString& aExt, bool aUnique);

    // The lines lostFolder=foundFolder of the lost-and-found file; empty without one.
    static QStringList GetLostAndFoundFilePaths();
    // Records that the files of aLostFn's folder are found in aFoundFn's folder.
    static void SaveLostAndFoundFilePath(const QString& aLostFn, const QString& aFoundFn);
    // Asks the host's dialog; without one the file is not found.
    static bool AskForMissingFile(const QString& aOriginalFn, QString& aNewFn, bool aSaveToLostAndFound);
    static void SetMissingFileAsker(TMissingFileAsker aAsker);
    static bool ResolveFilename(QString& aFn, const QString& aRelPathToFile);

private:
    static QString FoundInLostAndFound(const QString& aFn);

    static QString fAppName;
    static QString fOrganizationName;
    static TMovedFileDictionary fRegisteredMovedFiles;
    static TMissingFileAsker fMissingFileAsker;
};
