using System;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // Script halves of the engine-host tests that need native set-up around them (a file store,
    // level files, a resource manager): the C++ test prepares, calls one of these, and checks the
    // engine's side. Each method asserts what the script sees and throws on a mismatch.
    public static class PrefsProbe
    {
        public static void WriteEveryKind()
        {
            PlayerPrefs.SetInt("probe@count", -42);
            PlayerPrefs.SetString("probe.name", "Straße 5");
            PlayerPrefs.SetString("probe.doomed", "x");
            PlayerPrefs.DeleteKey("probe.doomed");
            PlayerPrefs.Save();
        }

        public static void ReadEveryKind()
        {
            Assert.AreEqual(-42, PlayerPrefs.GetInt("probe_count"));
            Assert.AreEqual(-42, PlayerPrefs.GetInt("probe@count"));
            Assert.AreEqual("Straße 5", PlayerPrefs.GetString("probe.name"));
            Assert.IsFalse(PlayerPrefs.HasKey("probe.doomed"), "deleted before the save");
            Assert.AreEqual(7, PlayerPrefs.GetInt("probe.name", 7), "a text is no integer");
        }

        public static void DeleteEverythingAndSave()
        {
            PlayerPrefs.DeleteKey("probe@count");
            PlayerPrefs.DeleteKey("probe.name");
            Assert.IsFalse(PlayerPrefs.HasKey("probe.name"));
            PlayerPrefs.Save();
        }

        public static void AssertEmpty()
        {
            Assert.IsFalse(PlayerPrefs.HasKey("probe_count"));
            Assert.AreEqual("gone", PlayerPrefs.GetString("probe.name", "gone"));
        }

        // The store cannot be written: the value is held in memory for the next save, and the
        // failed write is logged (the script's Save has no result).
        public static void SaveThatFails()
        {
            PlayerPrefs.SetInt("probe.unsaved", 3);
            PlayerPrefs.Save();
            Assert.AreEqual(3, PlayerPrefs.GetInt("probe.unsaved"));
        }

    }

    // Waits in a coroutine for a level load it starts; it lives on an object kept across the load.
    public class LevelLoadWaiter : MonoBehaviour
    {
        public static int s_State;
        public static int s_LevelAtResume = -1;

        public System.Collections.IEnumerator LoadAndWait(int index)
        {
            s_State = 1;
            yield return Application.LoadLevelAsync(index);
            s_State = 2;
            s_LevelAtResume = Application.loadedLevel;
        }
    }

    public static class WaiterProbe
    {
        public static void StartWaitingForLevel(int index)
        {
            LevelLoadWaiter.s_State = 0;
            LevelLoadWaiter.s_LevelAtResume = -1;
            var holder = new GameObject("Waiter");
            Application.DontDestroyOnLoad(holder);
            var waiter = holder.AddComponent<LevelLoadWaiter>();
            Assert.IsNotNull(waiter);
            waiter.StartCoroutine(waiter.LoadAndWait(index));
            Assert.AreEqual(1, LevelLoadWaiter.s_State, "the first step runs inside StartCoroutine");
        }

        public static int State()
        {
            return LevelLoadWaiter.s_State;
        }

        public static int LevelAtResume()
        {
            return LevelLoadWaiter.s_LevelAtResume;
        }
    }

    public static class LevelProbe
    {
        static AsyncOperation s_Operation;

        public static void StartAsyncByIndex(int index)
        {
            s_Operation = Application.LoadLevelAsync(index);
            Assert.IsNotNull(s_Operation);
            Assert.IsFalse(s_Operation.isDone, "nothing has run yet");
            Assert.IsTrue(Application.isLoadingLevel);
        }

        public static void StartAdditiveAsyncByName(string name)
        {
            s_Operation = Application.LoadLevelAdditiveAsync(name);
            Assert.IsNotNull(s_Operation);
        }

        public static void HoldActivation()
        {
            s_Operation.allowSceneActivation = false;
            Assert.IsFalse(s_Operation.allowSceneActivation);
        }

        public static void AllowActivation()
        {
            s_Operation.allowSceneActivation = true;
        }

        public static bool IsDone()
        {
            return s_Operation.isDone;
        }

        public static float Progress()
        {
            return s_Operation.progress;
        }

        public static void LoadByName(string name)
        {
            Application.LoadLevel(name);
        }

        public static int LoadedLevel()
        {
            return Application.loadedLevel;
        }

        public static string LoadedLevelName()
        {
            return Application.loadedLevelName;
        }

        public static bool IsLoadingLevel()
        {
            return Application.isLoadingLevel;
        }

        static GameObject s_Kept, s_Dropped;

        // Two scene objects, one of them marked to survive level loads.
        public static int MarkOneOfTwoToSurvive()
        {
            s_Kept = Native.NewGameObject();
            s_Dropped = Native.NewGameObject();
            Application.DontDestroyOnLoad(s_Kept);
            return s_Kept.GetInstanceID();
        }

        public static void OnlyTheMarkedObjectSurvived()
        {
            Assert.IsTrue(s_Kept != null, "the marked object is kept");
            Assert.IsTrue(s_Dropped == null, "the other went with its scene");
            MirelEngine.Object.DestroyImmediate(s_Kept);
        }

        public static void Forget()
        {
            s_Operation = null;
            s_Kept = null;
            s_Dropped = null;
        }
    }

    public static class ScreenshotProbe
    {
        public static void Capture(string name, int superSize)
        {
            Application.CaptureScreenshot(name, superSize);
        }

        public static void CaptureDefault(string name)
        {
            Application.CaptureScreenshot(name);
        }
    }

    public static class SystemInfoProbe
    {
        public static string OperatingSystem()
        {
            return SystemInfo.operatingSystem;
        }

        public static string DeviceModel()
        {
            return SystemInfo.deviceModel;
        }
    }

    public static class LayerProbe
    {
        // The default layers and a user layer 13 "Passenger".
        public static void NamesGiveTheirNumbers()
        {
            string[] names = { "Default", "Water", "Ignore Raycast", "Passenger", "passenger", "NoSuchLayer", "", null };
            int[] layers = { 0, 4, 2, 13, -1, -1, -1, -1 };
            for (int i = 0; i < names.Length; ++i)
                Assert.AreEqual(layers[i], LayerMask.NameToLayer(names[i]), names[i] ?? "null");
        }
    }

    public static class ResourcesProbe
    {
        // The object at the path is a game object (of the given ID) with one component (its
        // Transform, of the other ID).
        public static void FindsTheObjectAndItsComponent(int gameObjectID, int transformID)
        {
            MirelEngine.Object anyType = Resources.Load("Props/CRATE");
            Assert.IsNotNull(anyType, "paths are looked up lower-cased");
            Assert.AreEqual(gameObjectID, anyType.GetInstanceID());
            MirelEngine.Object asGameObject = Resources.Load("props/crate", typeof(GameObject));
            Assert.AreEqual(gameObjectID, asGameObject.GetInstanceID());
            MirelEngine.Object component = Resources.Load("props/crate", typeof(Component));
            Assert.IsNotNull(component, "a component of the game object stored at the path");
            Assert.IsInstanceOf<Component>(component);
            Assert.AreEqual(transformID, component.GetInstanceID());
            Assert.IsNull(Resources.Load("props/crate", typeof(MonoBehaviour)), "neither the object nor a component");
            Assert.IsNull(Resources.Load("props/missing"));
        }
    }
}

namespace MirelTests
{
    // A scripted asset of the tests; its script is made by the C++ half of the test.
    public class ProbeAsset : ScriptableObject
    {
        public int constructed;

        public ProbeAsset()
        {
            ++constructed;
        }
    }

    // A scriptable-object class that no script names.
    public class UnscriptedAsset : ScriptableObject
    {
    }

    public static class ScriptableObjectProbe
    {
        public static void CreateInstanceMakesAConnectedResetObject()
        {
            ProbeAsset asset = ScriptableObject.CreateInstance<ProbeAsset>();
            Assert.IsNotNull(asset);
            Assert.IsTrue(asset, "a live engine object stands behind it");
            Assert.Less(asset.GetInstanceID(), 0, "a run-time object");
            Assert.AreEqual(1, asset.constructed, "the engine's instance is constructed once");
            MirelEngine.Object.DestroyImmediate(asset);
            Assert.IsTrue(asset == null);
        }

        public static void NewStillGivesAWorkingObject()
        {
            var asset = new ProbeAsset();
            Assert.IsTrue(asset, "connected to an engine object");
            Assert.AreNotEqual(0, asset.GetInstanceID());
            Assert.AreEqual(1, asset.constructed, "the script's own object is the instance, not a second one");
            MirelEngine.Object.DestroyImmediate(asset);
        }

        public static void AClassWithoutScriptGivesNothing()
        {
            Assert.IsNull(ScriptableObject.CreateInstance(typeof(UnscriptedAsset)));
            Assert.IsNull(ScriptableObject.CreateInstance(null));
            var unconnected = new UnscriptedAsset();
            Assert.AreEqual(0, unconnected.GetInstanceID());
            Assert.IsFalse(unconnected);
        }
    }
}

namespace MirelTests
{
    public static class LogCallbackProbe
    {
        static int s_Calls;
        static string s_Last;

        public static void RegisterThreaded()
        {
            s_Calls = 0;
            s_Last = null;
            Application.RegisterLogCallbackThreaded((text, trace, type) =>
            {
                System.Threading.Interlocked.Increment(ref s_Calls);
                s_Last = text;
            });
        }

        public static void Unregister()
        {
            Application.RegisterLogCallbackThreaded(null);
        }

        public static int Calls()
        {
            return s_Calls;
        }

        public static string Last()
        {
            return s_Last;
        }
    }
}
