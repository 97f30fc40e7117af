#pragma once
// The program's modal message boxes: confirmation (Yes and No), information,
// warning and error (OK). Their buttons carry the program's own captions in
// the current language ("TformMessage.btnYes", "TformMessage.btnNo",
// "TformMessage.btnOK"). While a box is open, idle work waits. The text is
// shown as plain text, without the controls that turn a run of it to another
// writing direction.

#include <QString>

class QWidget;

enum class TMessageKind { Confirmation, Information, Warning, Error };

class TMessageBoxes {
public:
    // True when the user chose Yes; boxes with OK alone answer true.
    static bool Show(QWidget* aParent, TMessageKind aKind, const QString& aText);
};
