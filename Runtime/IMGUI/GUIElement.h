// GUIElement: the abstract base of the screen-space GUI elements (GUIText, GUITexture). An element
// is placed in the normalised viewport of the camera that draws it; while it is enabled and active
// it belongs to the GUI layers' element registry, which every camera's GUILayer draws and hit-tests.
#pragma once

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

class GUIElement : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUIElement, Behaviour, 133, 1)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Membership of the registry changes are queued; they take effect at the next layer render.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws the element; `cameraPixelRect` is the drawing camera's viewport in pixels.
    virtual void DrawElement(const Rectf& cameraPixelRect) = 0;
    // The rectangle the element covers, in pixels relative to the camera rectangle's origin, y up.
    virtual Rectf GetPixelRect(const Rectf& cameraPixelRect) = 0;

    bool ContainsPoint(const Vector2f& point, const Rectf& cameraPixelRect);
};

template<class TransferFunction>
void GUIElement::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
