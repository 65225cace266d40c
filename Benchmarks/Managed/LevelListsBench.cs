using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelBench
{
    // The two level lists over pages of packs of ten levels: a GUI list shown with its view over
    // the top of the content, and a 3D list with its pools made and the view measured.
    public static class LevelListScenes
    {
        public static List<Bucket> Page(int rows)
        {
            List<Bucket> page = new List<Bucket>();
            for (int p = 0; p * 10 < rows; ++p)
            {
                Bucket pack = new Bucket();
                pack.name = "Pack " + p;
                pack.locked = p % 3 == 2;
                pack.levels = new List<LevelInfo>();
                for (int i = 0; i < 10 && p * 10 + i < rows; ++i)
                {
                    LevelInfo level = new LevelInfo();
                    level.name = "Score run " + (p * 10 + i);
                    level.state = i % 8;
                    pack.levels.Add(level);
                }
                page.Add(pack);
            }
            return page;
        }

        public static GuiLevelSelectList MakeGuiList(int rows)
        {
            GameObject holder = new GameObject("GUI list bench");
            holder.SetActive(false);
            GuiLevelSelectList list = (GuiLevelSelectList)holder.AddComponent(typeof(GuiLevelSelectList));
            GuiListLayout layout = new GuiListLayout();
            layout.normalStyle = new GUIStyle();
            layout.selectedStyle = new GUIStyle();
            layout.headerStyle = new GUIStyle();
            layout.viewRectA = new Rect(100, 100, 400, 500);
            layout.rowWidth = 400;
            layout.rowHeight = 50;
            layout.headerWidth = 400;
            layout.headerHeight = 40;
            layout.separatorY = 48;
            layout.separatorWidth = 380;
            layout.separatorHeight = 2;
            layout.lockX = 350;
            layout.lockWidth = 40;
            layout.lockHeight = 40;
            layout.iconWidth = 40;
            layout.iconHeight = 40;
            // A skin made at run time has no styles until it is applied (a stored skin is read
            // with all of them); the list's scroll view draws with its scrollbars.
            GUISkin skin = (GUISkin)ScriptableObject.CreateInstance(typeof(GUISkin));
            typeof(GUISkin).GetMethod("Apply", BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic)
                .Invoke(skin, null);
            list.skin = skin;
            // No textures: the benchmark has no graphics device to make them on, so the rows'
            // images cost their calls only.
            list.stateIcons = new Texture[8];
            holder.SetActive(true);
            list.layout = layout;
            list.SetPacks(Page(rows), false);
            list.selectedRow = 3;
            list.shown = true;
            list.inputEnabled = true;
            return list;
        }

        public static void Remove(MonoBehaviour list)
        {
            Object.DestroyImmediate(list.gameObject);
        }

        static GameObject WithText(string name)
        {
            GameObject made = new GameObject(name);
            GameObject text = new GameObject("Label");
            text.AddComponent(typeof(TextMesh));
            text.transform.parent = made.transform;
            return made;
        }

        public static SceneLevelSelectList MakeSceneList()
        {
            GameObject item = WithText("Row prefab");
            LevelItem row = (LevelItem)item.AddComponent(typeof(LevelItem));
            row.label = (TextMesh)item.GetComponentInChildren(typeof(TextMesh));
            GameObject header = WithText("Header prefab");
            ShowToggle toggle = (ShowToggle)header.AddComponent(typeof(ShowToggle));
            toggle.label = (TextMesh)header.GetComponentInChildren(typeof(TextMesh));
            GameObject separator = new GameObject("Separator prefab");

            // A menu that never wakes, so the list does not look for the menu's prefab.
            GameObject menuHolder = new GameObject("Menu bench");
            menuHolder.SetActive(false);
            MenuSystem.instance = (MenuSystem)menuHolder.AddComponent(typeof(MenuSystem));
            GameObject holder = new GameObject("3D list bench");
            holder.SetActive(false);
            SceneLevelSelectList list = (SceneLevelSelectList)holder.AddComponent(typeof(SceneLevelSelectList));
            SceneListLayout layout = new SceneListLayout();
            layout.deviceTypes = new[] { DeviceInfo.GetDeviceType() };
            layout.rowHeight = 1;
            layout.headerHeight = 1.5f;
            list.layouts = new[] { layout };
            list.itemPrefab = item;
            list.headerPrefab = header;
            list.separatorPrefab = separator;
            list.stateMaterials = new Material[0];
            // The view as a 10-unit camera would measure it.
            list.measured = true;
            list.viewHeight = 10;
            list.startY = 4;
            holder.SetActive(true);
            return list;
        }

        public static long SetPacksOf(SceneLevelSelectList list, List<Bucket> page, int times)
        {
            long shown = 0;
            for (int i = 0; i < times; ++i)
            {
                list.SetPacks(page, false);
                shown += list.items.Count;
            }
            return shown;
        }
    }
}
