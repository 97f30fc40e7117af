// Scripts: the open and close scripts of the module and its sections come
// here as text. The command language (the scriptCommands table) has no
// interpreter yet, so a script runs nothing.

#include "runtime/TKvRuntimeModule.h"

void TKvRuntimeModule::RunScript(const QString&) {}
