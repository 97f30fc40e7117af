#include "app/KvAnswer.h"

#include "engine/core/DChoiceItem.h"
#include "engine/core/DVarNode.h"

DChoiceItem* TKvAnswer::EqualChoice(const DVarNode& aTopic, const DChoiceItem& anAnswer)
{
    for (int i = 0; i < aTopic.ChoicesCount(); ++i) {
        if (DChoiceItem* choice = aTopic.GetChoice(i); choice->Compare(anAnswer))
            return choice;
    }
    return nullptr;
}

bool TKvAnswer::Set(DSimpleVarNode& aTopic, const DChoiceItem& anAnswer)
{
    DChoiceItem* choice = EqualChoice(aTopic, anAnswer);
    if (!choice) {
        aTopic.SetValue(&anAnswer);
        return true;
    }
    if (choice == aTopic.GetValue())
        return false;
    aTopic.SetPersistentValue(choice);
    return true;
}
