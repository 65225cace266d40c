using System;
using System.Reflection;
using MirelEngine;

namespace MirelGameTests
{
    // The game's process-wide state that the test host puts back after every test, once the
    // objects the test left behind are gone: a later test finds it as a fresh run has it.
    internal static class TestHostState
    {
        public static void Restore()
        {
            // Tables of tweens launched on objects that never woke (inactive, then destroyed)
            // stay listed; the list empties itself only here.
            TweenEngine.StopAllEverywhere();
            Time.timeScale = 1;
            // The layout cache current between passes: a test that drove passes by hand and
            // stopped inside a group leaves its groups open for the next test's passes.
            Type layout = typeof(GUILayout).Assembly.GetType("MirelEngine.GUILayoutUtility");
            FieldInfo current = layout.GetField("current", BindingFlags.Static | BindingFlags.NonPublic);
            current.SetValue(null, Activator.CreateInstance(current.FieldType, true));
        }
    }
}
