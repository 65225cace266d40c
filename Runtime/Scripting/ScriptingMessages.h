// The SendMessage family: a method called by name, with at most one argument, on every script
// of a game object (and of its children or its ancestors). The native message queue of the
// shell delivers its (method, string) messages through SendScriptingMessageWithString.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

class GameObject;

// True when at least one script received the call. An inactive game object receives nothing;
// when a receiver destroys the game object no further receiver is called.
bool SendScriptingMessage(GameObject& gameObject, const char* methodName, MonoObject* argument);
bool BroadcastScriptingMessage(GameObject& gameObject, const char* methodName, MonoObject* argument);
bool SendScriptingMessageUpwards(GameObject& gameObject, const char* methodName, MonoObject* argument);

// The plain native entry: the string argument becomes a managed string (null: no argument).
bool SendScriptingMessageWithString(GameObject& gameObject, const char* methodName, const char* stringArgument);
