#include "Runtime/BaseClasses/MessageIdentifiers.h"

// Defined in this order in one translation unit, so the definition list starts with them in
// the order of the table.
#define MIREL_DEFINE_MESSAGE(name, options, kind, scriptClass) MessageIdentifier k##name(#name, options, kind, scriptClass);
MIREL_BUILTIN_MESSAGES(MIREL_DEFINE_MESSAGE)
#undef MIREL_DEFINE_MESSAGE
