/*
 * Builds and drives the login and send dialog. The constructor lays out the widgets and fills the
 * fields from the data post's remembered login. It then sets the direction and the captions, and
 * routes the data post's retry callback to the message label. The action button runs btnDoItClick,
 * which records the remember choice, logs in and, unless in login-only mode, sends; lblMsg shows
 * each step through ShowStep and ShowTry. CaptionOf picks every caption from the content, the
 * translations or the design text.
 */
#include "app/ui/uLoginDialog.h"

#include "app/KvMessageBox.h"
#include "app/uKVEng_App.h"
#include "foundation/ZorvLocalization.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

constexpr int kServerNamePointSize = 18;

// A group box holding one entry field.
QGroupBox* boxAround(QLineEdit* anEdit, const QString& aName, QWidget* aParent)
{
    // Adding the edit to the box's layout reparents it into the box, so the dialog still owns both
    // through the box.
    auto* box = new QGroupBox(aParent);
    box->setObjectName(aName);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(anEdit);
    return box;
}

}  // namespace

TformLogin::TformLogin(QWidget* AOwner, DKalvorinApp* aApp, bool aLoginOnly)
    : QDialog(AOwner), fLoginOnly(aLoginOnly), fApp(aApp), fDataPost(*aApp)
{
    setObjectName(QStringLiteral("TformLogin"));
    setModal(true);
    BuildComponents();
    // The stored user name and password are read only when remembering is on, so with it off the
    // fields start empty.
    cbRemember->setChecked(fDataPost.LoginRemembered());
    if (cbRemember->isChecked()) {
        editUsername->setText(fDataPost.RememberedUserName());
        editPassword->setText(fDataPost.RememberedPassword());
    }
    if (fApp->UsingRtlLanguage())
        setLayoutDirection(Qt::RightToLeft);
    SetCaptions();
    // The handler captures this and writes to lblMsg, so it is set only after BuildComponents.
    // fDataPost is a member and is destroyed with the dialog.
    fDataPost.SetTryHandler([this](int aTry, int aTries) { ShowTry(aTry, aTries); });
}

// The window cannot answer while a post runs: the dialog says what is under
// way and, from the second try on, which try it is.
void TformLogin::ShowStep(const QString& aText)
{
    // The step text is kept so that ShowTry appends the try count to the step, not to an earlier
    // try's text.
    fStepText = aText;
    lblMsg->setText(aText);
    // repaint paints at once rather than queueing an update, because no events are processed while
    // a post blocks.
    lblMsg->repaint();
}

void TformLogin::ShowTry(int aTry, int aTries)
{
    QString text = fStepText;
    // Example: the step "Logging in…" at try 2 of 3 becomes "Logging in… (try 2 of 3)" with the
    // design text; try 1 shows the step alone.
    if (aTry > 1)
        text += u' ' + CaptionOf(QStringLiteral("msgTry"), QString(), QStringLiteral("(try %1 of %2)")).arg(aTry).arg(aTries);
    lblMsg->setText(text);
    lblMsg->repaint();
}

void TformLogin::BuildComponents()
{
    lblMsg = new QLabel(QStringLiteral("Connecting to:"), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    lblServerName = new QLabel(this);
    lblServerName->setObjectName(QStringLiteral("lblServerName"));
    lblServerName->setAlignment(Qt::AlignCenter);
    QFont serverFont = lblServerName->font();
    serverFont.setPointSize(kServerNamePointSize);
    lblServerName->setFont(serverFont);

    editUsername = new QLineEdit(this);
    editUsername->setObjectName(QStringLiteral("editUsername"));
    gbUsername = boxAround(editUsername, QStringLiteral("gbUsername"), this);
    editPassword = new QLineEdit(this);
    editPassword->setObjectName(QStringLiteral("editPassword"));
    editPassword->setEchoMode(QLineEdit::Password);
    gbPassword = boxAround(editPassword, QStringLiteral("gbPassword"), this);
    cbRemember = new QCheckBox(QStringLiteral("Remember me"), this);
    cbRemember->setObjectName(QStringLiteral("cbRemember"));

    btnDoIt = new QPushButton(this);
    btnDoIt->setObjectName(QStringLiteral("btnDoIt"));
    // As the default button it is also triggered by Enter.
    btnDoIt->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // accept runs after btnDoItClick even when that caught a failure, so every click closes as
    // Accepted; only Cancel rejects.
    connect(btnDoIt, &QPushButton::clicked, this, [this] {
        btnDoItClick();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnDoIt);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget : std::initializer_list<QWidget*>{lblMsg, lblServerName, gbUsername, gbPassword, cbRemember})
        layout->addWidget(widget);
    layout->addLayout(buttons);
}

QString TformLogin::CaptionOf(const QString& aComponent, const QString& aTextId, const QString& aDesignText)
{
    // A non-empty content text wins. GetTranslation returns its key unchanged when no translation
    // exists, which is how a missing one is detected before falling back to aDesignText.
    const QString text = fApp->GetText(aTextId);
    if (!text.isEmpty())
        return text;
    if (!aComponent.isEmpty()) {
        const QString key = QStringLiteral("TformLogin.") + aComponent;
        const QString translated = t::GetTranslation(key);
        if (translated != key)
            return translated;
    }
    return aDesignText;
}

void TformLogin::SetCaptions()
{
    const QString login = QStringLiteral("vocab.gui.login");
    setWindowTitle(CaptionOf(QStringLiteral("Caption"), login, QStringLiteral("Log in")));
    // The label's current text is the design fallback, so this must run after BuildComponents; the
    // same holds for btnCancel and cbRemember.
    lblMsg->setText(CaptionOf(QStringLiteral("lblMsg"), QStringLiteral("vocab.gui.connectingto"), lblMsg->text()));
    // A server without a name is shown by its address.
    const QString name = fApp->GetAppSetting(QStringLiteral("app.dataserver.name"));
    lblServerName->setText(name.isEmpty() ? fApp->GetAppSetting(QStringLiteral("app.dataserver.url")) : name);
    // The translated caption is the login's; sending has only the content's text.
    btnDoIt->setText(fLoginOnly ? CaptionOf(QStringLiteral("btnDoIt"), login, QStringLiteral("Log in"))
                                : CaptionOf(QString(), QStringLiteral("vocab.gui.senddatatoserver"), QStringLiteral("Send")));
    btnCancel->setText(CaptionOf(QStringLiteral("btnCancel"), QStringLiteral("vocab.gui.cancel"), btnCancel->text()));
    gbUsername->setTitle(CaptionOf(QStringLiteral("gbUsername"), QStringLiteral("vocab.gui.username"), QStringLiteral("User name")));
    gbPassword->setTitle(CaptionOf(QStringLiteral("gbPassword"), QStringLiteral("vocab.gui.password"), QStringLiteral("Password")));
    cbRemember->setText(CaptionOf(QStringLiteral("cbRemember"), QStringLiteral("vocab.gui.remember"), cbRemember->text()));
}

void TformLogin::btnDoItClick()
{
    // The posts take a while and hold the window meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out of this method.
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // Nothing may leave a click handler: a failure is logged and shown.
    try {
        // The remember choice is stored before logging in, so it is kept even when the login
        // fails.
        fDataPost.RememberLogin(cbRemember->isChecked(), editUsername->text(), editPassword->text());
        Login();
        // PhoneHome overwrites fSuccess, so in send mode the result reflects the sending alone.
        if (!fLoginOnly)
            PhoneHome();
    } catch (const std::exception& e) {
        // A thrown attempt always counts as a failure; the log gets a fixed text and the user sees
        // the exception's own message.
        fSuccess = false;
        fApp->Log(QStringLiteral("eaten exception"), QStringLiteral("login dialog"));
        TKvMessageBox::ShowMessage(QString::fromUtf8(e.what()));
    }
}

void TformLogin::Login()
{
    // fSuccess is reset first, so a throw from the step display or from the post leaves it false.
    fSuccess = false;
    ShowStep(CaptionOf(QStringLiteral("msgLoggingIn"), QStringLiteral("vocab.msg.loggingin"), QStringLiteral("Logging in…")));
    fSuccess = fDataPost.Login(editUsername->text(), editPassword->text());
}

void TformLogin::PhoneHome()
{
    ShowStep(CaptionOf(QStringLiteral("msgSending"), QStringLiteral("vocab.msg.sendingdata"),
                       QStringLiteral("Sending your answers…")));
    // The same typed credentials as the login are passed again for the sending.
    fSuccess = fDataPost.PhoneHome(editUsername->text(), editPassword->text());
}
