// Drawing a mesh: every mesh drawer ends in these two calls. Also the provider of the mesh
// data's device calls (MeshDeviceCalls.h): the mesh's buffer on the graphics device.
#pragma once

#include <cstddef>

#include "Runtime/Filters/Mesh.h"

class ChannelAssigns;
class VBO;

// Draws one submesh from the buffer; an index past the end draws the last submesh, and a mesh
// without submeshes draws nothing.
void DrawVBOSubmesh(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, size_t submeshIndex);
// Brings the mesh's own buffer up to date for the channels the pass reads, then draws from it;
// a mesh without indices draws nothing.
void DrawMeshSubmesh(const ChannelAssigns& channels, Mesh& mesh, size_t submeshIndex);

// Fills the mesh data's device slot with the graphics device's buffers, caps and fences; the
// removal empties it. A program that draws meshes installs it at start-up.
void InstallMeshDeviceCalls();
void RemoveMeshDeviceCalls();
