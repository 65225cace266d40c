// Fills a Mesh from a mesh source: a small line-based text format whose lines either list the data
// (vertices, normals, tangents, two UV sets, colours, bone weights, bind poses, submeshes) or name a
// generated shape (box, ramp, wheel, plane, sphere, capsule, cylinder), plus the storage flags.
//
//   # comment                          recipe box <width> <height> <depth>
//   v x y z      n x y z               recipe ramp <length> <width> <height>
//   t x y z w    uv u v    uv2 u v     recipe wheel <radius> <width> <segments>
//   c r g b a    (bytes 0-255)         recipe plane <size> <segments>
//   w w0 w1 w2 w3 b0 b1 b2 b3          recipe sphere <radius> <segments>
//   bindpose e00 e01 ... e33           recipe capsule <radius> <height> <segments>
//   submesh triangles|strip|quads|lines|linestrip|points
//   i <index> <index> ...              recipe cylinder <radius> <height> <segments>
//   compression 0-3   readable 0|1   keepvertices 0|1   keepindices 0|1   precook convex|triangles ...
#pragma once

#include <string>

class Mesh;
class Object;

// The DataBuilder importer of class Mesh: false with `error` = "<file>:<line>: <reason>".
bool ImportMesh(Object& object, const std::string& sourcePath, std::string& error);
// The same over text already read; `name` stands for the file in messages.
bool ImportMeshText(Mesh& mesh, const std::string& text, const std::string& name, std::string& error);
