using System.Collections.Generic;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelBench
{
    // Freehand ground: a stroke of `points` points made ready, then one more accepted point as the
    // ground builder takes it: both strips grown by the strip routine (copying every array,
    // recomputing normals and bounds), and, when asked, the collision strip handed to a mesh
    // collider again (cleared first), which re-cooks its triangles.
    public static class GroundDrawingScenes
    {
        static MeshCollider s_Collider;
        static Mesh s_Face, s_Band;
        static Vector3 s_Next;

        static MeshCollider Collider()
        {
            if (s_Collider == null)
                s_Collider = (MeshCollider)new GameObject("ground band").AddComponent(typeof(MeshCollider));
            return s_Collider;
        }

        static Vector3 Point(int i)
        {
            return new Vector3(0f, Mathf.Sin(i * 0.05f) * 3f, i * 0.6f);
        }

        // A stroke of `points` points in both strips, the collider showing the band.
        public static void Prepare(int points)
        {
            if (s_Face != null)
                Object.DestroyImmediate(s_Face);
            if (s_Band != null)
                Object.DestroyImmediate(s_Band);
            List<Vector3> line = new List<Vector3>(points);
            for (int i = 0; i < points; ++i)
                line.Add(Point(i));
            s_Face = GroundMeshBuilder.BuildStripMesh(line, Vector3.down, 4f, Vector3.zero);
            s_Band = GroundMeshBuilder.BuildStripMesh(line, Vector3.right, 6f, Vector3.zero);
            s_Next = Point(points);
            MeshCollider collider = Collider();
            collider.sharedMesh = null;
            collider.sharedMesh = s_Band;
        }

        // One accepted point; with `rebuildCollider` the collider takes the grown band as well.
        public static int AcceptPoint(bool rebuildCollider)
        {
            Vector3 origin = Point(0);
            GroundMeshBuilder.AppendStripSegment(s_Face, origin, s_Next, Vector3.down, 4f, false);
            GroundMeshBuilder.AppendStripSegment(s_Band, origin, s_Next, Vector3.right, 6f, false);
            if (rebuildCollider)
            {
                MeshCollider collider = Collider();
                collider.sharedMesh = null;
                collider.sharedMesh = s_Band;
            }
            return s_Band.vertexCount;
        }
    }
}
