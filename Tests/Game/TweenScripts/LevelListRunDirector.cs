using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The LevelListRun scene's director, on the desktop: it builds the 3D level list from row,
    // header and separator prefabs it makes itself (rows 1 unit apart with a 0.9-high frame
    // collider, headers without renderers), under the scene's orthographic list camera, then makes
    // the menu from the game's prefab, whose page A the list shows. It logs the column
    // ("LevelListRun row <name> <world y>"), every change of the list's offset ("LevelListRun
    // offset <update> <offset>"), each wheel event and every change of the selection
    // ("LevelListRun selected <name> at <offset>"), and starts the list's drag whenever the button
    // goes down, as the menu's tap input does. On an iOS device the list stays unregistered and
    // inert, wheel included.
    public class LevelListRunDirector : MonoBehaviour
    {
        public Camera listCamera;
        // The rows' looks: a box background in the list's row and selected-row materials on the
        // desktop, the skin's "Row" and "Selected Row" styles (solid colour textures) on the iPad.
        public Material rowMaterial;
        public Material selectedRowMaterial;
        public GUISkin rowSkin;
        SceneLevelSelectList list;
        GuiLevelSelectList guiList;
        float loggedGuiOffset = float.NaN;
        int update;
        float loggedOffset = float.NaN;
        string selected = "";

        static string Number(float value) { return value.ToString("0.000", CultureInfo.InvariantCulture); }

        void Awake()
        {
            PlayerPrefs.DeleteKey(GameNames.Preferences.LastPlayedLevel);
            PlayerPrefs.SetInt(GameNames.Preferences.LevelsUnlocked, 12);
            GameObject row = new GameObject("Row prefab");
            LevelItem item = (LevelItem)row.AddComponent(typeof(LevelItem));
            GameObject label = new GameObject("Label");
            item.label = (TextMesh)label.AddComponent(typeof(TextMesh));
            label.transform.parent = row.transform;
            GameObject frame = new GameObject(SceneLevelSelectList.ItemFrameName);
            frame.transform.parent = row.transform;
            frame.transform.localScale = new Vector3(6, 0.9f, 0.2f);
            frame.AddComponent(typeof(BoxCollider));
            GameObject background = GameObject.CreatePrimitive(PrimitiveType.Cube);
            background.name = "Background";
            DestroyImmediate(background.GetComponent(typeof(BoxCollider)));   // taps find the frame alone
            background.transform.parent = row.transform;
            background.transform.localPosition = new Vector3(0, 0, 0.5f);
            background.transform.localScale = new Vector3(5, 0.8f, 0.1f);
            item.background = background.renderer;
            item.background.sharedMaterial = rowMaterial;
            row.transform.position = new Vector3(1000, 0, 0);

            GameObject header = new GameObject("Header prefab");
            ShowToggle toggle = (ShowToggle)header.AddComponent(typeof(ShowToggle));
            GameObject name = new GameObject("Pack name");
            toggle.label = (TextMesh)name.AddComponent(typeof(TextMesh));
            name.transform.parent = header.transform;
            header.transform.position = new Vector3(1000, 0, 0);
            GameObject separator = new GameObject("Separator prefab");

            GameObject holder = new GameObject("Level list");
            holder.SetActive(false);
            list = (SceneLevelSelectList)holder.AddComponent(typeof(SceneLevelSelectList));
            SceneListLayout layout = new SceneListLayout();
            layout.deviceTypes = new[] { 5 };
            layout.orthographicSize = 2;   // a 4-unit view, 180 pixels a unit in a 720-pixel window
            layout.rowHeight = 1;
            layout.headerHeight = 1.5f;
            layout.rowMaterial = rowMaterial;
            layout.selectedRowMaterial = selectedRowMaterial;
            list.layouts = new[] { layout };
            list.itemPrefab = row;
            list.headerPrefab = header;
            list.separatorPrefab = separator;
            list.stateMaterials = new Material[0];
            list.listCamera = listCamera;
            list.cameraTransform = listCamera.transform;
            list.viewportSet = true;   // the list camera keeps the whole window
            list.scrollSpeed = 1;
            list.dragFactor = 1f / 180f;   // the content follows the finger
            list.wheelFactor = 0.25f;
            holder.SetActive(true);
            Debug.Log("LevelListRun list current " + (LevelSelectList.Current == list ? "True" : "False"));
            MakeGuiList();
            Debug.Log("LevelListRun GUI list current " + (LevelSelectList.Current == guiList ? "True" : "False"));
            Debug.Log("LevelListRun menu from the prefab " + (MenuSystem.Instance != null ? "True" : "False"));
        }

        // The GUI list of the iPad: a 400 x 300 view at (100, 100), headers 40 and rows 50 high,
        // plain text rows in the skin's font.
        void MakeGuiList()
        {
            GameObject holder = new GameObject("GUI level list");
            holder.SetActive(false);
            guiList = (GuiLevelSelectList)holder.AddComponent(typeof(GuiLevelSelectList));
            GuiListLayout layout = new GuiListLayout();
            layout.deviceType = 3;
            layout.normalStyle = rowSkin.GetStyle("Row");
            layout.selectedStyle = rowSkin.GetStyle("Selected Row");
            layout.headerStyle = new GUIStyle();
            layout.viewRectA = new Rect(100, 100, 400, 300);
            layout.viewRectB = layout.viewRectA;
            layout.rowWidth = 400;
            layout.rowHeight = 50;
            layout.headerWidth = 400;
            layout.headerHeight = 40;
            layout.headerX = 350;
            layout.headerWidth = 40;
            guiList.layouts = new[] { layout };
            guiList.skin = (GUISkin)ScriptableObject.CreateInstance(typeof(GUISkin));
            guiList.skin.font = null;   // builds the new skin's styles
            guiList.stateIcons = new Texture[8];
            guiList.scrollSpeed = 1;
            holder.SetActive(true);
        }

        void Update()
        {
            ++update;
            if (guiList.layout != null && update == 3)
            {
                guiList.SetShown(true);
                guiList.SetInputEnabled(true);
            }

            // On an iOS device the 3D list does not wake: nothing to drive.
            if (list.layout == null)
            {
                LogSelection(guiList.offset);
                return;
            }
            if (update == 3)
            {
                list.SetShown(true);
                list.SetInputEnabled(true);
                foreach (LevelItem row in list.items)
                    if (row.shown)
                        Debug.Log("LevelListRun row " + row.level.name + " " + Number(row.transform.position.y));
            }
            if (Input.GetMouseButtonDown(0))
                list.BeginDrag();
            LogSelection(list.offset);
        }

        void LogSelection(float offset)
        {
            MenuSystem menu = MenuSystem.instance;
            string name = menu != null ? menu.GetSelectedLevelName() : "";
            if (name != selected)
            {
                selected = name;
                Debug.Log("LevelListRun selected " + name + " at " + Number(offset));
            }
        }

        // Each turn of the wheel as the GUI events carry it ("LevelListRun wheel <update> <delta y>"),
        // so a test can tell the list's move from the turn that made it.
        void OnGUI()
        {
            Event current = Event.current;
            if (current != null && current.type == EventType.ScrollWheel)
                Debug.Log("LevelListRun wheel " + update + " " + Number(current.delta.y));
        }

        void LateUpdate()
        {
            // The prefab's medal row, shown for the selected level, stands about the origin in the
            // list camera's view: it stays hidden so that the shot shows the list alone.
            foreach (MedalRow row in FindObjectsOfType(typeof(MedalRow)))
                if (row.gameObject.activeSelf)
                    row.gameObject.SetActive(false);
            if (list.layout != null && list.offset != loggedOffset)
            {
                loggedOffset = list.offset;
                Debug.Log("LevelListRun offset " + update + " " + Number(list.offset));
            }
            if (guiList.layout != null && guiList.offset != loggedGuiOffset)
            {
                loggedGuiOffset = guiList.offset;
                Debug.Log("LevelListRun GUI offset " + update + " " + Number(guiList.offset));
            }
        }
    }
}
