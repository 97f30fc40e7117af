#pragma once
// Session data: the answers of a knowledge base's simple data topics as ini
// text and back, and the session report sent to the data server.
//
// The session data has one section per data topic, named by the topic, in
// the ini's sorted order, with the keys id, skipped (1 or 0), datatype (0
// text, 1 logical, 2 whole number, 3 number with a fraction), value (the
// answer's text, when there is one) and valueX (logical 1 or 0, or the number
// with the user's decimal separator). Reading accepts "." or "," in numbers.
//
// The session report lists, in the knowledge base's name order, the topics'
// ids and answers after four header lines; every line ends with CR LF.
//
// The user's own ignore state of the data topics is kept apart, so that the
// session data the data server receives stays as it is: an ini text of one
// section per ignored topic, named by the topic, with its id.

#include <QSet>
#include <QString>

class DKnowledgeBase;
class DSimpleVarNode;

class TKvSessionData {
public:
    TKvSessionData() = delete;

    static int DataType(const DSimpleVarNode& aTopic);
    static QString GetSessionData(DKnowledgeBase& aKB);
    // Reads the whole text first and raises EConvertError, changing nothing,
    // when a skipped or logical value is no boolean; then restores every data
    // topic: a topic that the text does not name is un-skipped and cleared.
    static void SetSessionData(DKnowledgeBase& aKB, const QString& s);
    static QString GetIgnoredTopics(DKnowledgeBase& aKB);
    // Every data topic is ignored by the user exactly when the text names it.
    static void SetIgnoredTopics(DKnowledgeBase& aKB, const QString& s);
    // The topics whose section differs between two texts of either kind
    // (session data, or ignored topics), by name.
    static QSet<QString> TopicsChanged(const QString& aBefore, const QString& anAfter);
    // aKB may be null: the report is then the header alone.
    static QString GetPhoneHomeData(DKnowledgeBase* aKB, const QString& aProjectGuid, bool aIgnoreMissingData);
};
