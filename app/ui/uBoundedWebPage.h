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
// - It opens no chooser unless it is a remote page (SetOpensChoosers): a
//   file input and the file system pickers give no file, as if the user
//   cancelled, and a colour input opens no box. A box for a page's file
//   would let it read a file the user is talked into picking, or make one
//   wherever the user names it, and every such box is modal to the window
//   and comes again at the page's next click.
// - Its engine process is held to TPageMemoryGuard's bound.

#include <QWebEnginePage>

class QWebEngineView;

class TBoundedWebPage : public QWebEnginePage {
public:
    TBoundedWebPage(QWebEngineProfile* aProfile, QObject* aParent);

    bool OpensChoosers() const { return fOpensChoosers; }
    void SetOpensChoosers(bool anOpens) { fOpensChoosers = anOpens; }

    // Call once for every view that shows such pages: the engine opens a
    // page's colour box as a child of its view, where the page cannot refuse
    // it.
    static void RefuseColourBoxes(QWebEngineView* aView);

protected:
    void javaScriptAlert(const QUrl& aSecurityOrigin, const QString& aMsg) override;
    bool javaScriptConfirm(const QUrl& aSecurityOrigin, const QString& aMsg) override;
    bool javaScriptPrompt(const QUrl& aSecurityOrigin, const QString& aMsg, const QString& aDefaultValue,
                          QString* aResult) override;
    QStringList chooseFiles(FileSelectionMode aMode, const QStringList& anOldFiles, const QStringList& anAcceptedMimeTypes) override;

private:
    bool fOpensChoosers = false;
};
