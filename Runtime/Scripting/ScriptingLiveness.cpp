#include "Runtime/Scripting/ScriptingLiveness.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Exported by the runtime but absent from its public headers.
extern "C" void* mono_vtable_get_static_field_data(MonoVTable* vtable);

namespace
{
const uint32_t kFieldStatic = 0x0010;
const uint32_t kFieldLiteral = 0x0040;
const size_t kReportBatch = 64;
const int kArrayProcessStride = 64;
// Field offsets of a value type count from the start of its boxed form.
const size_t kObjectHeaderSize = sizeof(MonoObject);
} // namespace

struct LivenessWalkState
{
    size_t firstIndex = 0;
    std::vector<MonoObject*> allObjects; // every object recorded, in visit order
    std::unordered_set<MonoObject*> visited;
    std::vector<MonoObject*> pending; // objects whose fields wait to be scanned (a stack)
    MonoClass* filter = nullptr;
    LivenessCallback callback = nullptr;
    void* userData = nullptr;
    // Whether instances of a class (or elements of a value type) can hold references.
    std::unordered_map<MonoClass*, bool> holdsReferences;
};

namespace
{
bool IsInlineValueType(MonoType* type)
{
    const int code = mono_type_get_type(type);
    if (code == MONO_TYPE_TYPEDBYREF)
        return true;
    if (code != MONO_TYPE_VALUETYPE && code != MONO_TYPE_GENERICINST)
        return false;
    MonoClass* klass = mono_class_from_mono_type(type);
    return klass && mono_class_is_valuetype(klass) && !mono_class_is_enum(klass);
}

// Strings are never followed; primitives, enums and pointers hold nothing.
bool FieldMayHoldReferences(MonoClassField* field)
{
    if (mono_field_get_flags(field) & kFieldLiteral)
        return false;
    MonoType* type = mono_field_get_type(field);
    if (mono_type_is_byref(type))
        return false;
    if (IsInlineValueType(type))
        return true;
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_CLASS:
    case MONO_TYPE_OBJECT:
    case MONO_TYPE_ARRAY:
    case MONO_TYPE_SZARRAY:
        return true;
    case MONO_TYPE_GENERICINST:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        return klass && !mono_class_is_valuetype(klass);
    }
    default:
        return false;
    }
}

bool ClassHoldsReferences(LivenessWalkState& state, MonoClass* klass);

bool InstanceFieldsHoldReferences(LivenessWalkState& state, MonoClass* klass)
{
    for (MonoClass* current = klass; current; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(current, &iterator))
        {
            if ((mono_field_get_flags(field) & kFieldStatic) || !FieldMayHoldReferences(field))
                continue;
            MonoType* type = mono_field_get_type(field);
            if (!IsInlineValueType(type))
                return true;
            MonoClass* inlineClass = mono_class_from_mono_type(type);
            if (inlineClass && inlineClass != current && ClassHoldsReferences(state, inlineClass))
                return true;
        }
    }
    return false;
}

bool ClassHoldsReferences(LivenessWalkState& state, MonoClass* klass)
{
    auto found = state.holdsReferences.find(klass);
    if (found != state.holdsReferences.end())
        return found->second;
    // Provisional answer while the class is being looked at (a struct cannot contain itself).
    state.holdsReferences[klass] = false;
    bool holds;
    if (mono_class_get_rank(klass) > 0)
    {
        MonoClass* element = mono_class_get_element_class(klass);
        holds = element && (!mono_class_is_valuetype(element) || ClassHoldsReferences(state, element));
    }
    else
        holds = InstanceFieldsHoldReferences(state, klass);
    state.holdsReferences[klass] = holds;
    return holds;
}

bool MatchesFilter(const LivenessWalkState& state, MonoClass* klass)
{
    return !state.filter || klass == state.filter || mono_class_is_subclass_of(klass, state.filter, false);
}

void AddObject(LivenessWalkState& state, MonoObject* object)
{
    if (!object || state.visited.count(object))
        return;
    MonoClass* klass = mono_object_get_class(object);
    const bool holds = ClassHoldsReferences(state, klass);
    // Plain objects that are not reported need no record: nothing is reached through them.
    if (!holds && !MatchesFilter(state, klass))
        return;
    state.visited.insert(object);
    state.allObjects.push_back(object);
    if (holds)
        state.pending.push_back(object);
}

MonoObject* ReadReference(const char* address)
{
    MonoObject* value;
    std::memcpy(&value, address, sizeof(value));
    return value;
}

// Scans the reference fields of the class and its bases at the address: an object, or the start
// of a value type's fields laid out inline (whose offsets count the header they do not have).
void ScanFields(LivenessWalkState& state, const char* address, bool inlineStructure, MonoClass* klass)
{
    MIREL_ASSERT(address);
    const char* base = inlineStructure ? address - kObjectHeaderSize : address;
    for (MonoClass* current = klass; current; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(current, &iterator))
        {
            if ((mono_field_get_flags(field) & kFieldStatic) || !FieldMayHoldReferences(field))
                continue;
            const int offset = int(mono_field_get_offset(field));
            MIREL_ASSERT(offset != -1);
            if (offset < 0)
                continue;
            MonoType* type = mono_field_get_type(field);
            if (IsInlineValueType(type))
            {
                MonoClass* inlineClass = mono_class_from_mono_type(type);
                if (inlineClass && ClassHoldsReferences(state, inlineClass))
                    ScanFields(state, base + offset, true, inlineClass);
            }
            else
                AddObject(state, ReadReference(base + offset));
        }
    }
}

void ProcessPending(LivenessWalkState& state)
{
    while (!state.pending.empty())
    {
        MonoObject* object = state.pending.back();
        state.pending.pop_back();
        MonoClass* klass = mono_object_get_class(object);
        if (mono_class_get_rank(klass) == 0)
        {
            ScanFields(state, reinterpret_cast<const char*>(object), false, klass);
            continue;
        }
        MonoArray* array = reinterpret_cast<MonoArray*>(object);
        MonoClass* element = mono_class_get_element_class(klass);
        const bool valueElements = mono_class_is_valuetype(element);
        if (valueElements && !ClassHoldsReferences(state, element))
            continue;
        const int elementSize = mono_array_element_size(klass);
        const uintptr_t length = mono_array_length(array);
        for (uintptr_t i = 0; i < length; ++i)
        {
            const char* address = mono_array_addr_with_size(array, elementSize, i);
            if (valueElements)
                ScanFields(state, address, true, element);
            else
                AddObject(state, ReadReference(address));
            // Large arrays: follow what was found so far, so the pending stack stays small.
            if (int(i % kArrayProcessStride) == kArrayProcessStride - 1)
                ProcessPending(state);
        }
    }
}

void ReportObjects(LivenessWalkState& state)
{
    MonoObject* batch[kReportBatch];
    size_t count = 0;
    for (size_t i = state.firstIndex; i < state.allObjects.size(); ++i)
    {
        MonoObject* object = state.allObjects[i];
        if (!MatchesFilter(state, mono_object_get_class(object)))
            continue;
        batch[count++] = object;
        if (count == kReportBatch)
        {
            state.callback(batch, int(count), state.userData);
            count = 0;
        }
    }
    if (count && state.callback)
        state.callback(batch, int(count), state.userData);
}

void StartWalk(LivenessWalkState& state)
{
    state.firstIndex = state.allObjects.size();
    state.pending.clear();
}

// A generic type definition (or a class nested in one) has no static data of its own.
bool IsGenericDefinition(MonoClass* klass)
{
    for (MonoClass* current = klass; current; current = mono_class_get_nesting_type(current))
        if (std::strchr(mono_class_get_name(current), '`'))
            return true;
    return false;
}

bool HasStaticReferenceFields(MonoClass* klass)
{
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        if ((mono_field_get_flags(field) & kFieldStatic) && FieldMayHoldReferences(field))
            return true;
    return false;
}

void WalkStaticsOfClass(LivenessWalkState& state, MonoClass* klass)
{
    if (IsGenericDefinition(klass) || !HasStaticReferenceFields(klass))
        return;
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
    const char* data = vtable ? static_cast<const char*>(mono_vtable_get_static_field_data(vtable)) : nullptr;
    if (!data)
        return;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if (!(mono_field_get_flags(field) & kFieldStatic) || !FieldMayHoldReferences(field))
            continue;
        // Thread and context statics live elsewhere (offset -1).
        const int offset = int(mono_field_get_offset(field));
        if (offset < 0)
            continue;
        MonoType* type = mono_field_get_type(field);
        // Read in place: the runtime's own getter would run the class constructor.
        if (IsInlineValueType(type))
        {
            MonoClass* inlineClass = mono_class_from_mono_type(type);
            if (inlineClass && ClassHoldsReferences(state, inlineClass))
                ScanFields(state, data + offset, true, inlineClass);
        }
        else
            AddObject(state, ReadReference(data + offset));
    }
}
} // namespace

LivenessWalkState* mirel_liveness_begin(MonoClass* filter, uint32_t expectedObjectCount, LivenessCallback callback,
                                        void* userData)
{
    LivenessWalkState* state = new LivenessWalkState();
    const size_t expected = expectedObjectCount < 1000 ? 1000 : expectedObjectCount;
    state->allObjects.reserve(4 * expected);
    state->pending.reserve(expected);
    state->visited.reserve(4 * expected);
    state->filter = filter;
    state->callback = callback;
    state->userData = userData;
    return state;
}

void mirel_liveness_walk_statics(LivenessWalkState* state)
{
    if (!state)
        return;
    StartWalk(*state);
    MonoManager* manager = GetMonoManagerPtr();
    const size_t images = manager ? manager->GetAssemblyNames().size() : 0;
    for (size_t index = 0; index < images; ++index)
    {
        MonoImage* image = manager->GetImage(int(index));
        if (!image || image == mono_get_corlib())
            continue;
        const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
        for (int row = 1; row < rows; ++row) // row 0 is the module's own type
            if (MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row + 1)))
                WalkStaticsOfClass(*state, klass);
    }
    ProcessPending(*state);
    ReportObjects(*state);
}

void mirel_liveness_walk_root(MonoObject* root, LivenessWalkState* state)
{
    if (!state || !root)
    {
        ErrorString("mirel_liveness_walk_root: the root must not be null");
        return;
    }
    StartWalk(*state);
    // The root is scanned but not recorded: it is reported only when reached again.
    if (ClassHoldsReferences(*state, mono_object_get_class(root)))
        state->pending.push_back(root);
    ProcessPending(*state);
    ReportObjects(*state);
}

void mirel_liveness_end(LivenessWalkState* state)
{
    delete state;
}
