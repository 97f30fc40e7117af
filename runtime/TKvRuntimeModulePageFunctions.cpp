// The page functions (item, section and application functions) answer the
// tags that neither a session variable nor a text tag answers: the name
// before the first blank is looked up in itemFunctions, sectionFunctions
// and appFunctions in turn, and its index chooses the fragment. A name
// found in a table answers, even with the empty text.

#include "foundation/ZorvStringUtils.h"
#include "runtime/TKvRuntimeModule.h"
#include "runtime/TKvRuntimePageFragments.h"

QString TKvRuntimeModule::PageFunctionText(const QString& aTag)
{
    const qsizetype blank = aTag.indexOf(u' ');
    const QString name = blank < 0 ? aTag : aTag.left(blank);
    const TKvRuntimeTagAttributes attributes(blank < 0 ? QString() : TZorvStringUtils::Trim(aTag.mid(blank + 1)));
    TKvRuntimePageFragments fragments(*this);

    // An item function stands for the topic of a repeated template, else
    // for the current item's topic.
    if (fCurrItem && fCurrItem->propTopic()) {
        if (DBossNode* topic = cTopic ? cTopic : fCurrItem->Topic()) {
            if (const int index = itemFunctions.IndexOf(name); index >= 0)
                return fragments.ItemFunction(index, topic, attributes);
        }
    }
    if (fCurrSection) {
        if (const int index = sectionFunctions.IndexOf(name); index >= 0)
            return fragments.SectionFunction(index, fCurrSection);
    }
    const int index = appFunctions.IndexOf(name);
    return index >= 0 ? fragments.AppFunction(index, attributes) : QString();
}
