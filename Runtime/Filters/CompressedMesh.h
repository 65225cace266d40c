// CompressedMesh: a mesh's positions, texture coordinates, normals, tangents, colours, skin and
// indices quantised into packed bit vectors, the stored form of meshes with a compression level.
#pragma once

#include "Runtime/Filters/PackedBitVector.h"

class Mesh;

class CompressedMesh
{
public:
    static const char* GetTypeString() { return "CompressedMesh"; }

    // Fills this (empty) record from the mesh at level 1-3 (other levels request 0 bits).
    void Compress(const Mesh& mesh, int level);
    // Rebuilds the mesh's indices, vertex data, bind poses and skin. False, with one error naming
    // the mesh and the mesh left empty, when the packed vectors do not fit each other.
    bool Decompress(Mesh& mesh) const;

    PackedBitVector m_Vertices;
    PackedBitVector m_UV;
    PackedBitVector m_BindPoses;
    PackedBitVector m_Normals;
    PackedBitVector m_Tangents;
    PackedBitVector m_Weights;
    PackedBitVector m_NormalSigns;
    PackedBitVector m_TangentSigns;
    PackedBitVector m_BoneIndices;
    PackedBitVector m_Triangles;
    PackedBitVector m_Colors;

    template<class V>
    void Transfer(V& transfer)
    {
        TransferFloatVector(transfer, m_Vertices, "m_Vertices");
        TransferFloatVector(transfer, m_UV, "m_UV");
        TransferFloatVector(transfer, m_BindPoses, "m_BindPoses");
        TransferFloatVector(transfer, m_Normals, "m_Normals");
        TransferFloatVector(transfer, m_Tangents, "m_Tangents");
        TransferIntegerVector(transfer, m_Weights, "m_Weights");
        TransferIntegerVector(transfer, m_NormalSigns, "m_NormalSigns");
        TransferIntegerVector(transfer, m_TangentSigns, "m_TangentSigns");
        TransferIntegerVector(transfer, m_BoneIndices, "m_BoneIndices");
        TransferIntegerVector(transfer, m_Triangles, "m_Triangles");
        TransferIntegerVector(transfer, m_Colors, "m_Colors");
    }

private:
    template<class V>
    static void TransferFloatVector(V& transfer, PackedBitVector& vector, const char* name)
    {
        OpenTransferNode(transfer, name, "PackedBitVector", &vector);
        vector.TransferFloats(transfer);
        CloseTransferNode(transfer);
    }
    template<class V>
    static void TransferIntegerVector(V& transfer, PackedBitVector& vector, const char* name)
    {
        OpenTransferNode(transfer, name, "PackedBitVector", &vector);
        vector.TransferIntegers(transfer);
        CloseTransferNode(transfer);
    }
};
