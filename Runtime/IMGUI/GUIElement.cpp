/*
 * Queues an element's joins and leaves by instance ID, and tests points against its pixel
 * rectangle.
 */
#include "Runtime/IMGUI/GUIElement.h"

#include "Runtime/IMGUI/GUILayer.h"

void GUIElement::AddToManager()
{
    GUILayer::QueueElementChange(GetInstanceID(), true);
}

void GUIElement::RemoveFromManager()
{
    GUILayer::QueueElementChange(GetInstanceID(), false);
}

bool GUIElement::ContainsPoint(const Vector2f& point, const Rectf& cameraPixelRect)
{
    const Rectf r = GetPixelRect(cameraPixelRect);
    // Half-open: x 10 with width 5 holds 10 but not 15.
    return r.x <= point.x && point.x < r.x + r.width && r.y <= point.y && point.y < r.y + r.height;
}
