// The registration list: one line per engine class.
//   - a written class:  MIREL_REGISTER_CLASS(Name) or, with further callbacks,
//     MIREL_REGISTER_CLASS_CALLBACKS(Name, &Name::PostInitializeClass, graphicsOrNull, &Name::CleanupClass)
//     (include the class's header below);
//   - a class of a later subsystem not written yet: MIREL_REGISTER_STANDIN(ID, Name, BaseID, abstract, CppBase);
//     replace its line when the class lands.
// Object (0) and GlobalGameManager (6) get no callbacks: they are registered as bases only.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/StandInClasses.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/BaseClasses/QualitySettings.h"

void RegisterAllClasses()
{
    Object::RegisterMaximumClassID(221);
    MIREL_REGISTER_BASE_ONLY(Object);
    MIREL_REGISTER_BASE_ONLY(GlobalGameManager);

    MIREL_REGISTER_CLASS_CALLBACKS(GameObject, &GameObject::PostInitializeClass, nullptr, &GameObject::CleanupClass);
    MIREL_REGISTER_CLASS(Component);
    MIREL_REGISTER_CLASS(LevelGameManager);
    MIREL_REGISTER_CLASS(Transform);
    MIREL_REGISTER_CLASS(TimeManager);
    MIREL_REGISTER_CLASS_CALLBACKS(Behaviour, &Behaviour::PostInitializeClass, nullptr, &Behaviour::CleanupClass);
    MIREL_REGISTER_CLASS(GameManager);
    // Read as class ID 11 with base ID 6, not abstract, built on the C++ class GlobalGameManager.
    // The ID is also a template argument of the factory and the initialise callback, so it must be
    // a compile-time constant.
    MIREL_REGISTER_STANDIN(11, AudioManager, 6, false, StandInGlobalManagerBase);
    MIREL_REGISTER_STANDIN(12, ParticleAnimator, 2, false, StandInComponentBase);
    MIREL_REGISTER_CLASS_CALLBACKS(InputManager, &InputManager::PostInitializeClass, nullptr, &InputManager::CleanupClass);
    // Its base, ParticleEmitter (88), is listed much further down; initialising 15 brings in 88
    // first.
    MIREL_REGISTER_STANDIN(15, EllipsoidParticleEmitter, 88, false, StandInComponentBase);
    MIREL_REGISTER_CLASS(EditorExtension);
    MIREL_REGISTER_STANDIN(20, Camera, 8, false, StandInBehaviourBase);
    // The name is only turned into a string, so no C++ type called Material has to exist for this
    // line to compile.
    MIREL_REGISTER_STANDIN(21, Material, 130, false, StandInNamedObjectBase);
    MIREL_REGISTER_STANDIN(23, MeshRenderer, 25, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(25, Renderer, 2, true, StandInComponentBase);
    MIREL_REGISTER_STANDIN(26, ParticleRenderer, 25, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(27, Texture, 130, true, StandInNamedObjectBase);
    // The base ID and the C++ base answer different questions. In the class table Texture2D
    // derives from Texture (27), while its object is built directly on NamedObject, since Texture
    // has no C++ class to inherit from.
    MIREL_REGISTER_STANDIN(28, Texture2D, 27, false, StandInNamedObjectBase);
    MIREL_REGISTER_STANDIN(29, SceneSettings, 3, false, StandInLevelManagerBase);
    MIREL_REGISTER_STANDIN(30, RenderManager, 6, false, StandInGlobalManagerBase);
    MIREL_REGISTER_STANDIN(33, MeshFilter, 2, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(43, Mesh, 130, false, StandInNamedObjectBase);
    // A written class passes only its name; its ID, 47, comes from DECLARE_OBJECT_CLASS in its own
    // header. Its place here keeps the ID order.
    MIREL_REGISTER_CLASS(QualitySettings);
    MIREL_REGISTER_STANDIN(48, Shader, 49, false, StandInNamedObjectBase);
    // A base need not be abstract: TextAsset can be produced itself and is also the base of Shader
    // (48) and MonoScript (115).
    MIREL_REGISTER_STANDIN(49, TextAsset, 130, false, StandInNamedObjectBase);
    MIREL_REGISTER_STANDIN(54, Rigidbody, 2, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(55, PhysicsManager, 6, false, StandInGlobalManagerBase);
    MIREL_REGISTER_STANDIN(56, Collider, 2, true, StandInComponentBase);
    MIREL_REGISTER_STANDIN(57, Joint, 2, true, StandInComponentBase);
    MIREL_REGISTER_STANDIN(59, HingeJoint, 57, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(64, MeshCollider, 56, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(65, BoxCollider, 56, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(71, AnimationManager, 6, false, StandInGlobalManagerBase);
    MIREL_REGISTER_STANDIN(74, AnimationClip, 207, false, StandInNamedObjectBase);
    MIREL_REGISTER_STANDIN(75, ConstantForce, 8, false, StandInBehaviourBase);
    MIREL_REGISTER_CLASS(TagManager);
    // A chain of bases resolves step by step: initialising 81 first ensures 180, AudioBehaviour,
    // which in turn ensures its own base 8.
    MIREL_REGISTER_STANDIN(81, AudioListener, 180, false, StandInBehaviourBase);
    MIREL_REGISTER_STANDIN(82, AudioSource, 180, false, StandInBehaviourBase);
    MIREL_REGISTER_STANDIN(83, AudioClip, 130, false, StandInNamedObjectBase);
    MIREL_REGISTER_STANDIN(84, RenderTexture, 27, false, StandInNamedObjectBase);
    MIREL_REGISTER_STANDIN(87, MeshParticleEmitter, 88, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(88, ParticleEmitter, 2, true, StandInComponentBase);
    MIREL_REGISTER_STANDIN(89, Cubemap, 28, false, StandInNamedObjectBase);
    MIREL_REGISTER_STANDIN(92, GUILayer, 8, false, StandInBehaviourBase);
    MIREL_REGISTER_STANDIN(94, ScriptMapper, 6, false, StandInGlobalManagerBase);
    MIREL_REGISTER_STANDIN(95, Animator, 8, false, StandInBehaviourBase);
    MIREL_REGISTER_STANDIN(96, TrailRenderer, 25, false, StandInComponentBase);
    MIREL_REGISTER_CLASS(DelayedCallManager);
    MIREL_REGISTER_STANDIN(102, TextMesh, 2, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(104, RenderSettings, 3, false, StandInLevelManagerBase);
    MIREL_REGISTER_STANDIN(108, Light, 8, false, StandInBehaviourBase);
    MIREL_REGISTER_STANDIN(111, Animation, 8, false, StandInBehaviourBase);
    // An object produced here reports class ID 114 but runs no script, since it is a plain
    // Behaviour underneath.
    MIREL_REGISTER_STANDIN(114, MonoBehaviour, 8, false, StandInBehaviourBase);
    MIREL_REGISTER_STANDIN(115, MonoScript, 49, false, StandInNamedObjectBase);
    MIREL_REGISTER_STANDIN(116, MonoManager, 6, false, StandInGlobalManagerBase);
    MIREL_REGISTER_STANDIN(120, LineRenderer, 25, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(124, FlareLayer, 8, false, StandInBehaviourBase);
    MIREL_REGISTER_STANDIN(126, NavMeshLayers, 6, false, StandInGlobalManagerBase);
    MIREL_REGISTER_STANDIN(127, HaloManager, 3, false, StandInLevelManagerBase);
    MIREL_REGISTER_STANDIN(128, Font, 130, false, StandInNamedObjectBase);
    // The one class in this list that passes a graphics callback; the other callback lines give
    // null in that position.
    MIREL_REGISTER_CLASS_CALLBACKS(PlayerSettings, &PlayerSettings::PostInitializeClass, &PlayerSettings::InitializeGraphicsClass, &PlayerSettings::CleanupClass);
    MIREL_REGISTER_CLASS(NamedObject);
    MIREL_REGISTER_STANDIN(131, GUITexture, 133, false, StandInBehaviourBase);
    MIREL_REGISTER_STANDIN(132, GUIText, 133, false, StandInBehaviourBase);
    // GUITexture (131) and GUIText (132) above depend on this entry as their base, so removing it
    // would leave their base ID without a description.
    MIREL_REGISTER_STANDIN(133, GUIElement, 8, true, StandInBehaviourBase);
    MIREL_REGISTER_STANDIN(134, PhysicMaterial, 130, false, StandInNamedObjectBase);
    MIREL_REGISTER_STANDIN(135, SphereCollider, 56, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(136, CapsuleCollider, 56, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(137, SkinnedMeshRenderer, 25, false, StandInComponentBase);
    MIREL_REGISTER_CLASS(BuildSettings);
    MIREL_REGISTER_STANDIN(146, WheelCollider, 56, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(147, ResourceManager, 6, false, StandInGlobalManagerBase);
    MIREL_REGISTER_STANDIN(150, PreloadData, 130, false, StandInNamedObjectBase);
    MIREL_REGISTER_STANDIN(153, ConfigurableJoint, 57, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(155, MasterServerInterface, 6, false, StandInGlobalManagerBase);
    MIREL_REGISTER_STANDIN(157, LightmapSettings, 3, false, StandInLevelManagerBase);
    // Base of AudioListener (81) and AudioSource (82); being abstract, it exists only to complete
    // their derivation.
    MIREL_REGISTER_STANDIN(180, AudioBehaviour, 8, true, StandInBehaviourBase);
    MIREL_REGISTER_STANDIN(196, NavMeshSettings, 3, false, StandInLevelManagerBase);
    MIREL_REGISTER_STANDIN(205, LODGroup, 2, false, StandInComponentBase);
    MIREL_REGISTER_STANDIN(207, Motion, 130, true, StandInNamedObjectBase);
}
