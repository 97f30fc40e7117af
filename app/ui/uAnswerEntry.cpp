/*
 * Writes the answer field's text into a topic through TKvAnswer and reports three things: whether
 * the value was set or cleared, whether a number was refused, and which choice list items show the
 * resulting value.
 */
#include "app/ui/uAnswerEntry.h"

#include "app/KvAnswer.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DVarNode.h"

TTypedAnswer TAnswerEntry::Apply(DSimpleVarNode& aTopic, const QString& aText, const QList<DChoiceItem*>& aItemChoices)
{
    TTypedAnswer answer;
    if (aText.isEmpty()) {
        aTopic.ClearValue();
        answer.Changed = true;
        return answer;
    }
    // Read before SetTyped, because a refused number leaves the topic without a value. Changed is
    // then true only if there was a value to lose.
    const bool hadValue = aTopic.GetValue();
    switch (TKvAnswer::SetTyped(aTopic, aText)) {
    case TKvTypedAnswer::Changed:
        answer.Changed = true;
        break;
    case TKvTypedAnswer::Unchanged:
        break;
    case TKvTypedAnswer::NotANumber:
        answer.NotANumber = true;
        answer.Changed = hadValue;
        return answer;
    }
    // A question shows one chosen item: an answer or the skip.
    aTopic.SetSkipped(false);
    for (int i = 0; i < aItemChoices.size(); ++i) {
        // A null entry never matches, even when the topic has no value.
        if (aItemChoices[i] && aItemChoices[i] == aTopic.GetValue())
            answer.Selected << i;
    }
    return answer;
}
