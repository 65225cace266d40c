// Native side of MirelEngine.Camera: clip and mask settings, the pixel viewport, the target
// texture, the point and ray conversions, the main camera and the list of all cameras.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/ExportGenerated/ScriptingObjectServices.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Utilities/Ray.h"

#include <vector>

namespace
{
// Instance calls go through Self, the checked conversion of the handle, and then read or write one
// camera setting or have the camera convert a point. Vectors, rects, colours and rays travel by
// address: the INTERNAL functions read them through pointers and write results through the
// caller's pointer, while numbers and objects are returned directly. The main camera and the
// camera list take no handle and are looked up anew at each call. AppendCameraBindings lists
// everything under the managed names.
Camera* Self(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<Camera>(self); }

float Camera_get_farClipPlane(MonoObject* self) { return Self(self)->GetFar(); }
void Camera_set_orthographicSize(MonoObject* self, float size) { Self(self)->SetOrthographicSize(size); }
// Managed code sees the 32 mask bits as a signed int. The casts here and in the setter keep the
// bits: -1 is stored as 0xFFFFFFFF, every layer bit set, and reads back as -1.
int Camera_get_cullingMask(MonoObject* self) { return int(Self(self)->GetCullingMask()); }
void Camera_set_cullingMask(MonoObject* self, int mask) { Self(self)->SetCullingMask(uint32_t(mask)); }
int Camera_get_eventMask(MonoObject* self) { return int(Self(self)->GetEventMask()); }
// Stored as it is: nothing else hears of the change.
void Camera_INTERNAL_set_backgroundColor(MonoObject* self, const ColorRGBAf* color) { Self(self)->SetBackgroundColor(*color); }
// Relative to the target's origin: the render manager's window offset is left out.
void Camera_INTERNAL_get_pixelRect(MonoObject* self, Rectf* rect) { *rect = Self(self)->GetScreenViewportRect(true); }
void Camera_INTERNAL_set_pixelRect(MonoObject* self, const Rectf* rect) { Self(self)->SetScreenViewportRect(*rect); }
// Width and height come from the same rect as INTERNAL_get_pixelRect, so the three agree.
float Camera_get_pixelWidth(MonoObject* self) { return Self(self)->GetScreenViewportRect(true).width; }
float Camera_get_pixelHeight(MonoObject* self) { return Self(self)->GetScreenViewportRect(true).height; }
MonoObject* Camera_get_targetTexture(MonoObject* self) { return ObjectToScriptingObject(Self(self)->GetTargetTexture()); }
int Camera_get_clearFlags(MonoObject* self) { return int(Self(self)->GetClearFlags()); }

// The result is written only after the conversion has returned, so when Self raises, the caller's
// value stays as it was. The other point and ray calls work the same way.
void Camera_INTERNAL_CALL_WorldToScreenPoint(MonoObject* self, const Vector3f* position, Vector3f* result)
{
    *result = Self(self)->WorldToScreenPoint(*position);
}
void Camera_INTERNAL_CALL_WorldToViewportPoint(MonoObject* self, const Vector3f* position, Vector3f* result)
{
    *result = Self(self)->WorldToViewportPoint(*position);
}
void Camera_INTERNAL_CALL_ViewportToWorldPoint(MonoObject* self, const Vector3f* position, Vector3f* result)
{
    *result = Self(self)->ViewportToWorldPoint(*position);
}
// z of the position is the depth in front of the camera.
void Camera_INTERNAL_CALL_ScreenToWorldPoint(MonoObject* self, const Vector3f* position, Vector3f* result)
{
    *result = Self(self)->ScreenToWorldPoint(*position);
}
void Camera_INTERNAL_CALL_ViewportToScreenPoint(MonoObject* self, const Vector3f* position, Vector3f* result)
{
    *result = Self(self)->ViewportToScreenPoint(*position);
}
// Rays use x and y only.
void Camera_INTERNAL_CALL_ViewportPointToRay(MonoObject* self, const Vector3f* position, Ray* result)
{
    *result = Self(self)->ViewportPointToRay(Vector3f(position->x, position->y, 0.0f));
}
// Here z is dropped by passing two floats; the viewport version above has to put 0 into a vector
// instead.
void Camera_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f* position, Ray* result)
{
    *result = Self(self)->ScreenPointToRay(position->x, position->y);
}

MonoObject* Camera_get_main() { return ObjectToScriptingObject(FindMainCamera()); }

// On-screen cameras first, then off-screen ones, each in the render manager's order.
MonoArray* Camera_get_allCameras()
{
    // Stays empty when there is no render manager; the array is then built from an empty list.
    std::vector<Camera*> cameras;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->GetAllCameras(cameras);
    // The element type is the managed Camera class, so the caller receives a Camera array and not
    // one of plain objects.
    return CreateScriptingObjectArray(ClassIDToScriptingClass(Camera::GetClassIDStatic()), cameras);
}

// One word gives both halves of an entry: CAMERA_CALL(get_main) pairs
// "MirelEngine.Camera::get_main" with Camera_get_main. Renaming a function here also changes the
// managed name it is bound to.
#define CAMERA_CALL(name) table.push_back({"MirelEngine.Camera::" #name, reinterpret_cast<const void*>(&Camera_##name)})
} // namespace

void AppendCameraBindings(std::vector<InternalCallEntry>& table)
{
    CAMERA_CALL(get_farClipPlane);
    CAMERA_CALL(set_orthographicSize);
    CAMERA_CALL(get_cullingMask);
    CAMERA_CALL(set_cullingMask);
    CAMERA_CALL(get_eventMask);
    CAMERA_CALL(INTERNAL_set_backgroundColor);
    CAMERA_CALL(INTERNAL_get_pixelRect);
    CAMERA_CALL(INTERNAL_set_pixelRect);
    CAMERA_CALL(get_pixelWidth);
    CAMERA_CALL(get_pixelHeight);
    CAMERA_CALL(get_targetTexture);
    CAMERA_CALL(get_clearFlags);
    CAMERA_CALL(INTERNAL_CALL_WorldToScreenPoint);
    CAMERA_CALL(INTERNAL_CALL_WorldToViewportPoint);
    CAMERA_CALL(INTERNAL_CALL_ViewportToWorldPoint);
    CAMERA_CALL(INTERNAL_CALL_ScreenToWorldPoint);
    CAMERA_CALL(INTERNAL_CALL_ViewportToScreenPoint);
    CAMERA_CALL(INTERNAL_CALL_ViewportPointToRay);
    CAMERA_CALL(INTERNAL_CALL_ScreenPointToRay);
    CAMERA_CALL(get_main);
    CAMERA_CALL(get_allCameras);
}
