#include "app/ui/uMessageBoxes.h"

#include "app/ui/uCaptions.h"
#include "app/ui/uIdleWork.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon IconOf(TMessageKind aKind)
{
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

}  // namespace

bool TMessageBoxes::Show(QWidget* aParent, TMessageKind aKind, const QString& aText)
{
    QWidget* parent = aParent ? aParent : QApplication::activeWindow();
    QMessageBox box(IconOf(aKind), parent ? parent->windowTitle() : QApplication::applicationName(), aText,
                    QMessageBox::NoButton, parent);
    QPushButton* yes = nullptr;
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
