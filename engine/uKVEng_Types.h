#pragma once
// Values and enumerations shared by the whole Kalvorin engine.

#include <QtGlobal>
#include <cmath>
#include <limits>

// No value, or an error: the largest finite double.
constexpr double ERROR_FLAG = std::numeric_limits<double>::max();

// A number that is none (NaN, an infinity) is no value: every double that
// comes from outside, and every result that overflows, passes through here.
inline double Finite(double x)
{
    return std::isfinite(x) ? x : ERROR_FLAG;
}

// The kinds of change a notice carries; they index the session's change lists.
enum class KV_ChangeType : int {
    changed_data,
    changed_dblink,
    changed_runtime,
    changed_struct,
    changed_name,
    changed_docs,
    changed_delete,
    changed_create,
};
constexpr int KV_ChangeTypeCount = 8;

// The drawing shape a node reports; the engine draws nothing itself.
enum class KV_ShapeTypes : int {
    KV_NO_SHAPE,
    KV_DEFAULT_SHAPE,
    KV_SOR,
    KV_VALUE_ROUND_RECT,
    KV_GOAL_OVAL,
    KV_FUZZY_CURVE,
    KV_SWITCH_RECT,
    KV_COMPARE_RECT,
};

// How a value item's value was supplied; stored as one byte.
enum class KV_OriginFlags : quint8 { org_unknown, org_string, org_float, org_logical };

// How a value item is to be used; stored as one byte.
enum class KV_UseFlags : quint8 {
    use_unknown,
    use_case_sensitive,
    use_numeric,
    use_affirmative,
    use_negative,
    use_constant,
};

// The comparison a value item applies as an argument; stored as one byte.
enum class KV_ArgumentOperators : quint8 {
    LT,
    LE,
    EQ,
    GE,
    GT,
    NE,
    IS_IN,
    CONTAINS,
    IS_LIKE,
    SOUNDS_LIKE,
    REGEX,
    _NULL_,
};
