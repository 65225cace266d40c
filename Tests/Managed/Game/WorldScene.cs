using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The objects of one world test and the shared state the world's scripts keep: every object
    // made goes at the end, the clock runs at normal speed again, the shared freeze and the
    // level controller's statics are cleared and the play scene is the loaded one.
    internal sealed class WorldScene : IDisposable
    {
        static bool s_Registered;
        readonly List<GameObject> m_Made = new List<GameObject>();

        public const int TruckTag = 20310;
        public const int NoEdgeTag = 20311;

        public WorldScene()
        {
            Register();
            Time.timeScale = 1;
            ResetShared();
            Frames.SetLoadedLevelName(GameNames.Scenes.Play);
            Frames.Run(2, 0.05);
        }

        // The project's layer table, so that whichever test touches Layers first sees the same
        // numbers, and the tags the world's scripts compare.
        static void Register()
        {
            if (s_Registered)
                return;
            s_Registered = true;
            string[] names = { "SwitchedOn", "Spare2", "Truck", "Ground", null, "Passenger", "SwitchedOff",
                               "GroundB", "GroundC", "Wheel", "Spare11", "EditorPick", "EditorOnly" };
            for (int i = 0; i < names.Length; ++i)
                if (names[i] != null)
                    Frames.RegisterLayer(8 + i, names[i]);
            Frames.RegisterTag(TruckTag, GameNames.Tags.Truck);
            Frames.RegisterTag(NoEdgeTag, GameNames.Tags.NoEdge);
        }

        static void ResetShared()
        {
            PowerUpPickup.freezeActive = false;
            PowerUpPickup.freezeRemaining = 0f;
            PowerUpPickup.freezeStart = float.MaxValue;
            LevelTimer.Instance = null;
            LevelController.CurrentLevel = null;
            LevelController.Builder = null;
            PlayerPrefs.DeleteKey(GameNames.Preferences.UpgradeCounter);
        }

        public GameObject Make(string name)
        {
            GameObject made = new GameObject(name);
            m_Made.Add(made);
            return made;
        }

        public GameObject Adopt(GameObject made)
        {
            m_Made.Add(made);
            return made;
        }

        public T Add<T>(string name) where T : Component { return Make(name).AddComponent<T>(); }

        // An object whose renderer has one material with a main colour.
        public GameObject Shown(string name, Color colour)
        {
            GameObject made = Adopt(Frames.MakeRendererObject(1, colour.r, colour.g, colour.b, colour.a));
            made.name = name;
            return made;
        }

        // A mesh-rendered object whose bounds span `size` around `centre`.
        public GameObject Block(string name, Vector3 centre, Vector3 size)
        {
            GameObject made = Make(name);
            Mesh mesh = new Mesh();
            Vector3 h = size * 0.5f;
            mesh.vertices = new[] { new Vector3(-h.x, -h.y, -h.z), new Vector3(h.x, h.y, h.z), new Vector3(h.x, -h.y, h.z) };
            mesh.triangles = new[] { 0, 1, 2 };
            mesh.RecalculateBounds();
            made.AddComponent<MeshFilter>().mesh = mesh;
            made.AddComponent("MeshRenderer");
            made.transform.position = centre;
            return made;
        }

        public void Dispose()
        {
            Frames.UnwatchLog();
            foreach (GameObject made in m_Made)
                if (made)
                    Object.DestroyImmediate(made);
            m_Made.Clear();
            Time.timeScale = 1;
            ResetShared();
            Frames.Run(1, 0.05);
        }

        public static bool IsFinite(Vector3 v)
        {
            return !(float.IsNaN(v.x) || float.IsNaN(v.y) || float.IsNaN(v.z) || float.IsInfinity(v.x) ||
                     float.IsInfinity(v.y) || float.IsInfinity(v.z));
        }
    }
}
