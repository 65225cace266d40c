// Drawing a mesh: every mesh drawer ends in these two calls. Also the provider of the mesh
// data's device calls (MeshDeviceCalls.h): the mesh's buffer on the graphics device.
#pragma once

#include <cstddef>

#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/MeshDeviceCalls.h"

class ChannelAssigns;
class VBO;

// Draws one submesh from the buffer; an index past the end draws the last submesh, and a mesh
// without submeshes draws nothing.
void DrawVBOSubmesh(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, size_t submeshIndex);
// Brings the mesh's own buffer up to date for the channels the pass reads, then draws from it;
// a mesh without indices draws nothing.
void DrawMeshSubmesh(const ChannelAssigns& channels, Mesh& mesh, size_t submeshIndex);

// The graphics device's buffers, caps and fences for the mesh data's device slot; a program that
// draws meshes installs them at start-up in its wiring.
MeshDeviceCalls GfxDeviceMeshCalls();
