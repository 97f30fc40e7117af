/*
 * Parses one script line of the form "$result = Name(arg, arg)" into a command name, its argument
 * text and a list of parameters, and writes results back to the module's session variables.
 * EscapeArgument is the counterpart of the parser's unescaping. Page builders escape names before
 * placing them in a link command. The constructor splits on commas before undoing escapes, so an
 * escaped comma or parenthesis stays inside one parameter. Param, AsText and AsNumber read
 * parameters by position counted from 1, and a leading "$" makes them read a session variable.
 */
#include "runtime/TKvRuntimeScriptLine.h"

#include "engine/uKVEng_Exceptions.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "runtime/TKvRuntimeModule.h"

#include <algorithm>

namespace {

// The characters EscapeArgument writes as "%" and two hexadecimal digits.
constexpr QStringView kEscaped = u"%+(),\"";

// The character of the escape at anIndex of aText; none when there is no
// escape of EscapeArgument's there.
QChar escapeAt(const QString& aText, qsizetype anIndex)
{
    // At least two characters must follow the '%'. A "%2" at the end of the text is kept as
    // written.
    if (aText[anIndex] != u'%' || anIndex + 2 >= aText.size())
        return QChar();
    bool isHex = false;
    // "%2C" gives ','. "%41" parses but gives 'A', which is not in kEscaped, so it stays as
    // written.
    const QChar character(QStringView(aText).mid(anIndex + 1, 2).toUShort(&isHex, 16));
    return isHex && kEscaped.contains(character) ? character : QChar();
}

// EscapeArgument undone: only its own six escapes, in either case, so that
// any other "%" of a script (a format such as "%.1f") stays as written.
QString unescapeArgument(const QString& aText)
{
    if (!aText.contains(u'%'))
        return aText;
    QString text;
    text.reserve(aText.size());
    for (qsizetype i = 0; i < aText.size(); ++i) {
        if (const QChar escaped = escapeAt(aText, i); !escaped.isNull()) {
            text += escaped;
            // Skips the two hex digits that were just consumed.
            i += 2;
        } else {
            text += aText[i];
        }
    }
    return text;
}

}  // namespace

TKvRuntimeScriptLine::TKvRuntimeScriptLine(TKvRuntimeModule& aModule, const QString& aLine) : fModule(aModule)
{
    const QString line = TZorvStringUtils::Trim(aLine);
    const qsizetype nameEnd = line.indexOf(u'(');
    // '=' is sought only before the first '(', so "Show(a=b)" has no result variable. "$x =
    // Add(1,2)" gives the result x, the command Add(1,2) and the parameters 1 and 2.
    const qsizetype equals = QStringView(line).left(nameEnd < 0 ? line.size() : nameEnd).indexOf(u'=');
    fCommandText = line;
    if (equals >= 0) {
        fHasResult = true;
        fResultVariable = TZorvStringUtils::Trim(line.left(equals));
        if (fResultVariable.startsWith(u'$'))
            fResultVariable.remove(0, 1);
        fCommandText = TZorvStringUtils::Trim(line.mid(equals + 1));
    }
    const qsizetype open = fCommandText.indexOf(u'(');
    // The arguments run to the first ')', so a ')' inside a value must arrive escaped as %29.
    // Without a matching pair the arguments are empty.
    const qsizetype close = fCommandText.indexOf(u')');
    if (open >= 0 && close > open)
        fArguments = TZorvStringUtils::Trim(fCommandText.mid(open + 1, close - open - 1));
    fName = CommandName(fCommandText);
    // The line is split on commas while the escapes are still in place. Unescaping first would
    // turn %2C into a comma that splits one parameter in two.
    TZorvStringUtils::Tokenize2(fParameters, QStringLiteral(","), fArguments);
    for (QString& parameter : fParameters)
        parameter = unescapeArgument(TZorvStringUtils::StripKeyValueQuotes(parameter));
    fArguments = unescapeArgument(fArguments);
}

QString TKvRuntimeScriptLine::EscapeArgument(const QString& aText)
{
    // A text with nothing to escape is returned unchanged.
    if (std::none_of(aText.begin(), aText.end(), [](QChar c) { return kEscaped.contains(c); }))
        return aText;
    QString escaped;
    escaped.reserve(aText.size());
    for (const QChar c : aText) {
        if (kEscaped.contains(c))
            escaped += u'%' + QString::number(c.unicode(), 16).toUpper();
        else
            escaped += c;
    }
    return escaped;
}

QString TKvRuntimeScriptLine::CommandName(const QString& aCommandText)
{
    const qsizetype open = aCommandText.indexOf(u'(');
    // A text that starts with '(', or that has no '(' at all, gives the whole trimmed text as the
    // name.
    return TZorvStringUtils::Trim(open > 0 ? aCommandText.left(open) : aCommandText);
}

const QString& TKvRuntimeScriptLine::Param(int aPosition) const
{
    // Positions count from 1. A position outside 1 to ParamCount throws a message with the command
    // name, the count and the position asked for.
    if (aPosition < 1 || aPosition > ParamCount())
        throw KalvorinRuntimeException(t::FormattedTranslation(
            QStringLiteral("msgScriptParameterCountWrong"),
            {fName, static_cast<qint64>(ParamCount()), static_cast<qint64>(aPosition)}));
    return fParameters[aPosition - 1];
}

QString TKvRuntimeScriptLine::AsText(int aPosition) const
{
    const QString& parameter = Param(aPosition);
    // "$price" reads the session variable price. Any other parameter is taken as written.
    return parameter.startsWith(u'$') ? fModule.GetSessionVariableAsString(parameter.mid(1)) : parameter;
}

double TKvRuntimeScriptLine::AsNumber(int aPosition) const
{
    const QString& parameter = Param(aPosition);
    // The same "$" rule applies, with the value read as a number.
    return parameter.startsWith(u'$') ? fModule.GetSessionVariableAsFloat(parameter.mid(1))
                                      : TZorvMathUtils::StrToFloat(parameter);
}

void TKvRuntimeScriptLine::StoreResult(const QString& aValue) const
{
    // A line without "name =" stores nothing.
    if (fHasResult)
        fModule.SetSessionVariableAsString(fResultVariable, aValue);
}

void TKvRuntimeScriptLine::StoreResult(double aValue) const
{
    if (fHasResult)
        fModule.SetSessionVariableAsFloat(fResultVariable, aValue);
}

void TKvRuntimeScriptLine::StoreResultOrUnnamed(const QString& aValue) const
{
    // Writes even when the line names no result variable, under fResultVariable, which is then
    // empty.
    fModule.SetSessionVariableAsString(fResultVariable, aValue);
}

void TKvRuntimeScriptLine::StoreResultOrUnnamed(double aValue) const
{
    fModule.SetSessionVariableAsFloat(fResultVariable, aValue);
}
