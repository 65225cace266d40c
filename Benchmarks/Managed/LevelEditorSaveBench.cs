using System;
using System.Collections.Generic;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelBench
{
    // A level editor on a level of `pieces` pieces (LevelTexts.Make's mix of tiles, ceiling tiles,
    // obstacles, decorations, specials and point markers), each a scene object its builder lists,
    // with the online manager's current level the edited record and a level store beside it. One
    // edit moves the selected decoration along Z and finishes as every edit does: the decorations
    // are captured and the level text saved, which the store then writes.
    public static class LevelEditorSaveScenes
    {
        static readonly List<GameObject> s_Made = new List<GameObject>();
        static LevelStore s_Store;

        static GameObject Piece(string name, Vector3 at, Transform root)
        {
            GameObject piece = new GameObject(name);
            s_Made.Add(piece);
            piece.transform.parent = root;
            piece.transform.position = at;
            return piece;
        }

        public static LevelEditor Make(int pieces)
        {
            foreach (GameObject made in s_Made)
                if (made != null)
                    Object.DestroyImmediate(made);
            s_Made.Clear();
            OnlineManager.instance = null;

            GameObject services = new GameObject("Bench Level Services");
            s_Made.Add(services);
            s_Store = (LevelStore)services.AddComponent(typeof(LevelStore));
            OnlineManager online = (OnlineManager)services.AddComponent(typeof(OnlineManager));
            online.store = s_Store;

            LevelInfo level = LevelTexts.Make(pieces);
            level.id = "BenchEdit";
            level.RefreshLevelText();
            s_Store.SaveLevel(level);
            online.currentLevel = level;

            LevelBuilder builder = new LevelBuilder();
            builder.levelRoot = new GameObject("Bench Level Root");
            s_Made.Add(builder.levelRoot);
            builder.levelRootTransform = builder.levelRoot.transform;
            Transform root = builder.levelRootTransform;
            builder.groundTiles = new List<GameObject>();
            builder.ceilingTiles = new List<GameObject>();
            builder.decorations = new List<GameObject>();
            builder.obstacles = new List<GameObject>();
            builder.specials = new List<GameObject>();
            builder.pointMarkers = new List<Transform>();
            foreach (TileInfo tile in level.groundTiles)
                builder.groundTiles.Add(Piece(tile.name, tile.position, root));
            foreach (TileInfo tile in level.ceilingTiles)
                builder.ceilingTiles.Add(Piece(tile.name, tile.position, root));
            foreach (ObstacleDecoInfo piece in level.obstacles)
                builder.obstacles.Add(Piece(piece.name, piece.position, root));
            foreach (ObstacleDecoInfo piece in level.decorations)
                builder.decorations.Add(Piece(piece.name, piece.position, root));
            foreach (SpecialInfo special in level.specials)
                builder.specials.Add(Piece(special.name, special.position, root));
            foreach (Vector3 point in level.groundPoints)
                builder.pointMarkers.Add(Piece("PointMarker", point, root).transform);

            GameObject host = new GameObject("Bench Level Editor");
            s_Made.Add(host);
            host.active = false;
            LevelEditor editor = (LevelEditor)host.AddComponent(typeof(LevelEditor));
            host.active = true;
            editor.enabled = false;   // no player loop runs; the benchmark makes the edits
            editor.level = level;
            editor.levelBuilder = builder;
            editor.levelRoot = root;
            editor.selected = builder.decorations[0].transform;
            editor.selectedTag = GameNames.Tags.Decoration;
            return editor;
        }

        // `count` edits, each moving the decoration back or forth so that every saved text differs
        // from the stored one; the managed bytes one edit allocates.
        public static long Edit(LevelEditor editor, int count)
        {
            long before = GC.GetAllocatedBytesForCurrentThread();
            for (int i = 0; i < count; ++i)
            {
                Vector3 at = editor.selected.localPosition;
                at.z += (at.z > 1f ? -1f : 1f);
                editor.selected.localPosition = at;
                editor.CaptureSelectedKind();
                editor.SaveLevelText();
            }
            return (GC.GetAllocatedBytesForCurrentThread() - before) / count;
        }

        // The level text the store holds, to check that the edits were saved.
        public static string StoredText(LevelEditor editor)
        {
            LevelInfo stored = s_Store.LoadLevel(editor.level.id);
            return stored != null ? stored.levelText : "";
        }
    }
}
