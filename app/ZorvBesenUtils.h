#pragma once
// What the application adds to the script engine: conversions of script
// values, running scripts and showing their errors as analyses do, the
// page-output functions and the class Device.

#include "app/ZorvBesenEngine.h"

#include <QString>
#include <QStringList>

#include <functional>

// The conversions of script values the host functions use.
class TBESENValueHelper {
public:
    // undefined, null, true/false, a number as ECMAScript writes it, a
    // string itself, an object as the engine converted it.
    static QString AsString(const TBesenValue& aValue);
    // null and false 0, true 1, a number itself, a string read by ZorvVal
    // (either decimal separator) or 0, anything else 0.
    static double AsDouble(const TBesenValue& aValue);
    // ECMAScript's Number::toString: "NaN", "Infinity", "0.5", "1e+21".
    static QString NumberToText(double aValue);
};

// Running scripts and showing their errors, as analyses do.
class TBesenHelper {
public:
    // Joins the lines with CR LF and runs them; collects garbage after a run
    // without error. An error is shown (ShowError) and goes no further; what
    // the script did before it stays. True when the run had no error.
    static bool ExecuteScript(TBesenEngine& aEngine, const QStringList& aLines);
    // One message box: name, ": ", message, " on (", the engine's current
    // line, ")", then the script lines from 3 below to 3 above that line
    // that exist, each as "n: text"; lines joined with CR LF.
    static void ShowError(TBesenEngine& aEngine, const QString& aName, const QString& aMessage,
                          const QStringList& aLines);
    static QString ErrorText(const QString& aName, const QString& aMessage, int aLine, const QStringList& aLines);

    // The lines of a text, split at CR LF, LF or CR; a final line break ends
    // the last line rather than starting an empty one.
    static QStringList ScriptLines(const QString& aText);
    // aText as an ECMAScript string literal (double quotes, everything that
    // could end or change the literal escaped), for generated scripts.
    static QString StringLiteral(const QString& aText);

    // Registers alert (length 1), print and println (length 2). alert shows
    // each argument in a box of its own. print with one argument appends its
    // text to aPageOutput; with (tag, text) it appends the text unexpanded
    // when aParse(text) starts with "<tag>" (case ignored), else
    // "<tag>" + aParse(text) + "</tag>"; with other counts nothing. println
    // prints, then appends CR LF. aPageOutput must outlive the engine.
    static void RegisterOutputFunctions(TBesenEngine& aEngine, QString& aPageOutput,
                                        std::function<QString(const QString&)> aParse);
};

// The script class Device: `new Device()` gives an object whose OS is
// "Win32", as content scripts expect on every platform.
class TDeviceCapabilitiesBesenObject : public TBesenNativeObject {
public:
    static void BesenRegister(TBesenEngine& aEngine);
    TBesenValue OS() const;

private:
    QString fOS = QStringLiteral("Win32");
};
