/*
 * Turns script values into host text and numbers, prints numbers the way ECMAScript does, runs
 * script lines through a TBesenEngine and shows its errors with the nearby source, and registers
 * the output functions and the Device class. ExecuteScript joins lines with "\r\n", and
 * ScriptLines splits on the same terminators, so an error's line number indexes the caller's line
 * list. RegisterOutputFunctions writes into the caller's page string by reference, through both
 * the callbacks and the memory meter, so that string must stay alive as long as the engine.
 */
#include "app/ZorvBesenUtils.h"

#include "foundation/ZorvMathUtils.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

// Objects give the engine's own text for them, and string arrays are joined with commas, as an
// array's toString would join them.
QString TBESENValueHelper::AsString(const TBesenValue& aValue)
{
    switch (aValue.Kind()) {
    case TBesenValue::TKind::Undefined:
        return QStringLiteral("undefined");
    case TBesenValue::TKind::Null:
        return QStringLiteral("null");
    case TBesenValue::TKind::Boolean:
        return aValue.BooleanValue() ? QStringLiteral("true") : QStringLiteral("false");
    case TBesenValue::TKind::Number:
        return NumberToText(aValue.NumberValue());
    case TBesenValue::TKind::String:
    case TBesenValue::TKind::Object:
        return aValue.Text();
    case TBesenValue::TKind::StringArray:
        return aValue.Texts().join(u',');
    }
    return QString();
}

// Undefined, Null, Object and StringArray all give 0 here, and Boolean gives 1 or 0.
double TBESENValueHelper::AsDouble(const TBesenValue& aValue)
{
    switch (aValue.Kind()) {
    case TBesenValue::TKind::Boolean:
        return aValue.BooleanValue() ? 1 : 0;
    case TBesenValue::TKind::Number:
        return aValue.NumberValue();
    case TBesenValue::TKind::String:
        return TZorvMathUtils::StrToFloat(aValue.Text());
    default:
        return 0;
    }
}

// Writes n (the decimal exponent plus one) and k (the count of significant digits), then picks a
// layout from them. For example, 1234.5 becomes "1.2345e+03", so digits is "12345", k=5 and n=4,
// which gives "1234.5". For 1e-6, n=-5, which gives "0.000001". For 1e21, n=22, which gives
// "1e+21". Because -0 == 0, negative zero prints as "0".
QString TBESENValueHelper::NumberToText(double aValue)
{
    if (std::isnan(aValue))
        return QStringLiteral("NaN");
    if (aValue == 0)
        return QStringLiteral("0");
    if (aValue < 0)
        return u'-' + NumberToText(-aValue);
    if (std::isinf(aValue))
        return QStringLiteral("Infinity");
    // The shortest digits that read back to the value, as "d.ddde+x".
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, aValue, std::chars_format::scientific);
    const std::string_view text(buffer, std::size_t(written.ptr - buffer));
    const std::size_t e = text.find('e');
    QString digits = QString::fromLatin1(text.substr(0, e)).remove(u'.');
    const int n = std::atoi(text.data() + e + 1) + 1; // the decimal point's place after the first digit
    const int k = int(digits.size());
    // Whole numbers up to 21 digits are padded with zeros. For example, 1500 has digits "15" with
    // n=4, which gives "1500".
    if (k <= n && n <= 21)
        return digits + QString(n - k, u'0');
    if (0 < n && n <= 21)
        return digits.left(n) + u'.' + digits.mid(n);
    if (-6 < n && n <= 0)
        return QStringLiteral("0.") + QString(-n, u'0') + digits;
    const QString exponent =
        (n - 1 < 0 ? QStringLiteral("e-") : QStringLiteral("e+")) + QString::number(std::abs(n - 1));
    return k == 1 ? digits + exponent : digits.left(1) + u'.' + digits.mid(1) + exponent;
}

// Returns true only when the run ends without error, and only then collects garbage. Errors and
// exceptions are shown to the user, and the function returns false.
bool TBesenHelper::ExecuteScript(TBesenEngine& aEngine, const QStringList& aLines)
{
    try {
        const auto error = aEngine.Execute(aLines.join(QStringLiteral("\r\n")));
        if (!error) {
            aEngine.CollectGarbage();
            return true;
        }
        // A nested run past the time limit is reported once, by the outermost.
        if (!(aEngine.TimedOut() && aEngine.Running()))
            ShowError(aEngine, error->Name, error->Message, aLines);
    } catch (const Exception& e) {
        ShowError(aEngine, QStringLiteral("Exception: "), e.Message(), aLines);
    } catch (const std::exception& e) {
        ShowError(aEngine, QStringLiteral("Exception: "), QString::fromUtf8(e.what()), aLines);
    }
    return false;
}

void TBesenHelper::ShowError(TBesenEngine& aEngine, const QString& aName, const QString& aMessage,
                             const QStringList& aLines)
{
    aEngine.ShowMessage(ErrorText(aName, aMessage, aEngine.CurrentLineNumber(), aLines));
}

QString TBesenHelper::ErrorText(const QString& aName, const QString& aMessage, int aLine, const QStringList& aLines)
{
    QStringList text{aName + QStringLiteral(": ") + aMessage + QStringLiteral(" on (") + QString::number(aLine) +
                     u')'};
    for (int n = std::max(aLine - 3, 1); n <= aLine + 3 && n <= aLines.size(); ++n)
        text.append(QString::number(n) + QStringLiteral(": ") + aLines[n - 1]);
    return text.join(QStringLiteral("\r\n"));
}

// A line may end with CR, LF or CRLF. CRLF counts as one break, so "a\r\n\nb" gives "a", "", "b".
// A final terminator adds no empty last line.
QStringList TBesenHelper::ScriptLines(const QString& aText)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < aText.size(); ++i) {
        if (aText[i] != u'\r' && aText[i] != u'\n')
            continue;
        lines.append(aText.mid(start, i - start));
        if (aText[i] == u'\r' && i + 1 < aText.size() && aText[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < aText.size())
        lines.append(aText.mid(start));
    return lines;
}

QString TBesenHelper::StringLiteral(const QString& aText)
{
    QString literal;
    literal.reserve(aText.size() + 2);
    literal.append(u'"');
    for (const QChar c : aText) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            literal.append(u'\\');
            literal.append(c);
        } else if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029 || c.isSurrogate()) {
            // Controls, the two characters that end a line inside a literal,
            // and surrogates (which no text encoding carries alone).
            literal.append(QStringLiteral("\\u") + QString::number(u, 16).toUpper().rightJustified(4, u'0'));
        } else {
            literal.append(c);
        }
    }
    literal.append(u'"');
    return literal;
}

void TBesenHelper::RegisterOutputFunctions(TBesenEngine& aEngine, QString& aPageOutput,
                                           std::function<QString(const QString&)> aParse)
{
    using H = TBESENValueHelper;
    // A page that outgrows its room moves to one up to twice its room and
    // the text, while the old room is still held: that counts before it grows.
    const auto append = [&aEngine, &aPageOutput](const QString& aText) {
        // This asks for the room the text will need before the string grows. For example, with
        // capacity 100, size 90 and a 20-character text, it reserves 2*(100+20)*2 = 480 bytes.
        if (aPageOutput.size() + aText.size() > aPageOutput.capacity())
            aEngine.ReserveHostMemory(std::size_t(2 * (aPageOutput.capacity() + aText.size())) * sizeof(QChar));
        aPageOutput += aText;
    };
    auto print = [aParse, append](const TBesenArguments& a) {
        // Calls with other than one or two arguments append nothing.
        if (a.size() == 1) {
            append(H::AsString(a[0]));
        } else if (a.size() == 2) {
            const QString tag = H::AsString(a[0]);
            const QString text = H::AsString(a[1]);
            const QString expanded = aParse(text);
            // Case compared by Unicode folding: tags are ASCII in practice.
            if (expanded.startsWith(u'<' + tag + u'>', Qt::CaseInsensitive))
                append(text);
            else
                append(u'<' + tag + u'>' + expanded + QStringLiteral("</") + tag + u'>');
        }
        return TBesenValue();
    };
    // The meter counts capacity, not size, which matches what append reserves.
    aEngine.CountHostMemory([&aPageOutput] { return std::size_t(aPageOutput.capacity()) * sizeof(QChar); });
    // Every argument goes into a separate message box, even though length is 1.
    aEngine.RegisterFunction(QStringLiteral("alert"), 1, [&aEngine](const TBesenArguments& a) {
        for (const TBesenValue& value : a)
            aEngine.ShowMessage(H::AsString(value));
        return TBesenValue();
    });
    aEngine.RegisterFunction(QStringLiteral("print"), 2, print);
    // The line break is appended even when print appended nothing.
    aEngine.RegisterFunction(QStringLiteral("println"), 2, [print, append](const TBesenArguments& a) {
        print(a);
        append(QStringLiteral("\r\n"));
        return TBesenValue();
    });
}

TBesenValue TDeviceCapabilitiesBesenObject::OS() const
{
    return TBesenValue::String(fOS);
}

void TDeviceCapabilitiesBesenObject::BesenRegister(TBesenEngine& aEngine)
{
    using T = TDeviceCapabilitiesBesenObject;
    // The constructor ignores its arguments, and the class has a single read-only property, OS.
    const auto construct = [](const TBesenArguments&) { return std::make_unique<T>(); };
    aEngine.RegisterClass(
        TBesenClassBuilder<T>(QStringLiteral("Device"), construct).Property(QStringLiteral("OS"), &T::OS).Build());
}
