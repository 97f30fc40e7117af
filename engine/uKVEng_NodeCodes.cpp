/*
 * Maps a class id or function code to the name shown for a node. ClassName first maps the error,
 * false, true and undetermined ids to the session's strings, read at each call. fixedName then
 * gives constant symbols for the node kinds, and gives function names from the name table. Any id
 * still without a name raises KalvorinCreateNodeException.
 */
#include "engine/uKVEng_NodeCodes.h"

#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_Session.h"

#include <array>

namespace {

constexpr std::array<const char16_t*, kvROUND - kvABS + 1> kFunctionNames = {
    u"abs",  u"acos",  u"asin",  u"atan",  u"ave", u"ave-nz",  u"ceil", u"cos",   u"cosh",
    u"deg2rad", u"exp", u"floor", u"ln",   u"log", u"max",     u"min",  u"mod",   u"power",
    u"rad2deg", u"sin", u"sinh",  u"sqrt", u"tan", u"tanh",    u"round"};

const char16_t* fixedName(qint32 aClassID)
{
    switch (aClassID) {
    case kvCOORPAIR: return u"xy";
    case kvAND: return u"AND";
    case kvNOT: return u"NOT";
    case kvNULL: return u"";
    case kvOR: return u"OR";
    case kvSOR: return u"SOR";
    case kvXOR: return u"XOR";
    case kvUNION: return u"U";
    case kvLT: return u"<";
    case kvLE: return u"\u2264";
    case kvEQUALS: return u"=";
    case kvGE: return u"\u2265";
    case kvGT: return u">";
    case kvNOTEQUALS: return u"\u2260";
    case kvADD: return u"+";
    case kvDIV: return u"\u00F7";
    case kvEQUATION: return u"=";
    case kvIF: return u"if";
    case kvMULT: return u"x";
    case kvSUB: return u"-";
    case kvNULLCALC: return u"";
    case kvE: return u"e";
    case kvK: return u"k";
    case kvPI: return u"\u03C0";
    default: break;
    }
    if (aClassID >= kvABS && aClassID <= kvROUND)
        return kFunctionNames[aClassID - kvABS];
    return nullptr;
}

}  // namespace

QString TKV_ClassName::ClassName(qint32 aClassID)
{
    switch (aClassID) {
    case kvERROR: return DSession::gErrorString;
    case kvFALSE: return DSession::gFalseString;
    case kvTRUE: return DSession::gTrueString;
    case kvUNDETERMINED: return DSession::gUndeterminedString;
    default: break;
    }
    if (const char16_t* name = fixedName(aClassID))
        return QString::fromUtf16(name);
    throw KalvorinCreateNodeException(QStringLiteral("No name found for class ID: %1").arg(aClassID));
}
