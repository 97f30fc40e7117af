#include "app/ui/uAnswerEntry.h"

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
    DChoiceItem* chosen = nullptr;
    for (int i = 0; i < aItemChoices.size(); ++i) {
        DChoiceItem* choice = aItemChoices[i];
        if (choice && choice->Compare(typed)) {
            answer.Selected << i;
            if (!chosen)
                chosen = choice;
        }
    }
    if (!chosen) {
        aTopic.SetValue(&typed);
        answer.Changed = true;
    } else if (chosen != aTopic.GetValue()) {
        aTopic.SetPersistentValue(chosen);
        answer.Changed = true;
    }
    return answer;
}
