using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The game's static toolbox: scene tests, device tests, child searches, screen rectangles, text
// to vector parsing, material colour edits, sorts and wait coroutines.
public class GameUtil
{
    public static bool forceWebPlayer;   // nothing sets it

    public static bool IsEditorScene() { throw Unbuilt.Member("GameUtil", "IsEditorScene"); }
    public static bool IsSceneA() { throw Unbuilt.Member("GameUtil", "IsSceneA"); }
    public static bool IsSceneB() { throw Unbuilt.Member("GameUtil", "IsSceneB"); }
    public static bool IsSceneC() { throw Unbuilt.Member("GameUtil", "IsSceneC"); }
    public static List<GameObject> FindChildrenWithTag(Transform parent, string tag) { throw Unbuilt.Member("GameUtil", "FindChildrenWithTag"); }
    public static List<GameObject> FindChildrenCompareTag(Transform parent, string tag) { throw Unbuilt.Member("GameUtil", "FindChildrenCompareTag"); }
    public static Transform GetRootTransform(Transform transform, Transform stop) { throw Unbuilt.Member("GameUtil", "GetRootTransform"); }
    public static Rect GetScreenRectOfBounds(Bounds bounds, Camera camera) { throw Unbuilt.Member("GameUtil", "GetScreenRectOfBounds"); }
    public static Bounds GetCombinedRendererBounds(Renderer[] renderers) { throw Unbuilt.Member("GameUtil", "GetCombinedRendererBounds"); }
    public static float SqrDistance(Vector3 a, Vector3 b) { throw Unbuilt.Member("GameUtil", "SqrDistance"); }
    public static Vector3 ParseVector3(string text) { throw Unbuilt.Member("GameUtil", "ParseVector3"); }
    public static Vector2 ParseVector2(string text) { throw Unbuilt.Member("GameUtil", "ParseVector2"); }
    public static void OpenURL(string url) { throw Unbuilt.Member("GameUtil", "OpenURL"); }
    public static void SetMaterialGrey(Material material, float value) { throw Unbuilt.Member("GameUtil", "SetMaterialGrey"); }
    public static void SetMaterialAlphaB(Material material, float value) { throw Unbuilt.Member("GameUtil", "SetMaterialAlphaB"); }
    public static bool IsSlowDevice() { throw Unbuilt.Member("GameUtil", "IsSlowDevice"); }
    public static bool IsMenuPromptDue() { throw Unbuilt.Member("GameUtil", "IsMenuPromptDue"); }
    public static IEnumerator WaitRealtime(float seconds) { throw Unbuilt.Member("GameUtil", "WaitRealtime"); }
    public static IEnumerator WaitUnscaled(float seconds) { throw Unbuilt.Member("GameUtil", "WaitUnscaled"); }
    public static IEnumerator EnableAfterRealtime(Behaviour behaviour, bool enabled, float seconds) { throw Unbuilt.Member("GameUtil", "EnableAfterRealtime"); }
    public static float[] SortFloats(float[] values) { throw Unbuilt.Member("GameUtil", "SortFloats"); }
    public static void SortPairsByFirst(Vector2[] pairs) { throw Unbuilt.Member("GameUtil", "SortPairsByFirst"); }
    public static void SortObjectsByDepth(GameObject[] objects) { throw Unbuilt.Member("GameUtil", "SortObjectsByDepth"); }
    public static bool IsValidText(string text) { throw Unbuilt.Member("GameUtil", "IsValidText"); }
    public static void LogFramed(string text) { throw Unbuilt.Member("GameUtil", "LogFramed"); }
    public static void CallPageScript(string text) { throw Unbuilt.Member("GameUtil", "CallPageScript"); }
    public static bool IsNotWebPlayer() { throw Unbuilt.Member("GameUtil", "IsNotWebPlayer"); }
}
