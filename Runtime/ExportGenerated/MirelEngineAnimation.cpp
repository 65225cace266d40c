// Native side of MirelEngine.Animation, AnimationState, AnimationClip, AnimationCurve,
// AnimationEvent and Animator.StringToHash, and the GameObject's animation rows. Curves, events
// and states are native records reached through the managed object's first field ("m_Ptr");
// Animation and AnimationClip are engine objects behind checked wrappers.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/FinalizedNativeRecord.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/LogAssert.h"

// Key arrays are copied as raw bytes between managed and native memory, so a change of size would
// shift every key after the first.
static_assert(sizeof(Keyframe) == 16, "managed Keyframe is four floats");
// Bounds cross the boundary as a bare pointer that is read and written as an AABB, so both sides
// must agree on the 24 bytes.
static_assert(sizeof(AABB) == 24, "managed Bounds is centre and extents");

namespace
{
// The class ID at which SetCurve also needs to know the script, since the ID alone does not tell
// one script class from another.
const int kMonoBehaviourClassID = 114;

// The address stored in a native-record handle's "m_Ptr" field (0 for null or a cleared handle).
template<class T>
T* NativeRecord(MonoObject* self)
{
    if (!self)
        return nullptr;
    // The field is looked up by name on the object's own class, so one template serves curves,
    // events and states. Nothing checks that the record really is a T: the caller must name the
    // type that belongs to the handle.
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr");
    if (!field)
        return nullptr;
    T* pointer = nullptr;
    mono_field_get_value(self, field, &pointer);
    return pointer;
}

// Mono takes the address of the value for a value-type field, hence &pointer rather than pointer.
// A class without the field is left as it is.
void SetNativeRecord(MonoObject* self, void* pointer)
{
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr"))
        mono_field_set_value(self, field, &pointer);
}

// For calls that cannot work without a record: a null object or a cleared handle becomes a managed
// exception, so callers dereference the result without a test of their own.
template<class T>
T* NativeRecordChecked(MonoObject* self)
{
    T* pointer = NativeRecord<T>(self);
    if (!pointer)
        RaiseNullReferenceException("%s", "");
    return pointer;
}

// The one-line bindings below dereference this result at once, so they rely on the checked
// conversion to deal with a null or destroyed object.
Animation* SelfAnimation(MonoObject* self)
{
    return ScriptingObjectToObjectOfClassChecked<Animation>(self);
}

AnimationClip* SelfClip(MonoObject* self)
{
    return ScriptingObjectToObjectOfClassChecked<AnimationClip>(self);
}

std::string Text(MonoString* text)
{
    return ScriptingStringToCppString(text);
}

// The state's managed object, made on first request and again once the collector took it.
// The handle is weak: a script that keeps no reference lets the wrapper go.
MonoObject* StateToScripting(AnimationState* state)
{
    if (!state)
        return nullptr;
    // Handing back the living wrapper means a script gets the same object for the same state on
    // repeated requests, so reference comparisons hold.
    if (state->GetScriptingHandle())
    {
        if (MonoObject* existing = ScriptingGCHandleGetTarget(state->GetScriptingHandle()))
            return existing;
        // The target is gone but the weak handle still takes up a slot in the runtime; it is
        // released and zeroed before a new one is stored, or each collected wrapper would leak a
        // handle.
        ScriptingGCHandleRelease(state->GetScriptingHandle());
        state->SetScriptingHandle(0);
    }
    MonoClass* klass = GetEngineScriptingClass("AnimationState", true);
    if (!klass)
        return nullptr;
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    SetNativeRecord(wrapper, state);
    // The false turns resurrection tracking off: the handle reads as empty as soon as the wrapper
    // is found unreachable, even if its finaliser has yet to run.
    state->SetScriptingHandle(mono_gchandle_new_weakref(wrapper, false));
    return wrapper;
}

// AnimationEvent

// From the finaliser, on the runtime's thread: the record is deleted on the main thread.
void AnimationEvent_Destroy(MonoObject* self)
{
    QueueDeleteOfManagedRecord<AnimationEvent>(self);
}

// AnimationClip

void AnimationClip_Internal_CreateAnimationClip(MonoObject* self)
{
    Object* clip = Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault);
    if (!clip)
        return;
    // The order matters: the clip gets its default values first, then its link to the managed
    // object, so that both are in place when AwakeFromLoad runs. If Produce fails, the managed
    // object simply stays unconnected.
    clip->Reset();
    ConnectScriptingWrapperToObject(self, clip);
    clip->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// The stop time of the range, as the stored API promises (not stop - start).
float AnimationClip_get_length(MonoObject* self) { return SelfClip(self)->GetRange().second; }
// For a range from 1 to 3 seconds this gives 1, while length and stopTime both give 3.
float AnimationClip_get_startTime(MonoObject* self) { return SelfClip(self)->GetRange().first; }
float AnimationClip_get_stopTime(MonoObject* self) { return SelfClip(self)->GetRange().second; }
float AnimationClip_get_frameRate(MonoObject* self) { return SelfClip(self)->GetSampleRate(); }
int AnimationClip_get_wrapMode(MonoObject* self) { return SelfClip(self)->GetWrapMode(); }
void AnimationClip_set_wrapMode(MonoObject* self, int mode) { SelfClip(self)->SetWrapMode(mode); }
void AnimationClip_INTERNAL_get_localBounds(MonoObject* self, AABB* value) { *value = SelfClip(self)->GetBounds(); }
void AnimationClip_INTERNAL_set_localBounds(MonoObject* self, const AABB* value) { SelfClip(self)->SetBounds(*value); }
void AnimationClip_INTERNAL_CALL_EnsureQuaternionContinuity(MonoObject* self) { SelfClip(self)->EnsureQuaternionContinuity(); }
void AnimationClip_INTERNAL_CALL_ClearCurves(MonoObject* self) { SelfClip(self)->ClearCurves(); }

// Translates the managed type into what the clip stores: a class ID, plus a script reference if
// the type is a script. The path and property name go through as plain strings.
void AnimationClip_SetCurve(MonoObject* self, MonoString* path, MonoObject* type, MonoString* propertyName, MonoObject* curve)
{
    if (!type)
        RaiseNullReferenceException("(null)");
    MonoClass* klass = nullptr;
    if (MonoManager* manager = GetMonoManagerPtr())
        klass = manager->GetScriptingTypeRegistry().GetTypeFromSystemType(type);
    // A type that cannot be resolved gives -1, which is not the script ID, so it skips the script
    // lookup and is passed on to the clip as -1.
    const int classID = klass ? ScriptingClassToClassID(klass) : -1;
    PPtr<MonoScript> script;
    // Built-in components are fully named by their class ID and leave the script reference empty.
    // A script class without a matching script asset logs an error and leaves the clip untouched.
    if (classID == kMonoBehaviourClassID)
    {
        ScriptingManager* scripting = GetScriptingManagerPtr();
        MonoScript* found = scripting ? scripting->FindScriptByClass(klass) : nullptr;
        if (!found)
        {
            ErrorString("The script class couldn't be found");
            return;
        }
        script = PPtr<MonoScript>(found);
    }
    AnimationClip* clip = SelfClip(self);
    // The curve uses the unchecked lookup: a null curve raises nothing here and reaches SetCurve
    // as a null pointer.
    clip->SetCurve(Text(path), classID, script, Text(propertyName), NativeRecord<AnimationCurve>(curve));
}

void AnimationClip_AddEvent(MonoObject* self, MonoObject* event)
{
    // The event is tested before the clip, so with both missing it is the event's exception that
    // the script sees.
    AnimationEvent* record = NativeRecord<AnimationEvent>(event);
    if (!record)
        RaiseNullReferenceException("(null)");
    SelfClip(self)->AddEvent(*record);
}

// AnimationCurve

// Index checks in their order: negative, then the record, then past the end.
AnimationCurve* CurveForIndex(MonoObject* self, int index)
{
    if (index < 0)
        RaiseIndexOutOfRangeException("%s", "");
    AnimationCurve* curve = NativeRecordChecked<AnimationCurve>(self);
    // With 3 keys, index 2 passes and index 3 raises; an empty curve rejects every index. Callers
    // can therefore use the index on the returned curve directly.
    if (index >= curve->GetKeyCount())
        RaiseIndexOutOfRangeException("%s", "");
    return curve;
}

// Replaces all keys of the curve with the array's, in time order. A null or empty array leaves the
// curve without keys.
void AssignSortedKeys(AnimationCurve& curve, MonoArray* keys)
{
    // This is the curve's own storage, so writing to it bypasses the curve's methods and the cache
    // has to be invalidated by hand.
    AnimationCurve::KeyframeContainer& container = curve.GetKeys();
    const size_t count = keys ? mono_array_length(keys) : 0;
    container.resize(count);
    if (count)
        std::memcpy(container.data(), mono_array_addr_with_size(keys, sizeof(Keyframe), 0), count * sizeof(Keyframe));
    curve.InvalidateCache();
    // Scripts may pass keys in any order: times 2, 0, 1 end up as 0, 1, 2. The sort is not stable,
    // so keys with equal times may swap places.
    std::sort(container.begin(), container.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // The sort has moved keys since the first call, so anything cached by position would no longer
    // fit.
    curve.InvalidateCache();
}

void AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    // The managed object owns this curve through its handle field from here on, until
    // AnimationCurve_Cleanup queues the deletion. Null keys give an empty curve.
    AnimationCurve* curve = new AnimationCurve();
    SetNativeRecord(self, curve);
    if (keys)
        AssignSortedKeys(*curve, keys);
}

// From the finaliser, on the runtime's thread: the curve is deleted on the main thread.
void AnimationCurve_Cleanup(MonoObject* self)
{
    QueueDeleteOfManagedRecord<AnimationCurve>(self);
}

float AnimationCurve_Evaluate(MonoObject* self, float time) { return NativeRecordChecked<AnimationCurve>(self)->Evaluate(time); }
// This overload has only a time and a value, so it goes to AddKeySmoothed; the next one receives a
// complete key, tangents included, and adds it as given.
int AnimationCurve_AddKey(MonoObject* self, float time, float value) { return NativeRecordChecked<AnimationCurve>(self)->AddKeySmoothed(time, value); }
int AnimationCurve_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Keyframe* key) { return NativeRecordChecked<AnimationCurve>(self)->AddKey(*key); }
int AnimationCurve_INTERNAL_CALL_MoveKey(MonoObject* self, int index, const Keyframe* key) { return CurveForIndex(self, index)->MoveKey(index, *key); }
// RemoveKeys takes a begin and an end, so index 2 is passed as 2 and 3 to remove that single key.
void AnimationCurve_RemoveKey(MonoObject* self, int index) { CurveForIndex(self, index)->RemoveKeys(index, index + 1); }
int AnimationCurve_get_length(MonoObject* self) { return NativeRecordChecked<AnimationCurve>(self)->GetKeyCount(); }
// A missing curve raises, but a null key array is accepted and empties the curve.
void AnimationCurve_SetKeys(MonoObject* self, MonoArray* keys) { AssignSortedKeys(*NativeRecordChecked<AnimationCurve>(self), keys); }
Keyframe AnimationCurve_GetKey_Internal(MonoObject* self, int index) { return CurveForIndex(self, index)->GetKey(index); }
void AnimationCurve_SmoothTangents(MonoObject* self, int index, float weight) { CurveForIndex(self, index)->SmoothTangents(index, weight); }
int AnimationCurve_get_preWrapMode(MonoObject* self) { return NativeRecordChecked<AnimationCurve>(self)->GetPreInfinity(); }
// Wrap modes pass through as plain integers in both directions; no translation happens between the
// managed and native values here.
void AnimationCurve_set_preWrapMode(MonoObject* self, int mode) { NativeRecordChecked<AnimationCurve>(self)->SetPreInfinity(mode); }
int AnimationCurve_get_postWrapMode(MonoObject* self) { return NativeRecordChecked<AnimationCurve>(self)->GetPostInfinity(); }
void AnimationCurve_set_postWrapMode(MonoObject* self, int mode) { NativeRecordChecked<AnimationCurve>(self)->SetPostInfinity(mode); }

// Returns a fresh managed array, so editing its elements does not touch the curve until the script
// hands them back through SetKeys.
MonoArray* AnimationCurve_GetKeys(MonoObject* self)
{
    AnimationCurve* curve = NativeRecordChecked<AnimationCurve>(self);
    MonoClass* keyframe = GetEngineScriptingClass("Keyframe");
    const int count = curve->GetKeyCount();
    MonoArray* array = mono_array_new(mono_domain_get(), keyframe, uintptr_t(count));
    // One copy is enough because the keys lie next to each other in memory. The test is needed
    // because an empty curve has no key 0 whose address could be taken.
    if (count)
        std::memcpy(mono_array_addr_with_size(array, sizeof(Keyframe), 0), &curve->GetKey(0), size_t(count) * sizeof(Keyframe));
    return array;
}

// Animation

MonoObject* Animation_get_clip(MonoObject* self) { return ObjectToScriptingObject(SelfAnimation(self)->GetClip()); }
void Animation_set_clip(MonoObject* self, MonoObject* clip)
{
    Animation* animation = SelfAnimation(self);
    // The clip goes through the unchecked conversion, unlike the animation itself, so assigning
    // null raises nothing here and reaches SetClip as a null pointer.
    animation->SetClip(ScriptingObjectToObjectOfClass<AnimationClip>(clip));
}
bool Animation_get_playAutomatically(MonoObject* self) { return SelfAnimation(self)->GetPlayAutomatically(); }
void Animation_set_playAutomatically(MonoObject* self, bool value) { SelfAnimation(self)->SetPlayAutomatically(value); }
int Animation_get_wrapMode(MonoObject* self) { return SelfAnimation(self)->GetWrapMode(); }
void Animation_set_wrapMode(MonoObject* self, int mode) { SelfAnimation(self)->SetWrapMode(mode); }
void Animation_INTERNAL_CALL_Stop(MonoObject* self) { SelfAnimation(self)->Stop(); }
void Animation_Internal_StopByName(MonoObject* self, MonoString* name) { SelfAnimation(self)->Stop(Text(name)); }
void Animation_Internal_RewindByName(MonoObject* self, MonoString* name) { SelfAnimation(self)->Rewind(Text(name)); }
void Animation_INTERNAL_CALL_Rewind(MonoObject* self) { SelfAnimation(self)->Rewind(); }
void Animation_INTERNAL_CALL_Sample(MonoObject* self) { SelfAnimation(self)->SampleAnimations(); }
bool Animation_get_isPlaying(MonoObject* self) { return SelfAnimation(self)->IsPlaying(); }
bool Animation_IsPlaying(MonoObject* self, MonoString* name) { return SelfAnimation(self)->IsPlaying(Text(name)); }
bool Animation_Play(MonoObject* self, MonoString* name, int mode) { return SelfAnimation(self)->Play(Text(name), mode); }
void Animation_CrossFade(MonoObject* self, MonoString* name, float fadeLength, int mode) { SelfAnimation(self)->CrossFade(Text(name), fadeLength, mode); }
void Animation_Blend(MonoObject* self, MonoString* name, float weight, float fadeLength) { SelfAnimation(self)->Blend(Text(name), weight, fadeLength); }

// Shares the native PlayQueued with the binding below; the only difference is the fade length,
// which plain queueing fixes at 0. The returned state is wrapped so that a script can adjust the
// queued playback.
MonoObject* Animation_CrossFadeQueued(MonoObject* self, MonoString* name, float fadeLength, int queue, int mode)
{
    return StateToScripting(SelfAnimation(self)->PlayQueued(Text(name), fadeLength, queue, mode));
}

MonoObject* Animation_PlayQueued(MonoObject* self, MonoString* name, int queue, int mode)
{
    return StateToScripting(SelfAnimation(self)->PlayQueued(Text(name), 0.0f, queue, mode));
}

void Animation_AddClip(MonoObject* self, MonoObject* clip, MonoString* name, int firstFrame, int lastFrame, bool addLoopFrame)
{
    Animation* animation = SelfAnimation(self);
    // AddClip takes the clip by reference, so a missing one has to be caught by the checked
    // conversion before the animation is changed.
    AnimationClip* source = ScriptingObjectToObjectOfClassChecked<AnimationClip>(clip);
    animation->AddClip(*source, Text(name), firstFrame, lastFrame, addLoopFrame);
}

void Animation_RemoveClip(MonoObject* self, MonoObject* clip)
{
    Animation* animation = SelfAnimation(self);
    animation->RemoveClip(*ScriptingObjectToObjectOfClassChecked<AnimationClip>(clip));
}

int Animation_GetClipCount(MonoObject* self) { return SelfAnimation(self)->GetClipCount(); }
// Bindings are matched by name without a signature, so the overload that takes a clip name needs a
// managed name of its own, apart from RemoveClip.
void Animation_RemoveClip2(MonoObject* self, MonoString* name) { SelfAnimation(self)->RemoveClip(Text(name)); }
bool Animation_PlayDefaultAnimation(MonoObject* self, int mode) { return SelfAnimation(self)->PlayDefaultAnimation(mode); }
void Animation_INTERNAL_CALL_SyncLayer(MonoObject* self, int layer) { SelfAnimation(self)->AddSyncedLayer(layer); }
// A null state passes through StateToScripting as null, so a failed lookup reaches the script as
// null and not as an exception.
MonoObject* Animation_GetState(MonoObject* self, MonoString* name) { return StateToScripting(SelfAnimation(self)->GetState(Text(name))); }

MonoObject* Animation_GetStateAtIndex(MonoObject* self, int index)
{
    Animation* animation = SelfAnimation(self);
    // Unlike the lookup by name, a bad index raises: with 2 states only 0 and 1 are accepted.
    if (index < 0 || index >= animation->GetStateCount())
        RaiseMirelException("Animation State out of bounds!");
    return StateToScripting(animation->GetStateAtIndex(index));
}

int Animation_GetStateCount(MonoObject* self) { return SelfAnimation(self)->GetStateCount(); }
bool Animation_get_animatePhysics(MonoObject* self) { return SelfAnimation(self)->GetAnimatePhysics(); }
void Animation_set_animatePhysics(MonoObject* self, bool value) { SelfAnimation(self)->SetAnimatePhysics(value); }
// A boolean view of the culling type. It is true for renderer-based culling alone, so an animation
// culled by user bounds reads as false.
bool Animation_get_animateOnlyIfVisible(MonoObject* self) { return SelfAnimation(self)->GetCullingType() == Animation::kCullingBasedOnRenderers; }
void Animation_set_animateOnlyIfVisible(MonoObject* self, bool value)
{
    // Writing replaces whatever culling type was set. Reading false under user bounds and writing
    // it back therefore changes the type to always animate.
    SelfAnimation(self)->SetCullingType(value ? Animation::kCullingBasedOnRenderers : Animation::kCullingAlwaysAnimate);
}
int Animation_get_cullingType(MonoObject* self) { return SelfAnimation(self)->GetCullingType(); }
void Animation_set_cullingType(MonoObject* self, int type) { SelfAnimation(self)->SetCullingType(type); }
void Animation_INTERNAL_get_localBounds(MonoObject* self, AABB* value) { *value = SelfAnimation(self)->GetLocalAABB(); }
// Setting bounds has a side effect: culling switches to those bounds, since they would otherwise
// not be what decides visibility. From then on animateOnlyIfVisible reads false. To use another
// culling type, a script must set it after the bounds.
void Animation_INTERNAL_set_localBounds(MonoObject* self, const AABB* value)
{
    Animation* animation = SelfAnimation(self);
    animation->SetUserAABB(*value);
    animation->SetCullingType(Animation::kCullingBasedOnUserBounds);
}

// AnimationState

// Time as value x the range's stop, as stored scripts expect (not a fraction of stop - start).
void AnimationState_set_normalizedTime(MonoObject* self, float value)
{
    AnimationState* state = NativeRecordChecked<AnimationState>(self);
    // With a stop time of 4, a value of 0.5 sets 2 seconds. For a range from 1 to 3 it sets 1.5,
    // not the midpoint 2.
    state->SetTime(double(value * state->GetRangeStop()));
}
void AnimationState_set_speed(MonoObject* self, float value) { NativeRecordChecked<AnimationState>(self)->SetSpeed(value); }
MonoObject* AnimationState_get_clip(MonoObject* self) { return ObjectToScriptingObject(NativeRecordChecked<AnimationState>(self)->GetClip()); }

// Animator

int Animator_StringToHash(MonoString* name)
{
    // A null name hashes to 0 instead of raising an exception.
    if (!name)
        return 0;
    const int length = mono_string_length(name);
    const mono_unichar2* units = mono_string_chars(name);
    bool ascii = true;
    // Stops at the first unit of 128 or above, which sends the whole name down the UTF-8 path.
    for (int i = 0; i < length && ascii; ++i)
        ascii = units[i] < 128;
    if (ascii)
    {
        // ASCII characters have the same single byte in UTF-8, so this shortcut hashes the same
        // encoding as the path below without a conversion. The length is explicit, so a zero
        // character inside the name is hashed along with the rest.
        std::string bytes(size_t(length), '\0');
        for (int i = 0; i < length; ++i)
            bytes[size_t(i)] = char(units[i] & 0xFF);
        // The checksum starts from all ones and is inverted at the end; both paths must do the
        // same, or names would hash by different rules. The result is reinterpreted as signed, so
        // 0xFFFFFFFE reaches the script as -2.
        return int32_t(ComputeCRC32(0xFFFFFFFFu, bytes.data(), bytes.size()) ^ 0xFFFFFFFFu);
    }
    const std::string utf8 = ScriptingStringToCppString(name);
    // Here the hash covers only the bytes before the first zero, unlike the ASCII path. The length
    // counts bytes, not characters: a name consisting of the single letter U+00E9 hashes two
    // bytes, C3 A9.
    const size_t bytes = std::strlen(utf8.c_str()); // up to the first zero byte
    return int32_t(ComputeCRC32(0xFFFFFFFFu, utf8.data(), bytes) ^ 0xFFFFFFFFu);
}

// GameObject and Component rows that belong to animation.

void GameObject_SampleAnimation(MonoObject* self, MonoObject* clip, float time)
{
    // Both objects are converted with the check before sampling, because SampleAnimation takes
    // them by reference. The wrap mode comes from the clip, so no Animation component is
    // consulted.
    GameObject* gameObject = ScriptingObjectToObjectOfClassChecked<GameObject>(self);
    AnimationClip* animationClip = ScriptingObjectToObjectOfClassChecked<AnimationClip>(clip);
    SampleAnimation(*gameObject, *animationClip, time, animationClip->GetWrapMode());
}

// Converts nothing: it only tells the script what to use instead.
void GameObject_PlayAnimation(MonoObject*, MonoObject*)
{
    DebugLogMessage("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();", 0, "", 388, kLogModeError, 0, 0);
}

MonoObject* GameObject_get_animation(MonoObject* self)
{
    GameObject* gameObject = ScriptingObjectToObjectOfClassChecked<GameObject>(self);
    // The search accepts classes derived from Animation as well as Animation itself.
    return ObjectToScriptingObject(gameObject->QueryComponentDerivedFrom(Animation::GetClassIDStatic()));
}

MonoObject* Component_get_animation(MonoObject* self)
{
    // The same search starting from a component: its GameObject is found first, and the component
    // may be of any type.
    GameObject* gameObject = ScriptingComponentToGameObjectChecked(self);
    return ObjectToScriptingObject(gameObject->QueryComponentDerivedFrom(Animation::GetClassIDStatic()));
}
} // namespace

// Builds both halves of an entry from the same two words: (Animation, get_clip) gives
// "MirelEngine.Animation::get_clip" and the address of Animation_get_clip. A function must
// therefore be named exactly Class_Member. The joined literal lives as long as the program, so the
// table can keep the bare pointer.
#define ANIMATION_CALL(Class, Name) table.push_back({"MirelEngine." #Class "::" #Name, reinterpret_cast<const void*>(&Class##_##Name)})

// A binding above is reachable from scripts only through its row here. The cast drops the
// function's type, so the compiler cannot compare it with the managed declaration: parameters and
// return type must be kept in step by hand on both sides.
void AppendAnimationBindings(std::vector<InternalCallEntry>& table)
{
    ANIMATION_CALL(AnimationEvent, Destroy);

    ANIMATION_CALL(AnimationClip, Internal_CreateAnimationClip);
    ANIMATION_CALL(AnimationClip, get_length);
    ANIMATION_CALL(AnimationClip, get_startTime);
    ANIMATION_CALL(AnimationClip, get_stopTime);
    ANIMATION_CALL(AnimationClip, get_frameRate);
    ANIMATION_CALL(AnimationClip, SetCurve);
    ANIMATION_CALL(AnimationClip, INTERNAL_CALL_EnsureQuaternionContinuity);
    ANIMATION_CALL(AnimationClip, INTERNAL_CALL_ClearCurves);
    ANIMATION_CALL(AnimationClip, get_wrapMode);
    ANIMATION_CALL(AnimationClip, set_wrapMode);
    ANIMATION_CALL(AnimationClip, AddEvent);
    ANIMATION_CALL(AnimationClip, INTERNAL_get_localBounds);
    ANIMATION_CALL(AnimationClip, INTERNAL_set_localBounds);

    // Init and Cleanup belong together: the first allocates the native curve, the second queues
    // its deletion. Without the Cleanup row, the curves made by scripts would not be freed.
    ANIMATION_CALL(AnimationCurve, Init);
    ANIMATION_CALL(AnimationCurve, Cleanup);
    ANIMATION_CALL(AnimationCurve, Evaluate);
    ANIMATION_CALL(AnimationCurve, AddKey);
    ANIMATION_CALL(AnimationCurve, INTERNAL_CALL_AddKey_Internal);
    ANIMATION_CALL(AnimationCurve, INTERNAL_CALL_MoveKey);
    ANIMATION_CALL(AnimationCurve, RemoveKey);
    ANIMATION_CALL(AnimationCurve, get_length);
    ANIMATION_CALL(AnimationCurve, SetKeys);
    ANIMATION_CALL(AnimationCurve, GetKey_Internal);
    ANIMATION_CALL(AnimationCurve, GetKeys);
    ANIMATION_CALL(AnimationCurve, SmoothTangents);
    ANIMATION_CALL(AnimationCurve, get_preWrapMode);
    ANIMATION_CALL(AnimationCurve, set_preWrapMode);
    ANIMATION_CALL(AnimationCurve, get_postWrapMode);
    ANIMATION_CALL(AnimationCurve, set_postWrapMode);

    ANIMATION_CALL(Animation, get_clip);
    ANIMATION_CALL(Animation, set_clip);
    ANIMATION_CALL(Animation, get_playAutomatically);
    ANIMATION_CALL(Animation, set_playAutomatically);
    ANIMATION_CALL(Animation, get_wrapMode);
    ANIMATION_CALL(Animation, set_wrapMode);
    ANIMATION_CALL(Animation, INTERNAL_CALL_Stop);
    ANIMATION_CALL(Animation, Internal_StopByName);
    ANIMATION_CALL(Animation, Internal_RewindByName);
    ANIMATION_CALL(Animation, INTERNAL_CALL_Rewind);
    ANIMATION_CALL(Animation, INTERNAL_CALL_Sample);
    ANIMATION_CALL(Animation, get_isPlaying);
    ANIMATION_CALL(Animation, IsPlaying);
    ANIMATION_CALL(Animation, Play);
    ANIMATION_CALL(Animation, CrossFade);
    ANIMATION_CALL(Animation, Blend);
    ANIMATION_CALL(Animation, CrossFadeQueued);
    ANIMATION_CALL(Animation, PlayQueued);
    ANIMATION_CALL(Animation, AddClip);
    ANIMATION_CALL(Animation, RemoveClip);
    ANIMATION_CALL(Animation, GetClipCount);
    ANIMATION_CALL(Animation, RemoveClip2);
    ANIMATION_CALL(Animation, PlayDefaultAnimation);
    ANIMATION_CALL(Animation, INTERNAL_CALL_SyncLayer);
    ANIMATION_CALL(Animation, GetState);
    ANIMATION_CALL(Animation, GetStateAtIndex);
    ANIMATION_CALL(Animation, GetStateCount);
    ANIMATION_CALL(Animation, get_animatePhysics);
    ANIMATION_CALL(Animation, set_animatePhysics);
    ANIMATION_CALL(Animation, get_animateOnlyIfVisible);
    ANIMATION_CALL(Animation, set_animateOnlyIfVisible);
    ANIMATION_CALL(Animation, get_cullingType);
    ANIMATION_CALL(Animation, set_cullingType);
    ANIMATION_CALL(Animation, INTERNAL_get_localBounds);
    ANIMATION_CALL(Animation, INTERNAL_set_localBounds);

    ANIMATION_CALL(AnimationState, set_normalizedTime);
    ANIMATION_CALL(AnimationState, set_speed);
    ANIMATION_CALL(AnimationState, get_clip);

    ANIMATION_CALL(Animator, StringToHash);

    // GameObject and Component also have binding units of their own. The table does not look for
    // duplicates, so a name listed here must not be added there as well.
    ANIMATION_CALL(GameObject, SampleAnimation);
    ANIMATION_CALL(GameObject, PlayAnimation);
    ANIMATION_CALL(GameObject, get_animation);
    ANIMATION_CALL(Component, get_animation);
}

#undef ANIMATION_CALL
