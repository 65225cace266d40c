#pragma once
// The renderer scene's part of every PlayerLoop frame and of level loading, as the engine wiring
// installs it: the level hook that level switching asks for the culling flush and lightmap
// indices; the renderer visibility that renderer-culled animations go by; the window rectangle
// and the cameras of displays that go away; the tiles of super-sized screenshots; and the frame's
// skinning batch. Pending scene removals and queued renderer nodes are the render manager's own.

class Object;
class RenderSurfaceBase;
class RenderingLevelHook;

namespace RenderingFrameSteps
{
RenderingLevelHook& LevelHook();
// Anything that is not a renderer is never visible.
bool RendererIsVisibleInScene(Object& renderer);
// The drawable's rectangle is the render manager's window rectangle; the screen keeps its size.
void SetWindowRectOfRenderManager(int x, int y, int width, int height);
// Cameras drawing into the buffers of a display that went away go back to the main display.
void DetachCamerasFromBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// One tile (column, row of superSize) of a super-sized screenshot.
void RenderSuperSizeTile(int row, int column, int superSize);
void SkinAllVisibleMeshes();
} // namespace RenderingFrameSteps
