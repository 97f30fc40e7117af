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
    const DChoiceItem typed(aText, QString(), QString(), false, KV_ArgumentOperators::EQ, false);
    answer.Changed = TKvAnswer::Set(aTopic, typed);
    for (int i = 0; i < aItemChoices.size(); ++i) {
        if (aItemChoices[i] && aItemChoices[i] == aTopic.GetValue())
            answer.Selected << i;
    }
    return answer;
}
