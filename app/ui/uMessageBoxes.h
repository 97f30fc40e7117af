#pragma once
// The program's modal message boxes: confirmation (Yes and No), information,
// warning and error (OK). Their buttons carry the program's own captions in
// the current language ("TformMessage.btnYes", "TformMessage.btnNo",
// "TformMessage.btnOK"). While a box is open, idle work waits. The text is
// shown as plain text, without the controls that turn a run of it to another
// writing direction: texts quote outside words (link arguments, ids, server
// replies) that could otherwise turn the rest of the message around.

#include <QString>
#include <QStringList>
#include <optional>

class QMessageBox;
class QWidget;

enum class TMessageKind { Confirmation, Information, Warning, Error };

// A box's text: the program's words and, where they quote file paths as
// %1, %2..., the paths. Each path reads left to right in every language, as
// a run of its own; direction controls in the words and in the paths are
// dropped before the program sets each path apart with its own.
class TMessageText {
public:
    // Words alone; not explicit, so that any text is a box's text.
    TMessageText(const QString& aText) : fText(aText) {}
    static TMessageText WithPath(const QString& aText, const QString& aPath) { return WithPaths(aText, {aPath}); }
    static TMessageText WithPaths(const QString& aText, const QStringList& aPaths);

    // What the box shows.
    QString Shown() const;

private:
    QString fText;
    QStringList fPaths;
};

class TMessageBoxes {
public:
    // True when the user chose Yes; boxes with OK alone answer true.
    static bool Show(QWidget* aParent, TMessageKind aKind, const TMessageText& aText);
    // A question of two answers with words of their own: true for the
    // first (also the default and Escape's), false for the second, nothing
    // when the box ended without an answer (the program's end by a signal).
    static std::optional<bool> Choose(QWidget* aParent, const TMessageText& aText, const QString& aFirst,
                                      const QString& aSecond);

private:
    static void Prepare(QMessageBox& aBox, QWidget* aParent, TMessageKind aKind, const TMessageText& aText);
};
