// The listener: kit listener 0 from its Transform, in the fixed step or per frame, and the
// master group's filter chain from its GameObject's script filters.
#include "Runtime/Audio/AudioListener.h"

#include <cmath>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// A length of 0.00001 or less gives the zero vector instead of a division by almost nothing. For
// example (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
Vector3f SafeNormalize(const Vector3f& v)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.00001f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0.0f, 0.0f, 0.0f);
}

// The added component may be a script with a filter, so the whole chain is applied again, in
// component order.
void HandleDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}
} // namespace

AudioListener::AudioListener(MemoryLabel label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_LastPosition(0.0f, 0.0f, 0.0f), m_VelocityUpdateMode(0), m_Node(this)
{
}

AudioListener::~AudioListener()
{
    m_Node.RemoveFromList();
}

void AudioListener::PostInitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnDidAddComponent, &HandleDidAddComponent, 0);
}

void AudioListener::AddToManager()
{
    // Seeds the last position so that the first UpdateListener does not measure a velocity from
    // the world origin.
    if (Transform* transform = QueryComponent<Transform>())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(m_Node);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

// The manager calls both Update and FixedUpdate; the mode lets just one of them through, so each
// position step is measured once, against the matching delta time.
void AudioListener::Update()
{
    if (AudioManager::UsesVelocityUpdateMode(m_VelocityUpdateMode, GetGameObject(), 2))
        UpdateListener();
}

void AudioListener::FixedUpdate()
{
    if (AudioManager::UsesVelocityUpdateMode(m_VelocityUpdateMode, GetGameObject(), 1))
        UpdateListener();
}

void AudioListener::UpdateListener()
{
    Transform* transform = QueryComponent<Transform>();
    AudioManager* manager = GetAudioManagerPtr();
    if (!transform || !manager)
        return;
    Vector3f position = transform->GetPosition();
    TimeManager* time = GetTimeManagerPtrIfExists();
    float inverseDelta = time ? time->GetInvDeltaTime() : 0.0f;
    // Distance moved times the inverse step: 0.5 units at an inverse delta of 50 is 25 units per
    // second. Without a time manager the velocity is zero.
    Vector3f velocity = (position - m_LastPosition) * inverseDelta;
    Vector3f up = SafeNormalize(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    Vector3f forward = SafeNormalize(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    manager->SetListenerAttributes(position, velocity, forward, up);
    // Stored only after the velocity is computed, which needs the previous position.
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    GameObject* gameObject = GetGameObject();
    if (!manager || !manager->GetMasterGroup() || !gameObject)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i));
        FMOD::DSP* dsp = behaviour ? behaviour->GetOrCreateAudioCustomFilter() : nullptr;
        if (!dsp)
            continue;
        // Detaches the DSP first, because ApplyFilters runs repeatedly and a unit already in the
        // chain must not be added twice. Errors are logged and the loop goes on with the next
        // component.
        FMOD::RESULT result = dsp->remove();
        if (result != FMOD::OK)
            ErrorString(GetAudioErrorString(result));
        result = manager->GetMasterGroup()->addDSP(dsp);
        if (result != FMOD::OK)
            ErrorString(GetAudioErrorString(result));
    }
}
