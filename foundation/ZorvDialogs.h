#pragma once
// The library's message-box front. Every family (ShowError, Warn, Inform,
// Confirm) passes its message to MessageDlg, which hands it to one
// process-wide handler. The default handler shows nothing and answers 0 (no
// answer), so messages are silent and every Confirm answers 0 until a host
// (the desktop program, or a test) installs a handler of its own.
//
// The handler is borrowed: whoever installs it keeps it alive until it is
// replaced or the default is restored with SetHandler(nullptr).

#include <QString>
#include <QtGlobal>

enum TMsgDlgType : quint8 { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3 };

class TZorvDialogHandler {
public:
    virtual ~TZorvDialogHandler() = default;

    // aButtons is a set of button kinds as a 16-bit set value, aDefaultButton
    // one kind; the answer is the kind chosen, 0 for none. The meaning of the
    // kinds is the shown dialog's own.
    virtual quint8 MessageDlg(TMsgDlgType aDlgType, const QString& aMsg, quint16 aButtons, quint8 aDefaultButton,
                              qint32 aHelpCtx);
};

class TZorvDialogs;

// One family of messages: its dialog type and its four argument forms.
template <TMsgDlgType Type>
struct TZorvDialogFamily {
    quint8 operator()(const QString& aMsg, quint16 aButtons = 2, quint8 aDefaultButton = 2) const;
    // The help context comes before the default button here, unlike MessageDlg.
    quint8 operator()(const QString& aMsg, quint16 aButtons, qint32 aHelpCtx, quint8 aDefaultButton) const;
};

class TZorvDialogs {
public:
    TZorvDialogs() = delete;

    // Installs aHandler, or the silent default for null; returns the handler
    // that was installed before (never null).
    static TZorvDialogHandler* SetHandler(TZorvDialogHandler* aHandler);

    static quint8 MessageDlg(TMsgDlgType aDlgType, const QString& aMsg, quint16 aButtons, quint8 aDefaultButton,
                             qint32 aHelpCtx);

    // Called as TZorvDialogs::Warn(msg), Warn(msg, buttons), Warn(msg,
    // buttons, defaultButton) or Warn(msg, buttons, helpCtx, defaultButton).
    static constexpr TZorvDialogFamily<mtError> ShowError{};
    static constexpr TZorvDialogFamily<mtWarning> Warn{};
    static constexpr TZorvDialogFamily<mtInformation> Inform{};
    static constexpr TZorvDialogFamily<mtConfirmation> Confirm{};
};

template <TMsgDlgType Type>
quint8 TZorvDialogFamily<Type>::operator()(const QString& aMsg, quint16 aButtons, quint8 aDefaultButton) const
{
    return TZorvDialogs::MessageDlg(Type, aMsg, aButtons, aDefaultButton, 0);
}

template <TMsgDlgType Type>
quint8 TZorvDialogFamily<Type>::operator()(const QString& aMsg, quint16 aButtons, qint32 aHelpCtx,
                                           quint8 aDefaultButton) const
{
    return TZorvDialogs::MessageDlg(Type, aMsg, aButtons, aDefaultButton, aHelpCtx);
}
