#pragma once
// TBoundedWebPage: the base of every WebEngine page the program shows (the
// panels' pages, web documents, the external tab). Whatever its scripts do,
// such a page cannot take the window from the user:
// - Its dialogs open no box and wait for no one. A box would be modal to the
//   whole program, and a page that asks in a loop would hold it for good;
//   the content's pages tell the user things by their own text and link
//   commands. alert() shows nothing; confirm() and prompt() are answered
//   Cancel at once; the engine's question before leaving a page (a page's
//   beforeunload) is answered Leave, so that the program's own moves to
//   another page always go ahead.
// - Its engine process is held to TPageMemoryGuard's bound.

#include <QWebEnginePage>

class TBoundedWebPage : public QWebEnginePage {
public:
    TBoundedWebPage(QWebEngineProfile* aProfile, QObject* aParent);

protected:
    void javaScriptAlert(const QUrl& aSecurityOrigin, const QString& aMsg) override;
    bool javaScriptConfirm(const QUrl& aSecurityOrigin, const QString& aMsg) override;
    bool javaScriptPrompt(const QUrl& aSecurityOrigin, const QString& aMsg, const QString& aDefaultValue,
                          QString* aResult) override;
};
