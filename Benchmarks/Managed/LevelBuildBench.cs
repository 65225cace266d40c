using System;
using System.Collections.Generic;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelBench
{
    // A 200-piece level over a catalogue of two-object pieces (a root and its face), built and
    // captured back whole, beside the plain copies of the same prefabs that the build makes.
    public static class LevelBuilds
    {
        static LevelInfo s_Level;
        static List<GameObject> s_Order;   // the prefab of each piece, in build order

        static GameObject Prefab(Dictionary<string, GameObject> table, string name)
        {
            GameObject prefab = new GameObject(name);
            prefab.transform.position = new Vector3(5000, 0, 0);
            GameObject face = new GameObject("Face");
            face.transform.parent = prefab.transform;
            table[name] = prefab;
            return prefab;
        }

        public static int Setup(int pieces)
        {
            Dictionary<string, GameObject> table = new Dictionary<string, GameObject>();
            foreach (string name in new[] { "T1_Flat", "T1_Ceiling", "ObsCrate", "DecoTree", "SpecialBoost", GameNames.Pieces.PointMarker })
                Prefab(table, name);
            ThemeLoader.table = table;
            s_Level = LevelTexts.Make(pieces);
            s_Level.groundTiles = s_Level.groundTiles.ConvertAll(t => new TileInfo("T1_Flat", t.position, t.length));
            s_Order = new List<GameObject>();
            string[] kinds = { "T1_Flat", "T1_Ceiling", "ObsCrate", "DecoTree", "SpecialBoost", GameNames.Pieces.PointMarker };
            for (int i = 0; i < pieces; ++i)
                s_Order.Add(table[kinds[i % 6]]);
            return s_Order.Count;
        }

        // Pieces built and captured per pass (the root goes after each).
        public static long Build(int count)
        {
            int placed = 0;
            for (int i = 0; i < count; ++i)
            {
                LevelBuilder builder = new LevelBuilder();
                builder.Build(s_Level);
                LevelInfo captured = new LevelInfo();
                builder.CaptureGroundTiles(captured);
                builder.CaptureCeilingTiles(captured);
                builder.CaptureDecorations(captured);
                builder.CaptureObstacles(captured);
                builder.CaptureSpecials(captured);
                builder.CapturePointMarkers(captured);
                placed += builder.levelRootTransform.childCount;
                Object.DestroyImmediate(builder.levelRoot);
            }
            return count > 0 ? placed / count : -1;
        }

        // The same prefabs copied in place and put under one root, nothing else.
        public static long Instantiate(int count)
        {
            int placed = 0;
            for (int i = 0; i < count; ++i)
            {
                GameObject root = new GameObject("Level");
                Transform parent = root.transform;
                float z = 0;
                foreach (GameObject prefab in s_Order)
                {
                    GameObject copy = Object.Instantiate(prefab, new Vector3(0, 0, z), Quaternion.identity) as GameObject;
                    copy.transform.parent = parent;
                    z += 2.5f;
                }
                placed += parent.childCount;
                Object.DestroyImmediate(root);
            }
            return count > 0 ? placed / count : -1;
        }
    }
}
