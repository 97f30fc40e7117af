// The worst cases of three readers of outside bytes: a runtime page that
// shows posted values, the JSON reader and a data server's reply.
//
// - page-variable-uses: a value set by a form post, used on every tag of a
//   page; the size is the value's kilobytes, and the page uses it ten
//   times per kilobyte (up to the bound of 10000 tags).
// - page-field-values: a page of text fields that all take one posted
//   value; the size is the thousands of fields, and the value has 40
//   characters per thousand fields.
// - json-one-member-objects, json-import: {"data":[{"a":0},...]} read, and
//   imported into a knowledge base; the size is the thousands of objects.
// - json-short-values, json-one-element-arrays: {"data":[0,0,...]} and
//   {"data":[[0],[0],...]}, the shapes with the most values per byte; the
//   size is the thousands of elements.
// - reply-lone-crs: "success" and lone CRs; reply-settings: "success" and
//   lines "a=b"; the size is the reply's MiB (32 is one byte under the cap).

#include "bench/BenchTools.h"
#include "bench/ReaderBenchCase.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvDataServer.h"
#include "foundation/ZorvHttpClient.h"
#include "foundation/ZorvJSON.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextEncoding.h"
#include "runtime/TKvRuntimeModule.h"

#include <QTemporaryDir>
#include <algorithm>

namespace {

constexpr qint64 kMiB = 1 << 20;

// A page's template and a value, apart by a NUL.
QByteArray pageInput(const QString& aTemplate, qint64 aValueSize)
{
    return aTemplate.toUtf8() + '\0' + QByteArray(aValueSize, 'x');
}

// The page of a module over an empty knowledge base whose message page has
// the template of anInput, once a form post set the field v to its value.
QString postedPage(const QByteArray& anInput)
{
    const qsizetype split = anInput.indexOf('\0');
    QTemporaryDir home;
    UseHomeOfTheRun(home);
    DSession::Init();
    QString page;
    {
        DKnowledgeBase kb;
        TKvRuntimeModule module(&kb);
        auto* section = new TKvRuntimeMsgSection(&module);
        module.SetSection(0, section);
        section->SetItem(0, new TKvRuntimeMessageItem(section));
        module.MakeCurrent(section);
        module.textTags().SetDefaultTag(QStringLiteral("XHTML_PAGE_MESSAGE"), QString::fromUtf8(anInput.left(split)),
                                        QString());
        module.ProcessFormPost(
            {QStringLiteral("action=ok"), QStringLiteral("v=") + QString::fromUtf8(anInput.mid(split + 1))});
        page = module.CurrentPage();
    }
    DSession::Finish();
    return QStringLiteral("a page of %1 characters").arg(page.size());
}

TReaderBenchCase pageCase(const char* aName, const char* aMeaning, const QList<qint64>& someSizes,
                          const std::function<QByteArray(qint64 aSize)>& aMakeInput)
{
    TReaderBenchCase c;
    c.name = QString::fromLatin1(aName);
    c.sizeMeaning = QString::fromLatin1(aMeaning);
    c.sizes = someSizes;
    c.smokeSize = 1;
    c.makeInput = aMakeInput;
    c.read = postedPage;
    return c;
}

// {"data":[anElement,anElement,...]} with aCount elements.
QByteArray jsonData(const QByteArray& anElement, qint64 aCount)
{
    QByteArray json = "{\"data\":[";
    json.reserve(json.size() + (anElement.size() + 1) * aCount + 2);
    for (qint64 i = 0; i < aCount; ++i) {
        json += anElement;
        json += ',';
    }
    json += "]}";
    return json;
}

QString readJson(const QByteArray& anInput)
{
    const std::unique_ptr<TJsonValue> root = TJsonValue::ParseJSON(TZorvTextEncoding::DecodeText(anInput));
    if (!root)
        return QStringLiteral("refused");
    return QStringLiteral("%1 elements").arg(root->GetValue(QStringLiteral("data"))->AsArray().Count());
}

TReaderBenchCase jsonCase(const char* aName, const QByteArray& anElement,
                          const std::function<QString(const QByteArray&)>& aRead,
                          const QList<qint64>& someSizes = {1000, 2000})
{
    TReaderBenchCase c;
    c.name = QString::fromLatin1(aName);
    c.sizeMeaning = QStringLiteral("thousands of %1").arg(QString::fromLatin1(anElement));
    c.sizes = someSizes;
    c.smokeSize = someSizes.first() / 100;
    c.makeInput = [anElement](qint64 aSize) { return jsonData(anElement, aSize * 1000); };
    c.read = aRead;
    return c;
}

QString importJson(const QByteArray& anInput)
{
    DSession::Init();
    {
        DKnowledgeBase kb;
        kb.SetDataAsJSON(TZorvTextEncoding::DecodeText(anInput));
    }
    DSession::Finish();
    return QStringLiteral("imported");
}

// A login reply read as the runtime module reads it.
QString readReply(const QByteArray& anInput)
{
    TMemoryStream stream(anInput);
    const QString reply = TZorvStringUtils::Utf8StreamToString(stream);
    if (!TZorvDataServer::IsSuccessReply(reply))
        return QStringLiteral("no success");
    qint64 settings = 0;
    TZorvDataServer::ForEachReplySetting(reply, [&settings](const QString&, const QString&) { ++settings; });
    return QStringLiteral("success with %1 settings").arg(settings);
}

TReaderBenchCase replyCase(const char* aName, const char* aMeaning, const QByteArray& aLine)
{
    TReaderBenchCase c;
    c.name = QString::fromLatin1(aName);
    c.sizeMeaning = QString::fromLatin1(aMeaning);
    c.sizes = {16, 32};
    c.smokeSize = 1;
    c.makeInput = [aLine](qint64 aSize) {
        const qint64 bytes = std::min(aSize * kMiB, TZorvHttpClient::kMaxReplyBytes - 1);
        const QByteArray reply = "success\n";
        return reply + aLine.repeated((bytes - reply.size()) / aLine.size());
    };
    c.read = readReply;
    return c;
}

}  // namespace

QList<TReaderBenchCase> PagesJsonReaderCases()
{
    return {pageCase("page-variable-uses", "kB of a value used ten times per kB", {500, 1000},
                     [](qint64 aSize) {
                         return pageInput(QStringLiteral("<$v />").repeated(aSize * 10), aSize * 1024);
                     }),
            pageCase("page-field-values", "thousands of fields taking a value of 40 characters per thousand",
                     {133, 266},
                     [](qint64 aSize) {
                         return pageInput(QStringLiteral("<input type=\"text\" name=\"v\">").repeated(aSize * 1000),
                                          aSize * 40);
                     }),
            jsonCase("json-one-member-objects", "{\"a\":0}", readJson),
            jsonCase("json-import", "{\"a\":0}", importJson),
            jsonCase("json-short-values", "0", readJson),
            jsonCase("json-one-element-arrays", "[0]", readJson),
            jsonCase("json-nine-member-objects", R"({"a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"i":0})",
                     readJson, {100, 200}),
            replyCase("reply-lone-crs", "MiB of lone CRs", "\r"),
            replyCase("reply-settings", "MiB of settings", "a=b\n")};
}
