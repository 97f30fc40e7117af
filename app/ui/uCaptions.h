#pragma once
// The program's own captions in the current program language. The content's
// translation tables hold them under "Form.Component" (the component's
// caption) or "Form.Component.Property" (another text of it, such as Hint);
// a key a language lacks keeps the caption of the design.
//
// TCaptionTranslator remembers which property of which widget shows which
// key, and sets them all again when the language changes. It borrows the
// widgets; one that is gone is passed over.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// The translation of aKey, else aDesign.
QString Caption(const QString& aKey, const QString& aDesign);

class TCaptionTranslator {
public:
    // aProperty is a Qt property of the object, such as "text" or "toolTip".
    void Add(QObject* anObject, const char* aProperty, const QString& aKey, const QString& aDesign);
    void Apply() const;

private:
    struct TEntry {
        QPointer<QObject> object;
        const char* property;
        QString key;
        QString design;
    };
    QList<TEntry> fEntries;
};
