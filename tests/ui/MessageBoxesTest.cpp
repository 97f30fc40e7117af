#include "app/ui/uMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct TShownBox {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

// Shows a box and answers it the moment it opens, keeping what it showed.
TShownBox ShowAndAnswer(const TMessageText& aText)
{
    TShownBox shown;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        shown = {box->text(), box->textFormat()};
        box->defaultButton()->click();
    });
    answer.start();
    TMessageBoxes::Show(nullptr, TMessageKind::Information, aText);
    return shown;
}

TEST(MessageBoxes, ShowTheirTextAsPlainTextWithoutDirectionRuns)
{
    struct TCase {
        QString given;
        QString shown;
    };
    const QString markup = QStringLiteral("<b>bold</b><img src=\"file:///etc/picture.png\">");
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u200F(1)");
    const TCase cases[] = {
        {markup, markup},
        {QStringLiteral("URL \"\u202Egnp.exe\" not handled."), QStringLiteral("URL \"gnp.exe\" not handled.")},
        {QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069"), QStringLiteral("abcdefgh")},
        // Marks that only place a neutral character are kept.
        {hebrew, hebrew},
    };
    for (const TCase& c : cases) {
        const TShownBox shown = ShowAndAnswer(c.given);
        EXPECT_EQ(shown.format, Qt::PlainText) << c.given.toStdString();
        EXPECT_EQ(shown.text, c.shown);
    }
}

// A path the program quotes is its own left-to-right run; direction
// controls that the words or the path bring along are dropped first, so
// only the program's pair stays.
TEST(MessageBoxes, APathTheProgramQuotesIsALeftToRightRunOfItsOwn)
{
    const QString lri = QStringLiteral("\u2066");
    const QString pdi = QStringLiteral("\u2069");
    struct TCase {
        QString words;
        QString path;
        QString shown;
    };
    const TCase cases[] = {
        {QStringLiteral("\u05E0\u05E9\u05DE\u05E8 \"%1\"."), QStringLiteral("/home/dana/results_1.pdf"),
         QStringLiteral("\u05E0\u05E9\u05DE\u05E8 \"") + lri + QStringLiteral("/home/dana/results_1.pdf") + pdi + QStringLiteral("\".")},
        {QStringLiteral("Saved in \u2067\"%1\"."), QStringLiteral("/tmp/\u202Efdp.exe\u2069"),
         QStringLiteral("Saved in \"") + lri + QStringLiteral("/tmp/fdp.exe") + pdi + QStringLiteral("\".")},
    };
    for (const TCase& c : cases) {
        const TShownBox shown = ShowAndAnswer(TMessageText::WithPath(c.words, c.path));
        EXPECT_EQ(shown.format, Qt::PlainText);
        EXPECT_EQ(shown.text, c.shown);
    }
}

// Several paths are each set apart in their places, whatever their order in
// the words; a path that holds "%1" or "%2" is quoted as it is.
TEST(MessageBoxes, EachPathTheProgramQuotesIsALeftToRightRunOfItsOwn)
{
    const QString lri = QStringLiteral("\u2066");
    const QString pdi = QStringLiteral("\u2069");
    const TShownBox shown =
        ShowAndAnswer(TMessageText::WithPaths(QStringLiteral("\u05DC\u05D0 \"%2\" \u05D5\u05DC\u05D0 \"%1\"."),
                                              {QStringLiteral("/home/%2/www"), QStringLiteral("/tmp/%1.db")}));
    EXPECT_EQ(shown.text, QStringLiteral("\u05DC\u05D0 \"") + lri + QStringLiteral("/tmp/%1.db") + pdi +
                              QStringLiteral("\" \u05D5\u05DC\u05D0 \"") + lri + QStringLiteral("/home/%2/www") + pdi +
                              QStringLiteral("\"."));
}

}  // namespace
