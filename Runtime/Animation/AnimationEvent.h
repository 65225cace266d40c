// AnimationEvent: a script call attached to a time of an AnimationClip. When a playing state
// passes the time, every script behaviour of the animated GameObject that has the named method is
// called with at most one argument taken from the event.
#pragma once

#include <string>

#include "Runtime/BaseClasses/PPtr.h"

class AnimationState;
class Component;

struct AnimationEvent
{
    float time = 0.0f;                  // clip time in seconds
    std::string functionName;           // the script method to call
    std::string data;                   // the string argument
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;           // the int and enum argument
    int32_t messageOptions = 0;         // stored and carried; dispatch ignores it
    AnimationState* state = nullptr;    // the firing state during a dispatch only; not stored

    static const char* GetTypeString() { return "AnimationEvent"; }
    // Smallest stored event: a float, two empty strings, a reference and three 4-byte values.
    static constexpr size_t kMinimumStreamSize = 4 + 4 + 4 + 8 + 4 + 4 + 4;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

// Dispatches one event to the script behaviours of the animation component's GameObject, in
// component order; false when the GameObject is inactive (nothing is called), true otherwise.
bool FireEvent(AnimationEvent& event, AnimationState* state, Component& animation);
