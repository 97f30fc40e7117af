// The application object's media: icons, images and thumbnails with their
// caches, the document list, the knowledge base and the web files.

#include "app/uKVEng_App.h"

#include "app/KvMessageBox.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvImageUtils.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextEncoding.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <limits>

namespace {

const QString kAliases = QStringLiteral("aliases.dict");
const QString kWebEvent = QStringLiteral("WWW extractions");
const QString kWebExtractedSetting = QStringLiteral("meta.www_files_extracted");
const QString kWebFolderSetting = QStringLiteral("meta.www_folder");
// A box that every picture fits whole.
constexpr QSize kWholePicture(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());

// Writes aBytes to aFileName atomically, making its folder first.
void writeFile(const QString& aFileName, const QByteArray& aBytes)
{
    QDir().mkpath(QFileInfo(aFileName).absolutePath());
    TZorvFileUtils::SaveFileAtomically(aFileName, aBytes);
}

// A web file's id names a file below the web folder: relative, made of
// plain names only.
bool isPlainRelativePath(const QString& anId)
{
    if (anId.isEmpty() || QDir::isAbsolutePath(anId))
        return false;
    for (const QString& part : anId.split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
        for (const QChar c : part) {
            if (c.unicode() < 0x20)
                return false;
        }
    }
    return true;
}

// Why the web file anId cannot be written below aRoot (which ends with "/"),
// or the empty text when it can: a link anywhere on its way would carry it
// out of the web folder, and a file where it needs a folder, or a folder
// where it is to be a file, belongs to another web file.
QString webFileConflict(const QString& aRoot, const QString& anId)
{
    const QStringList parts = anId.split(u'/');
    QString path = aRoot;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += parts[i];
        const QFileInfo part(path);
        const QString shown = u'"' + path.mid(aRoot.size()) + u'"';
        if (part.isSymLink())
            return shown + QStringLiteral(" is a link");
        if (!part.exists())
            return {};
        const bool last = i == parts.size() - 1;
        if (!last && !part.isDir())
            return shown + QStringLiteral(" is a file, not a folder");
        if (last && part.isDir())
            return shown + QStringLiteral(" is a folder");
        path += u'/';
    }
    return {};
}

// The first fourteen digits of a date-time text (year to second), padded
// with zeros, so that texts with different separators compare by their time.
QString timeDigits(const QString& aDateTime)
{
    QString digits;
    for (const QChar c : aDateTime) {
        if (c.isDigit() && digits.size() < 14)
            digits += c;
    }
    return digits.leftJustified(14, u'0');
}

QString withoutExtension(const QString& aName)
{
    const qsizetype dot = aName.lastIndexOf(u'.');
    return dot > aName.lastIndexOf(u'/') ? aName.left(dot) : aName;
}

// A document's name in the alias dictionary: its id without a leading
// "{...}" group.
QString documentKey(const QString& anId)
{
    const qsizetype brace = anId.indexOf(u'}');
    return anId.startsWith(u'{') && brace > 0 ? anId.mid(brace + 1) : anId;
}

}  // namespace

// A broken picture that every panel shows is asked for by each of them at
// once, the next requests arriving while the first box is still open: it is
// one failure and shown once. The load itself is tried again every time.
void DKalvorinApp::ReportFailedLoad(const QString& aWhat, const QString& anId)
{
    const QString message = QStringLiteral("Unable to load %1 \"%2\".").arg(aWhat, anId);
    if (!fShownLoadFailures.contains(message)) {
        fShownLoadFailures.insert(message);
        TKvMessageBox::ShowMessage(message);
    }
    Log(QStringLiteral("eaten exception"), QStringLiteral("unable to load %1 \"%2\"").arg(aWhat, anId));
}

std::optional<TMultiResBitmap> DKalvorinApp::GetIcon(const QString& anId)
{
    if (const auto cached = fIconCache.constFind(anId); cached != fIconCache.constEnd())
        return *cached;
    try {
        const std::optional<QByteArray> blob = fAppDb->BlobOf(TKvContentTable::icons, anId, fLangCode);
        if (!blob)
            return std::nullopt;
        const TMultiResBitmap icon = TMultiResBitmap::FromIconBlob(*blob);
        fIconCache.insert(anId, icon);
        return icon;
    } catch (const Exception&) {
        ReportFailedLoad(QStringLiteral("icon"), anId);
        return std::nullopt;
    }
}

QImage DKalvorinApp::GetBitmap(TKvContentTable aTable, TBitmapCache& aCache, const QString& anId, const QSize& aBox)
{
    if (const QImage cached = aCache.Find(anId, aBox); !cached.isNull())
        return cached;
    try {
        const std::optional<QByteArray> blob = fAppDb->BlobOf(aTable, anId, fLangCode);
        if (!blob)
            return QImage();
        const QImage bitmap = ZorvDecodeBitmapToFit(*blob, aBox);
        aCache.Insert(anId, aBox, bitmap);
        return bitmap;
    } catch (const Exception&) {
        ReportFailedLoad(QStringLiteral("image"), anId);
        return QImage();
    }
}

QImage DKalvorinApp::GetImage(const QString& anId)
{
    return GetBitmap(TKvContentTable::images, fImageCache, anId, kWholePicture);
}

QImage DKalvorinApp::GetThumb(const QString& anId)
{
    return GetBitmap(TKvContentTable::thumbs, fThumbCache, anId, kWholePicture);
}

TBitmapList DKalvorinApp::GetBitmaps(TKvContentTable aTable, TBitmapCache& aCache, const QString& aPattern,
                                     const QSize& aBox)
{
    QString like = aPattern;
    like.replace(u'_', QStringLiteral("\\_")).replace(u'*', u'%');
    TBitmapList bitmaps;
    qint64 bytes = 0;
    for (const QString& id : fAppDb->IdsLike(aTable, like, fLangCode)) {
        const QImage bitmap = GetBitmap(aTable, aCache, id, aBox);
        if (bitmap.isNull())
            continue;
        bytes += bitmap.sizeInBytes();
        if (bytes > kMaxBitmapListBytes) {
            Log(QStringLiteral("pictures"), QStringLiteral("the pictures matching \"%1\" are left out from \"%2\" on: "
                                                           "one list holds at most %3 bytes of them")
                                                .arg(aPattern, id)
                                                .arg(kMaxBitmapListBytes));
            break;
        }
        bitmaps.append(bitmap);
    }
    return bitmaps;
}

TBitmapList DKalvorinApp::GetImages(const QString& aPattern, const QSize& aBox)
{
    return GetBitmaps(TKvContentTable::images, fImageCache, aPattern, aBox);
}

TBitmapList DKalvorinApp::GetThumbs(const QString& aPattern, const QSize& aBox)
{
    return GetBitmaps(TKvContentTable::thumbs, fThumbCache, aPattern, aBox);
}

void DKalvorinApp::UpdateDocumentDictionary()
{
    fDocuments.clear();
    const QList<TKvDocumentRow> rows = fAppDb->DocumentRows(fLangCode);
    QHash<QString, QString> aliases;
    if (!rows.isEmpty()) {
        if (const std::optional<QByteArray> dictionary = GetDocument(kAliases)) {
            // Only the names of the documents listed are kept: a dictionary of
            // many lines costs its text and no table of every line.
            QSet<QString> listed;
            for (const TKvDocumentRow& row : rows)
                listed.insert(documentKey(row.id).toLower());
            const QString text = TZorvTextEncoding::DecodeText(*dictionary);
            QStringView line;
            for (qsizetype at = 0; at < text.size();) {
                at = TZorvStringUtils::NextLine(text, at, line);
                const qsizetype equals = line.indexOf(u'=');
                if (equals <= 0)
                    continue;
                const QString name = line.left(equals).toString().toLower();
                if (listed.contains(name) && !aliases.contains(name))
                    aliases.insert(name, line.mid(equals + 1).toString());
            }
        }
    }
    const bool translated = !fLangCode.isEmpty() && fLangCode != fDefaultLang;
    const QString originals = translated ? GetText(QStringLiteral("vocab.gui.originaldocuments")) + u'.' : QString();
    for (const TKvDocumentRow& row : rows) {
        if (row.id == kAliases)
            continue;
        const QString key = documentKey(row.id);
        const QString title = aliases.value(key.toLower(), withoutExtension(key));
        fDocuments.insert(row.id, (row.lang.isEmpty() ? originals : QString()) + title);
    }
}

std::optional<QByteArray> DKalvorinApp::GetDocument(const QString& anId)
{
    return fAppDb->BlobOf(TKvContentTable::documents, anId, fLangCode);
}

void DKalvorinApp::ExtractDocument(const QString& anId, const QString& aFileName)
{
    if (const std::optional<QByteArray> document = GetDocument(anId))
        writeFile(aFileName, *document);
}

DKnowledgeBase* DKalvorinApp::GetKnowledgeBase()
{
    if (fKB)
        return fKB.get();
    const std::optional<QByteArray> blob = fAppDb->FirstKnowledgeBase();
    if (!blob)
        return nullptr;
    fKB = DSession::OpenKnowledgeBaseFromCompressedStream(std::make_unique<TMemoryStream>(*blob));
    return fKB.get();
}

bool DKalvorinApp::WebFilesOutdated()
{
    const QString compiled = GetAppSetting(QStringLiteral("meta.compiled_datetime"));
    const QString extracted = GetUserSetting(kWebExtractedSetting);
    if (compiled.isEmpty())
        return false;
    return extracted.isEmpty() || timeDigits(extracted) < timeDigits(compiled);
}

void DKalvorinApp::PlaceWebFiles()
{
    const QStringList choices = WebFolderChoices();
    // The setting is outside input: only a folder of the program's own choice is taken from it.
    const QString recorded = GetUserSetting(kWebFolderSetting);
    const QString current = choices.contains(recorded) ? recorded : choices.first();
    const bool gone = !GetUserSetting(kWebExtractedSetting).isEmpty() && !QFileInfo(current).isDir();
    if (!WebFilesOutdated() && !gone) {
        fWebFolder = current;
        return;
    }
    for (const QString& folder : choices) {
        try {
            ExtractWWWFiles(folder);
            fWebFolder = folder;
            SetUserSetting(kWebFolderSetting, folder);
            return;
        } catch (const EFOpenError& e) {
            Log(kWebEvent, e.Message());
        } catch (const EWriteError& e) {
            Log(kWebEvent, e.Message());
        }
    }
}

void DKalvorinApp::ExtractWWWFiles(const QString& aFolder)
{
    Log(kWebEvent, QStringLiteral("start"));
    if (!QDir().mkpath(aFolder))
        throw EFOpenError(QStringLiteral("Cannot create folder \"%1\".").arg(aFolder));
    fAppDb->ForEachWebFile([&](const QString& anId, const QByteArray& aBytes) { WriteWebFile(aFolder, anId, aBytes); });
    SetUserSettingAsDateTime(kWebExtractedSetting, QDateTime::currentDateTime());
    Log(kWebEvent, QStringLiteral("finish"));
}

void DKalvorinApp::WriteWebFile(const QString& aFolder, const QString& anId, const QByteArray& aBytes)
{
    const QString root = QDir::cleanPath(aFolder) + u'/';
    const QString target = QDir::cleanPath(root + anId);
    // An id with ".." or an absolute path would write outside the web folder.
    if (!isPlainRelativePath(anId) || !target.startsWith(root)) {
        Log(kWebEvent, QStringLiteral("refused \"%1\": not a file below the web folder").arg(anId));
        return;
    }
    // Logged once: the extraction date is still written, so the next start
    // does not try again.
    if (const QString conflict = webFileConflict(root, anId); !conflict.isEmpty()) {
        Log(kWebEvent, QStringLiteral("refused \"%1\": %2").arg(anId, conflict));
        return;
    }
    writeFile(target, aBytes);
}
