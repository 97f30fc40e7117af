// The login dialog driven as a user would: its captions and direction, the
// remembered login, and the button against the loopback HTTP server.

#include "app/ui/uLoginDialog.h"
#include "tests/app/AppTest.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Fixture whose SetUp fills the content with two languages, the server name and the vocabulary the
// login dialog uses; Child finds a named widget and Click presses the dialog's action button.
class LoginDialogTest : public TAppTest {
protected:
    void SetUp() override
    {
        TAppTest::SetUp();
        // Hebrew gets form translations for cbRemember and the caption, which the Hebrew case
        // expects where the vocabulary has no Hebrew text.
        fContent->AppSetting("app.languages", "en=English\nhe=Hebrew")
            .AppSetting("dklang.default", "en")
            .AppSetting("app.guid", "{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}")
            .AppSetting("app.dataserver.name", "Energy Office")
            .Translation("en-US")
            .Translation("he-IL", QString::fromUtf8("TformLogin.cbRemember=זכור אותי\nTformLogin.Caption=כניסה"));
        // A null Hebrew entry adds no Hebrew row, so "vocab.gui.login" and "vocab.gui.remember"
        // exist only in English and the Hebrew dialog's title and checkbox text come from the
        // he-IL translation instead.
        for (const auto& [id, en, he] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
                 {"vocab.gui.login", "Log in", nullptr},
                 {"vocab.gui.connectingto", "Connecting to:", "מתחבר אל:"},
                 {"vocab.gui.senddatatoserver", "Send", "שליחה"},
                 {"vocab.gui.cancel", "Cancel", "ביטול"},
                 {"vocab.gui.username", "User name", "שם משתמש"},
                 {"vocab.gui.password", "Password", "סיסמה"},
                 {"vocab.gui.remember", "Remember me", nullptr},
                 {"vocab.msg.loggingin", "Logging in", "מתחבר"},
                 {"vocab.msg.sendingdata", "Sending the answers", "שולח"},
             }) {
            fContent->Text(id, QString::fromUtf8(en), "en");
            if (he)
                fContent->Text(id, QString::fromUtf8(he), "he");
        }
    }

    template <typename T>
    static T* Child(TformLogin& aDialog, const char* aName)
    {
        // Looks the widget up by object name; on a miss the expectation fails with that name in
        // the message.
        T* child = aDialog.findChild<T*>(QString::fromLatin1(aName));
        EXPECT_NE(child, nullptr) << aName;
        return child;
    }

    static void Click(TformLogin& aDialog)
    {
        QTest::mouseClick(Child<QPushButton>(aDialog, "btnDoIt"), Qt::LeftButton);
    }
};

TEST_F(LoginDialogTest, CaptionsComeFromTheContentThenTheTranslationsAndFollowTheDirection)
{
    DKalvorinApp& app = Open();
    // Each case gives a language and mode with the captions and layout direction the dialog must
    // show.
    const struct {
        const char* lang;
        bool loginOnly;
        const char* title;
        const char* button;
        const char* remember;
        const char* password;
        Qt::LayoutDirection direction;
    } cases[] = {
        {"en", true, "Log in", "Log in", "Remember me", "Password", Qt::LeftToRight},
        {"en", false, "Log in", "Send", "Remember me", "Password", Qt::LeftToRight},
        {"he", false, "כניסה", "שליחה", "זכור אותי", "סיסמה", Qt::RightToLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // The dialog is built after the language is set, so each case sees that language's
        // captions.
        app.SetLangCode(QString::fromLatin1(c.lang));
        // The third argument picks the mode: true shows "Log in" on the button, false shows
        // "Send".
        TformLogin dialog(nullptr, &app, c.loginOnly);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(Child<QPushButton>(dialog, "btnDoIt")->text(), QString::fromUtf8(c.button));
        EXPECT_EQ(Child<QCheckBox>(dialog, "cbRemember")->text(), QString::fromUtf8(c.remember));
        EXPECT_EQ(Child<QGroupBox>(dialog, "gbPassword")->title(), QString::fromUtf8(c.password));
        // The server name comes from "app.dataserver.name" whatever the language.
        EXPECT_EQ(Child<QLabel>(dialog, "lblServerName")->text(), "Energy Office");
        EXPECT_EQ(Child<QLineEdit>(dialog, "editPassword")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.layoutDirection(), c.direction);
    }
}

TEST_F(LoginDialogTest, RememberedLoginFillsTheFieldsAndUncheckingForgetsIt)
{
    // The server answers requests in order with the listed replies; one success covers the single
    // login.
    TLoopbackHttpServer server({"200:success"});
    fContent->AppSetting("app.dataserver.url", server.Url());
    DKalvorinApp& app = Open();
    // The login is remembered before the dialog is built, so the fields arrive already filled.
    TKvDataPost(app).RememberLogin(true, "ann", "pw");

    TformLogin dialog(nullptr, &app, true);
    EXPECT_TRUE(Child<QCheckBox>(dialog, "cbRemember")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(dialog, "editUsername")->text(), "ann");
    EXPECT_EQ(Child<QLineEdit>(dialog, "editPassword")->text(), "pw");
    // Unchecking before the click makes the successful login clear the stored name and password
    // and store remember as 0.
    QTest::mouseClick(Child<QCheckBox>(dialog, "cbRemember"), Qt::LeftButton);
    Click(dialog);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Success());
    // Rows are joined as id=setting and ordered by id, so password, remember and username appear
    // in that order.
    EXPECT_EQ(UserDb("SELECT id || '=' || setting FROM settings WHERE id LIKE 'login%' ORDER BY id;"),
              "login_password=\nlogin_remember=0\nlogin_username=");
    const QJsonArray requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    // The second part of the request carries the password in hex: "pw" is 0x70 0x77, giving
    // "7077".
    EXPECT_EQ(requests[0][u"parts"][1][u"data_hex"].toString(), QByteArray("pw").toHex());
}

TEST_F(LoginDialogTest, SendModePostsTheSessionEvenWhenTheLoginFails)
{
    // The login gets "unsuccessful" and the following session post gets "success".
    TLoopbackHttpServer server({"200:unsuccessful", "200:success"});
    fContent->AppSetting("app.dataserver.url", server.Url());
    DKalvorinApp& app = Open();
    TformLogin dialog(nullptr, &app, false);
    QTest::keyClicks(Child<QLineEdit>(dialog, "editUsername"), "ann");
    QTest::keyClicks(Child<QLineEdit>(dialog, "editPassword"), "pw");
    Click(dialog);

    // Success follows the session post, which succeeded, not the failed login.
    EXPECT_TRUE(dialog.Success()) << "the post's outcome";
    EXPECT_EQ(fMessages, QStringList{"unsuccessful"});
    EXPECT_EQ(app.GetUserSetting("session.reported"), "1");
    // The label keeps the last stage shown, the sending of the answers.
    EXPECT_EQ(Child<QLabel>(dialog, "lblMsg")->text(), "Sending the answers");
    const QJsonArray requests = server.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0][u"path"].toString().endsWith("/login"));
    EXPECT_TRUE(requests[1][u"path"].toString().endsWith("/postsession"));
}

// The posts hold the window: each try shows in the dialog, with what is
// tried, the login or, after it, the session data.
TEST_F(LoginDialogTest, EachTryOfAPostShows)
{
    // Login-only mode fails three login tries; send mode logs in once, then fails three post
    // tries, so the requests made equal the replies listed.
    const struct {
        bool loginOnly;
        QStringList replies;
        const char* shown;
    } cases[] = {
        {true, {"500:down", "500:down", "500:down"}, "Logging in (try 3 of 3)"},
        {false, {"200:success", "500:down", "500:down", "500:down"}, "Sending the answers (try 3 of 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        TLoopbackHttpServer server(c.replies);
        // The old URL row is deleted first so the setting points only at this case's server.
        fContent->Execute("DELETE FROM appsettings WHERE id = 'app.dataserver.url';");
        fContent->AppSetting("app.dataserver.url", server.Url());
        {
            // The inner scope destroys the dialog before Close is called for the app.
            TformLogin dialog(nullptr, &Open(), c.loginOnly);
            Click(dialog);
            EXPECT_FALSE(dialog.Success());
            // value(0) yields an empty string when no message was shown, so a missing message
            // fails the comparison.
            EXPECT_EQ(fMessages.value(0), c.loginOnly ? "Login failed." : "Post Failed");
            EXPECT_EQ(server.Requests().size(), c.replies.size());
            EXPECT_EQ(Child<QLabel>(dialog, "lblMsg")->text(), c.shown);
        }
        // Cleared so the next case's first message is its own.
        fMessages.clear();
        Close();
    }
}

}  // namespace
