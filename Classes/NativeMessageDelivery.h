#pragma once
// Delivery of the native message queue to the scripts, once per frame after LateUpdate and the
// skinned meshes: each message's GameObject is found by name (or by "/"-path from the root) and
// handed, with the method and argument, to the script-message hook.

struct NativeMessage;

// The queue's receiver and the PlayerLoop's delivery step, as the engine wiring installs them.
void ReceiveNativeMessage(const NativeMessage& message, void* userData);
void DeliverAllNativeMessages();
// One message: "SendMessage: object %s not found!" when no active GameObject has the name,
// "SendMessage: object %s does not have receiver for function %s!" when no script took it.
void DeliverNativeMessage(const NativeMessage& message);
