#pragma once
// TAnswerEntry: how the text in the answer field becomes the value of the
// question's data topic.
//
// A text equal to one of the topic's choices (compared as the choice
// compares, case ignored for texts) makes that choice the topic's value
// (the topic refers to its own choice); the same choice again changes
// nothing. Any other text becomes a value of the topic's own, with the
// operator EQ. An empty text clears the value and leaves the skipped flag
// as it was.

#include <QList>
#include <QString>

class DChoiceItem;
class DSimpleVarNode;

struct TTypedAnswer {
    // The topic's value was set or cleared.
    bool Changed = false;
    // The positions in aItemChoices whose choice equals the text.
    QList<int> Selected;
};

class TAnswerEntry {
public:
    // aItemChoices: the choice of every item of the choice list, the skip
    // item left out (several items may show one choice, one per picture).
    static TTypedAnswer Apply(DSimpleVarNode& aTopic, const QString& aText, const QList<DChoiceItem*>& aItemChoices);
};
