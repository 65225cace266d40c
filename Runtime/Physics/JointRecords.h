// The small records of springs, motors, limits and drives that joints and wheels store and
// scripts copy by value. Angles in them are degrees; the kit gets radians (DegreesToKitRadians).
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/TransferDefines.h"

// Degrees to the kit's radians, in single precision and in this order, as every stored angle is
// converted.
inline float DegreesToKitRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.1415927f;
}

struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;

    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", kDebugPropertyMask);
        transfer.Transfer(damper, "damper", kDebugPropertyMask);
        transfer.Transfer(targetPosition, "targetPosition", kDebugPropertyMask);
    }
};

struct JointMotor
{
    float targetVelocity = 0.0f;  // degrees per second
    float force = 0.0f;
    int32_t freeSpin = 0;         // used as a bool

    static const char* GetTypeString() { return "JointMotor"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", kDebugPropertyMask);
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", kEditorDisplaysCheckBoxMask);
    }
};

struct JointLimits
{
    float min = 0.0f;
    float minBounce = 0.0f;
    float minHardness = 0.0f;  // not serialized
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f;  // not serialized

    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min", kDebugPropertyMask);
        transfer.Transfer(max, "max", kDebugPropertyMask);
        transfer.Transfer(minBounce, "minBounce", kDebugPropertyMask);
        transfer.Transfer(maxBounce, "maxBounce", kDebugPropertyMask);
    }
};

struct JointDrive
{
    int32_t mode = 0;  // the kit's drive bits: 1 position, 2 velocity, 3 both
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = 3.4028235e38f;

    static const char* GetTypeString() { return "JointDrive"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(mode, "mode");
        transfer.Transfer(positionSpring, "positionSpring");
        transfer.Transfer(positionDamper, "positionDamper");
        transfer.Transfer(maximumForce, "maximumForce");
    }
};

struct SoftJointLimit
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
    }
};
