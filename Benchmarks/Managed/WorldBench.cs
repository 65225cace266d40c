using System;
using System.Collections.Generic;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelBench
{
    // The world's load and frame costs: the ground's edge boxes built over a level of `tiles`
    // ground tiles (each a strip of ten profile points), beside sorting and pairing the same
    // vertices in a plain loop; and one frame of a pitch bend over `sources` sounds among other
    // scene objects, searching the scene for them each frame or writing a list found once.
    public static class WorldScenes
    {
        const int ProfilePoints = 10;   // per tile
        const float TileLength = 20f;

        static LevelBuilder s_Builder;
        static GroundEdgeColliders s_Edges;
        static List<Vector3> s_Vertices;

        static Mesh TileMesh(int tile)
        {
            Vector3[] vertices = new Vector3[ProfilePoints * 2];
            int[] triangles = new int[(ProfilePoints - 1) * 6];
            for (int k = 0; k < ProfilePoints; ++k)
            {
                float z = k * TileLength / (ProfilePoints - 1);
                float y = (float)Math.Sin((tile * ProfilePoints + k) * 0.37) * 2f;
                vertices[2 * k] = new Vector3(-4, y, z);
                vertices[2 * k + 1] = new Vector3(4, y, z);
                if (k == 0)
                    continue;
                int t = (k - 1) * 6;
                triangles[t] = 2 * k - 2; triangles[t + 1] = 2 * k - 1; triangles[t + 2] = 2 * k;
                triangles[t + 3] = 2 * k - 1; triangles[t + 4] = 2 * k + 1; triangles[t + 5] = 2 * k;
            }
            Mesh mesh = new Mesh();
            mesh.vertices = vertices;
            mesh.triangles = triangles;
            mesh.RecalculateBounds();
            return mesh;
        }

        // The level's ground and the edge builder; returns the vertex count.
        public static int MakeLevel(int tiles)
        {
            s_Builder = new LevelBuilder();
            s_Builder.groundTiles = new List<GameObject>(tiles);
            s_Builder.ceilingTiles = new List<GameObject>();
            for (int i = 0; i < tiles; ++i)
            {
                GameObject tile = new GameObject("Tile");
                tile.transform.position = new Vector3(0, 0, i * (TileLength + 0.5f));
                tile.AddComponent<MeshCollider>().sharedMesh = TileMesh(i);
                s_Builder.groundTiles.Add(tile);
            }
            LevelController.Builder = s_Builder;
            LevelController.CurrentLevel = new LevelInfo();
            s_Edges = new GameObject("Edges").AddComponent<GroundEdgeColliders>();
            s_Vertices = GroundEdgeColliders.Collect(s_Builder.groundTiles);
            return s_Vertices.Count;
        }

        // One build of the chain as a level load makes it; returns the boxes made.
        public static int BuildChain()
        {
            s_Edges.Rebuild();
            return s_Edges.firstBoxes.Count;
        }

        public static void ClearChain()
        {
            if (s_Edges.firstContainer != null)
                Object.DestroyImmediate(s_Edges.firstContainer.gameObject);
            s_Edges.firstContainer = null;
        }

        // The same vertices sorted by z and turned into one centre, slope and length per
        // segment, with no objects: what the chain costs beyond its arithmetic.
        public static int SortAndJoinPlain()
        {
            Vector3[] sorted = s_Vertices.ToArray();
            Array.Sort(sorted, new ZOrderComparer());
            int segments = 0;
            float checksum = 0f;
            for (int i = 0; i + 3 < sorted.Length; i += 2)
            {
                Vector3 centre = (sorted[i] + sorted[i + 1] + sorted[i + 2] + sorted[i + 3]) * 0.25f;
                Vector3 d = sorted[i + 2] - sorted[i];
                float angle = (float)(Math.Atan2(d.y, d.z) * 57.29578);
                float length = (float)Math.Sqrt((double)d.z * d.z + (double)d.y * d.y);
                checksum += centre.y + angle + length;
                ++segments;
            }
            return checksum > float.MaxValue ? -1 : segments;
        }

        static PitchBender s_Bender;

        // `sources` sounding objects and `others` silent ones, and a bender that found the sources.
        public static int MakeSounds(int sources, int others)
        {
            for (int i = 0; i < sources; ++i)
                new GameObject("Sound").AddComponent<AudioSource>();
            for (int i = 0; i < others; ++i)
                new GameObject("Prop").AddComponent<BoxCollider>();
            s_Bender = new GameObject("Bender").AddComponent<PitchBender>();
            s_Bender.FindSources();
            return s_Bender.SourceCount;
        }

        // One bend frame written to the sources found once.
        public static int BendCached(float pitch)
        {
            s_Bender.SetPitch(pitch);
            return s_Bender.SourceCount;
        }

        // One bend frame that first searches the scene for every source.
        public static int BendSearching(float pitch)
        {
            Object[] found = Object.FindObjectsOfType(typeof(AudioSource));
            foreach (Object source in found)
                ((AudioSource)source).pitch = pitch;
            return found.Length;
        }
    }
}
