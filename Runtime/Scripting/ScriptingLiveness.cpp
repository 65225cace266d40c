#include "Runtime/Scripting/ScriptingLiveness.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string>
#include <unordered_map>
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

namespace
{
// What the walk needs of a class, looked up once per walk state so that objects are scanned
// without going through the class's metadata again.
struct LivenessClassInfo
{
    bool built = false;
    // Where instances (or a value type's boxed form) hold references: offsets from the object's
    // start, nested value types flattened in.
    std::vector<int> referenceOffsets;
    bool holdsReferences = false; // for an array: whether its elements can hold any
    bool matchesFilter = false;
    bool isArray = false;
    bool valueElements = false;
    MonoClass* elementClass = nullptr;
};

// The objects visited so far: an open-addressing set of addresses (the collector's header bits
// are not ours to mark).
class VisitedSet
{
public:
    void Reserve(size_t count)
    {
        size_t capacity = 64;
        while (capacity < 2 * count)
            capacity *= 2;
        m_Slots.assign(capacity, nullptr);
        m_Count = 0;
    }
    // False when the object was already in the set.
    bool Insert(MonoObject* object)
    {
        if (2 * (m_Count + 1) > m_Slots.size())
            Grow();
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Hash(object) & mask;; i = (i + 1) & mask)
        {
            if (m_Slots[i] == object)
                return false;
            if (!m_Slots[i])
            {
                m_Slots[i] = object;
                ++m_Count;
                return true;
            }
        }
    }
    bool Contains(MonoObject* object) const
    {
        if (m_Slots.empty())
            return false;
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Hash(object) & mask;; i = (i + 1) & mask)
        {
            if (m_Slots[i] == object)
                return true;
            if (!m_Slots[i])
                return false;
        }
    }

private:
    static size_t Hash(MonoObject* object)
    {
        return size_t((reinterpret_cast<uintptr_t>(object) >> 3) * 0x9E3779B97F4A7C15ull >> 16);
    }
    void Grow()
    {
        std::vector<MonoObject*> old;
        old.swap(m_Slots);
        Reserve(old.empty() ? 32 : old.size());
        for (MonoObject* object : old)
            if (object)
                Insert(object);
    }
    std::vector<MonoObject*> m_Slots;
    size_t m_Count = 0;
};
} // namespace

struct LivenessWalkState
{
    size_t firstIndex = 0;
    std::vector<MonoObject*> allObjects; // every object recorded, in visit order
    VisitedSet visited;
    std::vector<MonoObject*> pending; // objects whose fields wait to be scanned (a stack)
    MonoClass* filter = nullptr;
    LivenessCallback callback = nullptr;
    void* userData = nullptr;
    std::unordered_map<MonoClass*, LivenessClassInfo> classes;
    // The last class looked up: object graphs are mostly runs of one class.
    MonoClass* lastClass = nullptr;
    LivenessClassInfo* lastInfo = nullptr;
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

LivenessClassInfo& ClassInfo(LivenessWalkState& state, MonoClass* klass);

void CollectReferenceOffsets(LivenessWalkState& state, MonoClass* klass, std::vector<int>& offsets)
{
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
            if (!IsInlineValueType(type))
            {
                offsets.push_back(offset);
                continue;
            }
            // A value type laid out inline: its own offsets count a header it does not have here.
            MonoClass* inlineClass = mono_class_from_mono_type(type);
            if (!inlineClass || inlineClass == current)
                continue;
            for (int inner : ClassInfo(state, inlineClass).referenceOffsets)
                offsets.push_back(offset + inner - int(kObjectHeaderSize));
        }
    }
}

LivenessClassInfo& ClassInfo(LivenessWalkState& state, MonoClass* klass)
{
    if (klass == state.lastClass)
        return *state.lastInfo;
    // Map entries keep their address when the map grows, so the reference stays good while
    // nested value types are looked up; a class being built reads as holding nothing (a struct
    // cannot contain itself).
    LivenessClassInfo& info = state.classes[klass];
    if (!info.built)
    {
        info.built = true;
        info.matchesFilter = !state.filter || klass == state.filter || mono_class_is_subclass_of(klass, state.filter, false);
        info.isArray = mono_class_get_rank(klass) > 0;
        if (info.isArray)
        {
            info.elementClass = mono_class_get_element_class(klass);
            info.valueElements = info.elementClass && mono_class_is_valuetype(info.elementClass);
            info.holdsReferences = info.elementClass &&
                                   (!info.valueElements || !ClassInfo(state, info.elementClass).referenceOffsets.empty());
        }
        else
        {
            std::vector<int> offsets;
            CollectReferenceOffsets(state, klass, offsets);
            info.referenceOffsets.swap(offsets);
            info.holdsReferences = !info.referenceOffsets.empty();
        }
    }
    state.lastClass = klass;
    state.lastInfo = &info;
    return info;
}

void AddObject(LivenessWalkState& state, MonoObject* object)
{
    if (!object || state.visited.Contains(object))
        return;
    const LivenessClassInfo& info = ClassInfo(state, mono_object_get_class(object));
    // Plain objects that are not reported need no record: nothing is reached through them.
    if (!info.holdsReferences && !info.matchesFilter)
        return;
    state.visited.Insert(object);
    state.allObjects.push_back(object);
    if (info.holdsReferences)
        state.pending.push_back(object);
}

MonoObject* ReadReference(const char* address)
{
    MonoObject* value;
    std::memcpy(&value, address, sizeof(value));
    return value;
}

// Scans the references of the class and its bases at the address: an object, or the start of a
// value type's fields laid out inline (whose offsets count the header they do not have).
void ScanFields(LivenessWalkState& state, const char* address, bool inlineStructure, MonoClass* klass)
{
    MIREL_ASSERT(address);
    const char* base = inlineStructure ? address - kObjectHeaderSize : address;
    // Entries are built once and never move, so the offsets stay valid while objects are added.
    const std::vector<int>& offsets = ClassInfo(state, klass).referenceOffsets;
    for (size_t i = 0; i < offsets.size(); ++i)
        AddObject(state, ReadReference(base + offsets[i]));
}

void ProcessPending(LivenessWalkState& state)
{
    while (!state.pending.empty())
    {
        MonoObject* object = state.pending.back();
        state.pending.pop_back();
        MonoClass* klass = mono_object_get_class(object);
        const LivenessClassInfo& info = ClassInfo(state, klass);
        if (!info.isArray)
        {
            ScanFields(state, reinterpret_cast<const char*>(object), false, klass);
            continue;
        }
        if (!info.holdsReferences)
            continue;
        MonoArray* array = reinterpret_cast<MonoArray*>(object);
        MonoClass* element = info.elementClass;
        const bool valueElements = info.valueElements;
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
        if (!ClassInfo(state, mono_object_get_class(object)).matchesFilter)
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
            if (inlineClass)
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
    state->visited.Reserve(4 * expected);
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
    // Every assembly the runtime has loaded, not only those the engine's manager loaded: a
    // library the scripts pulled in holds statics too. The runtime's embedding interface lists
    // no closed generic classes, so the statics of generic instances are not reached.
    std::vector<MonoImage*> images;
    mono_assembly_foreach(
        [](void* assembly, void* user) {
            if (MonoImage* image = mono_assembly_get_image(static_cast<MonoAssembly*>(assembly)))
                static_cast<std::vector<MonoImage*>*>(user)->push_back(image);
        },
        &images);
    for (MonoImage* image : images)
    {
        if (image == mono_get_corlib())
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
    if (ClassInfo(*state, mono_object_get_class(root)).holdsReferences)
        state->pending.push_back(root);
    ProcessPending(*state);
    ReportObjects(*state);
}

void mirel_liveness_end(LivenessWalkState* state)
{
    delete state;
}
