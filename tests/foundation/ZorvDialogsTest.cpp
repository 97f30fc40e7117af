/*
 * Checks that TZorvDialogs hands every message to the installed TZorvDialogHandler, with the
 * arguments given or their defaults, and returns 0 when no handler is installed. TRecordingHandler
 * installs itself on construction and puts back the previous handler on destruction, so a test's
 * handler is active for exactly its scope. It records each call and answers 7, so a forwarded
 * answer can be told apart from the 0 given without a handler.
 */
#include "foundation/ZorvDialogs.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace {

struct TCall {
    int dlgType;
    QString msg;
    int buttons;
    int defaultButton;
    int helpCtx;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of recorded calls.
    bool operator==(const TCall&) const = default;
};

// Lets gtest print a call as a tuple in failure messages instead of as raw bytes.
void PrintTo(const TCall& c, std::ostream* os)
{
    *os << '(' << c.dlgType << ", " << c.msg.toStdString() << ", " << c.buttons << ", " << c.defaultButton << ", "
        << c.helpCtx << ')';
}

// Counts and records every message while installed.
class TRecordingHandler : public TZorvDialogHandler {
public:
    // SetHandler returns the handler it replaces; it is kept here for the destructor to put back.
    TRecordingHandler() : fPrevious(TZorvDialogs::SetHandler(this)) {}
    ~TRecordingHandler() override { TZorvDialogs::SetHandler(fPrevious); }

    quint8 MessageDlg(TMsgDlgType aDlgType, const QString& aMsg, quint16 aButtons, quint8 aDefaultButton,
                      qint32 aHelpCtx) override
    {
        calls.push_back({aDlgType, aMsg, aButtons, aDefaultButton, aHelpCtx});
        return 7;
    }

    std::vector<TCall> calls;

private:
    TZorvDialogHandler* fPrevious;
};

TEST(ZorvDialogs, WithoutAHandlerNothingIsShownAndEveryAnswerIsZero)
{
    EXPECT_EQ(TZorvDialogs::Confirm(QStringLiteral("x")), 0);
    EXPECT_EQ(TZorvDialogs::ShowError(QStringLiteral("x"), 24, 5, 3), 0);
    TRecordingHandler handler;
    EXPECT_EQ(TZorvDialogs::Inform(QStringLiteral("shown")), 7);
    // Installing nullptr silences the dialogs again. The pointer returned proves the recorder was
    // the one installed, and it is put back afterwards.
    TZorvDialogHandler* installed = TZorvDialogs::SetHandler(nullptr);
    EXPECT_EQ(installed, &handler);
    EXPECT_EQ(TZorvDialogs::Warn(QStringLiteral("silent")), 0);
    TZorvDialogs::SetHandler(installed);
    // Only the Inform call is recorded: kind 2, with buttons 2, default button 2 and help context
    // 0 filled in as defaults.
    EXPECT_EQ(handler.calls, (std::vector<TCall>{{2, QStringLiteral("shown"), 2, 2, 0}}));
}

TEST(ZorvDialogs, EveryFamilyAndOverloadReachesTheHandlerWithItsArguments)
{
    using F = std::function<quint8()>;
    const QString m = QStringLiteral("m");
    // The kinds are 0 for Warn, 1 for ShowError, 2 for Inform and 3 for Confirm. With three
    // arguments the last one is the default button. With four, the third is the help context and
    // the fourth the default button, so (m, 24, 7, 3) arrives as buttons 24, default 3 and help 7.
    const struct {
        F call;
        TCall received;
    } cases[] = {
        {[&] { return TZorvDialogs::ShowError(m); }, {1, m, 2, 2, 0}},
        {[&] { return TZorvDialogs::ShowError(m, 24); }, {1, m, 24, 2, 0}},
        {[&] { return TZorvDialogs::ShowError(m, 24, 3); }, {1, m, 24, 3, 0}},
        {[&] { return TZorvDialogs::ShowError(m, 24, 7, 3); }, {1, m, 24, 3, 7}},
        {[&] { return TZorvDialogs::Warn(m); }, {0, m, 2, 2, 0}},
        {[&] { return TZorvDialogs::Warn(m, 24); }, {0, m, 24, 2, 0}},
        {[&] { return TZorvDialogs::Warn(m, 24, 3); }, {0, m, 24, 3, 0}},
        {[&] { return TZorvDialogs::Warn(m, 24, 7, 3); }, {0, m, 24, 3, 7}},
        {[&] { return TZorvDialogs::Inform(m); }, {2, m, 2, 2, 0}},
        {[&] { return TZorvDialogs::Inform(m, 24); }, {2, m, 24, 2, 0}},
        {[&] { return TZorvDialogs::Inform(m, 24, 3); }, {2, m, 24, 3, 0}},
        {[&] { return TZorvDialogs::Inform(m, 24, 7, 3); }, {2, m, 24, 3, 7}},
        {[&] { return TZorvDialogs::Confirm(m); }, {3, m, 2, 2, 0}},
        {[&] { return TZorvDialogs::Confirm(m, 24); }, {3, m, 24, 2, 0}},
        {[&] { return TZorvDialogs::Confirm(m, 24, 3); }, {3, m, 24, 3, 0}},
        {[&] { return TZorvDialogs::Confirm(m, 24, 7, 3); }, {3, m, 24, 3, 7}},
    };
    TRecordingHandler handler;
    for (const auto& c : cases) {
        // Cleared for each case, so each call is checked on its own.
        handler.calls.clear();
        EXPECT_EQ(c.call(), 7);
        EXPECT_EQ(handler.calls, std::vector<TCall>{c.received});
    }
}

}  // namespace
