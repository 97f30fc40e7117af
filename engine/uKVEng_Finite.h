#pragma once
// Evaluation keeps infinities and NaN out of every value: a child's value
// that is no finite number counts as missing, and a result that overflows
// becomes ERROR_FLAG.

#include "engine/core/DNode.h"
#include "engine/uKVEng_Types.h"

inline double ValueOf(DNode* aChild)
{
    return Finite(aChild->Evaluate());
}
