// quenlar_demo_builder <demo folder> <kvapp.dat>
//
// Builds the demo content database from the readable sources in the demo
// folder: the tables from content/, icons/, pictures/ and dklangs/, the
// knowledge base from code and kb/<lang>.ini. The database is written beside
// the target and renamed over it only when complete, so a failed build
// leaves the previous kvapp.dat (or none) in place.

#include "demo/builder/ContentDatabase.h"
#include "demo/builder/ContentSources.h"
#include "demo/builder/DemoErrors.h"
#include "demo/builder/HomeEnergyKb.h"
#include "demo/builder/KbTexts.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFileStream.h"
#include "foundation/ZorvFormatSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The knowledge-base stream, zlib-compressed as the content stores it.
QByteArray compressedKnowledgeBase(const TKbTexts& aTexts)
{
    std::unique_ptr<DKnowledgeBase> kb = BuildHomeEnergyKb(aTexts);
    QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("kb.kvz"));
    {
        TZorvFileSaveStream stream(file, false);
        kb->SaveKbToStream(stream);
        stream.Finish();
    }
    QFile compressed(file);
    if (!compressed.open(QIODevice::ReadOnly))
        throw EDemoContentError(QStringLiteral("Cannot read back %1").arg(file));
    return compressed.readAll();
}

// Scripts know a document of the knowledge base by its key, the original
// title: the texts "kb.doc.<key>" give its title in every language.
void addDocumentTitles(TContentDatabase& aDb, const TKbTexts& aTexts)
{
    const QString title = QStringLiteral("doc.title");
    for (const QString& section : aTexts.Sections()) {
        if (!aTexts.Has(section, title))
            continue;
        const QString key = aTexts.Original(section, title);
        const QString id = QStringLiteral("kb.doc.") + key;
        aDb.AddText(QStringLiteral("texts"), id, QString(), key);
        for (const QString& lang : aTexts.Languages())
            aDb.AddText(QStringLiteral("texts"), id, lang, aTexts.Translation(lang, section, title));
    }
}

void build(const QString& aDemoFolder, const QString& aTarget)
{
    const QString partial = aTarget + QStringLiteral(".partial");
    QFile::remove(partial);
    try {
        TContentDatabase db(partial);
        AddContent(db, aDemoFolder);
        const TKbTexts texts(aDemoFolder + QStringLiteral("/kb"));
        db.AddBlob(QStringLiteral("kbs"), QStringLiteral("home-energy-check"), QString(), compressedKnowledgeBase(texts));
        addDocumentTitles(db, texts);
        // Web files are extracted again when this is newer than the last extraction.
        db.AddText(QStringLiteral("appsettings"), QStringLiteral("meta.compiled_datetime"), QString(),
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh.mm.ss")));
        db.Commit();
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    QFile::remove(aTarget);
    if (!QFile::rename(partial, aTarget))
        throw EDemoContentError(QStringLiteral("Cannot move %1 to %2").arg(partial, aTarget));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quenlar_demo_builder <demo folder> <kvapp.dat>\n");
        return 2;
    }
    const QString demoFolder = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    // The knowledge base's number texts are written the same whatever the
    // builder's locale.
    TFormatSettings::SetUser(TFormatSettings::ForLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
    DSession::Init();
    int result = 0;
    try {
        QDir().mkpath(QFileInfo(target).absolutePath());
        build(demoFolder, target);
    } catch (const Exception& e) {
        std::fprintf(stderr, "Demo content not built: %s\n", e.what());
        result = 1;
    }
    DSession::Finish();
    return result;
}
