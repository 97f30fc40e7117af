#pragma once
// The script engine: one ECMAScript 5 engine per analysis, on which the host
// registers its global functions and classes and runs scripts.
//
// TBesenEngine owns one Duktape heap (the only place the Duktape C API is
// used). Its owner registers native functions and classes on it, runs source
// through Execute (analyses use TBesenHelper::ExecuteScript) and frees it
// with the analysis; host objects made by scripts' `new` are owned by the
// engine and freed with it. The engine bounds every run: a script that runs
// longer than its time limit, allocates past its memory limit or recurses
// too deep ends with a script error, and the engine stays usable. What the
// host keeps for scripts outside the heap (host objects, the page they
// print) counts toward the memory limit with the heap.
//
// Callbacks receive their arguments as TBesenValue and return one; they
// raise a script error by throwing EBesenScriptError (any other exception
// becomes a script error named "Exception: "). No C++ exception crosses the
// engine.

#include "foundation/ZorvExceptions.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A script value as the host sees it. Arguments of callbacks arrive in every
// kind but StringArray; results are Undefined, Boolean, Number, String or
// StringArray (an array of strings made for the script).
class TBesenValue {
public:
    enum class TKind { Undefined, Null, Boolean, Number, String, Object, StringArray };

    TBesenValue() = default;
    static TBesenValue Null();
    static TBesenValue Boolean(bool aValue);
    static TBesenValue Number(double aValue);
    static TBesenValue String(const QString& aText);
    // An object, with the engine's conversion of it to text.
    static TBesenValue Object(const QString& aText);
    static TBesenValue StringArray(const QStringList& aTexts);

    TKind Kind() const { return fKind; }
    bool IsUndefined() const { return fKind == TKind::Undefined; }
    bool BooleanValue() const { return fBoolean; }
    double NumberValue() const { return fNumber; }
    // The string itself, or the text of an object.
    const QString& Text() const { return fText; }
    const QStringList& Texts() const { return fTexts; }

private:
    TBesenValue(TKind aKind, bool aBoolean, double aNumber, const QString& aText, const QStringList& aTexts);

    TKind fKind = TKind::Undefined;
    bool fBoolean = false;
    double fNumber = 0;
    QString fText;
    QStringList fTexts;
};

using TBesenArguments = std::vector<TBesenValue>;
using TBesenFunction = std::function<TBesenValue(const TBesenArguments& aArguments)>;

// Thrown by a callback to raise a script error with this name and message.
class EBesenScriptError : public Exception {
public:
    EBesenScriptError(const QString& aName, const QString& aMessage);
    const QString& Name() const { return fName; }

private:
    QString fName;
};

// A script error as the engine reports it; Line counts from 1 in the source
// that was run (0 when the engine knows no line).
struct TBesenScriptError {
    QString Name;
    QString Message;
    int Line = 0;
};

// The C++ side of a host object made by a script's `new`; owned by the
// engine, freed when the script object is collected or the engine is freed.
class TBesenNativeObject {
public:
    virtual ~TBesenNativeObject() = default;
};

// A host class: its constructor, read-only properties and methods, all on
// the class's prototype. The engine calls a property or method only with an
// object its own Construct made.
struct TBesenNativeClass {
    using TConstruct = std::function<std::unique_ptr<TBesenNativeObject>(const TBesenArguments& aArguments)>;
    using TGetter = std::function<TBesenValue(TBesenNativeObject& aSelf)>;
    using TMethod = std::function<TBesenValue(TBesenNativeObject& aSelf, const TBesenArguments& aArguments)>;
    struct TProperty {
        QString Name;
        TGetter Get;
    };
    struct TMethodEntry {
        QString Name;
        int Length;
        TMethod Call;
    };

    QString Name;
    TConstruct Construct;
    std::vector<TProperty> Properties;
    std::vector<TMethodEntry> Methods;
};

// Builds a TBesenNativeClass whose members are operations of T.
template <class T>
class TBesenClassBuilder {
public:
    TBesenClassBuilder(const QString& aName, TBesenNativeClass::TConstruct aConstruct)
    {
        fClass.Name = aName;
        fClass.Construct = std::move(aConstruct);
    }
    TBesenClassBuilder& Property(const QString& aName, TBesenValue (T::*aGetter)() const)
    {
        fClass.Properties.push_back(
            {aName, [aGetter](TBesenNativeObject& aSelf) { return (static_cast<T&>(aSelf).*aGetter)(); }});
        return *this;
    }
    TBesenClassBuilder& Method(const QString& aName, int aLength,
                               TBesenValue (T::*aMethod)(const TBesenArguments&) const)
    {
        fClass.Methods.push_back({aName, aLength, [aMethod](TBesenNativeObject& aSelf, const TBesenArguments& a) {
                                      return (static_cast<T&>(aSelf).*aMethod)(a);
                                  }});
        return *this;
    }
    TBesenNativeClass Build() { return std::move(fClass); }

private:
    TBesenNativeClass fClass;
};

class TBesenEngine {
public:
    static constexpr std::size_t kDefaultMemoryLimit = std::size_t(256) << 20;
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};

    // Raises Exception when the engine cannot be made.
    explicit TBesenEngine(std::size_t aMemoryLimit = kDefaultMemoryLimit,
                          std::chrono::milliseconds aTimeLimit = kDefaultTimeLimit);
    ~TBesenEngine();
    TBesenEngine(const TBesenEngine&) = delete;
    TBesenEngine& operator=(const TBesenEngine&) = delete;

    // A function on the global object whose `length` is aLength; it receives
    // every argument the call passes. Raises Exception when the engine
    // refuses (out of memory).
    void RegisterFunction(const QString& aName, int aLength, TBesenFunction aFunction);
    // A constructor on the global object (writable, configurable, not
    // enumerable); calling it without `new` is a TypeError.
    void RegisterClass(TBesenNativeClass aClass);

    // Memory the host keeps for scripts outside the heap, as aMeter tells it
    // in bytes, counts toward the memory limit; it is read when a run starts
    // and after every callback. aMeter must stay callable as long as the engine.
    void CountHostMemory(std::function<std::size_t()> aMeter);
    // A callback that is about to keep aBytes more for the script asks
    // first: past the memory limit this raises the limit's script error.
    void ReserveHostMemory(std::size_t aBytes);

    // Runs the source as global code. Runs may nest (a callback may run
    // further source in the same engine); the time limit counts from the
    // start of the outermost run.
    std::optional<TBesenScriptError> Execute(const QString& aSource);
    void CollectGarbage();
    // The line of the last error Execute reported.
    int CurrentLineNumber() const;
    // Whether the current run (or the last one) went past its time limit.
    bool TimedOut() const;

    // Whether a run is under way (the caller is a callback of a script).
    bool Running() const;

    // A message box for the script's user; the time it stays open does not
    // count against the running script's time limit.
    void ShowMessage(const QString& aText);

private:
    class TImpl;
    std::unique_ptr<TImpl> fImpl;
};
