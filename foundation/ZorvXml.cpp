/*
 * Renders a tree of nodes to text and then to bytes. AsWideString asks FillStringList for the
 * lines and joins them with CR LF. FillStringList renders each child through the child's own
 * AsWideString, so every element is written by the same code. Indent and headers are read only
 * from the root, and any name, value or comment passes through escaped. DocumentBytes picks the
 * output encoding from the document's XML declaration, and the stream and file savers both go
 * through it.
 */
#include "foundation/ZorvXml.h"

#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTextEncoding.h"

#include <QRegularExpression>
#include <QtEndian>

namespace {

// Characters XML 1.0 allows; a lone surrogate is checked by the caller.
bool isXmlChar(char16_t c)
{
    // U+FFFE and U+FFFF fall outside these ranges. Surrogate units pass this test, which is why
    // escaped checks them first.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xFFFD);
}

// The five replacements, one after the other, come to one pass in which
// each character is replaced at most once. A character no XML reader takes
// (a control code, a lone surrogate) becomes U+FFFD, so the document stays
// readable whatever a text holds.
QString escaped(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A valid pair is copied as both units unchanged; without this step each half would fail
        // the check below and become U+FFFD.
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += c;
            out += s[++i];
            continue;
        }
        if (c.isSurrogate() || !isXmlChar(c.unicode())) {
            out += QChar(QChar::ReplacementCharacter);
            continue;
        }
        qsizetype k = 0;
        // A linear search of the five escapes. For example, '<' stops at k = 1 and gives "&lt;".
        // An input "&lt;" becomes "&amp;lt;", because its '&' is replaced once and is not looked
        // at again.
        while (k < qsizetype(TZorvXmlNode::cEscapes.size()) && TZorvXmlNode::cEscapes[k] != QStringView(&c, 1))
            ++k;
        if (k < qsizetype(TZorvXmlNode::cEscapes.size()))
            out += TZorvXmlNode::cReplaces[k];
        else
            out += c;
    }
    return out;
}

// Trailing codes of 32 or less removed, the last line break among them.
QString trimmedRight(const QString& s)
{
    qsizetype end = s.size();
    // For example, "a\r\n  " gives "a".
    while (end > 0 && s[end - 1].unicode() <= 32)
        --end;
    return s.left(end);
}

bool declaresUtf16(const QString& aText)
{
    // Anchored at the start, so the text must begin with "<?xml" followed by whitespace. Either
    // quote matches, in any case, as in encoding="UTF-16".
    static const QRegularExpression declaration(
        QStringLiteral(R"(^<\?xml\s[^>]*encoding\s*=\s*['"]utf-16['"])"),
        QRegularExpression::CaseInsensitiveOption);
    return declaration.match(aText).hasMatch();
}

}  // namespace

TZorvXmlNode::TZorvXmlNode() = default;

TZorvXmlNode::TZorvXmlNode(TZorvXmlNode* aParent) : fParent(aParent) {}

TZorvXmlNode::~TZorvXmlNode() = default;

TZorvXmlNode* TZorvXmlNode::AddElement(const QString& aName, const QString& aValue)
{
    auto child = std::unique_ptr<TZorvXmlNode>(new TZorvXmlNode(this));
    child->fName = aName;
    child->fValue = aValue;
    fElements.push_back({std::move(child), QString()});
    return fElements.back().child.get();
}

void TZorvXmlNode::AddComment(const QString& aComment)
{
    fElements.push_back({nullptr, aComment});
}

void TZorvXmlNode::AddHeader(const QString& s)
{
    fHeaders.append(s);
}

int TZorvXmlNode::Indent() const
{
    const TZorvXmlNode* root = this;
    while (root->fParent)
        root = root->fParent;
    return root->fIndent;
}

int TZorvXmlNode::Level() const
{
    int level = 0;
    for (const TZorvXmlNode* node = fParent; node; node = node->fParent)
        ++level;
    return level;
}

void TZorvXmlNode::FillStringList(QStringList& aLines) const
{
    // Only the root has no parent, so headers appear once, at the top, and never inside child
    // output.
    if (!fParent)
        aLines += fHeaders;
    // For example, level 2 with a root indent of 3 gives 6 spaces. A negative indent gives none.
    const QString indentation(qMax(0, Level() * Indent()), u' ');
    const QString name = escaped(fName);
    const QString value = escaped(fValue);
    if (fElements.empty()) {
        // A node with no name and no children writes nothing, not even its value.
        if (name.isEmpty())
            return;
        if (value.isEmpty())
            aLines.append(indentation + u'<' + name + QStringLiteral(" />"));
        else
            aLines.append(indentation + u'<' + name + u'>' + value + QStringLiteral("</") + name + u'>');
        return;
    }
    // A node with no name but with children writes no wrapper: its children appear at their own
    // levels and its value is dropped.
    if (!name.isEmpty())
        aLines.append(indentation + u'<' + name + u'>' + value);
    for (const TContent& item : fElements) {
        if (item.child) {
            // The child's block comes back ending in CR LF, so it is trimmed. The join in
            // AsWideString adds the line end back, and no blank line appears between elements.
            const QString text = trimmedRight(item.child->AsWideString());
            if (!text.isEmpty())
                aLines.append(text);
        } else if (item.comment.isEmpty()) {
            aLines.append(QString());
        } else {
            aLines.append(indentation + QStringLiteral("<!-- ") + escaped(item.comment) + QStringLiteral(" -->"));
        }
    }
    if (!name.isEmpty())
        aLines.append(indentation + QStringLiteral("</") + name + u'>');
}

QString TZorvXmlNode::AsWideString() const
{
    QStringList lines;
    FillStringList(lines);
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

QByteArray TZorvXmlNode::DocumentBytes(const QString& aText)
{
    if (!declaresUtf16(aText))
        return TZorvTextEncoding::ToAnsi(aText);
    // The byte-order mark FF FE comes first, then each UTF-16 unit in little-endian order. For
    // example, 3 units give 8 bytes.
    QByteArray bytes(2 + 2 * aText.size(), Qt::Uninitialized);
    bytes[0] = char(0xFF);
    bytes[1] = char(0xFE);
    qToLittleEndian<quint16>(aText.utf16(), aText.size(), bytes.data() + 2);
    return bytes;
}

void TZorvXmlNode::SaveDocumentToFile(const QString& aText, const QString& aFileName)
{
    TZorvFileUtils::SaveFileAtomically(aFileName, DocumentBytes(aText));
}

void TZorvXmlNode::SaveToStream(TStream& aStream) const
{
    const QByteArray bytes = DocumentBytes(AsWideString());
    aStream.WriteBuffer(bytes.constData(), bytes.size());
}

void TZorvXmlNode::SaveToFile(const QString& aFileName) const
{
    SaveDocumentToFile(AsWideString(), aFileName);
}
