#pragma once
// A small tree of XML elements built in memory and written out as indented
// lines, one element per line, each line ended by CR LF. It writes and never
// reads, and knows no attributes.
//
// A node owns its child nodes (made by AddElement) and frees them with
// itself. Headers (the XML declaration, a document type) are written verbatim
// and only by the root; names, values and comments are escaped. Indentation
// is Level times the root's Indent.
//
// The bytes of a document are in the encoding its XML declaration names:
// UTF-16LE with a byte-order mark for "utf-16", UTF-8 otherwise.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <memory>
#include <vector>

class TStream;

class TZorvXmlNode {
public:
    // The replacements applied in this order to every name, value and comment.
    static constexpr std::array<QStringView, 5> cEscapes = {u"&", u"<", u">", u"'", u"\""};
    static constexpr std::array<QStringView, 5> cReplaces = {u"&amp;", u"&lt;", u"&gt;", u"&apos;", u"&quot;"};

    // A root node: empty name and value, no headers or content, indent 0.
    TZorvXmlNode();
    ~TZorvXmlNode();
    TZorvXmlNode(const TZorvXmlNode&) = delete;
    TZorvXmlNode& operator=(const TZorvXmlNode&) = delete;

    // A new child at the end of the content; the node owns it.
    TZorvXmlNode* AddElement(const QString& aName, const QString& aValue);
    // An empty comment is written as an empty line.
    void AddComment(const QString& aComment);
    void AddHeader(const QString& s);

    const QString& Name() const { return fName; }
    void SetName(const QString& aName) { fName = aName; }
    const QString& Value() const { return fValue; }
    void SetValue(const QString& aValue) { fValue = aValue; }
    // Spaces per level: the root's setting, whichever node is asked.
    int Indent() const;
    void SetIndent(int anIndent) { fIndent = anIndent; }
    // The number of ancestors: 0 for the root.
    int Level() const;

    // The lines of this node and its descendants, each followed by CR LF.
    QString AsWideString() const;
    void SaveToStream(TStream& aStream) const;
    // Replaces the file atomically; raises EFOpenError or EWriteError.
    void SaveToFile(const QString& aFileName) const;

    // The bytes of a whole document's text in the encoding its declaration names.
    static QByteArray DocumentBytes(const QString& aText);
    static void SaveDocumentToFile(const QString& aText, const QString& aFileName);

private:
    // A content item: a child node, or a comment when child is null.
    struct TContent {
        std::unique_ptr<TZorvXmlNode> child;
        QString comment;
    };

    explicit TZorvXmlNode(TZorvXmlNode* aParent);
    void FillStringList(QStringList& aLines) const;

    QString fName;
    QString fValue;
    QStringList fHeaders;
    std::vector<TContent> fElements;
    int fIndent = 0;
    TZorvXmlNode* fParent = nullptr;
};
