#pragma once
// The renderer scene's part of every PlayerLoop frame and of level loading, as the shell installs
// it: pending scene removals at the frame start, queued renderer nodes before rendering, and the
// culling flush and lightmap indices that level switching asks for; and the renderer visibility
// that renderer-culled animations go by; the frame's skinning batch, and the blend-shape weights
// that animation curves count and write.

void InstallRenderingFrameSteps();
