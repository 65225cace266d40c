// ConfigurableJoint: a joint whose six axes are each locked, limited or free, with linear and
// angular drives towards targets, over the kit's six-degree-of-freedom joint. The game keeps its
// passengers upright with one and changes its angular X drive at run time.
#pragma once

#include "Runtime/Physics/Joint.h"
#include "Runtime/Utilities/Quaternion.h"

struct NxD6JointDesc;

// Setters act in three ways: those for axes and anchor recompute the frames of a live joint,
// SetAngularXDrive reloads its drive fields, and the inline ones only store until a later update.
class ConfigurableJoint : public Joint
{
    DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint, 153, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    ConfigurableJoint(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    // Keeps a simulating joint and its frames when the actors are unchanged; when they differ, a
    // new joint is made with fresh frames.
    void CreateOrUpdateJoint() override;
    virtual void SetSecondaryAxis(const Vector3f& axis);

    // Reloads all that FillDriveDescription writes, so on a simulating joint motions and limits
    // set just before take effect in the same call.
    void SetAngularXDrive(const JointDrive& drive);
    const JointDrive& GetAngularXDrive() const { return m_AngularXDrive; }
    // Takes effect at the next CreateOrUpdateJoint. The own actor then changes slot, and that
    // change of actors makes the joint be rebuilt with its frames in the matching order.
    void SetSwapBodies(bool swap) { m_SwapBodies = swap; }
    bool GetSwapBodies() const { return m_SwapBodies; }
    // A live joint keeps its old axes until they are recomputed, for example by SetAxis; an update
    // with unchanged actors does not do it.
    void SetConfiguredInWorldSpace(bool world) { m_ConfiguredInWorldSpace = world; }
    void SetAngularXMotion(int motion) { m_AngularXMotion = motion; }
    void SetLowAngularXLimit(const SoftJointLimit& limit) { m_LowAngularXLimit = limit; }
    void SetHighAngularXLimit(const SoftJointLimit& limit) { m_HighAngularXLimit = limit; }
    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }

    // Motions, limits (radians), drives, targets and projection of the stored fields.
    void FillDriveDescription(NxD6JointDesc& desc) const;
    // With a simulating or unbound kit joint: the drive fields reloaded, frames and bodies kept.
    void UpdateDrives();

protected:
    // RecomputeFrames in the base asks this to know whether the saved frames must be exchanged
    // around its calculation.
    bool SwapsBodies() const override { return m_SwapBodies; }

private:
    // Handed to the kit unchanged, so these must be the kit's own motion numbers; 2 is the free
    // one.
    int m_XMotion, m_YMotion, m_ZMotion;
    int m_AngularXMotion, m_AngularYMotion, m_AngularZMotion;
    SoftJointLimit m_LinearLimit;
    // The two ends of the twist limit, in degrees; FillDriveDescription exchanges them if they are
    // the wrong way round.
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    // One drive shared by both swing axes.
    JointDrive m_AngularYZDrive;
    JointDrive m_AngularXDrive;
    JointDrive m_SlerpDrive;
    int m_ProjectionMode;
    float m_ProjectionDistance;
    float m_ProjectionAngle;      // degrees
    int m_RotationDriveMode;      // nonzero: by the slerp drive
    bool m_ConfiguredInWorldSpace;
    bool m_SwapBodies;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
    // Becomes the normal of the joint frame once made perpendicular to the axis.
    Vector3f m_SecondaryAxis;
};

// The order of the calls is the layout for data read in sequence, so moving one would put stored
// values into the wrong fields.
template<class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    transfer.Transfer(m_LinearLimit, "m_LinearLimit");
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    // Pads after the two bools so that the floats below start on an aligned offset.
    transfer.Align();
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
}
