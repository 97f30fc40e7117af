#pragma once
// The application's message boxes: media that fail to load, script errors,
// topics an analysis cannot find. The application layer has no windows, so
// it hands each message to one process-wide handler; the desktop program
// installs one that shows a modal box, tests install one that records.
// Without a handler a message is dropped.

#include <QString>
#include <functional>

class TKvMessageBox {
public:
    using THandler = std::function<void(const QString& aText)>;

    // Returns the handler it replaces, so a caller can put it back.
    static THandler SetHandler(THandler aHandler);
    // While quiet, messages are dropped: once the content's file changed
    // under the program, what fails is a consequence the user hears of once.
    static void SetQuiet(bool aQuiet);
    static void ShowMessage(const QString& aText);
};
