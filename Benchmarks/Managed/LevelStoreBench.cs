using System;
using System.Collections.Generic;
using System.Runtime.Serialization;
using System.Text;

namespace MirelBench
{
    // The level store filled with levels of a given number of pieces, loops of LoadRecords, and a
    // service reply of a given number of level records with loops of ParseA; each loop reports the
    // managed bytes one pass allocates.
    public static class LevelStoreBench
    {
        // The store's methods use no engine state of their component, so one that was never
        // attached to an object serves.
        static readonly LevelStore s_Store = (LevelStore)FormatterServices.GetUninitializedObject(typeof(LevelStore));
        static List<string> s_Texts = new List<string>();
        static int s_Levels;

        public static string[] Fill(int levels, int pieces)
        {
            foreach (LevelInfo stored in s_Store.LoadRecords())
                s_Store.DeleteLevel(stored.id);
            s_Texts = new List<string>(levels);
            for (int i = 0; i < levels; ++i)
            {
                LevelInfo level = LevelTexts.Make(pieces);
                level.id = "Bench" + i;
                level.name = "Benchmark level " + i;
                level.RefreshLevelText();
                s_Store.SaveLevel(level);
                s_Texts.Add(level.levelText);
            }
            s_Levels = levels;
            return s_Texts.ToArray();
        }

        public static long Load(int count)
        {
            long before = GC.GetAllocatedBytesForCurrentThread();
            for (int i = 0; i < count; ++i)
                if (s_Store.LoadRecords().Count != s_Levels)
                    return -1;
            return (GC.GetAllocatedBytesForCurrentThread() - before) / count;
        }

        public static string Reply(int levels)
        {
            StringBuilder reply = new StringBuilder("<response><status>ok</status>\n");
            for (int i = 0; i < levels; ++i)
            {
                reply.Append("<Level><id>").Append(10000 + i).Append("</id><author>Player ").Append(i)
                     .Append("</author><Name>Online level ").Append(i).Append("</Name><description>A level of the service, number ")
                     .Append(i).Append("</description><extra>x").Append(i).Append("</extra><rating>3.5</rating>\n");
                for (int c = 1; c <= 5; ++c)
                    reply.Append("  <category><number>").Append(c).Append("</number><count>").Append(c * 2)
                         .Append("</count><time>").Append(130 - c * 10).Append("</time></category>\n");
                reply.Append("</Level>\n");
            }
            return reply.Append("</response>\n").ToString();
        }

        public static long Parse(string reply, int levels, int count)
        {
            long before = GC.GetAllocatedBytesForCurrentThread();
            for (int i = 0; i < count; ++i)
                if (ServerResponse.ParseA(reply, LevelInfo.OnlineSourceTag).Count != levels)
                    return -1;
            return (GC.GetAllocatedBytesForCurrentThread() - before) / count;
        }
    }
}
