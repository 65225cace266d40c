using System;
using System.Collections.Generic;
using MirelEngine;

namespace MirelBench
{
    // A level of a given number of pieces, its text, and loops of the writer and the reader that
    // report the managed bytes each pass allocates.
    public static class LevelTexts
    {
        static LevelInfo s_Level;

        public static LevelInfo Make(int pieces)
        {
            LevelInfo level = new LevelInfo();
            level.name = "Benchmark level";
            level.description = "Two hundred pieces";
            level.theme = LevelTheme.Theme1;
            level.goals = new List<LevelSubRecord>();
            for (int number = 0; number < 5; ++number)
                level.goals.Add(new LevelSubRecord(number, 2 + number, 120 - 10 * number));
            level.groundPoints = new List<Vector3>();
            level.groundTiles = new List<TileInfo>();
            level.ceilingTiles = new List<TileInfo>();
            level.obstacles = new List<ObstacleDecoInfo>();
            level.decorations = new List<ObstacleDecoInfo>();
            level.specials = new List<SpecialInfo>();
            for (int i = 0; i < pieces; ++i)
            {
                float z = i * 2.5f + 0.125f;
                switch (i % 6)
                {
                    case 0: level.groundTiles.Add(new TileInfo("T1_Flat(Clone)", new Vector3(0.5f, 0, z), 2.5f)); break;
                    case 1: level.ceilingTiles.Add(new TileInfo("T1_Ceiling", new Vector3(0.5f, 12, z), 1f / 3f)); break;
                    case 2: level.obstacles.Add(new ObstacleDecoInfo("ObsCrate", new Vector3(-1, 1.5f, z), new Vector3(0, 45, 0), Vector3.one)); break;
                    case 3: level.decorations.Add(new ObstacleDecoInfo("DecoTree", new Vector3(-0.5f, 0, z), Vector3.zero, new Vector3(1, 2, 1))); break;
                    case 4: level.specials.Add(new SpecialInfo("SpecialBoost", new Vector3(-5.5f, 0, z))); break;
                    default: level.groundPoints.Add(new Vector3(0.2f, 1.25f, z)); break;
                }
            }
            return level;
        }

        public static string Text(int pieces)
        {
            s_Level = Make(pieces);
            return LevelXml.BuildXml(s_Level);
        }

        // Managed bytes allocated per written text.
        public static long Build(int count)
        {
            long before = GC.GetAllocatedBytesForCurrentThread();
            int length = 0;
            for (int i = 0; i < count; ++i)
                length += LevelXml.BuildXml(s_Level).Length;
            return length > 0 ? (GC.GetAllocatedBytesForCurrentThread() - before) / count : -1;
        }

        // Managed bytes allocated per text read into a new record.
        public static long Parse(string text, int count)
        {
            long before = GC.GetAllocatedBytesForCurrentThread();
            int read = 0;
            for (int i = 0; i < count; ++i)
            {
                LevelInfo level = new LevelInfo();
                level.levelText = text;
                if (LevelBuilder.ParseLevelXml(level))
                    ++read;
            }
            return read == count ? (GC.GetAllocatedBytesForCurrentThread() - before) / count : -1;
        }
    }
}
