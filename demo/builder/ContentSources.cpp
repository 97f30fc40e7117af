/*
 * Walks the demo folder in a fixed order and turns each source file into rows of the content
 * database: first the per-language content folders and the web files, then icons, pictures and
 * caption translations. Each row is added inside From, which rewraps any library Exception as an
 * EDemoContentError prefixed with the source path. An EDemoContentError that is already thrown
 * passes through unchanged. Folder listings are sorted by name, so the insertion order repeats
 * from run to run. The database refuses a second row with the same id and language, so two sources
 * that produce one key stop the build at the second.
 */
#include "demo/builder/ContentSources.h"

#include "demo/builder/ContentDatabase.h"
#include "demo/builder/DemoErrors.h"
#include "demo/builder/Pictures.h"
#include "demo/builder/RtfText.h"
#include "demo/builder/SourceFiles.h"
#include "foundation/ZorvIniFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A folder of this name holds the rows for every language, and they are stored with the empty
// lang.
const QString kAllLanguages = QStringLiteral("all");
// Pixel width handed to RenderPng for each thumbnail.
const int kThumbWidth = 96;

// Runs anAdd, naming aSource in any failure.
template <typename F>
void From(const QString& aSource, F&& anAdd)
{
    try {
        anAdd();
    } catch (const EDemoContentError&) {
        // Passed on as it is, so a message that already names its source is not prefixed a second
        // time.
        throw;
    } catch (const Exception& e) {
        throw EDemoContentError(aSource + QStringLiteral(": ") + e.Message());
    }
}

QString languageOf(const QFileInfo& aFolder)
{
    return aFolder.fileName() == kAllLanguages ? QString() : aFolder.fileName();
}

QStringList files(const QString& aFolder, const QStringList& someFilters = {})
{
    QStringList names;
    // Only plain files are listed, sorted by name. QDir gives an empty list for a missing folder,
    // so a language folder without appsettings/, texts/ or documents/ simply adds nothing from it.
    for (const QFileInfo& file : QDir(aFolder).entryInfoList(someFilters, QDir::Files, QDir::Name))
        names << file.filePath();
    return names;
}

// One id=value pair per line; empty lines and lines starting with "#" are
// left out. The value may be empty.
QList<QPair<QString, QString>> readPairs(const QString& aFileName)
{
    QList<QPair<QString, QString>> pairs;
    const QStringList lines = ReadUtf8File(aFileName).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // equals <= 0 rejects both a line with no '=' (-1) and a line that starts with one (0), so
        // every id is non-empty. "a=" gives the pair (a, empty).
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            throw EDemoContentError(QStringLiteral("%1:%2: expected id=value").arg(aFileName).arg(i + 1));
        pairs.append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return pairs;
}

// A long value without the line break that ends its file.
QString longValue(const QString& aFileName)
{
    QString text = ReadUtf8File(aFileName);
    // Only a single final newline is dropped, so blank lines before it are kept.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

void addValues(TContentDatabase& aDb, const QString& aTable, const QString& aFolder, const QString& aLang)
{
    const QString list = aFolder + u'/' + aTable + QStringLiteral(".txt");
    // The list file is optional. Without it, only the per-file long values are read.
    if (QFileInfo::exists(list)) {
        for (const auto& pair : readPairs(list))
            From(list, [&] { aDb.AddText(aTable, pair.first, aLang, pair.second); });
    }
    // Long values are added after the short ones, so an id found in both fails on the long one as
    // a duplicate.
    for (const QString& file : files(aFolder + u'/' + aTable)) {
        // completeBaseName drops only the last extension: notes.en.txt gives the id notes.en.
        const QString id = QFileInfo(file).completeBaseName();
        From(file, [&] { aDb.AddText(aTable, id, aLang, longValue(file)); });
    }
}

// RTF sources are UTF-8 and may name a picture as {{picture:id}}: the
// builder puts the PNG of pictures/<id>.svg in its place.
QByteArray rtfDocument(const QString& aFileName, const QString& aPicturesFolder)
{
    // Picture ids are limited to ASCII letters, digits and underscore.
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{picture:([A-Za-z0-9_]+)\\}\\}"));
    QString rtf = ReadUtf8File(aFileName);
    QRegularExpressionMatch match;
    // Each round searches from the start again. The loop still ends, because the inserted picture
    // group holds only control words and hex digits and never contains "{{".
    while ((match = placeholder.match(rtf)).hasMatch()) {
        const QString id = match.captured(1);
        const QByteArray png = RenderPng(ReadSourceFile(aPicturesFolder + u'/' + id + QStringLiteral(".svg")), id);
        const QSize size = PngSize(png);
        // picwgoal and pichgoal are in twips, and multiplying by 15 counts each pixel as 15 twips.
        // A 96-pixel-wide PNG gets picw96 and picwgoal1440.
        const QString picture = QStringLiteral("{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4 %5}")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(size.width() * 15)
                                    .arg(size.height() * 15)
                                    .arg(QString::fromLatin1(png.toHex()));
        // Replacing by the match's own offsets rewrites only that placeholder.
        rtf.replace(match.capturedStart(), match.capturedLength(), picture);
    }
    return RtfSource(rtf);
}

void addDocuments(TContentDatabase& aDb, const QString& aFolder, const QString& aLang, const QString& aPicturesFolder)
{
    for (const QString& file : files(aFolder + QStringLiteral("/documents"))) {
        // Document ids keep their extension, unlike the ids of long values.
        const QString id = QFileInfo(file).fileName();
        From(file, [&] {
            // Only .rtf files, in any letter case, go through placeholder expansion and RtfSource.
            // Other documents are stored as ReadSourceFile returns them.
            const bool rtf = id.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive);
            aDb.AddBlob(QStringLiteral("documents"), id, aLang,
                        rtf ? rtfDocument(file, aPicturesFolder) : ReadSourceFile(file));
        });
    }
}

void addWebFiles(TContentDatabase& aDb, const QString& aWebFolder)
{
    const QDir root(aWebFolder);
    // Recurses into subfolders. The relative paths are sorted afterwards, so the order does not
    // depend on the iterator.
    QDirIterator it(aWebFolder, QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths << root.relativeFilePath(it.next());
    paths.sort();
    for (const QString& path : paths)
        From(root.filePath(path), [&] { aDb.AddWebFile(path, ReadSourceFile(root.filePath(path))); });
}

void addLanguageFolders(TContentDatabase& aDb, const QString& aDemoFolder)
{
    const QString pictures = aDemoFolder + QStringLiteral("/pictures");
    const QFileInfoList folders =
        QDir(aDemoFolder + QStringLiteral("/content")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& folder : folders) {
        const QString lang = languageOf(folder);
        for (const QString& table : TContentDatabase::kTextTables)
            addValues(aDb, table, folder.filePath(), lang);
        addDocuments(aDb, folder.filePath(), lang, pictures);
    }
    addWebFiles(aDb, aDemoFolder + QStringLiteral("/content/all/www"));
}

void addIcons(TContentDatabase& aDb, const QString& aFolder)
{
    for (const QString& file : files(aFolder, {QStringLiteral("*.svg")})) {
        const QString id = QFileInfo(file).completeBaseName();
        // Icons serve every language and are stored with the empty lang.
        From(file, [&] { aDb.AddBlob(QStringLiteral("icons"), id, QString(), IconBlob(ReadSourceFile(file), id)); });
    }
    const QString aliases = aFolder + QStringLiteral("/aliases.txt");
    // Each alias id gets a blob drawn from the SVG of the icon it names. IconBlob receives the
    // icon's name, not the alias.
    for (const auto& pair : readPairs(aliases)) {
        const QString& icon = pair.second;
        const QString file = aFolder + u'/' + icon + QStringLiteral(".svg");
        // A failure names aliases.txt rather than the SVG, since the alias line caused the read.
        From(aliases,
             [&] { aDb.AddBlob(QStringLiteral("icons"), pair.first, QString(), IconBlob(ReadSourceFile(file), icon)); });
    }
}

void addPictures(TContentDatabase& aDb, const QString& aFolder)
{
    for (const QString& file : files(aFolder, {QStringLiteral("*.svg")})) {
        const QString id = QFileInfo(file).completeBaseName();
        From(file, [&] { aDb.AddBlob(QStringLiteral("images"), id, QString(), RenderPng(ReadSourceFile(file), id)); });
    }
    const QString thumbs = aFolder + QStringLiteral("/thumbs.txt");
    // Same blank-line and "#" rules as readPairs, but each line holds only an id. A listed id must
    // also have its SVG in this folder.
    for (const QString& line : ReadUtf8File(thumbs).split(u'\n')) {
        const QString id = line.trimmed();
        if (id.isEmpty() || id.startsWith(u'#'))
            continue;
        const QString file = aFolder + u'/' + id + QStringLiteral(".svg");
        From(thumbs, [&] {
            aDb.AddBlob(QStringLiteral("thumbs"), id, QString(), RenderPng(ReadSourceFile(file), id, kThumbWidth));
        });
    }
}

// A caption translation must name its culture, such as de-DE, whose language
// part is the file's own language code.
void addLanguages(TContentDatabase& aDb, const QString& aFolder)
{
    for (const QString& file : files(aFolder, {QStringLiteral("*.ini")})) {
        const QString code = QFileInfo(file).completeBaseName();
        TZorvMemIniFile ini;
        ini.SetAsString(ReadUtf8File(file));
        const QString culture = ini.ReadString(QStringLiteral("language"), QStringLiteral("culture"), QString());
        // section(u'-', 0, 0) takes the text before the first dash. Culture de-DE passes for
        // de.ini, en-GB fails for de.ini, and an empty or missing culture fails every file.
        if (culture.section(u'-', 0, 0) != code)
            throw EDemoContentError(QStringLiteral("%1: [language] culture=%2 does not belong to %3")
                                        .arg(file, culture, code));
        From(file, [&] { aDb.AddLanguage(code, ReadSourceFile(file)); });
    }
}

}  // namespace

// This order fixes the order in which rows are inserted, and so which of two clashing sources is
// the one reported.
void AddContent(TContentDatabase& aDb, const QString& aDemoFolder)
{
    addLanguageFolders(aDb, aDemoFolder);
    addIcons(aDb, aDemoFolder + QStringLiteral("/icons"));
    addPictures(aDb, aDemoFolder + QStringLiteral("/pictures"));
    addLanguages(aDb, aDemoFolder + QStringLiteral("/dklangs"));
}
