// TBesenEngine: the one wrapper of the Duktape C API.
//
// Duktape is built with C++ exceptions (app/duktape), so its errors unwind
// through our frames with their destructors. Our own exceptions never reach
// Duktape: every callback is called inside a try block, and whatever it
// throws becomes a script error. Work on the heap outside a running script
// happens inside duk_safe_call, so that no error is ever uncaught (which
// would be fatal).

#include "app/ZorvBesenEngine.h"

#include "app/KvMessageBox.h"
#include "DuktapeHeapGuard.h"
#include "duktape.h"

#include <QtGlobal>

#include <deque>
#include <unordered_map>

namespace {

// Duktape keeps strings as CESU-8 (every UTF-16 unit on its own), which
// carries any QString, lone surrogates included, and gives scripts the
// standard view of characters beyond the BMP as surrogate pairs.
QByteArray ToEngineText(const QString& aText)
{
    QByteArray bytes;
    bytes.reserve(aText.size() * 3);
    for (const QChar c : aText) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            bytes.append(char(u));
        } else if (u < 0x800) {
            bytes.append(char(0xC0 | (u >> 6)));
            bytes.append(char(0x80 | (u & 0x3F)));
        } else {
            bytes.append(char(0xE0 | (u >> 12)));
            bytes.append(char(0x80 | ((u >> 6) & 0x3F)));
            bytes.append(char(0x80 | (u & 0x3F)));
        }
    }
    return bytes;
}

// Reads Duktape's extended UTF-8: code points above U+FFFF become surrogate
// pairs, anything malformed or beyond U+10FFFF becomes U+FFFD.
QString FromEngineText(const char* aBytes, std::size_t aLength)
{
    const auto* p = reinterpret_cast<const unsigned char*>(aBytes);
    QString text;
    text.reserve(qsizetype(aLength));
    std::size_t i = 0;
    while (i < aLength) {
        const unsigned char lead = p[i];
        int length = 0;
        if (lead < 0x80)
            length = 1;
        else if ((lead & 0xE0) == 0xC0)
            length = 2;
        else if ((lead & 0xF0) == 0xE0)
            length = 3;
        else if ((lead & 0xF8) == 0xF0)
            length = 4;
        bool valid = length > 0 && i + length <= aLength;
        quint32 code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; valid && k < length; ++k) {
            valid = (p[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (!valid) {
            text.append(QChar::ReplacementCharacter);
            ++i;
            continue;
        }
        if (code <= 0xFFFF) {
            text.append(QChar(char16_t(code)));
        } else if (code <= 0x10FFFF) {
            text.append(QChar::highSurrogate(code));
            text.append(QChar::lowSurrogate(code));
        } else {
            text.append(QChar::ReplacementCharacter);
        }
        i += length;
    }
    return text;
}

QString TextAt(duk_context* ctx, duk_idx_t anIndex)
{
    duk_size_t length = 0;
    const char* bytes = duk_get_lstring(ctx, anIndex, &length);
    return bytes ? FromEngineText(bytes, length) : QString();
}

void PushText(duk_context* ctx, const QString& aText)
{
    const QByteArray bytes = ToEngineText(aText);
    duk_push_lstring(ctx, bytes.constData(), duk_size_t(bytes.size()));
}

// The argument's value; an object is converted to text here, which may run
// the script's own toString and raise its error.
TBesenValue ValueAt(duk_context* ctx, duk_idx_t anIndex)
{
    switch (duk_get_type(ctx, anIndex)) {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
        return TBesenValue();
    case DUK_TYPE_NULL:
        return TBesenValue::Null();
    case DUK_TYPE_BOOLEAN:
        return TBesenValue::Boolean(duk_get_boolean(ctx, anIndex));
    case DUK_TYPE_NUMBER:
        return TBesenValue::Number(duk_get_number(ctx, anIndex));
    case DUK_TYPE_STRING:
        if (!duk_is_symbol(ctx, anIndex))
            return TBesenValue::String(TextAt(ctx, anIndex));
        break;
    default:
        break;
    }
    duk_dup(ctx, anIndex);
    duk_to_string(ctx, -1);
    const QString text = TextAt(ctx, -1);
    duk_pop(ctx);
    return TBesenValue::Object(text);
}

TBesenArguments ArgumentsOf(duk_context* ctx)
{
    const duk_idx_t count = duk_get_top(ctx);
    TBesenArguments arguments;
    arguments.reserve(std::size_t(count));
    for (duk_idx_t i = 0; i < count; ++i)
        arguments.push_back(ValueAt(ctx, i));
    return arguments;
}

void PushValue(duk_context* ctx, const TBesenValue& aValue)
{
    switch (aValue.Kind()) {
    case TBesenValue::TKind::Undefined:
        duk_push_undefined(ctx);
        break;
    case TBesenValue::TKind::Null:
        duk_push_null(ctx);
        break;
    case TBesenValue::TKind::Boolean:
        duk_push_boolean(ctx, aValue.BooleanValue());
        break;
    case TBesenValue::TKind::Number:
        duk_push_number(ctx, aValue.NumberValue());
        break;
    case TBesenValue::TKind::String:
    case TBesenValue::TKind::Object:
        PushText(ctx, aValue.Text());
        break;
    case TBesenValue::TKind::StringArray:
        duk_push_array(ctx);
        for (qsizetype i = 0; i < aValue.Texts().size(); ++i) {
            PushText(ctx, aValue.Texts()[i]);
            duk_put_prop_index(ctx, -2, duk_uarridx_t(i));
        }
        break;
    }
}

// The line of the innermost script code on the call stack: the line a
// callback was called from (errors made in native code would otherwise
// carry no script line).
int InnermostScriptLine(duk_context* ctx)
{
    for (duk_int_t level = -1;; --level) {
        duk_inspect_callstack_entry(ctx, level);
        if (duk_is_undefined(ctx, -1)) {
            duk_pop(ctx);
            return 0;
        }
        duk_get_prop_string(ctx, -1, "lineNumber");
        const int line = duk_get_int(ctx, -1);
        duk_pop_2(ctx);
        if (line > 0)
            return line;
    }
}

[[noreturn]] void ThrowError(duk_context* ctx, duk_errcode_t aCode, const QString& aName, const QString& aMessage)
{
    const int line = InnermostScriptLine(ctx);
    duk_push_error_object(ctx, aCode, "%s", "");
    PushText(ctx, aMessage);
    duk_put_prop_string(ctx, -2, "message");
    if (!aName.isEmpty()) {
        PushText(ctx, aName);
        duk_put_prop_string(ctx, -2, "name");
    }
    duk_push_string(ctx, "lineNumber");
    duk_push_int(ctx, line);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE);
    duk_throw(ctx);
    Q_UNREACHABLE();
}

// The name, message and line of the error value on top of the stack (any
// value may be thrown); may raise when a getter of the error does.
TBesenScriptError ErrorAtTop(duk_context* ctx)
{
    TBesenScriptError error;
    if (!duk_is_object(ctx, -1)) {
        error.Name = QStringLiteral("Error");
        duk_to_string(ctx, -1);
        error.Message = TextAt(ctx, -1);
        return error;
    }
    duk_get_prop_string(ctx, -1, "name");
    if (duk_is_undefined(ctx, -1)) {
        error.Name = QStringLiteral("Error");
    } else {
        duk_to_string(ctx, -1);
        error.Name = TextAt(ctx, -1);
    }
    duk_get_prop_string(ctx, -2, "message");
    duk_to_string(ctx, -1);
    error.Message = TextAt(ctx, -1);
    duk_get_prop_string(ctx, -3, "lineNumber");
    error.Line = duk_is_number(ctx, -1) ? duk_get_int(ctx, -1) : 0;
    duk_pop_3(ctx);
    return error;
}

QString MessageOf(const std::exception& anError)
{
    if (const auto* error = dynamic_cast<const Exception*>(&anError))
        return error->Message();
    return QString::fromUtf8(anError.what());
}

// Duktape keeps a 16-bit magic number on each native function: ours is the
// index of its callback.
constexpr std::size_t kMaxCallbacks = 0x7FFF;

void PushNativeFunction(duk_context* ctx, duk_c_function aFunction, int aMagic, const QString& aName, int aLength)
{
    duk_push_c_function(ctx, aFunction, DUK_VARARGS);
    duk_set_magic(ctx, -1, aMagic);
    duk_push_string(ctx, "length");
    duk_push_int(ctx, aLength);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
    duk_push_string(ctx, "name");
    PushText(ctx, aName);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
}

// Runs aWork with the heap's errors caught; raises Exception with aFailure
// when it fails.
template <class TWork>
void SafeCall(duk_context* ctx, TWork& aWork, const char* aFailure)
{
    const auto call = [](duk_context* c, void* aUdata) -> duk_ret_t {
        (*static_cast<TWork*>(aUdata))(c);
        return 0;
    };
    const duk_int_t rc = duk_safe_call(ctx, call, &aWork, 0, 1);
    const QString reason = rc == DUK_EXEC_SUCCESS ? QString() : QString::fromUtf8(duk_safe_to_string(ctx, -1));
    duk_pop(ctx);
    if (rc != DUK_EXEC_SUCCESS)
        throw Exception(QStringLiteral("%1: %2").arg(QString::fromUtf8(aFailure), reason));
}

// The hidden property that ties a script object to its host object.
constexpr char kInstanceKey[] = DUK_HIDDEN_SYMBOL("QuenlarInstance");

// What the host keeps for each host object outside the heap: the object,
// its entry in the engine's table and the allocator's headers. Our host
// classes hold a pointer or a constant text.
constexpr std::size_t kHostObjectBytes = 160;

QString MemoryLimitText(std::size_t aLimit)
{
    return QStringLiteral("the script needed more than %1 MB of memory and was stopped").arg(aLimit >> 20);
}

} // namespace

TBesenValue::TBesenValue(TKind aKind, bool aBoolean, double aNumber, const QString& aText, const QStringList& aTexts)
    : fKind(aKind), fBoolean(aBoolean), fNumber(aNumber), fText(aText), fTexts(aTexts)
{
}

TBesenValue TBesenValue::Null()
{
    return TBesenValue(TKind::Null, false, 0, {}, {});
}

TBesenValue TBesenValue::Boolean(bool aValue)
{
    return TBesenValue(TKind::Boolean, aValue, 0, {}, {});
}

TBesenValue TBesenValue::Number(double aValue)
{
    return TBesenValue(TKind::Number, false, aValue, {}, {});
}

TBesenValue TBesenValue::String(const QString& aText)
{
    return TBesenValue(TKind::String, false, 0, aText, {});
}

TBesenValue TBesenValue::Object(const QString& aText)
{
    return TBesenValue(TKind::Object, false, 0, aText, {});
}

TBesenValue TBesenValue::StringArray(const QStringList& aTexts)
{
    return TBesenValue(TKind::StringArray, false, 0, {}, aTexts);
}

EBesenScriptError::EBesenScriptError(const QString& aName, const QString& aMessage)
    : Exception(aMessage), fName(aName)
{
}

class TBesenEngine::TImpl : public TDuktapeHeapGuard {
public:
    TImpl(std::size_t aMemoryLimit, std::chrono::milliseconds aTimeLimit);
    ~TImpl();

    duk_context* fContext = nullptr;
    // Deques keep their elements in place while callbacks register more.
    std::deque<TBesenFunction> fFunctions;
    std::deque<TBesenNativeClass> fClasses;
    struct TMember {
        std::size_t classIndex;
        std::size_t memberIndex;
    };
    std::deque<TMember> fGetters;
    std::deque<TMember> fMethods;
    struct TInstance {
        std::size_t classIndex;
        std::unique_ptr<TBesenNativeObject> object;
        // The live script object it belongs to: objects that inherit from
        // it see its id too, but only its own finalization frees it.
        void* scriptObject;
    };
    std::unordered_map<quint64, TInstance> fInstances;
    quint64 fLastInstance = 0;
    std::vector<std::function<std::size_t()>> fHostMeters;
    int fDepth = 0;
    int fLastLine = 0;

    static TImpl& Of(duk_context* ctx);
    static duk_ret_t CallFunction(duk_context* ctx);
    static duk_ret_t Construct(duk_context* ctx);
    static duk_ret_t GetProperty(duk_context* ctx);
    static duk_ret_t CallMethod(duk_context* ctx);
    static duk_ret_t Finalize(duk_context* ctx);

    // Calls a host callback; what it throws is raised as a script error, and
    // a run past its time ends here too.
    template <class TCall>
    TBesenValue CallHost(duk_context* ctx, TCall&& aCall);
    TBesenNativeObject& SelfOf(duk_context* ctx, std::size_t aClassIndex);
    // Reads again what the host keeps for the scripts.
    void CountHostMemory();
    // Raises the memory limit's script error unless the host may keep
    // aBytes more.
    void ReserveHostMemory(duk_context* ctx, std::size_t aBytes);
};

TBesenEngine::TImpl::TImpl(std::size_t aMemoryLimit, std::chrono::milliseconds aTimeLimit)
    : TDuktapeHeapGuard(aMemoryLimit, aTimeLimit)
{
    const auto fatal = [](void*, const char* aMessage) { qFatal("Script engine failure: %s", aMessage); };
    fContext = duk_create_heap(&TDuktapeHeapGuard::Alloc, &TDuktapeHeapGuard::Realloc, &TDuktapeHeapGuard::Free,
                               static_cast<TDuktapeHeapGuard*>(this), fatal);
    if (!fContext)
        throw Exception(QStringLiteral("The script engine could not be created."));
    SetHeap(fContext);
}

TBesenEngine::TImpl::~TImpl()
{
    // Runs the finalizers, which still find fInstances.
    duk_destroy_heap(fContext);
}

TBesenEngine::TImpl& TBesenEngine::TImpl::Of(duk_context* ctx)
{
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return *static_cast<TImpl*>(static_cast<TDuktapeHeapGuard*>(functions.udata));
}

template <class TCall>
TBesenValue TBesenEngine::TImpl::CallHost(duk_context* ctx, TCall&& aCall)
{
    std::optional<TBesenValue> result;
    std::optional<TBesenScriptError> failure;
    try {
        result = aCall();
    } catch (const EBesenScriptError& e) {
        failure = TBesenScriptError{e.Name(), e.Message()};
    } catch (const std::exception& e) {
        failure = TBesenScriptError{QStringLiteral("Exception: "), MessageOf(e)};
    }
    if (failure)
        ThrowError(ctx, DUK_ERR_ERROR, failure->Name, failure->Message);
    // A nested run that went past the time limit ended without raising here.
    if (AnnounceTimeOut())
        ThrowError(ctx, DUK_ERR_RANGE_ERROR, QString(), QStringLiteral("execution timeout"));
    ReserveHostMemory(ctx, 0);
    return std::move(*result);
}

void TBesenEngine::TImpl::CountHostMemory()
{
    std::size_t bytes = fInstances.size() * kHostObjectBytes;
    for (const auto& meter : fHostMeters)
        bytes += meter();
    SetHostMemory(bytes);
}

void TBesenEngine::TImpl::ReserveHostMemory(duk_context* ctx, std::size_t aBytes)
{
    CountHostMemory();
    if (!MemoryFits(aBytes))
        ThrowError(ctx, DUK_ERR_ERROR, QString(), MemoryLimitText(MemoryLimit()));
}

duk_ret_t TBesenEngine::TImpl::CallFunction(duk_context* ctx)
{
    TImpl& impl = Of(ctx);
    const TBesenFunction& function = impl.fFunctions[std::size_t(duk_get_current_magic(ctx))];
    const TBesenArguments arguments = ArgumentsOf(ctx);
    PushValue(ctx, impl.CallHost(ctx, [&] { return function(arguments); }));
    return 1;
}

duk_ret_t TBesenEngine::TImpl::Construct(duk_context* ctx)
{
    TImpl& impl = Of(ctx);
    const std::size_t classIndex = std::size_t(duk_get_current_magic(ctx));
    const TBesenNativeClass& nativeClass = impl.fClasses[classIndex];
    if (!duk_is_constructor_call(ctx))
        ThrowError(ctx, DUK_ERR_TYPE_ERROR, QString(), nativeClass.Name + QStringLiteral(" must be called with new"));
    const TBesenArguments arguments = ArgumentsOf(ctx);
    impl.ReserveHostMemory(ctx, kHostObjectBytes);
    std::unique_ptr<TBesenNativeObject> object;
    impl.CallHost(ctx, [&] {
        object = nativeClass.Construct(arguments);
        return TBesenValue();
    });
    const quint64 id = ++impl.fLastInstance;
    duk_push_this(ctx);
    duk_push_number(ctx, double(id));
    duk_put_prop_string(ctx, -2, kInstanceKey);
    impl.fInstances.emplace(id, TInstance{classIndex, std::move(object), duk_get_heapptr(ctx, -1)});
    impl.CountHostMemory();
    return 0;
}

TBesenNativeObject& TBesenEngine::TImpl::SelfOf(duk_context* ctx, std::size_t aClassIndex)
{
    duk_push_this(ctx);
    quint64 id = 0;
    if (duk_is_object(ctx, -1)) {
        duk_get_prop_string(ctx, -1, kInstanceKey);
        id = duk_is_number(ctx, -1) ? quint64(duk_get_number(ctx, -1)) : 0;
        duk_pop(ctx);
    }
    duk_pop(ctx);
    const auto found = fInstances.find(id);
    if (found == fInstances.end() || found->second.classIndex != aClassIndex)
        ThrowError(ctx, DUK_ERR_TYPE_ERROR, QString(),
                   QStringLiteral("not a %1 object").arg(fClasses[aClassIndex].Name));
    return *found->second.object;
}

duk_ret_t TBesenEngine::TImpl::GetProperty(duk_context* ctx)
{
    TImpl& impl = Of(ctx);
    const TMember member = impl.fGetters[std::size_t(duk_get_current_magic(ctx))];
    TBesenNativeObject& self = impl.SelfOf(ctx, member.classIndex);
    const auto& getter = impl.fClasses[member.classIndex].Properties[member.memberIndex].Get;
    PushValue(ctx, impl.CallHost(ctx, [&] { return getter(self); }));
    return 1;
}

duk_ret_t TBesenEngine::TImpl::CallMethod(duk_context* ctx)
{
    TImpl& impl = Of(ctx);
    const TMember member = impl.fMethods[std::size_t(duk_get_current_magic(ctx))];
    TBesenNativeObject& self = impl.SelfOf(ctx, member.classIndex);
    const auto& method = impl.fClasses[member.classIndex].Methods[member.memberIndex].Call;
    const TBesenArguments arguments = ArgumentsOf(ctx);
    PushValue(ctx, impl.CallHost(ctx, [&] { return method(self, arguments); }));
    return 1;
}

// The finalizer of every host class's prototype: frees the C++ object of a
// collected script object. A script may call it itself (Duktape.fin), so it
// also unties the object, and a second call finds nothing.
duk_ret_t TBesenEngine::TImpl::Finalize(duk_context* ctx)
{
    if (!duk_is_object(ctx, 0) || !duk_get_prop_string(ctx, 0, kInstanceKey))
        return 0;
    TImpl& impl = Of(ctx);
    const auto found = impl.fInstances.find(quint64(duk_get_number(ctx, -1)));
    if (found != impl.fInstances.end() && found->second.scriptObject == duk_get_heapptr(ctx, 0)) {
        duk_del_prop_string(ctx, 0, kInstanceKey);
        impl.fInstances.erase(found);
    }
    return 0;
}

TBesenEngine::TBesenEngine(std::size_t aMemoryLimit, std::chrono::milliseconds aTimeLimit)
    : fImpl(std::make_unique<TImpl>(aMemoryLimit, aTimeLimit))
{
}

TBesenEngine::~TBesenEngine() = default;

void TBesenEngine::RegisterFunction(const QString& aName, int aLength, TBesenFunction aFunction)
{
    if (fImpl->fFunctions.size() >= kMaxCallbacks)
        throw Exception(QStringLiteral("Too many script functions"));
    fImpl->fFunctions.push_back(std::move(aFunction));
    const int magic = int(fImpl->fFunctions.size() - 1);
    auto work = [&](duk_context* ctx) {
        PushNativeFunction(ctx, &TImpl::CallFunction, magic, aName, aLength);
        duk_push_global_object(ctx);
        PushText(ctx, aName);
        duk_dup(ctx, -3);
        duk_put_prop(ctx, -3);
        duk_pop_2(ctx);
    };
    SafeCall(fImpl->fContext, work, "The script function could not be registered");
}

void TBesenEngine::RegisterClass(TBesenNativeClass aClass)
{
    TImpl& impl = *fImpl;
    if (impl.fGetters.size() + aClass.Properties.size() >= kMaxCallbacks ||
        impl.fMethods.size() + aClass.Methods.size() >= kMaxCallbacks || impl.fClasses.size() >= kMaxCallbacks)
        throw Exception(QStringLiteral("Too many script classes"));
    impl.fClasses.push_back(std::move(aClass));
    const std::size_t classIndex = impl.fClasses.size() - 1;
    const TBesenNativeClass& nativeClass = impl.fClasses.back();
    auto work = [&](duk_context* ctx) {
        PushNativeFunction(ctx, &TImpl::Construct, int(classIndex), nativeClass.Name, 0);
        duk_push_object(ctx);
        for (std::size_t i = 0; i < nativeClass.Properties.size(); ++i) {
            impl.fGetters.push_back({classIndex, i});
            PushText(ctx, nativeClass.Properties[i].Name);
            PushNativeFunction(ctx, &TImpl::GetProperty, int(impl.fGetters.size() - 1),
                               nativeClass.Properties[i].Name, 0);
            duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE | DUK_DEFPROP_SET_CONFIGURABLE);
        }
        for (std::size_t i = 0; i < nativeClass.Methods.size(); ++i) {
            impl.fMethods.push_back({classIndex, i});
            const auto& method = nativeClass.Methods[i];
            PushText(ctx, method.Name);
            PushNativeFunction(ctx, &TImpl::CallMethod, int(impl.fMethods.size() - 1), method.Name, method.Length);
            duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE);
        }
        duk_push_c_function(ctx, &TImpl::Finalize, 2);
        duk_set_finalizer(ctx, -2);
        duk_push_string(ctx, "constructor");
        duk_dup(ctx, -3);
        duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE);
        duk_push_string(ctx, "prototype");
        duk_insert(ctx, -2);
        duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE);
        duk_push_global_object(ctx);
        PushText(ctx, nativeClass.Name);
        duk_dup(ctx, -3);
        duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE);
        duk_pop_2(ctx);
    };
    SafeCall(impl.fContext, work, "The script class could not be registered");
}

void TBesenEngine::CountHostMemory(std::function<std::size_t()> aMeter)
{
    fImpl->fHostMeters.push_back(std::move(aMeter));
    fImpl->CountHostMemory();
}

void TBesenEngine::ReserveHostMemory(std::size_t aBytes)
{
    fImpl->CountHostMemory();
    if (!fImpl->MemoryFits(aBytes))
        throw EBesenScriptError(QStringLiteral("Error"), MemoryLimitText(fImpl->MemoryLimit()));
}

std::optional<TBesenScriptError> TBesenEngine::Execute(const QString& aSource)
{
    TImpl& impl = *fImpl;
    struct TRun {
        TImpl& impl;
        QByteArray source;
        std::optional<TBesenScriptError> error;
    } run{impl, ToEngineText(aSource), std::nullopt};
    const auto protectedRun = [](duk_context* ctx, void* aUdata) -> duk_ret_t {
        auto& r = *static_cast<TRun*>(aUdata);
        if (duk_pcompile_lstring(ctx, 0, r.source.constData(), duk_size_t(r.source.size())) != DUK_EXEC_SUCCESS ||
            duk_pcall(ctx, 0) != DUK_EXEC_SUCCESS) {
            // The error's line is read through a getter, which a run past
            // its time would refuse.
            if (r.impl.fDepth == 1)
                r.impl.StopClock();
            r.error = ErrorAtTop(ctx);
        }
        return 0;
    };
    if (impl.fDepth == 0) {
        impl.StartClock();
        impl.CountHostMemory();
    }
    ++impl.fDepth;
    const duk_int_t rc = duk_safe_call(impl.fContext, protectedRun, &run, 0, 1);
    if (rc != DUK_EXEC_SUCCESS && !run.error)
        run.error = TBesenScriptError{QStringLiteral("Error"),
                                      QString::fromUtf8(duk_safe_to_string(impl.fContext, -1))};
    duk_pop(impl.fContext);
    if (--impl.fDepth == 0)
        impl.StopClock();
    if (!run.error)
        return run.error;
    // The engine's own texts for these say little about what happened.
    if (impl.TimedOut()) {
        run.error->Name = QStringLiteral("RangeError");
        run.error->Message = QStringLiteral("the script ran longer than %1 seconds and was stopped")
                                 .arg(double(impl.TimeLimit().count()) / 1000);
    } else if (impl.MemoryRefused() && run.error->Message == QLatin1String("alloc failed")) {
        run.error->Message = MemoryLimitText(impl.MemoryLimit());
    }
    impl.fLastLine = run.error->Line;
    return run.error;
}

void TBesenEngine::CollectGarbage()
{
    duk_gc(fImpl->fContext, 0);
}

int TBesenEngine::CurrentLineNumber() const
{
    return fImpl->fLastLine;
}

bool TBesenEngine::TimedOut() const
{
    return fImpl->TimedOut();
}

bool TBesenEngine::Running() const
{
    return fImpl->fDepth > 0;
}

void TBesenEngine::ShowMessage(const QString& aText)
{
    const auto opened = std::chrono::steady_clock::now();
    TKvMessageBox::ShowMessage(aText);
    fImpl->PauseClock(std::chrono::steady_clock::now() - opened);
}
