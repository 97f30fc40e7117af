#pragma once
// The HTML fragments behind a runtime module's page functions: menus of
// documents, lists of goals, intermediate and data topics, the input of the
// current question, values and bars of topics, a template repeated over the
// goals of a group, database look-ups and a record picker.
//
// A fragment is a list of lines, each ended by CR LF; a fragment without a
// line is the empty text. Texts that come from the knowledge base, its
// documents or its linked tables are HTML-encoded, and a name placed inside
// a link command is first escaped as a command argument. A fragments object
// works on the module it is given and owns nothing.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class DBossNode;
class DDocuObject;
class TKvRuntimeModule;
class TKvRuntimeSection;

// The attributes of a tag: the words after its name, cut at blanks outside
// double quotes, each key=value with the quotes around its value removed.
class TKvRuntimeTagAttributes {
public:
    explicit TKvRuntimeTagAttributes(const QString& someWords);

    // The value of the first attribute of that key (letters a-z compared
    // without case); empty when there is none.
    QString Value(const QString& aKey) const;
    bool Has(const QString& aKey) const;

private:
    const std::pair<QString, QString>* Find(const QString& aKey) const;

    std::vector<std::pair<QString, QString>> fAttributes;
};

class TKvRuntimePageFragments {
public:
    explicit TKvRuntimePageFragments(TKvRuntimeModule& aModule) : fModule(aModule) {}

    // The page functions by their index in the module's name tables: an item
    // function for aTopic, the section function for aSection, an
    // application function.
    QString ItemFunction(int anIndex, DBossNode* aTopic, const TKvRuntimeTagAttributes& someAttributes);
    QString SectionFunction(int anIndex, TKvRuntimeSection* aSection);
    QString AppFunction(int anIndex, const TKvRuntimeTagAttributes& someAttributes);

    // Each line followed by CR LF.
    static QString JoinLines(const QStringList& someLines);

private:
    // The topics the current page is about: with a data section current,
    // those of the enabled sections after it up to the next data section;
    // otherwise the current section's.
    std::vector<DBossNode*> PageTopics() const;
    // A topic named by the attribute topic_name.
    DBossNode* NamedTopic(const TKvRuntimeTagAttributes& someAttributes) const;
    // A status tag's text; empty when a session variable would give it.
    QString StatusText(const QString& aTag) const;
    // A table row linking to each document of anObject that may be listed.
    void AddDocumentRows(const DDocuObject& anObject, const QString& aCommand, QStringList& someLines) const;

    QString BuildKbMenu();
    QString BuildTopicMenu(DBossNode* aTopic);
    QString BuildGoalsList();
    QString BuildIntermediatesList();
    QString BuildDataList();
    QString BuildSectionInputList(TKvRuntimeSection* aSection);
    QString BuildTopicInput(DBossNode* aTopic);
    QString BuildTopicInputIgnore(DBossNode* aTopic);
    QString BuildTopicValue(DBossNode* aTopic, const TKvRuntimeTagAttributes& someAttributes);
    QString BuildTopicValueCase(DBossNode* aTopic, const TKvRuntimeTagAttributes& someAttributes);
    QString BuildTopicBar(DBossNode* aTopic, const TKvRuntimeTagAttributes& someAttributes);
    QString BuildTopicForEach(DBossNode* aTopic, const TKvRuntimeTagAttributes& someAttributes);
    QString BuildDynamicCss();
    // The linked tables (TKvRuntimePageFragmentsDb.cpp).
    QString BuildDbLookup(const TKvRuntimeTagAttributes& someAttributes);
    QString BuildDbPickRecord(const TKvRuntimeTagAttributes& someAttributes);

    TKvRuntimeModule& fModule;
};
