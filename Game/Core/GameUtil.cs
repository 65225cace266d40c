using System.Collections;
using System.Collections.Generic;
using System.Text.RegularExpressions;
using MirelEngine;

// The game's static toolbox: scene tests, device tests, child searches, screen rectangles, text
// to vector parsing, material colour edits, sorts and wait coroutines.
public class GameUtil
{
    public static bool forceWebPlayer;   // nothing sets it

    // The verbose level of the log (MIREL_VERBOSE): each screen shown, each level's end.
    public static void LogVerbose(string text)
    {
        VerboseLog.Write(text);
    }

    // Letters, digits, spaces and a little punctuation: what a player may name a level.
    static readonly Regex s_ValidText = new Regex(@"^ [A-Za-z0-9\ _\-\.,!?']+ $", (RegexOptions)32);

    public static bool IsEditorScene() { return Application.loadedLevelName == GameNames.Scenes.Editor; }
    public static bool IsSceneA() { return Application.loadedLevelName == GameNames.Scenes.Play; }
    public static bool IsSceneB() { return Application.loadedLevelName == GameNames.Scenes.Menu; }
    public static bool IsSceneC() { return Application.loadedLevelName == GameNames.Scenes.SceneC; }

    public static List<GameObject> FindChildrenWithTag(Transform parent, string tag)
    {
        List<GameObject> found = new List<GameObject>(parent.childCount);
        for (int i = 0; i < parent.childCount; ++i)
        {
            GameObject child = parent.GetChild(i).gameObject;
            if (child.tag == tag)
                found.Add(child);
        }
        return found;
    }

    public static List<GameObject> FindChildrenCompareTag(Transform parent, string tag)
    {
        List<GameObject> found = new List<GameObject>(parent.childCount);
        for (int i = 0; i < parent.childCount; ++i)
        {
            GameObject child = parent.GetChild(i).gameObject;
            if (child.CompareTag(tag))
                found.Add(child);
        }
        return found;
    }

    public static Transform GetRootTransform(Transform transform, Transform stop)
    {
        for (Transform at = transform; at != null; at = at.parent)
            if (at.parent == stop)
                return at;
        return null;
    }

    public static Rect GetScreenRectOfBounds(Bounds bounds, Camera camera)
    {
        return GetScreenRectOfBounds(bounds, camera, Screen.height);
    }

    // With the screen's height already read.
    public static Rect GetScreenRectOfBounds(Bounds bounds, Camera camera, int screenHeight)
    {
        Vector3 a = camera.WorldToScreenPoint(bounds.min);
        Vector3 b = camera.WorldToScreenPoint(bounds.max);
        return new Rect(Mathf.Min(a.x, b.x), screenHeight - Mathf.Max(a.y, b.y), Mathf.Abs(a.x - b.x), Mathf.Abs(a.y - b.y));
    }

    public static Bounds GetCombinedRendererBounds(Renderer[] renderers)
    {
        Bounds bounds = renderers[0].bounds;
        for (int i = 1; i < renderers.Length; ++i)
            bounds.Encapsulate(renderers[i].bounds);
        return bounds;
    }

    public static float SqrDistance(Vector3 a, Vector3 b) { return (b - a).sqrMagnitude; }

    // Shared level texts must read alike whatever the player's culture, so the parts are parsed
    // in the invariant culture; a part that is no number raises the runtime's format error.
    public static Vector3 ParseVector3(string text)
    {
        string[] parts = text.Split(',');
        if (parts.Length != 3)
        {
            Debug.Log("ParseVector3: not three numbers: '" + text + "'");
            return Vector3.zero;
        }
        return new Vector3(ParsePart(parts[0]), ParsePart(parts[1]), ParsePart(parts[2]));
    }

    public static Vector2 ParseVector2(string text)
    {
        string[] parts = text.Split(',');
        if (parts.Length != 2)
        {
            Debug.Log("ParseVector2: not two numbers: '" + text + "'");
            return Vector2.zero;
        }
        return new Vector2(ParsePart(parts[0]), ParsePart(parts[1]));
    }

    static float ParsePart(string part)
    {
        return float.Parse(part, System.Globalization.NumberStyles.Float, System.Globalization.CultureInfo.InvariantCulture);
    }

    public static void OpenURL(string url)
    {
        int platform = Application.platform;
        if ((platform == 1 || platform == 2) && Screen.fullScreen)
        {
            Screen.fullScreen = false;
            string where = platform == 1 ? "Look for it in your browser's window." : "Look for it in your browser.";
            PopupGUI.Instance.ShowMessage("", "The page opens outside the game. " + where);
        }
        Application.OpenURL(url);
    }

    public static void SetMaterialGrey(Material material, float value)
    {
        Color color = material.color;
        material.color = new Color(value, value, value, color.a);
    }

    public static void SetMaterialAlphaB(Material material, float value)
    {
        Color color = material.color;
        color.a = value;
        material.color = color;
    }

    public static bool IsSlowDevice()
    {
        int type = DeviceInfo.GetDeviceType();
        int generation = iPhone.generation;
        return (type == 3 && generation == 7) || (type == 1 && (generation == 3 || generation == 6));
    }

    // Whether the menu may prompt now: never while any of the three switches is on, while the menu
    // blocks it, or for the level the menu remembers (or for no level); otherwise once the menu's
    // interval of real time has passed since its remembered moment. Without a menu there is
    // nothing to prompt from, so the answer is no.
    public static bool IsMenuPromptDue()
    {
        MenuSystem menu = MenuSystem.instance;
        LevelInfo level = LevelController.CurrentLevel;
        bool due;
        if (PlayerPrefs.GetInt(GameNames.Preferences.MenuPromptOffA, 0) > 0 ||
            PlayerPrefs.GetInt(GameNames.Preferences.MenuPromptOffB, 0) > 0 ||
            PlayerPrefs.GetInt(GameNames.Preferences.MenuPromptOffC, 0) > 0)
            due = false;
        else if (menu == null || menu.tutorialShown)
            due = false;
        else if (level == null || level.name == menu.lastPlayedLevelName)
            due = false;
        else
            due = Time.realtimeSinceStartup - menu.lastInterstitialTime > menu.interstitialInterval;
        Debug.Log("Menu prompt due: " + (due ? "yes" : "no"));
        return due;
    }

    // Counts real time, so it runs out while the game is paused.
    public static IEnumerator WaitRealtime(float seconds)
    {
        float start = Time.realtimeSinceStartup;
        while (Time.realtimeSinceStartup - start < seconds)
            yield return null;
    }

    // Counts the frame time with the time scale taken out (at least 0.01 of it).
    public static IEnumerator WaitUnscaled(float seconds)
    {
        float passed = 0f;
        while (passed < seconds)
        {
            passed += Time.deltaTime / Mathf.Max(Time.timeScale, 0.01f);
            yield return null;
        }
    }

    public static IEnumerator EnableAfterRealtime(Behaviour behaviour, bool enabled, float seconds)
    {
        float start = Time.realtimeSinceStartup;
        while (Time.realtimeSinceStartup - start < seconds)
            yield return null;
        behaviour.enabled = enabled;
    }

    public static float[] SortFloats(float[] values)
    {
        for (int i = 1; i < values.Length; ++i)
        {
            float item = values[i];
            int j = i - 1;
            for (; j >= 0 && values[j] > item; --j)
                values[j + 1] = values[j];
            values[j + 1] = item;
        }
        return values;
    }

    public static void SortPairsByFirst(Vector2[] pairs)
    {
        for (int i = 1; i < pairs.Length; ++i)
        {
            Vector2 item = pairs[i];
            int j = i - 1;
            for (; j >= 0 && pairs[j].x > item.x; --j)
                pairs[j + 1] = pairs[j];
            pairs[j + 1] = item;
        }
    }

    public static void SortObjectsByDepth(GameObject[] objects)
    {
        for (int i = 1; i < objects.Length; ++i)
        {
            GameObject item = objects[i];
            float key = item.transform.position.z;
            int j = i - 1;
            for (; j >= 0 && objects[j].transform.position.z > key; --j)
                objects[j + 1] = objects[j];
            objects[j + 1] = item;
        }
    }

    public static bool IsValidText(string text)
    {
        if (string.IsNullOrEmpty(text))
            return false;
        return s_ValidText.IsMatch(text);
    }

    public static void LogFramed(string text) { Debug.Log("=== " + text + " ==="); }

    // The host page's script evaluator only logs on this platform; keep it that way, since the
    // text goes into the script unescaped.
    public static void CallPageScript(string text) { Application.ExternalEval("gamePage.receive(" + text + ")"); }

    public static bool IsNotWebPlayer()
    {
        int platform = Application.platform;
        return !(platform == 3 || platform == 5 || forceWebPlayer);
    }

    // A switch that stays off: nothing turns it on.
    public static bool IsNeverTrue() { return false; }
}
