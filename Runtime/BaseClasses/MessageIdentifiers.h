// The 48 built-in engine messages.
#pragma once

#include "Runtime/BaseClasses/MessageIdentifier.h"

// An X-macro: X receives each row as name, option bits, parameter kind and managed parameter
// class, so the declarations here and the definitions in the .cpp come from the same rows and
// cannot drift apart. X(OnPreCull, 5, 0, nullptr) has options 5, which is kSendToScripts (1) plus
// kDontSendToDisabled (4). OnDestroyedComponent has option 2 and gets no index, which leaves 47
// rows to be numbered. Row order sets only the definition order; indices follow the names in byte
// order, so moving a row changes no index, while adding or renaming one can shift others.
#define MIREL_BUILTIN_MESSAGES(X)                                                                  \
    X(OnTriggerEnter, 1, 56, nullptr)                                                              \
    X(OnTriggerExit, 1, 56, nullptr)                                                               \
    X(OnTriggerStay, 1, 56, nullptr)                                                               \
    X(OnCollisionEnter, 1, 100004, nullptr)                                                        \
    X(OnCollisionExit, 1, 100004, nullptr)                                                         \
    X(OnCollisionStay, 1, 100004, nullptr)                                                         \
    X(OnJointBreak, 1, 100002, nullptr)                                                            \
    X(OnTransformChanged, 0, 100000, nullptr)                                                      \
    X(OnParticleCollision, 1, 1, nullptr)                                                          \
    X(OnDidModifyMeshValidity, 0, 0, nullptr)                                                      \
    X(OnDidModifyMeshDelete, 0, 0, nullptr)                                                        \
    X(OnDidModifyMeshBounds, 0, 0, nullptr)                                                        \
    X(OnDidModifyMesh, 0, 0, nullptr)                                                              \
    X(OnDidModifyMeshBlendShapeCount, 0, 0, nullptr)                                               \
    X(OnLayersChanged, 0, 0, nullptr)                                                              \
    X(OnDestroyedComponent, 2, 0, nullptr)                                                         \
    X(OnDidAddComponent, 0, 2, nullptr)                                                            \
    X(OnBecameVisible, 1, 0, nullptr)                                                              \
    X(OnBecameInvisible, 1, 0, nullptr)                                                            \
    X(OnWillRenderObject, 5, 0, nullptr)                                                           \
    X(OnPreCull, 5, 0, nullptr)                                                                    \
    X(OnPostRender, 5, 0, nullptr)                                                                 \
    X(OnPreRender, 5, 0, nullptr)                                                                  \
    X(OnControllerColliderHit, 1, 100003, nullptr)                                                 \
    X(OnAnimatorMove, 1, 0, nullptr)                                                               \
    X(OnAnimatorMoveBuiltin, 0, 100006, nullptr)                                                   \
    X(OnAnimatorIK, 1, 100000, nullptr)                                                            \
    X(ForceRecreateCollider, 0, 0, nullptr)                                                        \
    X(ShiftLightmapIndex, 1, 100000, nullptr)                                                      \
    X(OnServerInitialized, 1, 100000, "NetworkPlayer")                                             \
    X(OnPlayerConnected, 1, 100000, "NetworkPlayer")                                               \
    X(OnConnectedToServer, 1, 0, nullptr)                                                          \
    X(OnPlayerDisconnected, 1, 100000, "NetworkPlayer")                                            \
    X(OnDisconnectedFromServer, 1, 100000, "NetworkDisconnection")                                 \
    X(OnFailedToConnect, 1, 100000, "NetworkConnectionError")                                      \
    X(OnFailedToConnectToMasterServer, 1, 100000, "NetworkConnectionError")                        \
    X(OnDisconnectedFromMasterServer, 1, 100000, "NetworkDisconnection")                           \
    X(OnMasterServerEvent, 1, 100000, "MasterServerEvent")                                         \
    X(OnLevelWasLoaded, 1, 100000, nullptr)                                                        \
    X(OnApplicationPause, 1, 100001, nullptr)                                                      \
    X(OnApplicationFocus, 1, 100001, nullptr)                                                      \
    X(OnApplicationQuit, 1, 0, nullptr)                                                            \
    X(OnTerrainChanged, 1, 100000, "TerrainChangedFlags")                                          \
    X(SetLightmapIndex, 1, 100000, nullptr)                                                        \
    X(OnDidModifyAnimatorController, 0, 0, nullptr)                                                \
    X(OnDidModifyMotion, 0, 0, nullptr)                                                            \
    X(OnDidVelocityChange, 4, 100005, nullptr)                                                     \
    X(OnDidModifyAvatar, 0, 0, nullptr)

// The extern keeps this a declaration, so including the header constructs no record. The objects
// are made in MessageIdentifiers.cpp, where each constructor adds its record to the definition
// list; a definition here would clash at link time once two files included the header. The k is
// pasted onto the name, so OnPreCull is declared as kOnPreCull. The other three parameters are
// unused but must be accepted, because each row passes four arguments.
#define MIREL_DECLARE_MESSAGE(name, options, kind, scriptClass) extern MessageIdentifier k##name;
// Expands to 48 declarations, each ending in the semicolon of the macro body, so none follows the
// call. A constructed message has messageID -1 until InitializeMessageIdentifiers has run, and
// kOnDestroyedComponent keeps -1 after that too. kBuiltinMessageCount below is a separate literal
// that the expansion does not compute, so adding or removing a row means changing it by hand.
MIREL_BUILTIN_MESSAGES(MIREL_DECLARE_MESSAGE)
#undef MIREL_DECLARE_MESSAGE

enum { kBuiltinMessageCount = 48 };
