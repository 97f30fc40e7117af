/*
 * Checks the text TZorvXmlNode writes and the bytes it saves. Every line ends in CR LF, and
 * indentation is the root's indent times the node's level. Headers come only from the node being
 * written, and names, values and comments are escaped. Characters XML cannot hold are replaced,
 * and the declared encoding picks the output bytes. An outside reader run through RunOracle parses
 * the saved file back.
 */
#include "foundation/ZorvStream.h"
#include "foundation/ZorvXml.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The last line also gets CR LF, matching the writer.
QString crlf(const QStringList& aLines)
{
    return aLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

TEST(ZorvXml, WritesOneElementPerLineIndentedByTheRootsIndent)
{
    TZorvXmlNode root;
    root.SetName(QStringLiteral("state"));
    root.SetIndent(2);
    root.AddHeader(QStringLiteral("<?xml version='1.0'?>"));
    root.AddElement(QStringLiteral("topic"), QString());
    EXPECT_EQ(root.AsWideString(), crlf({"<?xml version='1.0'?>", "<state>", "  <topic />", "</state>"}));

    TZorvXmlNode* meta = root.AddElement(QStringLiteral("meta"), QStringLiteral("v"));
    meta->AddHeader(QStringLiteral("never written"));
    TZorvXmlNode* user = meta->AddElement(QStringLiteral("user"), QString());
    user->AddElement(QStringLiteral("name"), QStringLiteral("Ann"));
    meta->AddComment(QStringLiteral("c"));
    meta->AddComment(QString());
    root.AddElement(QString(), QString());
    // Indentation is indent times level: user at level 2 with the root's indent of 2 starts four
    // spaces in.
    EXPECT_EQ(user->Indent(), 2) << "the root's indent counts";
    EXPECT_EQ(user->Level(), 2);
    EXPECT_EQ(root.AsWideString(), crlf({"<?xml version='1.0'?>", "<state>", "  <topic />", "  <meta>v", "    <user>",
                                         "      <name>Ann</name>", "    </user>", "  <!-- c -->", "", "  </meta>",
                                         "</state>"}))
        << "a value on the opening line; comments at their node's indentation; an empty comment as an empty line; "
           "a nameless empty node writes nothing";
    EXPECT_EQ(meta->AsWideString(), crlf({"  <meta>v", "    <user>", "      <name>Ann</name>", "    </user>",
                                          "  <!-- c -->", "", "  </meta>"}))
        << "a child writes no headers";

    // The indent is read from the root at write time, so setting it to 0 removes all leading
    // spaces even from a node written on its own.
    root.SetIndent(0);
    EXPECT_EQ(user->AsWideString(), crlf({"<user>", "<name>Ann</name>", "</user>"}));
}

TEST(ZorvXml, ANamelessNodeWritesOnlyItsContent)
{
    TZorvXmlNode root;
    // A root without a name writes no tags. Its child still takes level one's indent, but its own
    // comment stays at level zero.
    root.SetIndent(4);
    root.AddElement(QStringLiteral("a"), QStringLiteral("1"));
    root.AddComment(QStringLiteral("note"));
    EXPECT_EQ(root.AsWideString(), crlf({"    <a>1</a>", "<!-- note -->"}));
}

TEST(ZorvXml, EscapesNamesValuesAndCommentsButNotHeaders)
{
    TZorvXmlNode root;
    root.SetName(QStringLiteral("r"));
    root.AddHeader(QStringLiteral("<!ENTITY x \"&<>\">"));
    root.AddElement(QStringLiteral("v"), QStringLiteral("a<b\"'>&lt;"));
    root.AddComment(QStringLiteral("x & y"));
    // The header is written verbatim, while an ampersand is escaped even where it already starts
    // an entity such as &lt;.
    EXPECT_EQ(root.AsWideString(), crlf({"<!ENTITY x \"&<>\">", "<r>", "<v>a&lt;b&quot;&apos;&gt;&amp;lt;</v>",
                                         "<!-- x &amp; y -->", "</r>"}));
}

TEST(ZorvXml, CharactersNoXmlReaderTakesBecomeReplacementCharacters)
{
    TZorvXmlNode root;
    root.SetName(QStringLiteral("r"));
    // A control character and a lone high surrogate each become U+FFFD. Tab and a valid surrogate
    // pair pass through unchanged.
    const QString value = QStringLiteral("a\u0001b\tc") + QChar(0xD800) + QStringLiteral("d\U0001F600e");
    root.AddElement(QStringLiteral("v"), value);
    EXPECT_EQ(root.AsWideString(), crlf({"<r>", QStringLiteral("<v>a\uFFFDb\tc\uFFFDd\U0001F600e</v>"), "</r>"}));
}

TEST(ZorvXml, ADocumentIsWrittenInTheEncodingItDeclares)
{
    const QString text = QStringLiteral("<?xml version='1.0' encoding='UTF-16'?>\r\n<r>\u00E9\u20AC</r>\r\n");
    const QByteArray utf16 = TZorvXmlNode::DocumentBytes(text);
    // The UTF-16 declaration gives a two-byte little-endian byte order mark, then two bytes per
    // UTF-16 unit.
    ASSERT_EQ(utf16.size(), 2 + 2 * text.size());
    EXPECT_TRUE(utf16.startsWith("\xFF\xFE<\0?\0"));
    EXPECT_EQ(utf16.mid(utf16.size() - 4), QByteArray("\r\0\n\0", 4));

    const QString plain = QStringLiteral("<r>\u00E9</r>\r\n");
    EXPECT_EQ(TZorvXmlNode::DocumentBytes(plain), plain.toUtf8()) << "without a declaration: UTF-8, no mark";
}

TEST(ZorvXml, OutsideReadersParseTheSavedDocument)
{
    TTempDir dir;
    TZorvXmlNode root;
    root.SetName(QStringLiteral("Kalvorin_State"));
    root.SetIndent(2);
    root.AddHeader(QStringLiteral("<?xml version='1.0' encoding='utf-16'?>"));
    root.AddComment(QString());
    const QString hint = QStringLiteral("caf\u00E9 \u20AC 1<2 & \"q\" 'a'\r\nnext\u0002");
    root.AddElement(QStringLiteral("topic"), QString())->AddElement(QStringLiteral("hint"), hint);
    const QString file = dir.File(QStringLiteral("state.xml"));
    // The file and the stream output must be identical bytes.
    root.SaveToFile(file);

    TMemoryStream stream;
    root.SaveToStream(stream);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), stream.Data());

    // An external script parses the saved file and prints its tree as JSON with tag, text and
    // children, so the encoding, escaping and replacement are checked by a reader other than this
    // code.
    const TOracleResult read = RunOracle(QStringLiteral("xml_read.py"), {file});
    ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString();
    const QJsonObject tree = QJsonDocument::fromJson(read.output.toUtf8()).object();
    EXPECT_EQ(tree[u"tag"].toString(), QStringLiteral("Kalvorin_State"));
    const QJsonObject hintElement =
        tree[u"children"][0][u"children"][0].toObject();
    EXPECT_EQ(hintElement[u"tag"].toString(), QStringLiteral("hint"));
    EXPECT_EQ(hintElement[u"text"].toString(), QStringLiteral("caf\u00E9 \u20AC 1<2 & \"q\" 'a'\nnext\uFFFD"))
        << "a reader normalises CR LF to LF";
}

}  // namespace
