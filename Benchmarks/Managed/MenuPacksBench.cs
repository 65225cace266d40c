using System;
using System.Collections.Generic;
using System.Runtime.Serialization;
using System.Text;

namespace MirelBench
{
    // Page A as the menu's Awake builds it: a pack list of three packs of ten levels (and the
    // downloadable pack, hidden by an empty catalogue) read with each level's record parsed from
    // its text, then unlocked; loops report the managed bytes one build allocates.
    public static class MenuPacksBench
    {
        static readonly MenuSystem s_Menu = (MenuSystem)FormatterServices.GetUninitializedObject(typeof(MenuSystem));
        static readonly Dictionary<string, string> s_Texts = new Dictionary<string, string>();
        static string s_List = "";

        // The pack list's text; the level texts are returned in list order after it.
        public static string[] Fill(int packs, int levelsPerPack, int pieces)
        {
            s_Texts.Clear();
            List<string> made = new List<string>();
            StringBuilder list = new StringBuilder("<PackList>\n");
            for (int p = 0; p < packs; ++p)
            {
                list.Append("  <Pack Name=\"Pack").Append(p + 1).Append("\" Threshold=\"").Append(p * 4).Append("\">\n");
                for (int l = 0; l < levelsPerPack; ++l)
                {
                    string name = "Level" + p + "_" + l;
                    LevelInfo level = LevelTexts.Make(pieces);
                    level.name = name;
                    string text = LevelXml.BuildXml(level);
                    s_Texts[name] = text;
                    made.Add(text);
                    list.Append("    <Level Name=\"").Append(name).Append("\" />\n");
                }
                list.Append("  </Pack>\n");
            }
            list.Append("  <Pack Name=\"").Append(MenuSystem.DlcPackName).Append("\" />\n</PackList>\n");
            s_List = list.ToString();
            made.Insert(0, s_List);
            return made.ToArray();
        }

        static LevelInfo FromText(string name)
        {
            return LevelBuilder.LevelInfoFromText(s_Texts[name]);
        }

        public static long Build(int count)
        {
            long before = GC.GetAllocatedBytesForCurrentThread();
            int levels = 0;
            for (int i = 0; i < count; ++i)
            {
                MenuSystem.ReadPackList(s_List, "bench", FromText);
                MenuSystem.ReadDlcCatalogue("", "bench");
                MenuSystem.FillDlcPack(FromText);
                s_Menu.UnlockPacks();
                foreach (Bucket pack in MenuSystem.BuiltInPacks)
                    levels += pack.levels.Count;
            }
            return levels == count * s_Texts.Count ? (GC.GetAllocatedBytesForCurrentThread() - before) / count : -1;
        }
    }
}
