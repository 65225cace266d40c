// Makes ScriptingMethod records from the runtime's method tables.
#pragma once

#include "Runtime/Scripting/ScriptingMethodRegistry.h"

class ScriptingMethodFactory_Mono : public IScriptingMethodFactory
{
public:
    ScriptingMethod* Produce(MonoClass* klass, const char* name, int flags) override;
    ScriptingMethod* Produce(MonoMethod* method) override;
    void Release(ScriptingMethod* method) override;
};
