#pragma once
// One command line of the runtime module's command language, taken apart:
//
//     [[$]result =] command[(arguments)]
//
// The result variable is the text before an "=" that stands before the
// command's name (before the first "(", when there is one), so an "=" among
// the arguments never makes one. The arguments run from the first "(" to the
// first ")" and are cut at commas outside double quotes, each piece
// trimmed and unquoted. A parameter "$x" reads the session variable x.
// The arguments and each parameter are read with the escapes of
// EscapeArgument undone, so a name a page puts into a link or a hidden
// field's command comes back whole.
//
// A line borrows its module, which must outlive it.

#include <QString>
#include <QStringList>

class TKvRuntimeModule;

// The commands in the order of the module's scriptCommands table.
enum TKvRuntimeScriptCommand : int {
    scGoHome,
    scGotoNextPage,
    scGotoPrevPage,
    scGotoPage,
    scGotoTopic,
    scOpenTopic,
    scOpenTopicHyperlink,
    scOpenTopicDoc,
    scOpenKbDoc,
    scOpenKbHyperLink,
    scExportCurrentKbData,
    scRunScript,
    scMoveToDbRecord,
    scMessage,
    scIf,
    scMath,
    scCopyDbTable,
    scEditDbTable,
    scAppendDbRow,
    scReplaceDbRow,
    scRefreshDbTable,
    scDbGetFieldValue,
    scDbSetFieldValue,
    scSaveSessionVariable,
    scLoadSessionVariable,
    scShellExecute,
    scTopicValue,
    scTopicValueX,
    scSetDataLinkValue,
    scSetDataLinkValueX,
    scFormat,
    scToday,
    scNow,
};

class TKvRuntimeScriptLine {
public:
    TKvRuntimeScriptLine(TKvRuntimeModule& aModule, const QString& aLine);

    // The name of the command of a line that has no result variable: the
    // text before the first "(", trimmed, or the whole line trimmed.
    static QString CommandName(const QString& aCommandText);
    // aText as one argument of a command a page writes: "%", "+", "(", ")",
    // "," and '"' as %25, %2B, %28, %29, %2C and %22, so that no argument
    // can end the command or split into two.
    static QString EscapeArgument(const QString& aText);

    bool HasResult() const { return fHasResult; }
    // Without one leading "$"; may be empty.
    const QString& ResultVariable() const { return fResultVariable; }
    // The line after the result variable, trimmed.
    const QString& CommandText() const { return fCommandText; }
    const QString& Name() const { return fName; }
    // The whole argument text, trimmed and unescaped.
    const QString& Arguments() const { return fArguments; }
    const QStringList& Parameters() const { return fParameters; }
    int ParamCount() const { return static_cast<int>(fParameters.size()); }

    // Parameter aPosition (1 for the first) as written; raises
    // KalvorinRuntimeException ("msgScriptParameterCountWrong") past the last.
    const QString& Param(int aPosition) const;
    // The parameter, or the session variable a "$" parameter names.
    QString AsText(int aPosition) const;
    // The same as a number in the user's locale; 0 when it is none.
    double AsNumber(int aPosition) const;
    bool AsBoolean(int aPosition) const { return AsNumber(aPosition) != 0; }

    // The session variable named before "=" takes aValue; nothing without one.
    void StoreResult(const QString& aValue) const;
    void StoreResult(double aValue) const;
    // The same, the variable with the empty name standing in when the line
    // has no result variable.
    void StoreResultOrUnnamed(const QString& aValue) const;
    void StoreResultOrUnnamed(double aValue) const;

private:
    TKvRuntimeModule& fModule;
    bool fHasResult = false;
    QString fResultVariable;
    QString fCommandText;
    QString fName;
    QString fArguments;
    QStringList fParameters;
};
