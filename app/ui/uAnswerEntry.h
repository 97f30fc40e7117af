#pragma once
// TAnswerEntry: how the text in the answer field becomes the value of the
// question's data topic, and which items of the choice list show it.
//
// A text equal to one of the topic's choices makes that choice the topic's
// value; the same choice again changes nothing. Any other text becomes a
// value of the topic's own, with the operator EQ, when it suits the
// question: one that asks for a number refuses a text that is none, which
// then leaves the topic without a value (TKvAnswer). An answer taken is no
// longer skipped. An empty text clears the value and leaves the skipped
// flag as it was.

#include <QList>
#include <QString>

class DChoiceItem;
class DSimpleVarNode;

struct TTypedAnswer {
    // The topic's value was set or cleared.
    bool Changed = false;
    // The question asks for a number and the text is none.
    bool NotANumber = false;
    // The positions in aItemChoices that show the topic's value.
    QList<int> Selected;
};

class TAnswerEntry {
public:
    // aItemChoices: the choice of every item of the choice list, the skip
    // item left out (several items may show one choice, one per picture).
    static TTypedAnswer Apply(DSimpleVarNode& aTopic, const QString& aText, const QList<DChoiceItem*>& aItemChoices);
};
