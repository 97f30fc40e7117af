/* Our settings of Duktape, spliced into its duk_config.h at configure time.
 * Both Duktape and the script host are compiled as C++ with these. */

#define DUK_USE_CPP_EXCEPTIONS

/* A script that runs too long ends with a RangeError. The check is called
 * every few hundred thousand bytecode instructions with the heap's udata,
 * which is always a TDuktapeHeapGuard. */
#define DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) TDuktapeHeapGuard_TimeIsUp(udata)
duk_bool_t TDuktapeHeapGuard_TimeIsUp(void* udata);

/* Recursion through native code (getters, toString, JSON, the compiler)
 * ends with a RangeError before the thread's stack runs out, whatever the
 * size of a frame (sanitizer builds have large ones). The same check, made
 * on every call and inside the regular-expression matcher, also ends a run
 * past its time limit that is busy inside a built-in. */
#define DUK_USE_NATIVE_STACK_CHECK() TDuktapeHeapGuard_MustUnwind()
duk_bool_t TDuktapeHeapGuard_MustUnwind(void);
