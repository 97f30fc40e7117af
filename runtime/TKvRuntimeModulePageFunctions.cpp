// The page functions (item, section and application functions) answer the
// tags that neither a session variable nor a text tag answers: the name
// before the first blank is looked up in itemFunctions, sectionFunctions
// and appFunctions, whose index chooses the fragment builder. No builder is
// here yet, so every such tag stands for the empty text.

#include "runtime/TKvRuntimeModule.h"

QString TKvRuntimeModule::PageFunctionText(const QString&)
{
    return QString();
}
