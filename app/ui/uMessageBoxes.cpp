/*
 * Builds and runs the program's modal message boxes. Every box goes through Prepare, which picks
 * the parent, icon, title and plain-text format and takes its text from TMessageText::Shown. Show
 * and Choose then add their own buttons, hold idle work back with a TIdleGuard while exec runs,
 * and read the answer from the button that was clicked.
 */
#include "app/ui/uMessageBoxes.h"

#include "app/ui/uCaptions.h"
#include "app/ui/uIdleWork.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon IconOf(TMessageKind aKind)
{
    // There is no default label, so Error, and any value outside the four kinds, reach the
    // critical icon after the switch.
    switch (aKind) {
    case TMessageKind::Confirmation:
        return QMessageBox::Question;
    case TMessageKind::Information:
        return QMessageBox::Information;
    case TMessageKind::Warning:
        return QMessageBox::Warning;
    case TMessageKind::Error:
        break;
    }
    return QMessageBox::Critical;
}

// Shown wraps each path between these two marks. WithoutDirectionRuns removes the whole range from
// the first to the second, both included, so no path brings isolates of its own.
constexpr char16_t cLeftToRightIsolate = 0x2066;
constexpr char16_t cPopDirectionalIsolate = 0x2069;

// The text without the controls that open or close a run of another writing
// direction (embeddings, overrides, isolates). The marks that only place a
// neutral character stay.
QString WithoutDirectionRuns(QString aText)
{
    // One pass removes both ranges, so a control cannot be left behind by an earlier removal.
    aText.removeIf([](QChar aChar) {
        const char16_t code = aChar.unicode();
        return (code >= 0x202A && code <= 0x202E) || (code >= cLeftToRightIsolate && code <= cPopDirectionalIsolate);
    });
    return aText;
}

}  // namespace

TMessageText TMessageText::WithPaths(const QString& aText, const QStringList& aPaths)
{
    TMessageText text(aText);
    text.fPaths = aPaths;
    return text;
}

// Each %n is replaced in one pass, so that a path that holds "%2" stays as it is.
QString TMessageText::Shown() const
{
    // The words are stripped first, so a control in the program's own text cannot open a run that
    // encloses a set-apart path.
    const QString words = WithoutDirectionRuns(fText);
    QString shown;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Only one digit after '%' is read, and a '%' in last place is copied as it is. With the
        // words "%1 and %2" and paths {"a", "b"}, i=0 finds 1 and appends the first path between
        // isolates, and ++i skips the digit. "%12" with one path gives that path followed by "2".
        // "%0", or "%3" with two paths, copies the '%' here and the digit on the next turn.
        const int number = i + 1 < words.size() && words[i] == u'%' ? words[i + 1].digitValue() : -1;
        if (number >= 1 && number <= fPaths.size()) {
            shown += QChar(cLeftToRightIsolate) + WithoutDirectionRuns(fPaths[number - 1]) + QChar(cPopDirectionalIsolate);
            ++i;
        } else {
            shown += words[i];
        }
    }
    return shown;
}

void TMessageBoxes::Prepare(QMessageBox& aBox, QWidget* aParent, TMessageKind aKind, const TMessageText& aText)
{
    // With no parent given and no active window, the box has no parent and takes the application's
    // name as its title.
    QWidget* parent = aParent ? aParent : QApplication::activeWindow();
    // Passing the box's own window flags keeps it a top-level dialog instead of making it a child
    // widget inside the parent.
    aBox.setParent(parent, aBox.windowFlags());
    aBox.setIcon(IconOf(aKind));
    aBox.setWindowTitle(parent ? parent->windowTitle() : QApplication::applicationName());
    // Texts quote link arguments, ids and server replies: never markup.
    aBox.setTextFormat(Qt::PlainText);
    aBox.setText(aText.Shown());
}

std::optional<bool> TMessageBoxes::Choose(QWidget* aParent, const TMessageText& aText, const QString& aFirst,
                                          const QString& aSecond)
{
    QMessageBox box;
    Prepare(box, aParent, TMessageKind::Confirmation, aText);
    QPushButton* first = box.addButton(aFirst, QMessageBox::YesRole);
    QPushButton* second = box.addButton(aSecond, QMessageBox::NoRole);
    box.setDefaultButton(first);
    // Escape answers with the first button, so only a closing that clicks no button at all gives
    // no answer.
    box.setEscapeButton(first);
    const TIdleGuard guard;
    box.exec();
    if (box.clickedButton() == first)
        return true;
    if (box.clickedButton() == second)
        return false;
    return std::nullopt;
}

bool TMessageBoxes::Show(QWidget* aParent, TMessageKind aKind, const TMessageText& aText)
{
    QMessageBox box;
    Prepare(box, aParent, aKind, aText);
    QPushButton* yes = nullptr;
    // Only a confirmation gets a Yes button, and its default is No, so Enter declines. For every
    // other kind, yes stays null and Show returns true however the box closes.
    if (aKind == TMessageKind::Confirmation) {
        yes = box.addButton(Caption(QStringLiteral("TformMessage.btnYes"), QStringLiteral("Yes")), QMessageBox::YesRole);
        box.setDefaultButton(box.addButton(Caption(QStringLiteral("TformMessage.btnNo"), QStringLiteral("No")),
                                           QMessageBox::NoRole));
    } else {
        box.setDefaultButton(box.addButton(Caption(QStringLiteral("TformMessage.btnOK"), QStringLiteral("OK")),
                                           QMessageBox::AcceptRole));
    }
    const TIdleGuard guard;
    box.exec();
    return !yes || box.clickedButton() == yes;
}
