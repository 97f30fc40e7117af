#pragma once
// The content's glossary: terms with their definitions, from the lines
// term=definition of one text. The first definition of a term wins (terms
// compare in lower case) and the terms keep the order of the text. A
// definition "*other" refers to the term other.
//
// AddGlossaryLinks wraps the first mention of each term in a text in a hint
// element, which Tab reaches as well as the mouse. A term is a
// regular-expression pattern matched as a whole word ("\b" term "+\b", case
// ignored, word characters as Unicode defines them);
// mentions inside markup (tags, their attributes, character references) are
// never linked, so a term can not break the page or a link. A term that is
// no valid pattern is left out of the linking.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QHash>

class TKvGlossary {
public:
    // Replaces the glossary with the lines of aText.
    void Build(const QString& aText);
    void Clear();

    const QStringList& Keys() const { return fKeys; }
    // The terms that are no valid pattern, in the order of the text.
    const QStringList& InvalidTerms() const { return fInvalidTerms; }

    QString GetDefinition(const QString& anId) const;
    QString AddGlossaryLinks(const QString& aText) const;

private:
    static QString Lowered(const QString& aTerm) { return aTerm.toLower(); }

    QHash<QString, QString> fDefinitions;
    QStringList fKeys;
    QList<QRegularExpression> fPatterns;
    QStringList fInvalidTerms;
};
