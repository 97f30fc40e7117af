// The readers of a content's texts at their worst:
//
// - content-languages: a content of many translations, read as the program
//   starts; the size is the number of translations.
// - tags-descending, tag-languages-descending: a tag database whose default
//   tags, or whose languages, come in descending order of name; the size is
//   the number of tags or languages.
// - translated-string-repeats, translated-doc-repeats: a translated text, or
//   a translated document, whose translations are all empty and of one
//   code; the size is the number of translations.
// - constants-short-lines: a constants file of short lines; the size is
//   its MiB.
// - translation-sections, translation-texts: one translation of many empty
//   ini sections, or of many texts; the size is their number.
// - alias-dictionary: a content whose alias dictionary has many lines, read
//   as the program starts; the size is the number of lines.

#include "app/KvLanguagePack.h"
#include "app/uKVEng_App.h"
#include "bench/ContentTables.h"
#include "bench/ReaderBenchCase.h"
#include "engine/core/DKnowledgeBase.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvSqlite.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTranslatedText.h"

#include <QFile>

namespace {

QString refused(const Exception& e)
{
    return QStringLiteral("refused: ") + e.Message();
}

QString fileOfInput(const QString& aName, const QByteArray& aInput)
{
    const QString file = ReaderBenchHome().filePath(aName);
    QFile written(file);
    if (!written.open(QIODevice::WriteOnly) || written.write(aInput) != aInput.size())
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

QByteArray fileBytes(const QString& aFile)
{
    QFile file(aFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A content with the tables the program needs, the translations given and
// one document beside the alias dictionary given.
QByteArray content(const QList<QByteArray>& aTranslations, const QByteArray& anAliasDictionary)
{
    const QString file = ReaderBenchHome().filePath(QStringLiteral("made.dat"));
    QFile::remove(file);
    {
        TSqliteDatabase db(file, TSqliteDatabase::TOpenMode::CreateUtf16);
        db.ExecuteScript(QLatin1String(cContentTablesSql) + QStringLiteral(
            "INSERT INTO appsettings VALUES ('dklang.default', '', 'en');"
            "INSERT INTO appsettings VALUES ('schema.userdb', '', "
            "'CREATE TABLE IF NOT EXISTS settings (id, setting); "
            "CREATE TABLE IF NOT EXISTS eventlog (eventWhen, event, message);');"
            "INSERT INTO documents VALUES ('d1.pdf', '', '%PDF');"));
        db.BeginTransaction();
        // Translation streams and documents are bytes, which a cast of text
        // in this UTF-16 database would not give.
        TSqliteStatement translation = db.Prepare(QStringLiteral("INSERT INTO dklangs VALUES (?1);"));
        for (const QByteArray& stream : aTranslations) {
            translation.Reset();
            translation.BindBlob(1, stream);
            translation.Step();
        }
        TSqliteStatement dictionary =
            db.Prepare(QStringLiteral("INSERT INTO documents VALUES ('aliases.dict', '', ?1);"));
        dictionary.BindBlob(1, anAliasDictionary);
        dictionary.Step();
        db.Commit();
    }
    return fileBytes(file);
}

QString started(const QByteArray& aContent)
{
    try {
        DKalvorinApp app(fileOfInput(QStringLiteral("kvapp.dat"), aContent));
        return QStringLiteral("read: %1 languages, %2 documents, d1.pdf titled \"%3\"")
            .arg(app.LangsInstalled().size())
            .arg(app.Documents().size())
            .arg(app.Documents().value(QStringLiteral("d1.pdf")));
    } catch (const Exception& e) {
        return refused(e);
    }
}

QByteArray manyLanguages(qint64 aCount)
{
    StartReaderBenchSession();
    QList<QByteArray> translations{"[language]\nculture=en-US\n[texts]\ncaption=Home\n"};
    for (qint64 i = 0; i < aCount; ++i)
        translations.append("[language]\nid=" + QByteArray::number(i + 2) + "\n[texts]\ncaption=x\n");
    return content(translations, QByteArray());
}

QByteArray longAliasDictionary(qint64 aLines)
{
    StartReaderBenchSession();
    QByteArray dictionary;
    for (qint64 i = 0; i < aLines; ++i)
        dictionary += "d" + QByteArray::number(i) + ".pdf=T\r\n";
    return content({"[language]\nculture=en-US\n"}, dictionary);
}

// A tag database record: aCount default tags, then aCount languages without
// tags, in descending order of name when asked.
QByteArray tagRecord(qint64 aTags, qint64 aLanguages)
{
    TMemoryStream record;
    const auto name = [](qint64 aCount, qint64 i) { return QStringLiteral("n%1").arg(aCount - i, 9, 10, QLatin1Char('0')); };
    record.WriteInt(static_cast<qint32>(aTags));
    for (qint64 i = 0; i < aTags; ++i) {
        record.WriteString(name(aTags, i));
        record.WriteString(QString());
        record.WriteString(QString());
    }
    record.WriteInt(static_cast<qint32>(aLanguages));
    for (qint64 i = 0; i < aLanguages; ++i) {
        record.WriteString(name(aLanguages, i));
        record.WriteInt(0);
    }
    return record.Data();
}

QString readTags(const QByteArray& aInput)
{
    try {
        TZorvTextTagDatabase db;
        TMemoryStream stream(aInput);
        db.LoadFromStream(stream);
        return QStringLiteral("read: ") + db.Status().left(40);
    } catch (const Exception& e) {
        return refused(e);
    }
}

QByteArray repeatedStringTranslations(qint64 aCount)
{
    TMemoryStream record;
    record.WriteInt(0);
    record.WriteString(QStringLiteral("Demo"));
    record.WriteInt(static_cast<qint32>(aCount));
    for (qint64 i = 0; i < aCount; ++i) {
        record.WriteString(QString());
        record.WriteString(QString());
        record.WriteInt(0);
    }
    return record.Data();
}

// A translated text or document read from aInput, and how many translations it kept.
template <class TTranslated>
QString readTranslations(const QByteArray& aInput)
{
    try {
        TTranslated translated;
        TMemoryStream stream(aInput);
        translated.LoadFromStream(stream);
        return QStringLiteral("read: %1 translations kept").arg(translated.TranslationCount());
    } catch (const Exception& e) {
        return refused(e);
    }
}

QByteArray repeatedDocTranslations(qint64 aCount)
{
    TMemoryStream record;
    const auto writeEmptyDoc = [&record] {
        record.WriteString(QString());
        record.WriteString(QString());
        record.WriteInt(0);
    };
    record.WriteString(QString());
    record.WriteInt(0);
    record.WriteInt(0);
    writeEmptyDoc();
    record.WriteInt(static_cast<qint32>(aCount));
    for (qint64 i = 0; i < aCount; ++i) {
        record.WriteString(QString());
        writeEmptyDoc();
        record.WriteInt(0);
    }
    record.WriteInt(0);
    return record.Data();
}

QByteArray shortConstantLines(qint64 aMiB)
{
    StartReaderBenchSession();
    QByteArray lines;
    lines.reserve(aMiB << 20);
    while (lines.size() < aMiB << 20)
        lines += "c=1\r\n";
    return lines;
}

QString importConstants(const QByteArray& aInput)
{
    try {
        DKnowledgeBase kb;
        kb.AddConstant(QStringLiteral("c"));
        kb.ImportConstants(fileOfInput(QStringLiteral("constants.txt"), aInput));
        double value = 0;
        kb.GetConstant(QStringLiteral("c"), value);
        return QStringLiteral("read: c=%1").arg(value);
    } catch (const Exception& e) {
        return refused(e);
    }
}

QByteArray translationWith(qint64 aCount, bool aSections)
{
    QByteArray text = "[language]\r\nculture=de-DE\r\n";
    if (!aSections)
        text += "[texts]\r\n";
    for (qint64 i = 0; i < aCount; ++i)
        text += (aSections ? "[s" : "t") + QByteArray::number(i) + (aSections ? "]\r\n" : "=x\r\n");
    return text;
}

QString readTranslation(const QByteArray& aInput)
{
    try {
        const TKvTranslation translation = TKvTranslation::FromStream(aInput);
        return QStringLiteral("read: %1 with %2 texts").arg(translation.LangCode).arg(translation.Texts.size());
    } catch (const Exception& e) {
        return refused(e);
    }
}

}  // namespace

QList<TReaderBenchCase> ContentReaderCases()
{
    const auto tags = [](qint64 aCount) { return tagRecord(aCount, 0); };
    const auto languages = [](qint64 aCount) { return tagRecord(0, aCount); };
    const auto sections = [](qint64 aCount) { return translationWith(aCount, true); };
    const auto texts = [](qint64 aCount) { return translationWith(aCount, false); };
    return {
        {QStringLiteral("content-languages"), QStringLiteral("translations in the content"), {20000, 40000}, 50,
         manyLanguages, started},
        {QStringLiteral("tags-descending"), QStringLiteral("default tags in descending order"), {100000, 200000}, 100,
         tags, readTags},
        {QStringLiteral("tag-languages-descending"), QStringLiteral("languages in descending order"),
         {100000, 200000}, 100, languages, readTags},
        {QStringLiteral("translated-string-repeats"), QStringLiteral("empty translations of one code"),
         {5000000, 10000000}, 1000, repeatedStringTranslations, readTranslations<TZorvTranslatedString>},
        {QStringLiteral("translated-doc-repeats"), QStringLiteral("empty documents of one code"),
         {2000000, 4000000}, 1000, repeatedDocTranslations, readTranslations<TZorvTranslatedRtfDocItem>},
        {QStringLiteral("constants-short-lines"), QStringLiteral("MiB of lines \"c=1\""), {8, 16}, 1,
         shortConstantLines, importConstants},
        {QStringLiteral("translation-sections"), QStringLiteral("empty sections in one translation"),
         {500000, 1000000}, 1000, sections, readTranslation},
        {QStringLiteral("translation-texts"), QStringLiteral("texts in one translation"), {500000, 1000000}, 1000,
         texts, readTranslation},
        {QStringLiteral("alias-dictionary"), QStringLiteral("lines of the alias dictionary"), {500000, 1000000},
         1000, longAliasDictionary, started},
    };
}
