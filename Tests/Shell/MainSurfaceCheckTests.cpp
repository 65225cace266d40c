// When the frame loop rebuilds the main surface: a changed colour or depth setting, a render size
// the screen manager asks for, the sample count (only with the multisample extension), a resized
// view; nothing else.
#include "Classes/MainSurfaceCheck.h"
#include "Platform/EAGL/MirelRenderingSurface.h"

#include <gtest/gtest.h>

TEST(MainSurfaceCheck, EachChangedRequestAndOnlyThoseRebuild)
{
    // The surface is set field by field to match the request below, so any rebuild in a case comes
    // from its own change alone.
    MirelRenderingSurface surface;
    surface.use32bitColor = true;
    surface.use24bitDepth = false;
    surface.targetW = 768;
    surface.targetH = 1024;
    surface.msaaSamples = 0;

    // The sample count, the extension flag and the resize flag keep their defaults, and the table
    // relies on those reading as 0 samples, no extension and no resize.
    MainSurfaceRequest same;
    same.use32bitColor = true;
    same.use24bitDepth = false;
    same.renderWidth = 768;
    same.renderHeight = 1024;

    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture and must work only
        // on the request they are given.
        void (*change)(MainSurfaceRequest&);
        bool rebuild;
    };
    // A size of 0 by 0 asks for nothing, though it differs from 768 by 1024. Likewise 4 samples
    // against 0 count only with the extension.
    const Case cases[] = {
        {"nothing changed", [](MainSurfaceRequest&) {}, false},
        {"16-bit colour", [](MainSurfaceRequest& r) { r.use32bitColor = false; }, true},
        {"24-bit depth", [](MainSurfaceRequest& r) { r.use24bitDepth = true; }, true},
        {"render width", [](MainSurfaceRequest& r) { r.renderWidth = 384; }, true},
        {"render height", [](MainSurfaceRequest& r) { r.renderHeight = 512; }, true},
        {"no screen manager (0 by 0)", [](MainSurfaceRequest& r) { r.renderWidth = r.renderHeight = 0; }, false},
        {"samples without the extension", [](MainSurfaceRequest& r) { r.msaaSamples = 4; }, false},
        {"samples with the extension", [](MainSurfaceRequest& r) { r.msaaSamples = 4; r.multisampleExtension = true; }, true},
        {"same samples with the extension", [](MainSurfaceRequest& r) { r.multisampleExtension = true; }, false},
        {"resized view", [](MainSurfaceRequest& r) { r.viewResized = true; }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case changes a fresh copy, so one change cannot leak into the next.
        MainSurfaceRequest request = same;
        c.change(request);
        EXPECT_EQ(c.rebuild, MainSurfaceNeedsRecreate(surface, request));
    }
}
