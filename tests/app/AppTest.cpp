/*
 * Builds the fixtures for the application tests. A SQLite content database is filled through
 * chained inserts, and helpers encode icon blobs and zlib-compressed knowledge bases. A
 * knowledge-base builder makes data topics held by goals. TAppTest sets up a session and a
 * recorder of message boxes, and opens the application over the content. Tests add content through
 * fContent before calling Open, and Analysis-style helpers reopen the application after changing
 * it.
 */
#include "tests/app/AppTest.h"

#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DProxyNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvStream.h"

#include <QFile>
#include <zlib.h>

// SetUp stores this text as the app setting "schema.userdb" of every test content.
const QString kUserDbSchema = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS settings (id TEXT, setting TEXT);\n"
    "CREATE TABLE IF NOT EXISTS eventlog (eventWhen TEXT, event TEXT, message TEXT);");

TContentBuilder::TContentBuilder(const QString& aFileName)
    : fDb(aFileName, TSqliteDatabase::TOpenMode::CreateUtf16)
{
    // The value column is the table name without its last letter: "appsettings" gives "appsetting"
    // and "texts" gives "text". It is bracketed as an identifier and has no declared type.
    for (const char* table : {"appsettings", "texts", "options", "icons", "images", "thumbs", "documents"}) {
        QString column = QString::fromLatin1(table);
        column.chop(1);
        Execute(QStringLiteral("CREATE TABLE %1 (id TEXT COLLATE NOCASE, lang TEXT COLLATE NOCASE, [%2]);")
                    .arg(QString::fromLatin1(table), column));
    }
    // These tables have no lang column, so they are filled by their own methods and not through
    // Insert.
    Execute(QStringLiteral("CREATE TABLE kbs (kb BLOB); CREATE TABLE wwws (id TEXT, www BLOB);"
                           "CREATE TABLE dklangs (dklang BLOB);"));
}

void TContentBuilder::Execute(const QString& aSql)
{
    fDb.ExecuteScript(aSql);
}

// Prepares a fresh statement on each call. The table name is spliced into the SQL text, so it must
// name an existing id/lang/value table. Parameters 1 and 2 are bound here and the callback binds
// parameter 3. The builder is returned so that calls can be chained.
TContentBuilder& TContentBuilder::Insert(const QString& aTable, const QString& anId, const QString& aLang,
                                         const std::function<void(TSqliteStatement&)>& aBindValue)
{
    TSqliteStatement insert = fDb.Prepare(QStringLiteral("INSERT INTO [%1] VALUES (?1, ?2, ?3);").arg(aTable));
    insert.Bind(1, anId);
    insert.Bind(2, aLang);
    aBindValue(insert);
    insert.Step();
    return *this;
}

TContentBuilder& TContentBuilder::Row(const QString& aTable, const QString& anId, const QString& aValue,
                                      const QString& aLang)
{
    // The lambda captures aValue by reference, which holds because Insert calls it before
    // returning.
    return Insert(aTable, anId, aLang, [&](TSqliteStatement& anInsert) { anInsert.Bind(3, aValue); });
}

TContentBuilder& TContentBuilder::Blob(const QString& aTable, const QString& anId, const QByteArray& aValue,
                                       const QString& aLang)
{
    return Insert(aTable, anId, aLang, [&](TSqliteStatement& anInsert) { anInsert.BindBlob(3, aValue); });
}

TContentBuilder& TContentBuilder::AppSetting(const QString& anId, const QString& aValue, const QString& aLang)
{
    return Row(QStringLiteral("appsettings"), anId, aValue, aLang);
}

TContentBuilder& TContentBuilder::Text(const QString& anId, const QString& aValue, const QString& aLang)
{
    return Row(QStringLiteral("texts"), anId, aValue, aLang);
}

TContentBuilder& TContentBuilder::KnowledgeBase(const QByteArray& aCompressed)
{
    TSqliteStatement insert = fDb.Prepare(QStringLiteral("INSERT INTO kbs VALUES (?1);"));
    insert.BindBlob(1, aCompressed);
    insert.Step();
    return *this;
}

TContentBuilder& TContentBuilder::WebFile(const QString& anId, const QByteArray& aBytes)
{
    TSqliteStatement insert = fDb.Prepare(QStringLiteral("INSERT INTO wwws VALUES (?1, ?2);"));
    insert.Bind(1, anId);
    insert.BindBlob(2, aBytes);
    insert.Step();
    return *this;
}

// Wraps the texts in a "[language]" section carrying the culture and a "[texts]" section, then
// stores the result as UTF-8. Translation("en-US") stores "[language]\nculture=en-US\n[texts]\n".
TContentBuilder& TContentBuilder::Translation(const QString& aCulture, const QString& aTexts)
{
    return TranslationStream(
        (QStringLiteral("[language]\nculture=") + aCulture + QStringLiteral("\n[texts]\n") + aTexts).toUtf8());
}

TContentBuilder& TContentBuilder::TranslationStream(const QByteArray& aStream)
{
    TSqliteStatement insert = fDb.Prepare(QStringLiteral("INSERT INTO dklangs VALUES (?1);"));
    insert.BindBlob(1, aStream);
    insert.Step();
    return *this;
}

// Layout: an int32 entry count, then for each entry a double scale, an int32 byte length and the
// bytes themselves, all written by TMemoryStream.
QByteArray IconBlob(const QList<QPair<double, QByteArray>>& anEntries)
{
    TMemoryStream blob;
    blob.WriteInt(static_cast<qint32>(anEntries.size()));
    for (const auto& [scale, bytes] : anEntries) {
        blob.WriteDouble(scale);
        blob.WriteInt(static_cast<qint32>(bytes.size()));
        blob.WriteTBytes(bytes, static_cast<qint32>(bytes.size()));
    }
    return blob.Data();
}

QByteArray FileBytes(const QString& aPath)
{
    QFile file(aPath);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray CompressedKb(DKnowledgeBase& aKB)
{
    TMemoryStream plain;
    aKB.SaveKbToStream(plain);
    // compressBound gives the worst-case output size. compress2 replaces size with the bytes it
    // actually wrote, at level 9, and the buffer is then cut to that size.
    QByteArray compressed(static_cast<qsizetype>(compressBound(static_cast<uLong>(plain.Data().size()))), '\0');
    uLongf size = static_cast<uLongf>(compressed.size());
    compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
              reinterpret_cast<const Bytef*>(plain.Data().constData()), static_cast<uLong>(plain.Data().size()), 9);
    compressed.truncate(static_cast<qsizetype>(size));
    return compressed;
}

DSimpleVarNode* TKbBuilder::Data(const QString& aName)
{
    // The topic is added to the knowledge base, then a crisp argument is created on it and given
    // one choice "value >= 50". Goal later reads that argument back as GetArg(0).
    auto* topic = new DSimpleVarNode(fKB.get(), aName);
    fKB->AddTopic(topic);
    auto* atLeastHalf = static_cast<DCrispArgNode*>(TCreateNode::CreateNode(kvCARG, topic));
    atLeastHalf->AddOp(new DChoiceItem(50.0, QString(), QString(), KV_ArgumentOperators::GE));
    return topic;
}

DBossNode* TKbBuilder::Goal(const QString& aName, const QList<QPair<DBossNode*, double>>& aTopics)
{
    // For each topic a holder node is created in the goal's network. A variable gets a proxy that
    // does not compare directly and instead uses the variable's first argument. Any other topic
    // gets a goal holder. The weight is set on the holder, not on the topic.
    auto* goal = new DGoalNode(fKB.get(), aName);
    fKB->AddTopic(goal);
    for (const auto& [topic, weight] : aTopics) {
        DNode* holder = nullptr;
        if (auto* data = AsVariable(topic)) {
            auto* proxy = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, goal->itsNetwork(), data));
            proxy->SetCompareDirectly(false);
            proxy->AddArg(static_cast<const DVarNode*>(data)->GetArg(0));
            holder = proxy;
        } else {
            holder = TCreateNode::CreateNode(kvGOALH, goal->itsNetwork(), topic);
        }
        holder->SetWeight(weight);
    }
    return goal;
}

void TAppTest::SetUp()
{
    // The session is initialised before any knowledge base is built, and TearDown finishes it
    // last.
    DSession::Init();
    fPreviousHandler = TKvMessageBox::SetHandler([this](const QString& aText) { fMessages.append(aText); });
    fContent = std::make_unique<TContentBuilder>(ContentFile());
    fContent->AppSetting(QStringLiteral("schema.userdb"), kUserDbSchema);
}

void TAppTest::TearDown()
{
    // The application is destroyed first, while the recording handler and the session still exist.
    fApp.reset();
    fContent.reset();
    TKvMessageBox::SetHandler(fPreviousHandler);
    DSession::Finish();
}

DKalvorinApp& TAppTest::Open()
{
    // The new application is built before the assignment destroys any earlier one, so two may
    // exist briefly over the same content file.
    fApp = std::make_unique<DKalvorinApp>(ContentFile());
    return *fApp;
}

QString TAppTest::UserDb(const QString& aSql) const
{
    // The query runs through the sqlite3 command line on the user database file. trimmed drops its
    // trailing newline.
    return Sqlite3(DKalvorinApp::UserDbFileName(), aSql).trimmed();
}

QStringList TAppTest::LogRows() const
{
    // An empty log gives a list holding one empty string, not an empty list.
    return UserDb(QStringLiteral("SELECT event || '|' || message FROM eventlog ORDER BY rowid;")).split(u'\n');
}
