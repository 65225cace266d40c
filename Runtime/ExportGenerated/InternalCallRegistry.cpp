/*
 * Collects the native functions behind the engine's managed internal calls and hands them to Mono.
 * BuildTable runs the binding units once; registration and the name set used for lookups both read
 * that one table. InstallInternalCallRegistration only stores a callback, so registration itself
 * happens when the scripting host invokes it. Once an assembly image is loaded,
 * VerifyInternalCallsBound walks its metadata and compares each method marked as an internal call
 * with the names in the table and those bound elsewhere.
 */
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/attrdefs.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace
{
// A unit whose Append function is not called here stays unregistered, and its methods then show up
// as unbound in the check. Keep the order in step with the header's declarations.
std::vector<InternalCallEntry> BuildTable()
{
    std::vector<InternalCallEntry> table;
    AppendTimeBindings(table);
    AppendInputBindings(table);
    AppendRandomBindings(table);
    AppendDebugBindings(table);
    AppendQuaternionBindings(table);
    AppendApplicationBindings(table);
    AppendPlayerPrefsBindings(table);
    AppendAsyncOperationBindings(table);
    AppendSystemInfoBindings(table);
    AppendLayerMaskBindings(table);
    AppendResourcesBindings(table);
    AppendMirelLogWriterBindings(table);
    AppendScriptableObjectBindings(table);
    AppendObjectBindings(table);
    AppendComponentBindings(table);
    AppendGameObjectBindings(table);
    AppendTransformBindings(table);
    AppendBehaviourBindings(table);
    AppendMonoBehaviourBindings(table);
    AppendTextAssetBindings(table);
    AppendWWWBindings(table);
    AppendGUIStyleBindings(table);
    AppendEventBindings(table);
    AppendGUIBindings(table);
    AppendKeyboardBindings(table);
    AppendPhysicsBindings(table);
    AppendAnimationBindings(table);
    AppendAudioBindings(table);
    AppendMeshBindings(table);
    AppendMaterialBindings(table);
    AppendRendererBindings(table);
    AppendGradientBindings(table);
    AppendFontBindings(table);
    AppendCameraBindings(table);
    return table;
}

// Built from the table on first use, so the repeated lookups of the metadata walk do not scan the
// whole table.
const std::unordered_set<std::string>& RegisteredNames()
{
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> set;
        for (const InternalCallEntry& entry : GetInternalCallTable())
            set.insert(entry.name);
        return set;
    }();
    return names;
}

// "Namespace.Class" with nesting as "Namespace.Outer/Inner", the form the runtime binds by.
std::string FullClassName(MonoClass* klass)
{
    // A nested type carries no namespace of its own in the metadata, so the outermost class
    // supplies it: B inside A of namespace N becomes "N.A/B".
    if (MonoClass* outer = mono_class_get_nesting_type(klass))
        return FullClassName(outer) + "/" + mono_class_get_name(klass);
    const char* nameSpace = mono_class_get_namespace(klass);
    std::string name = nameSpace && *nameSpace ? std::string(nameSpace) + "." : std::string();
    return name + mono_class_get_name(klass);
}
}

// A function-local static is built on first call, independent of the start-up order of other
// globals, and the returned reference stays valid afterwards.
const std::vector<InternalCallEntry>& GetInternalCallTable()
{
    static const std::vector<InternalCallEntry> table = BuildTable();
    return table;
}

bool IsInternalCallRegistered(const char* name)
{
    return name && RegisteredNames().count(name) != 0;
}

void RegisterInternalCalls()
{
    for (const InternalCallEntry& entry : GetInternalCallTable())
        mono_add_internal_call(entry.name, entry.function);
}

void InstallInternalCallRegistration()
{
    SetRegisterInternalCallsCallback(&RegisterInternalCalls);
}

std::vector<std::string> FindUnboundInternalCalls(MonoImage* image, const std::vector<std::string>& boundElsewhere)
{
    std::vector<std::string> unbound;
    if (!image)
        return unbound;
    // Row 0 of the type table is the <Module> pseudo-class, which declares no methods we bind.
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Metadata tokens count from 1 while rows count from 0, hence row + 1: row 1 gives token
    // 0x02000002.
    for (int row = 1; row < rows; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row + 1));
        if (!klass)
            continue;
        const std::string className = FullClassName(klass);
        // The iterator must start as null for each class; Mono keeps its place in it and returns
        // null after the last method.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementationFlags = 0;
            mono_method_get_flags(method, &implementationFlags);
            if (!(implementationFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL))
                continue;
            // The name carries no signature, so an overload counts as bound as soon as any entry
            // has its name.
            const std::string name = className + "::" + mono_method_get_name(method);
            if (IsInternalCallRegistered(name.c_str()))
                continue;
            if (std::find(boundElsewhere.begin(), boundElsewhere.end(), name) != boundElsewhere.end())
                continue;
            // Overloads share one binding: name each unbound member once.
            if (std::find(unbound.begin(), unbound.end(), name) == unbound.end())
                unbound.push_back(name);
        }
    }
    return unbound;
}

// Logs every missing call before answering, so one run shows the full list. A null image yields an
// empty list and therefore true.
bool VerifyInternalCallsBound(MonoImage* image, const std::vector<std::string>& boundElsewhere)
{
    const std::vector<std::string> unbound = FindUnboundInternalCalls(image, boundElsewhere);
    for (const std::string& name : unbound)
        ErrorString("VerifyInternalCallsBound: internal call " + name + " of " + mono_image_get_name(image) +
                    " has no native implementation");
    return unbound.empty();
}
