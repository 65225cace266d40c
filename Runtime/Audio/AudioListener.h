// AudioListener: the ears of the scene. While enabled it gives the kit its GameObject's position,
// velocity and orientation as listener 0, and its GameObject's script filters process everything
// the kit mixes (the master group's chain). Sources measure distances to the first listener.
#pragma once

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Vector3.h"

class AudioListener : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, 81, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioListener(MemoryLabel label, ObjectCreationMode mode);
    ~AudioListener() override;

    static void PostInitializeClass();

    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void FixedUpdate() override;

    void UpdateListener();
    // The GameObject's script-filter DSPs into the kit's master group, in component order.
    void ApplyFilters();

    // The world position at the previous update (what sources measure distance to).
    const Vector3f& GetPosition() const { return m_LastPosition; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

private:
    Vector3f m_LastPosition;
    int m_VelocityUpdateMode;           // 0 automatic, 1 fixed step, 2 per frame
    ListNode<AudioListener> m_Node;     // the manager's listeners list
};

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
