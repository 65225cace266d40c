// Native side of MirelEngine.Random: draws from the shared generator.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/ExportGenerated/ScriptingRandom.h"

namespace
{
float Random_get_value()
{
    return GetScriptingRandom().Value();
}

// Both bounds go to the generator as they came; their order is not checked here.
float Random_Range(float min, float max)
{
    return GetScriptingRandom().Range(min, max);
}

// Integers keep their own entry point: passed through the float version, bounds beyond 16777216
// could be rounded to a neighbouring value.
int Random_RandomRangeInt(int min, int max)
{
    return GetScriptingRandom().RangeInt(min, max);
}
}

void AppendRandomBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.Random::get_value", reinterpret_cast<const void*>(&Random_get_value)});
    table.push_back({"MirelEngine.Random::Range", reinterpret_cast<const void*>(&Random_Range)});
    table.push_back({"MirelEngine.Random::RandomRangeInt", reinterpret_cast<const void*>(&Random_RandomRangeInt)});
}
