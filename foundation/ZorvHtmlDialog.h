#pragma once
// The display hook for an HTML reply of a data server, called with a caption
// such as "Diagnostic:". It shows nothing until a host installs a handler that
// shows the stream's HTML; the handler gets the stream rewound to its start.

#include <QString>
#include <functional>

class TStream;

using THtmlDialogHandler = std::function<void(const QString& aCaption, TStream& aStream)>;

void ShowHtmlDialog(const QString& aCaption, TStream& aStream);

// An empty handler restores the silent default; returns the previous one.
THtmlDialogHandler SetHtmlDialogHandler(THtmlDialogHandler aHandler);
