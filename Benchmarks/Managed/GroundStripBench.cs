using System.Collections.Generic;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelBench
{
    // The endless ground strip: one segment as the strip builds it (a prefab copy with its own
    // wedge mesh given to its filter and collider) beside the same six-vertex mesh built directly,
    // and a long travel in front of a camera at menu speed.
    public static class GroundStripScenes
    {
        static GameObject s_Prefab;

        static GameObject Prefab()
        {
            if (s_Prefab == null)
            {
                s_Prefab = new GameObject("Segment");
                s_Prefab.AddComponent(typeof(MeshFilter));
                s_Prefab.AddComponent(typeof(MeshCollider));
                s_Prefab.transform.position = new Vector3(0, -1000, 0);
            }
            return s_Prefab;
        }

        static EndlessGroundStrip MakeStrip(string name)
        {
            EndlessGroundStrip strip = (EndlessGroundStrip)new GameObject(name).AddComponent(typeof(EndlessGroundStrip));
            strip.segmentPrefab = Prefab();
            strip.decorationPrefab = new GameObject("Decoration");
            strip.lengthRange = new Vector2(5, 15);
            strip.depthRange = new Vector2(4, 12);
            strip.heightRange = new Vector2(0, 2);
            strip.baseHeight = -2;
            strip.margin = 4;
            return strip;
        }

        public static EndlessGroundStrip MakeBuilder() { return MakeStrip("segment builder"); }

        // `count` segments and the managed bytes this thread allocated for them; DestroyBuilt
        // removes their objects afterwards.
        public static long BuildSegments(EndlessGroundStrip strip, int count)
        {
            long before = System.GC.GetAllocatedBytesForCurrentThread();
            for (int i = 0; i < count; ++i)
                strip.GenerateSegment();
            return System.GC.GetAllocatedBytesForCurrentThread() - before;
        }

        public static void DestroyBuilt()
        {
            foreach (Object found in Object.FindObjectsOfType(typeof(MeshCollider)))
            {
                MeshCollider shape = (MeshCollider)found;
                if (shape.gameObject == s_Prefab)
                    continue;
                if (shape.sharedMesh != null)
                    Object.DestroyImmediate(shape.sharedMesh);
                Object.DestroyImmediate(shape.gameObject);
            }
        }

        public static long BuildMeshes(int count)
        {
            long before = System.GC.GetAllocatedBytesForCurrentThread();
            List<Mesh> made = new List<Mesh>(count);
            for (int i = 0; i < count; ++i)
                made.Add(EndlessGroundStrip.MakeSegmentMesh(4, 12, -2, 1, 1.5f, 10));
            long bytes = System.GC.GetAllocatedBytesForCurrentThread() - before;
            foreach (Mesh mesh in made)
                Object.DestroyImmediate(mesh);
            return bytes;
        }

        // A strip in front of a camera at x = 10 looking along -x, started.
        public static EndlessGroundStrip MakeTravel()
        {
            GameObject camera = new GameObject("soak camera");
            camera.AddComponent(typeof(Camera));
            camera.tag = "MainCamera";
            camera.transform.position = new Vector3(10, 0, 0);
            camera.transform.rotation = Quaternion.Euler(0, -90, 0);
            EndlessGroundStrip strip = MakeStrip("soak strip");
            strip.SendMessage("Start", null, MessageOptions.DontRequireReceiver);
            return strip;
        }

        // One frame of travel: the camera moves by `step` along z and the strip updates.
        public static int Travel(EndlessGroundStrip strip, float step)
        {
            strip.viewCameraTransform.position += new Vector3(0, 0, step);
            strip.SendMessage("Update", null, MessageOptions.DontRequireReceiver);
            return strip.LiveSegmentCount;
        }

        public static int Made(EndlessGroundStrip strip) { return strip.segmentCount; }

        public static int Count(string name)
        {
            int count = 0;
            foreach (Object found in Object.FindObjectsOfType(typeof(Transform)))
                if (((Transform)found).gameObject.name == name)
                    ++count;
            return count;
        }
    }
}
