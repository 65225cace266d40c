/*
 * Ties one owner's Transform to one agent slot of a Detour crowd. AddToCrowd stores this object in
 * the crowd agent's user data; after a crowd step the manager finds it there and calls
 * UpdateAgent, which decides whether the agent should stop, may ask for a new path, and then
 * carries position and heading over to the Transform. m_Manager and m_CrowdIndex say whether the
 * agent is placed, and the private helpers use them unchecked, so they may run only on a placed
 * agent. m_TargetRef, m_Flags and m_CrowdStopped carry the state from one step to the next.
 */
#include "Runtime/NavMesh/NavAgent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Quaternion.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool IsActiveTarget(unsigned char state)
{
    // A request the crowd accepted and has not given up on.
    return state == DT_CROWDAGENT_TARGET_VALID || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}
} // namespace

NavAgent::NavAgent(Transform& transform, int ownerClassID) : m_Transform(transform), m_OwnerClassID(ownerClassID)
{
}

// The crowd agent's user data points here, so the slot must be given up before the object goes;
// otherwise the manager's next update would call into freed memory.
NavAgent::~NavAgent()
{
    RemoveFromCrowd();
}

bool NavAgent::AddToCrowd(NavMeshManager& manager, const dtCrowdAgentParams& params)
{
    // Leaving first keeps a second placement from holding two slots; it also means that a failed
    // placement leaves the agent unplaced.
    RemoveFromCrowd();
    dtCrowd* crowd = manager.GetCrowd();
    if (!crowd || !crowd->getNavMeshQuery())
        return false;
    // The back pointer goes into a copy, since the caller's parameters are const.
    dtCrowdAgentParams own = params;
    own.userData = this;
    const Vector3f position = m_Transform.GetPosition() - Vector3f(0.0f, m_BaseOffset, 0.0f);
    const int index = crowd->addAgent(&position.x, &own);
    if (index < 0)
        return false;
    m_Manager = &manager;
    m_CrowdIndex = index;
    m_MaxSpeed = params.maxSpeed;
    m_CrowdStopped = false;
    m_TargetRef = kNoTarget;
    return true;
}

void NavAgent::RemoveFromCrowd()
{
    if (IsPlaced() && m_Manager->GetCrowd())
        m_Manager->GetCrowd()->removeAgent(m_CrowdIndex);
    // Runs whether or not there was a slot to free, so the placement state is cleared either way.
    ForgetCrowd();
}

void NavAgent::ForgetCrowd()
{
    m_Manager = nullptr;
    m_CrowdIndex = -1;
    m_TargetRef = kNoTarget;
    m_CrowdStopped = false;
    m_Flags &= ~(kStoppedAtDestination | kHeld);
}

// Snaps the point to the nearest polygon within the crowd's query extents, then requests a path,
// or only shifts the end of the present one when the polygon is unchanged and its path is ready.
// On false, m_Destination and m_TargetRef keep their old values.
bool NavAgent::SetDestination(const Vector3f& point)
{
    if (!IsPlaced())
    {
        ErrorString("\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.");
        return false;
    }
    dtCrowd& crowd = *m_Manager->GetCrowd();
    dtNavMeshQuery* query = const_cast<dtNavMeshQuery*>(crowd.getNavMeshQuery()); // the corridor asks for a mutable one
    const dtCrowdAgent* agent = crowd.getAgent(m_CrowdIndex);
    const dtQueryFilter* filter = crowd.getFilter(agent->params.queryFilterType);
    // The search can succeed and still find no polygon in range, which leaves the reference 0, so
    // the status alone is not enough.
    dtPolyRef polygon = 0;
    float nearest[3];
    if (dtStatusFailed(query->findNearestPoly(&point.x, crowd.getQueryExtents(), filter, &polygon, nearest)) ||
        polygon == 0)
        return false;
    if (m_TargetRef == kNoTarget || m_TargetRef != polygon)
    {
        if (!crowd.requestMoveTarget(m_CrowdIndex, polygon, nearest))
            return false;
        m_TargetRef = polygon;
    }
    else if (agent->targetState == DT_CROWDAGENT_TARGET_VALID)
    {
        // The same polygon with a path in hand: move the path's end instead of planning anew.
        dtCrowdAgent* editable = crowd.getEditableAgent(m_CrowdIndex);
        if (!editable->corridor.moveTargetPosition(nearest, query, filter))
            return false;
        // The corridor slides its end along the mesh and may stop short of the requested point, so
        // the target is read back from it; GetRemainingDistance measures to targetPos when there
        // are no corners.
        dtVcopy(editable->targetPos, editable->corridor.getTarget());
    }
    else if (!crowd.requestMoveTarget(m_CrowdIndex, polygon, nearest))
        return false;
    // Keeps the point as asked for, not the snapped one, so that RepathCheck searches again from
    // the original request.
    m_Destination = point;
    m_Flags &= ~kHeld;
    return true;
}

// The distance is a straight line from the agent to the path's end, not a sum over the corners.
// Infinity stands for "not known" and so fails the comparisons with a finite stopping distance or
// radius.
float NavAgent::GetRemainingDistance() const
{
    if (!IsPlaced())
    {
        ErrorString("\"GetRemainingDistance\" can only be called on an active agent that has been placed on a NavMesh.");
        return kInfinity;
    }
    const dtCrowdAgent* agent = m_Manager->GetCrowd()->getAgent(m_CrowdIndex);
    if (agent->ncorners > 0)
    {
        // Only a path whose last corner is its end says how far it is.
        const int last = agent->ncorners - 1;
        if ((agent->cornerFlags[last] & DT_STRAIGHTPATH_END) == 0)
            return kInfinity;
        return dtVdist(agent->npos, &agent->cornerVerts[last * 3]);
    }
    if (agent->targetState != DT_CROWDAGENT_TARGET_VALID)
        return kInfinity;
    return dtVdist(agent->npos, agent->targetPos);
}

void NavAgent::ResetPath()
{
    if (!IsPlaced())
    {
        ErrorString("\"ResetPath\" can only be called on an active agent that has been placed on a NavMesh.");
        return;
    }
    dtCrowd& crowd = *m_Manager->GetCrowd();
    crowd.resetMoveTarget(m_CrowdIndex);
    // The crowd leaves the old path's corners in place and no longer updates them.
    crowd.getEditableAgent(m_CrowdIndex)->ncorners = 0;
    m_Flags &= ~(kStoppedAtDestination | kHeld);
    // With no target recorded, the next SetDestination makes a full request even for the same
    // polygon.
    m_TargetRef = kNoTarget;
}

bool NavAgent::HasPath() const
{
    const dtCrowdAgent* agent = m_Manager->GetCrowd()->getAgent(m_CrowdIndex);
    return m_TargetRef != kNoTarget && (agent->ncorners > 0 || IsActiveTarget(agent->targetState));
}

void NavAgent::SetCrowdStop(bool stop)
{
    // A repeated stop must not get past here: it would save the 0 set by the first one as the
    // speed to restore.
    if (stop == m_CrowdStopped)
        return;
    dtCrowd& crowd = *m_Manager->GetCrowd();
    // Starting from the agent's current parameters keeps its user data, through which the manager
    // finds this object.
    dtCrowdAgentParams params = crowd.getAgent(m_CrowdIndex)->params;
    if (stop)
    {
        // The crowd has no stop of its own: no speed to plan with, and none left over.
        m_MaxSpeed = params.maxSpeed;
        params.maxSpeed = 0.0f;
        crowd.updateAgentParameters(m_CrowdIndex, &params);
        dtCrowdAgent* agent = crowd.getEditableAgent(m_CrowdIndex);
        dtVset(agent->vel, 0.0f, 0.0f, 0.0f);
        dtVset(agent->nvel, 0.0f, 0.0f, 0.0f);
        dtVset(agent->dvel, 0.0f, 0.0f, 0.0f);
    }
    else
    {
        params.maxSpeed = m_MaxSpeed;
        crowd.updateAgentParameters(m_CrowdIndex, &params);
    }
    m_CrowdStopped = stop;
}

void NavAgent::RepathCheck()
{
    if (m_TargetRef == kNoTarget)
        return;
    const dtCrowdAgent* agent = m_Manager->GetCrowd()->getAgent(m_CrowdIndex);
    // Ask again when the crowd gave up on the request, or when the agent stands at the end of a
    // path that stopped short of the destination (something was in the way when it was planned).
    bool repath = agent->targetState == DT_CROWDAGENT_TARGET_FAILED;
    if (!repath && agent->state != DT_CROWDAGENT_STATE_OFFMESH && agent->targetState == DT_CROWDAGENT_TARGET_VALID &&
        agent->partial)
        repath = GetRemainingDistance() <= agent->params.radius;
    if (!repath)
        return;
    // SetDestination takes a reference and writes m_Destination, so it gets a copy.
    const Vector3f destination = m_Destination;
    // Dropping the target first makes SetDestination plan a new path instead of moving the end of
    // the old one. If that request fails, no target is left and later checks return at once.
    ResetPath();
    SetDestination(destination);
}

void NavAgent::UpdateAgent(float deltaTime)
{
    if (!IsPlaced())
        return;
    const float remaining = GetRemainingDistance();
    // The comparison is strict, so with a stopping distance of 0 this flag is not set, even right
    // at the target.
    SetFlag(kStoppedAtDestination, remaining < m_StoppingDistance && HasPath());
    if ((m_Flags & kHeld) == 0)
        m_Flags &= ~kRotationHeld;
    // Follows the flag just computed, so an agent that gets a farther destination regains its
    // speed here on the next update.
    SetCrowdStop((m_Flags & (kStoppedAtDestination | kHeld)) != 0);
    if (m_AutoRepath)
        RepathCheck();
    UpdateTransform(deltaTime);
}

void NavAgent::UpdateTransform(float deltaTime)
{
    // The owner does not hear of the moves it is made to follow.
    MessageHandlers* handlers = m_OwnerClassID >= 0 && AreMessageHandlerTablesBuilt() ? &GetMessageHandlers() : nullptr;
    // The switch is per class, not per object, so it is turned back on below, and only if the
    // class had a callback in the first place.
    const bool silenced = handlers && handlers->HasMessageCallback(m_OwnerClassID, kOnTransformChanged.messageID);
    if (silenced)
        handlers->SetMessageCallbackEnabled(m_OwnerClassID, kOnTransformChanged.messageID, false);
    if (m_Flags & kUpdatePosition)
    {
        const float* position = m_Manager->GetCrowd()->getAgent(m_CrowdIndex)->npos;
        m_Transform.SetPositionWithLocalOffset(Vector3f(position[0], position[1], position[2]),
                                               Vector3f(0.0f, -m_BaseOffset, 0.0f));
    }
    if ((m_Flags & kUpdateRotation) && (m_Flags & kRotationHeld) == 0)
        UpdateRotation(deltaTime);
    if (silenced)
        handlers->SetMessageCallbackEnabled(m_OwnerClassID, kOnTransformChanged.messageID, true);
}

void NavAgent::UpdateRotation(float deltaTime)
{
    // Infinity marks a heading not yet taken from the Transform; after this first read the heading
    // is kept here and turned from step to step.
    if (std::isinf(m_Heading))
        m_Heading = QuaternionToEuler(m_Transform.GetRotation()).y;
    const float* velocity = m_Manager->GetCrowd()->getAgent(m_CrowdIndex)->vel;
    const float vx = velocity[0], vz = velocity[2];
    const float squaredSpeed = vx * vx + vz * vz;
    // Below a ground speed of about 0.03 the direction is mostly noise, so the heading stays as it
    // is.
    if (squaredSpeed > 0.001f)
    {
        const float target = std::atan2(vx, vz);
        // Wraps the turn into -pi to pi so the agent takes the shorter way round. From heading 3.0
        // to target -3.0 the raw difference is -6.0; adding one full turn gives about 0.28, a
        // small positive turn.
        float difference = target - m_Heading;
        difference -= std::floor(difference / kTwoPi) * kTwoPi;
        if (difference > kPi)
            difference -= kTwoPi;
        const float size = std::fabs(difference);
        // The turn slows as it closes in. At 120 degrees per second the cap is about 2.09 radians
        // per second; with 0.5 left and a speed of 1 the rate is 0.5 * 2 = 1.0. The step is also
        // capped at what is left, so a long frame cannot overshoot.
        const float turnRate = std::min(m_AngularSpeed * (kPi / 180.0f), size * (std::sqrt(squaredSpeed) + 1.0f));
        const float step = std::min(deltaTime * turnRate, size);
        m_Heading += difference < 0.0f ? -step : step;
    }
    // Builds the rotation from the heading alone, so any tilt on the Transform is replaced.
    m_Transform.SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), m_Heading));
}
