#pragma once
// TformLogin: the modal dialog in which the user logs in at the data server
// (login mode) or sends the session data there (send mode, which logs in
// first and sends whatever the login's outcome). It asks for the user name
// and password, offers "Remember me", and leaves the protocol, the fallbacks
// and the stored settings to its TKvDataPost.
//
// The button that logs in or sends closes the dialog with Accepted after its
// work; Success() then tells whether the login, or the sending, succeeded.
// Captions: the content's texts, else the caption translations of the
// current language (keys "TformLogin.<component>"), else the design's.
//
// Ownership: the application object is borrowed and must outlive the dialog.
// The caller that wants a report with the session data gives the data post
// a renderer (DataPost().SetReportRenderer).

#include "app/KvDataPost.h"

#include <QDialog>
#include <QString>

class DKalvorinApp;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TformLogin : public QDialog {
    Q_OBJECT

public:
    TformLogin(QWidget* AOwner, DKalvorinApp* aApp, bool aLoginOnly);

    bool Success() const { return fSuccess; }
    TKvDataPost& DataPost() { return fDataPost; }

    // Stores or clears the remembered login, logs in and, in send mode,
    // sends the session data.
    void btnDoItClick();
    void Login();
    void PhoneHome();

private:
    void BuildComponents();
    // Says what is under way: logging in, or sending the session data.
    void ShowStep(const QString& aText);
    void ShowTry(int aTry, int aTries);
    void SetCaptions();
    // The content's text of aTextId, else the translated caption of the
    // component (none when it is empty), else aDesignText.
    QString CaptionOf(const QString& aComponent, const QString& aTextId, const QString& aDesignText);

    bool fLoginOnly;
    bool fSuccess = false;
    QString fStepText;
    DKalvorinApp* fApp;
    TKvDataPost fDataPost;

    QLabel* lblMsg = nullptr;
    QLabel* lblServerName = nullptr;
    QGroupBox* gbUsername = nullptr;
    QLineEdit* editUsername = nullptr;
    QGroupBox* gbPassword = nullptr;
    QLineEdit* editPassword = nullptr;
    QCheckBox* cbRemember = nullptr;
    QPushButton* btnDoIt = nullptr;
    QPushButton* btnCancel = nullptr;
};
