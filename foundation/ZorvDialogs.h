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

class TZorvDialogs {
public:
    TZorvDialogs() = delete;

    static constexpr quint16 DefaultButtons = 2;
    static constexpr quint8 DefaultButton = 2;

    // Installs aHandler, or the silent default for null; returns the handler
    // that was installed before (never null).
    static TZorvDialogHandler* SetHandler(TZorvDialogHandler* aHandler);

    static quint8 MessageDlg(TMsgDlgType aDlgType, const QString& aMsg, quint16 aButtons, quint8 aDefaultButton,
                             qint32 aHelpCtx);

    // In each family the four-argument form takes the help context before the
    // default button, unlike MessageDlg.
    static quint8 ShowError(const QString& aMsg) { return ShowError(aMsg, DefaultButtons); }
    static quint8 ShowError(const QString& aMsg, quint16 aButtons) { return ShowError(aMsg, aButtons, DefaultButton); }
    static quint8 ShowError(const QString& aMsg, quint16 aButtons, quint8 aDefaultButton)
    {
        return ShowError(aMsg, aButtons, 0, aDefaultButton);
    }
    static quint8 ShowError(const QString& aMsg, quint16 aButtons, qint32 aHelpCtx, quint8 aDefaultButton)
    {
        return MessageDlg(mtError, aMsg, aButtons, aDefaultButton, aHelpCtx);
    }

    static quint8 Warn(const QString& aMsg) { return Warn(aMsg, DefaultButtons); }
    static quint8 Warn(const QString& aMsg, quint16 aButtons) { return Warn(aMsg, aButtons, DefaultButton); }
    static quint8 Warn(const QString& aMsg, quint16 aButtons, quint8 aDefaultButton)
    {
        return Warn(aMsg, aButtons, 0, aDefaultButton);
    }
    static quint8 Warn(const QString& aMsg, quint16 aButtons, qint32 aHelpCtx, quint8 aDefaultButton)
    {
        return MessageDlg(mtWarning, aMsg, aButtons, aDefaultButton, aHelpCtx);
    }

    static quint8 Inform(const QString& aMsg) { return Inform(aMsg, DefaultButtons); }
    static quint8 Inform(const QString& aMsg, quint16 aButtons) { return Inform(aMsg, aButtons, DefaultButton); }
    static quint8 Inform(const QString& aMsg, quint16 aButtons, quint8 aDefaultButton)
    {
        return Inform(aMsg, aButtons, 0, aDefaultButton);
    }
    static quint8 Inform(const QString& aMsg, quint16 aButtons, qint32 aHelpCtx, quint8 aDefaultButton)
    {
        return MessageDlg(mtInformation, aMsg, aButtons, aDefaultButton, aHelpCtx);
    }

    static quint8 Confirm(const QString& aMsg) { return Confirm(aMsg, DefaultButtons); }
    static quint8 Confirm(const QString& aMsg, quint16 aButtons) { return Confirm(aMsg, aButtons, DefaultButton); }
    static quint8 Confirm(const QString& aMsg, quint16 aButtons, quint8 aDefaultButton)
    {
        return Confirm(aMsg, aButtons, 0, aDefaultButton);
    }
    static quint8 Confirm(const QString& aMsg, quint16 aButtons, qint32 aHelpCtx, quint8 aDefaultButton)
    {
        return MessageDlg(mtConfirmation, aMsg, aButtons, aDefaultButton, aHelpCtx);
    }
};
