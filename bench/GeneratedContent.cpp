/*
 * Writes a content database around a generated knowledge base. WriteGeneratedContent sizes the
 * generation from a topic count and gives every simple variable a hint and evenly spaced choices.
 * It then writes the content tables with their settings, pages, analysis and glossary. Last, it
 * stores the knowledge base as one compressed blob in kbs and two translation streams in dklangs.
 */
#include "bench/GeneratedContent.h"

#include "bench/ContentTables.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "foundation/ZorvSqlite.h"
#include "foundation/ZorvStream.h"

#include <zlib.h>

namespace {

// Saves aKB to memory and deflates it at zlib level 9 into a buffer of compressBound's size, the
// most that many bytes can deflate to. compress2 writes the real length back into size, and the
// buffer is cut to it.
QByteArray compressed(DKnowledgeBase& aKB)
{
    TMemoryStream plain;
    aKB.SaveKbToStream(plain);
    QByteArray bytes(static_cast<qsizetype>(compressBound(static_cast<uLong>(plain.Data().size()))), '\0');
    uLongf size = static_cast<uLongf>(bytes.size());
    compress2(reinterpret_cast<Bytef*>(bytes.data()), &size, reinterpret_cast<const Bytef*>(plain.Data().constData()),
              static_cast<uLong>(plain.Data().size()), 9);
    bytes.truncate(static_cast<qsizetype>(size));
    return bytes;
}

}  // namespace

void WriteGeneratedContent(const QString& aFileName, TKbShape aShape, qint64 aTopics, int aChoices)
{
    // Nodes per topic of each shape, so that GenerateKb's node count yields about aTopics topics.
    // Diamond has 122 nodes per 21 topics per unit of width, and proxy has 44 per 7. For 210
    // topics, diamond asks for 1220 nodes, which gives a width of 10 and 21 × 10 = 210 topics.
    const double nodesPerTopic = aShape == TKbShape::tree ? 3.4 : aShape == TKbShape::diamond ? 122.0 / 21 : 44.0 / 7;
    TGeneratedKb generated = GenerateKb(aShape, static_cast<qint64>(static_cast<double>(aTopics) * nodesPerTopic));
    for (int i = 0; i < generated.kb->VarCount(); ++i) {
        DSimpleVarNode* variable = generated.kb->GetVar(i);
        // Each hint carries the variable's index. The choices spread evenly from 10 to 90, so 3
        // choices give 10, 50 and 90, and 1 choice gives only 10.
        variable->SetHint(QStringLiteral("How much of the energy does %1 use, and how often?").arg(i));
        // Choices on either side of the arguments' threshold (50).
        for (int c = 0; c < aChoices; ++c)
            variable->AddChoice(new DChoiceItem(10.0 + 80.0 * c / std::max(1, aChoices - 1), QString(), QString(),
                                                KV_ArgumentOperators::EQ));
    }
    TSqliteDatabase db(aFileName, TSqliteDatabase::TOpenMode::CreateUtf16);
    db.ExecuteScript(QLatin1String(cContentTablesSql) + QStringLiteral(
        "INSERT INTO appsettings VALUES ('dklang.default', '', 'en');"
        "INSERT INTO appsettings VALUES ('app.languages', '', 'en=English\nde=Deutsch');"
        "INSERT INTO appsettings VALUES ('page.home', 'en', '<h1>Home</h1><p><$app.html_language_menu_horizontal /></p>"
        "<p><a id=\"RunAnalysis(''analysis.bench'')\">A generated check</a></p>');"
        "INSERT INTO appsettings VALUES ('page.home', 'de', '<h1>Start</h1><p><$app.html_language_menu_horizontal /></p>"
        "<p><a id=\"RunAnalysis(''analysis.bench'')\">Ein erzeugter Check</a></p>');"
        "INSERT INTO appsettings VALUES ('page.help', 'en', '<h1>Help</h1><p>Answer the questions one by one.</p>');"
        "INSERT INTO appsettings VALUES ('page.help', 'de', '<h1>Hilfe</h1><p>Beantworten Sie die Fragen nacheinander.</p>');"
        "INSERT INTO appsettings VALUES ('page.options', 'en', '<h1>Options</h1><p><$app.html_language_menu_vertical /></p>');"
        "INSERT INTO appsettings VALUES ('page.options', 'de', '<h1>Optionen</h1><p><$app.html_language_menu_vertical /></p>');"
        "INSERT INTO appsettings VALUES ('schema.userdb', '', "
        "'CREATE TABLE IF NOT EXISTS settings (id, setting); CREATE TABLE IF NOT EXISTS eventlog (eventWhen, event, message);');"
        "INSERT INTO appsettings VALUES ('analysis.bench', '', '[result topics]\ngoal 0 0\ngoal 0 1\ngoal 0 2\ngoal 0 3\n"
        "[options]\ndata sort=impact\n[introduction]\n<p>A generated check.</p>\n');"
        "INSERT INTO texts VALUES ('app.glossary', '', 'energy=power over time\nheat=warmth\nhouse=a home\n"
        "often=many times\nuse=consumption\ninsulation=a layer\nboiler=a heater\nwindow=glass\nroof=the top\nmeter=a gauge');"));
    TSqliteStatement insert = db.Prepare(QStringLiteral("INSERT INTO kbs VALUES (?1);"));
    insert.BindBlob(1, compressed(*generated.kb));
    insert.Step();
    // Translation streams are UTF-8 bytes, which a cast of text in this
    // UTF-16 database would not give.
    TSqliteStatement language = db.Prepare(QStringLiteral("INSERT INTO dklangs VALUES (?1);"));
    for (const char* culture : {"en-US", "de-DE"}) {
        // Reset lets the one prepared statement insert a row for each culture.
        language.Reset();
        language.BindBlob(1, QByteArray("[language]\nculture=") + culture);
        language.Step();
    }
}
