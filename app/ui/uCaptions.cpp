/*
 * Looks captions up in the current translation and sets them on object properties. Each one is
 * remembered so that Apply can set them all again after the language changes.
 */
#include "app/ui/uCaptions.h"

#include "foundation/ZorvLocalization.h"

#include <QVariant>

QString Caption(const QString& aKey, const QString& aDesign)
{
    const QString translated = t::GetTranslation(aKey);
    // A lookup that returns the key itself is taken as having no translation, so the design's
    // caption is used.
    return translated == aKey ? aDesign : translated;
}

void TCaptionTranslator::Add(QObject* anObject, const char* aProperty, const QString& aKey, const QString& aDesign)
{
    fEntries.append({anObject, aProperty, aKey, aDesign});
    anObject->setProperty(aProperty, Caption(aKey, aDesign));
}

void TCaptionTranslator::Apply() const
{
    for (const TEntry& entry : fEntries) {
        // The QPointer is null once its object is destroyed, and that entry is skipped.
        if (entry.object)
            entry.object->setProperty(entry.property, Caption(entry.key, entry.design));
    }
}
