// NavAgent: the record an owner keeps for one agent of the navigation manager's crowd, and the
// operations on it: asking for a destination, the distance left, forgetting the path, and the
// per-frame update that the manager runs for every active crowd agent, which moves and turns the
// owner's Transform after the crowd agent. The crowd agent's user data is its NavAgent.
#pragma once

#include <limits>

#include <DetourNavMesh.h>

#include "Runtime/Utilities/Vector3.h"

class NavMeshManager;
class Transform;
struct dtCrowdAgentParams;

class NavAgent
{
public:
    enum Flags
    {
        kUpdatePosition = 1 << 0,
        kUpdateRotation = 1 << 1,
        kStoppedAtDestination = 1 << 2,
        kHeld = 1 << 3,
        kRotationHeld = 1 << 4, // while held
    };

    // `transform` is the owner's and must outlive the agent; `ownerClassID`, when not -1, is the
    // owner's class, whose "OnTransformChanged" handling is switched off while the agent moves the
    // Transform (the owner need not hear of its own moves).
    explicit NavAgent(Transform& transform, int ownerClassID = -1);
    ~NavAgent();
    NavAgent(const NavAgent&) = delete;
    NavAgent& operator=(const NavAgent&) = delete;

    // Places the agent in the manager's crowd at its Transform's position less the base offset.
    // False (and not placed) without a crowd or when the crowd is full.
    bool AddToCrowd(NavMeshManager& manager, const dtCrowdAgentParams& params);
    // Takes the agent out of its crowd; nothing when it is not placed.
    void RemoveFromCrowd();
    bool IsPlaced() const { return m_Manager != nullptr && m_CrowdIndex >= 0; }
    int GetCrowdIndex() const { return m_CrowdIndex; }

    bool SetDestination(const Vector3f& point);
    float GetRemainingDistance() const;
    void ResetPath();

    // Run by the manager after each crowd step.
    void UpdateAgent(float deltaTime);

    const Vector3f& GetDestination() const { return m_Destination; }
    dtPolyRef GetTargetRef() const { return m_TargetRef; }
    int GetFlags() const { return m_Flags; }
    void SetFlag(int flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    float GetBaseOffset() const { return m_BaseOffset; }
    void SetBaseOffset(float offset) { m_BaseOffset = offset; }
    float GetAngularSpeed() const { return m_AngularSpeed; }
    void SetAngularSpeed(float degreesPerSecond) { m_AngularSpeed = degreesPerSecond; }
    float GetHeading() const { return m_Heading; }
    float GetStoppingDistance() const { return m_StoppingDistance; }
    void SetStoppingDistance(float distance) { m_StoppingDistance = distance; }
    bool GetAutoRepath() const { return m_AutoRepath; }
    void SetAutoRepath(bool repath) { m_AutoRepath = repath; }

    // The manager forgets its crowd (a purge, a new mesh, its own end): the agent is no longer placed.
    void ForgetCrowd();

private:
    // The "no polygon" reference of the target: all bits set.
    static constexpr dtPolyRef kNoTarget = ~dtPolyRef(0);

    bool HasPath() const;
    void SetCrowdStop(bool stop);
    void RepathCheck();
    void UpdateTransform(float deltaTime);
    void UpdateRotation(float deltaTime);

    Transform& m_Transform;
    int m_OwnerClassID;
    NavMeshManager* m_Manager = nullptr;
    Vector3f m_Destination = Vector3f(0.0f, 0.0f, 0.0f);
    float m_BaseOffset = 0.0f;
    float m_AngularSpeed = 120.0f;
    float m_Heading = std::numeric_limits<float>::infinity();
    float m_StoppingDistance = 0.0f;
    int m_CrowdIndex = -1;
    dtPolyRef m_TargetRef = kNoTarget;
    int m_Flags = kUpdatePosition | kUpdateRotation;
    bool m_AutoRepath = true;
    // The crowd agent's speed while it moves; the crowd's stop sets its speed to 0 meanwhile.
    float m_MaxSpeed = 0.0f;
    bool m_CrowdStopped = false;
};
