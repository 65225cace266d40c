// What an Animator needs of its two assets: the avatar (skeleton and human description) and the
// controller (layers, state machines, parameters, clips). No class of the shipped engine provides
// them; a class that does derives from Object and from one of these interfaces, and the Animator
// finds the interface on whatever object its reference resolves to.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/AnimatorConstants.h"
#include "Runtime/BaseClasses/PPtr.h"

class AnimationClip;
class UserList;

// Names of the asset classes in the stored form of an Animator's references.
class Avatar;
class AnimatorController;
template<>
struct PPtrClassName<Avatar>
{
    static const char* Get() { return "Avatar"; }
};
template<>
struct PPtrClassName<AnimatorController>
{
    static const char* Get() { return "AnimatorController"; }
};

class AnimatorAvatarAsset
{
public:
    virtual ~AnimatorAvatarAsset() {}
    // Null when the asset has none. Read-only and shared; lives until the asset sends
    // "OnDidModifyAvatar" to its users.
    virtual const motivar::AvatarConstant* GetAvatarConstant() const = 0;
    // The name of the skeleton node whose ID (CRC-32 of the name) is given; null or empty when unknown.
    virtual const char* GetNodeName(uint32_t nodeID) const = 0;
    // Animators register here while their runtime data uses the constant.
    virtual UserList& GetAvatarUsers() = 0;
};

class AnimatorControllerAsset
{
public:
    virtual ~AnimatorControllerAsset() {}
    // Null when the asset has none. Read-only and shared; lives until the asset sends
    // "OnDidModifyAnimatorController" to its users.
    virtual const motivar::ControllerConstant* GetControllerConstant() const = 0;
    // The clips in binding order: layer by layer, state by state, motion by motion.
    virtual int GetClipCount() const = 0;
    virtual PPtr<AnimationClip> GetClip(int index) const = 0;
    // Makes the controller a user of each of its clips, so that a changed clip reaches its Animators.
    virtual void RegisterAsUserOfClips() = 0;
    virtual UserList& GetControllerUsers() = 0;
};
