/*
 * Makes an answer the value of a question's topic: an answer equal to one of the topic's choices
 * selects that choice, and any other becomes the topic's own value. Typed text is taken as it is
 * when it matches a choice or when the question asks for no number. Otherwise it must read as a
 * number, and it is stored as FloatToStr rewrites it.
 */
#include "app/KvAnswer.h"

#include "engine/core/DChoiceItem.h"
#include "engine/core/DVarNode.h"
#include "foundation/ZorvMathUtils.h"

namespace {

// Yes and no hold 1 and 0, yet they are words to the user.
bool isNumberChoice(const DChoiceItem& aChoice)
{
    const bool logical = aChoice.Origin() == KV_OriginFlags::org_logical ||
                         aChoice.Use() == KV_UseFlags::use_affirmative || aChoice.Use() == KV_UseFlags::use_negative;
    return !logical && aChoice.AsFloat() != ERROR_FLAG;
}

DChoiceItem typedItem(const QString& aText)
{
    return DChoiceItem(aText, QString(), QString(), false, KV_ArgumentOperators::EQ, false);
}

}  // namespace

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
    // The topic already holds this very choice, so nothing changes and the caller reports
    // Unchanged.
    if (choice == aTopic.GetValue())
        return false;
    aTopic.SetPersistentValue(choice);
    return true;
}

bool TKvAnswer::AsksForNumber(const DVarNode& aTopic)
{
    if (aTopic.AlwaysNumeric())
        return true;
    // With no choices and no numeric flag nothing marks the question as numeric; without this
    // check the loop would find no non-number and answer true.
    if (aTopic.ChoicesCount() == 0)
        return false;
    for (int i = 0; i < aTopic.ChoicesCount(); ++i) {
        if (!isNumberChoice(*aTopic.GetChoice(i)))
            return false;
    }
    return true;
}

TKvTypedAnswer TKvAnswer::SetTyped(DSimpleVarNode& aTopic, const QString& aText)
{
    const DChoiceItem typed = typedItem(aText);
    // The choice match comes first, so a choice's text is taken even when the question asks for a
    // number.
    if (EqualChoice(aTopic, typed) || !AsksForNumber(aTopic))
        return Set(aTopic, typed) ? TKvTypedAnswer::Changed : TKvTypedAnswer::Unchanged;
    double number = 0;
    if (!TZorvMathUtils::ZorvVal(aText, number)) {
        if (aTopic.GetValue())
            aTopic.ClearValue();
        return TKvTypedAnswer::NotANumber;
    }
    // The rewritten text goes through Set again, so a number equal to a numeric choice still
    // selects that choice.
    return Set(aTopic, typedItem(TZorvMathUtils::FloatToStr(number))) ? TKvTypedAnswer::Changed
                                                                       : TKvTypedAnswer::Unchanged;
}
