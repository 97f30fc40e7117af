/*
 * The static controller pointer starts null; only a host assigns it.
 */
#include "engine/uKVEng_ActionController.h"

KVEng_ActionController* KVEng_ActionController::fActiveController = nullptr;
