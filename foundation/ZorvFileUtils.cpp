/*
 * Finds files and folders that may have moved, joins "/" paths and writes whole files.
 * ResolveFilename tries the given name, then either a registered move from fRegisteredMovedFiles
 * or the current, program and gFilePath folders, and last the lost-and-found file.
 * AskForMissingFile feeds that file through the host's dialog set by SetMissingFileAsker, and
 * SaveLostAndFoundFilePath rewrites it through SaveFileAtomically. The class variables are shared
 * by every call, and the lost-and-found file lives under the organization and application names
 * that ClassInit sets, so ClassInit has to run before any of these.
 */
#include "foundation/ZorvFileUtils.h"

#include "foundation/ZorvApplicationAccess.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvPath.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

// ResolveFilename reaches this only through inFolder, so while it is empty (as ClassInit and
// ClassDone leave it) its candidates are plain names taken against the current folder.
QString TZorvFileUtils::gFilePath;
QString TZorvFileUtils::fAppName;
QString TZorvFileUtils::fOrganizationName;
// Keyed by the bare file name, as ResolveFilename looks it up; a second RegisterMovedFile for the
// same name replaces the first.
TMovedFileDictionary TZorvFileUtils::fRegisteredMovedFiles;
// Neither ClassInit nor ClassDone touches this, so a dialog set once stays in place through them.
TMissingFileAsker TZorvFileUtils::fMissingFileAsker;

namespace {

const QString& delimiter()
{
    static const QString slash = QStringLiteral("/");
    return slash;
}

QString includeTrailingDelimiter(const QString& aPath)
{
    return aPath.endsWith(u'/') ? aPath : aPath + u'/';
}

// The folder part with its trailing delimiter; empty for a bare name.
QString extractFilePath(const QString& aFn)
{
    return aFn.left(aFn.lastIndexOf(u'/') + 1);
}

QString extractFileName(const QString& aFn)
{
    // For "a/b/c.txt" the last delimiter is at 3 and this gives "c.txt"; with no delimiter the
    // index -1 becomes 0 and the whole name comes back.
    return aFn.mid(aFn.lastIndexOf(u'/') + 1);
}

QString expandFileName(const QString& aFn)
{
    // A relative name is taken against the process's current folder at the time of the call, and
    // cleanPath folds "." and ".." parts, so "../x" from /home/u gives /home/x.
    return QDir::cleanPath(QDir::current().absoluteFilePath(aFn));
}

// A name in a folder; the folder may come with or without its delimiter.
QString inFolder(const QString& aFolder, const QString& aName)
{
    return aFolder.isEmpty() ? aName : includeTrailingDelimiter(aFolder) + aName;
}

bool fileExists(const QString& aPath)
{
    // isFile is false for folders as well as for missing paths, so a folder with the wanted name
    // never counts as a found file.
    return QFileInfo(aPath).isFile();
}

bool dirExists(const QString& aPath)
{
    return QFileInfo(aPath).isDir();
}

// joinTwo("/a", "b") is "/a/b", joinTwo("/a", "/b") is "/b", and an empty part leaves the path as
// it was.
QString joinTwo(const QString& aPath, const QString& aPart)
{
    if (aPart.isEmpty())
        return aPath;
    if (aPath.isEmpty() || QDir::isAbsolutePath(aPart))
        return aPart;
    return includeTrailingDelimiter(aPath) + aPart;
}

// Folds the parts left to right from an empty path, so empty parts drop out and the first nonempty
// part is taken as given; the trailing delimiter is added once at the end, making an all-empty
// join "/".
QString joined(std::initializer_list<QString> aParts, bool aIncludeTrailingDelimiter)
{
    QString path;
    for (const QString& part : aParts)
        path = joinTwo(path, part);
    return aIncludeTrailingDelimiter ? includeTrailingDelimiter(path) : path;
}

QStringList pathParts(const QString& aPath)
{
    QStringList parts;
    TZorvStringUtils::Tokenize(parts, delimiter(), aPath);
    return parts;
}


bool isDotsOnly(const QString& aName)
{
    // True for ".", ".." and any longer run of dots; false for the empty string.
    return !aName.isEmpty() && std::all_of(aName.cbegin(), aName.cend(), [](QChar c) { return c == u'.'; });
}

// The name of a lostFolder=foundFolder line, matched as a string list matches
// names: in the user locale's way, without regard to case.
bool hasName(const QString& aLine, const QString& aName)
{
    // Only the first "=" splits the line, so the name is the text before it and the found folder
    // may contain further "=".
    const qsizetype equals = aLine.indexOf(u'=');
    return equals >= 0 && TZorvTextCompare::LocaleSame(aLine.left(equals), aName);
}

QString lostAndFoundFileName()
{
    // Depends on fOrganizationName and fAppName, so it names the file under the folder that
    // ClassInit's settings point at.
    return TZorvFileUtils::GetLocalAppDataPath() + QStringLiteral("LostAndFoundPaths.txt");
}

}  // namespace

void TZorvFileUtils::SaveFileAtomically(const QString& aFileName, const QByteArray& aBytes)
{
    // QSaveFile writes to a temporary file and replaces aFileName only on commit; if a throw
    // leaves it uncommitted, its destructor discards the temporary file.
    QSaveFile file(aFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFOpenError(QStringLiteral("Cannot create file \"%1\". %2").arg(aFileName, file.errorString()));
    // The size check comes before commit so a short write is refused instead of replacing the file
    // with partial data.
    if (file.write(aBytes) != aBytes.size() || !file.commit())
        throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(aFileName, file.errorString()));
}

void TZorvFileUtils::ClassInit()
{
    gFilePath.clear();
    fAppName = TZorvApplicationAccess::AppTitle();
    fOrganizationName = QStringLiteral("Tessavane");
    // Each start begins with no registered moves, while fMissingFileAsker is kept.
    fRegisteredMovedFiles.clear();
}

void TZorvFileUtils::ClassDone()
{
    gFilePath.clear();
    fAppName.clear();
    fOrganizationName.clear();
    fRegisteredMovedFiles.clear();
}

QString TZorvFileUtils::CombinePath(const QString& aPart0, const QString& aPart1, bool aIncludeTrailingDelimiter)
{
    return joined({aPart0, aPart1}, aIncludeTrailingDelimiter);
}

QString TZorvFileUtils::CombinePath(const QString& aPart0, const QString& aPart1, const QString& aPart2,
                                    bool aIncludeTrailingDelimiter)
{
    return joined({aPart0, aPart1, aPart2}, aIncludeTrailingDelimiter);
}

QString TZorvFileUtils::CombinePath(const QString& aPart0, const QString& aPart1, const QString& aPart2,
                                    const QString& aPart3, bool aIncludeTrailingDelimiter)
{
    return joined({aPart0, aPart1, aPart2, aPart3}, aIncludeTrailingDelimiter);
}

QString TZorvFileUtils::GetDesktopPath()
{
    return includeTrailingDelimiter(TZorvPath::UserFolder(QStandardPaths::DesktopLocation));
}

// Programs installed beside the system's own go to /opt on Linux; there is
// no separate folder for 32-bit programs.
QString TZorvFileUtils::GetProgramFilesPath()
{
    return QStringLiteral("/opt/");
}

QString TZorvFileUtils::GetProgramFilesX86Path()
{
    return GetProgramFilesPath();
}

QString TZorvFileUtils::GetLocalAppDataPath()
{
    // With a data folder D, organization O and application A this gives "D/O/A/"; before ClassInit
    // the empty names drop out of the join.
    return CombinePath(TZorvPath::UserFolder(QStandardPaths::GenericDataLocation), fOrganizationName,
                       fAppName, true);
}

void TZorvFileUtils::RegisterMovedFile(const QString& aFn, const QString& aNewPath)
{
    fRegisteredMovedFiles.insert(aFn, aNewPath);
}

QString TZorvFileUtils::MovedPath(const QString& aTryPath, const QString& aOldPath)
{
    const QStringList tryParts = pathParts(aTryPath);
    const QStringList oldParts = pathParts(aOldPath);
    // Walks the old path from its deepest part upward, so the deepest shared name wins; inside the
    // try path find_if takes that name's first, shallowest match.
    for (qsizetype j = oldParts.size() - 1; j >= 0; --j) {
        // An empty part (a leading or trailing delimiter) names no folder to meet at.
        if (oldParts[j].isEmpty())
            continue;
        const auto match = std::find_if(tryParts.cbegin(), tryParts.cend(), [&](const QString& part) {
            return TZorvTextCompare::UnicodeSame(part, oldParts[j]);
        });
        if (match == tryParts.cend())
            continue;
        const qsizetype k = match - tryParts.cbegin();
        // The try path's parts through the match, then the old path's parts below it: with try
        // /new/proj and old /old/proj/data, "data" has no match but "proj" does, so "data" goes
        // under the try path's "proj".
        const QString moved = TZorvStringUtils::UnTokenize(tryParts.mid(0, k + 1) + oldParts.mid(j + 1), delimiter());
        // Only the deepest shared name is tried; if its result is no folder, shallower names are
        // not tried.
        return dirExists(moved) ? moved : aTryPath;
    }
    return aTryPath;
}

QString TZorvFileUtils::PathDifference(const QString& aNewPath, const QString& aOldPath)
{
    QStringList newParts = pathParts(aNewPath);
    const QStringList oldParts = pathParts(aOldPath);
    const qsizetype count = std::min(newParts.size(), oldParts.size());
    for (qsizetype i = 1; i <= count; ++i) {
        QString& part = newParts[newParts.size() - i];
        // Exact, case-sensitive comparison, unlike MovedPath's case-blind matching.
        if (part != oldParts[oldParts.size() - i])
            break;
        if (!part.isEmpty())
            part = QStringLiteral("*");
    }
    return TZorvStringUtils::UnTokenize(newParts, delimiter());
}

QString TZorvFileUtils::BuildPathFromDifference(const QString& aDiffPath, const QString& aOldPath)
{
    QStringList parts = pathParts(aDiffPath);
    const QStringList oldParts = pathParts(aOldPath);
    const qsizetype count = std::min(parts.size(), oldParts.size());
    for (qsizetype i = 1; i <= count; ++i) {
        QString& part = parts[parts.size() - i];
        if (part == u"*")
            part = oldParts[oldParts.size() - i];
        else if (!part.isEmpty())
            break;
    }
    return TZorvStringUtils::UnTokenize(parts, delimiter());
}

QString TZorvFileUtils::UniqueTempFilename(const QString& aPath, const QString& aExt)
{
    for (quint32 n = 0;; ++n) {
        const QString name = aPath + QStringLiteral("_T") + QString::number(n) + aExt;
        // O_EXCL makes each try a single create-if-absent, failing with EEXIST when the name is
        // taken, which moves on to the next n.
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Any other error, such as a missing folder or no permission, would repeat for every n, so
        // it ends the search with an exception.
        if (errno != EEXIST)
            throw EFOpenError(QStringLiteral("Cannot create file \"%1\". %2")
                                  .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    }
}

// Tries the bare name in the current folder, then the name (or aFn itself when relative) beside
// aSiblingFn if that file exists, then the same in the program folder. For "sub/a.txt" with
// sibling /d/p.prj the candidates are cwd/a.txt, /d/sub/a.txt and app/sub/a.txt; aFn is unchanged
// on false.
bool TZorvFileUtils::FindRealFilePath(QString& aFn, const QString& aSiblingFn)
{
    const QString name = extractFileName(aFn);
    const QString relative = QDir::isAbsolutePath(aFn) ? name : aFn;
    QStringList candidates{expandFileName(name)};
    if (fileExists(aSiblingFn))
        candidates << extractFilePath(aSiblingFn) + relative;
    candidates << inFolder(TZorvPath::GetAppFolder(), relative);
    const auto found = std::find_if(candidates.cbegin(), candidates.cend(), fileExists);
    if (found == candidates.cend())
        return false;
    aFn = *found;
    return true;
}

// Tries aDir as given (a relative one against the current folder). An absolute aDir then falls
// back to the sibling file's own folder and the program folder; a relative one is looked for below
// each of those. aDir becomes the first that exists.
bool TZorvFileUtils::FindRealDir(QString& aDir, const QString& aSiblingFn)
{
    const bool full = QDir::isAbsolutePath(aDir);
    QStringList candidates{aDir};
    if (fileExists(aSiblingFn))
        candidates << (full ? extractFilePath(aSiblingFn) : extractFilePath(aSiblingFn) + aDir);
    candidates << (full ? TZorvPath::GetAppFolder() : inFolder(TZorvPath::GetAppFolder(), aDir));
    const auto found = std::find_if(candidates.cbegin(), candidates.cend(), dirExists);
    if (found == candidates.cend())
        return false;
    aDir = *found;
    return true;
}

QString TZorvFileUtils::MakeValidFilename(const QString& aDir, const QString& aFn, const QString& aExt, bool aUnique)
{
    QString base;
    // Trims first, then drops control characters and maps the listed characters to "_", so "a:b"
    // becomes "a_b".
    for (QChar c : TZorvStringUtils::Trim(aFn)) {
        if (c.unicode() < 32)
            continue;
        base += QStringView(u"<>:/\\|\"").contains(c) ? QChar(u'_') : c;
    }
    // What is left of 260 after the folder and extension: a 250-character aDir with ".txt" leaves
    // 6, and a longer aDir leaves 0.
    const qsizetype n = std::max<qsizetype>(260 - aDir.size() - aExt.size(), 0);
    base.truncate(n);
    // "." and ".." would name the folder itself or its parent.
    if (isDotsOnly(base + aExt))
        base = base.isEmpty() ? QStringLiteral("_") : QString(base.size(), u'_');
    QString result = base;
    // aDir is joined with no delimiter, so it must end with "/". The counter replaces the base's
    // end to stay within n: with base "report", n 6 and that name taken, the next tries are
    // "repor1", then "repor2".
    for (qint64 i = 1; aUnique && QFileInfo::exists(aDir + result + aExt); ++i) {
        const QString counter = QString::number(i);
        result = base.left(std::max<qsizetype>(n - counter.size(), 0)) + counter;
    }
    return result;
}

QStringList TZorvFileUtils::GetLostAndFoundFilePaths()
{
    const QString fileName = lostAndFoundFileName();
    if (!fileExists(fileName))
        return {};
    // Split only on CR LF, the break SaveLostAndFoundFilePath writes.
    QStringList lines = TZorvStringUtils::GetTextFileContents(fileName).split(QStringLiteral("\r\n"));
    lines.removeLast();  // the text ends with a line break
    // An empty file splits into one empty piece, which removeLast takes away, so the result is
    // empty.
    return lines;
}

void TZorvFileUtils::SaveLostAndFoundFilePath(const QString& aLostFn, const QString& aFoundFn)
{
    QStringList lines = GetLostAndFoundFilePaths();
    const QString lost = extractFilePath(aLostFn);
    const QString entry = lost + u'=' + extractFilePath(aFoundFn);
    const auto held = std::find_if(lines.begin(), lines.end(), [&](const QString& line) { return hasName(line, lost); });
    if (held != lines.end())
        *held = entry;
    else
        lines.append(entry);
    const QString folder = GetLocalAppDataPath();
    // mkpath creates the organization and application folders on first use and is also true when
    // they exist.
    if (!QDir().mkpath(folder))
        throw EFOpenError(QStringLiteral("Cannot create folder \"%1\".").arg(folder));
    // The system's ANSI code page is UTF-8 here; no byte-order mark.
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    SaveFileAtomically(lostAndFoundFileName(), text.toUtf8());
}

bool TZorvFileUtils::AskForMissingFile(const QString& aOriginalFn, QString& aNewFn, bool aSaveToLostAndFound)
{
    QString picked;
    // False both with no asker set and when the user cancels; aNewFn changes only on success.
    if (!fMissingFileAsker
        || !fMissingFileAsker(QStringLiteral("Locate the missing file:"), extractFilePath(aOriginalFn),
                              extractFileName(aOriginalFn), picked))
        return false;
    aNewFn = picked;
    if (aSaveToLostAndFound)
        SaveLostAndFoundFilePath(aOriginalFn, aNewFn);
    return true;
}

void TZorvFileUtils::SetMissingFileAsker(TMissingFileAsker aAsker)
{
    fMissingFileAsker = std::move(aAsker);
}

// Tries aFn first. A registered move for its bare name is then the only other candidate; otherwise
// the name and aRelPathToFile are tried against the current folder, the program folder and
// gFilePath in that order. aFn is rewritten only when something is found.
bool TZorvFileUtils::ResolveFilename(QString& aFn, const QString& aRelPathToFile)
{
    const QString name = extractFileName(aFn);
    QStringList candidates{aFn};
    const auto moved = fRegisteredMovedFiles.constFind(name);
    if (moved != fRegisteredMovedFiles.cend()) {
        // A registered move is the only further candidate.
        candidates << *moved;
    } else {
        const QString appFolder = TZorvPath::GetAppFolder();
        candidates << expandFileName(name) << expandFileName(aRelPathToFile) << inFolder(appFolder, name)
                   << inFolder(appFolder, aRelPathToFile) << expandFileName(inFolder(gFilePath, name))
                   << expandFileName(inFolder(gFilePath, aRelPathToFile));
    }
    const auto found = std::find_if(candidates.cbegin(), candidates.cend(), fileExists);
    if (found != candidates.cend()) {
        aFn = *found;
        return true;
    }
    // A registered move that leads nowhere ends the search without consulting the lost-and-found
    // file.
    if (moved != fRegisteredMovedFiles.cend())
        return false;
    const QString lostAndFound = FoundInLostAndFound(aFn);
    if (lostAndFound.isEmpty())
        return false;
    aFn = lostAndFound;
    return true;
}

// First a line whose lost folder equals aFn's folder (locale-aware, case-blind) supplies a folder
// for the file name. Failing that, a line whose lost folder is a case-sensitive prefix of aFn maps
// the rest: "/a/=/b/" turns /a/sub/x.dat into /b/sub/x.dat.
QString TZorvFileUtils::FoundInLostAndFound(const QString& aFn)
{
    const QStringList lines = GetLostAndFoundFilePaths();
    const QString folder = extractFilePath(aFn);
    const auto entry = std::find_if(lines.cbegin(), lines.cend(), [&](const QString& line) { return hasName(line, folder); });
    if (entry != lines.cend()) {
        const QString candidate = entry->mid(entry->indexOf(u'=') + 1) + extractFileName(aFn);
        if (fileExists(candidate))
            return candidate;
    }
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        // The prefix rule compares with case; an empty lost folder is no prefix of anything.
        if (equals <= 0 || !aFn.startsWith(QStringView(line).left(equals)))
            continue;
        const QString candidate = line.mid(equals + 1) + aFn.mid(equals);
        if (fileExists(candidate))
            return candidate;
    }
    // The empty string means not found, which ResolveFilename tests for.
    return QString();
}
