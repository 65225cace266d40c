using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // A GUI script that logs every event it gets (name, type as it sees it, position, button) and
    // sets its depth; it can throw or use the event on one type.
    public class GUILogScript : MonoBehaviour
    {
        public static readonly List<string> Log = new List<string>();
        public string label = "";
        public int depth;
        public EventType useOn = (EventType)(-1);
        public Exception throwOnRepaint;
        public bool focusable;
        public int controlID;

        // The engine-internal clip stack, as groups reach it.
        public static void PushClip(Rect rect)
        {
            Type clip = typeof(GUIUtility).Assembly.GetType("MirelEngine.GUIClip");
            clip.GetMethod("Push", System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic)
                .Invoke(null, new object[] { rect, Vector2.zero, Vector2.zero, false });
        }

        void OnGUI()
        {
            Event e = Event.current;
            GUI.depth = depth;
            if (focusable)
                controlID = GUIUtility.GetControlID(FocusType.Keyboard);
            Log.Add(label + " " + e.type + " " + e.mousePosition.x + "," + e.mousePosition.y + " " + e.button);
            if (e.type == EventType.Repaint && throwOnRepaint != null)
            {
                PushClip(new Rect(0, 0, 10, 10)); // left unbalanced by the throw
                throw throwOnRepaint;
            }
            if (e.type == useOn)
                e.Use();
        }
    }

    // The dialog that the user authorization request shows: while it is up only it gets GUI events.
    public class UserAuthorizationDialog : MonoBehaviour
    {
        void OnGUI()
        {
            GUILogScript.Log.Add("dialog " + Event.current.type);
        }
    }

    [TestFixture]
    public class GUIDispatchTests
    {
        readonly List<GameObject> made = new List<GameObject>();

        [SetUp]
        public void Clear()
        {
            GUILogScript.Log.Clear();
        }

        [TearDown]
        public void DestroyScripts()
        {
            foreach (GameObject go in made)
                MirelEngine.Object.DestroyImmediate(go);
            made.Clear();
        }

        GUILogScript Add(string label, int depth)
        {
            var go = new GameObject("gui " + label);
            made.Add(go);
            GUILogScript script = go.AddComponent<GUILogScript>();
            script.label = label;
            script.depth = depth;
            return script;
        }

        List<string> Visits(string type)
        {
            var visits = new List<string>();
            foreach (string line in GUILogScript.Log)
            {
                string[] words = line.Split(' ');
                if (words[1] == type)
                    visits.Add(words[0]);
            }
            return visits;
        }

        [Test]
        public void RepaintGoesFromTheHighestDepthAndInputFromTheLowest()
        {
            Add("zero", 0);
            Add("two", 2);
            Add("minus", -1);
            Native.GUIRepaint();
            CollectionAssert.AreEqual(new[] { "two", "zero", "minus" }, Visits("Repaint"), string.Join("|", GUILogScript.Log.ToArray()));
            GUILogScript.Log.Clear();
            Native.GUISendEvent((int)EventType.MouseDown, 30, 40, 1, 0, 0);
            CollectionAssert.AreEqual(new[] { "minus", "zero", "two" }, Visits("MouseDown"));
            CollectionAssert.Contains(GUILogScript.Log, "minus MouseDown 30,40 1");
        }

        [Test]
        public void AUsedEventGoesNoFurther()
        {
            Add("first", 0).useOn = EventType.KeyDown;
            Add("second", 1);
            Native.GUISendEvent((int)EventType.KeyDown, 0, 0, 0, 'x', 0);
            CollectionAssert.AreEqual(new[] { "first" }, Visits("KeyDown"));
            CollectionAssert.IsEmpty(Visits("Used"), "the script saw its own event after using it only as KeyDown");
        }

        [Test]
        public void AThrowingOnGUIIsLoggedWithItsTraceAndTheNextScriptStillRuns()
        {
            Add("thrower", 2).throwOnRepaint = new InvalidOperationException("broken GUI");
            Add("after", 0);
            Native.WatchConsole();
            Native.GUIRepaint();
            string console = Native.UnwatchConsole();
            CollectionAssert.AreEqual(new[] { "thrower", "after" }, Visits("Repaint"));
            StringAssert.Contains("broken GUI", console);
            StringAssert.Contains("GUILogScript:OnGUI", console, "the stack trace names the method");
            StringAssert.DoesNotContain("GUIClip", console, "the stack is cleared without an unbalanced-clip error");
            Assert.AreEqual(0, Native.GUIClipDepth());
        }

        [Test]
        public void LeavingTheGUIEarlyIsSilentAlsoWhenWrapped()
        {
            Exception[] exits = { new ExitGUIException(), new Exception("wrapper", new ExitGUIException()) };
            foreach (Exception exit in exits)
            {
                DestroyScripts();
                GUILogScript.Log.Clear();
                Add("leaver", 1).throwOnRepaint = exit;
                Add("after", 0);
                Native.WatchConsole();
                Native.GUIRepaint();
                string console = Native.UnwatchConsole();
                Assert.AreEqual("", console, exit.Message);
                CollectionAssert.AreEqual(new[] { "leaver", "after" }, Visits("Repaint"));
            }
        }

        [Test]
        public void WhileAnAuthorizationRequestIsOpenOnlyTheDialogGetsEvents()
        {
            Add("game", 0);
            // Grants last for the process: ask for a mode that no earlier test was granted, or no
            // dialog would open.
            int mode = 4;
            while (Application.HasUserAuthorization(mode))
                mode <<= 1;
            AsyncOperation request = Application.RequestUserAuthorization(mode);
            Native.GUISendEvent((int)EventType.MouseDown, 1, 1, 0, 0, 0);
            Native.GUIRepaint();
            CollectionAssert.AreEqual(new[] { "dialog Layout", "dialog MouseDown", "dialog Layout", "dialog Repaint" },
                                      GUILogScript.Log);
            Native.EndAuthorizationRequest();
            Assert.IsTrue(request.isDone);
            GUILogScript.Log.Clear();
            Native.GUIRepaint();
            CollectionAssert.AreEqual(new[] { "game" }, Visits("Repaint"));
        }

        [Test]
        public void TabFocusesAControlAndAPressOnNothingTakesTheFocusAway()
        {
            GUILogScript script = Add("script", 0);
            script.focusable = true;
            Native.GUISendEvent((int)EventType.KeyDown, 0, 0, 0, '\t', 0);
            Assert.AreNotEqual(0, script.controlID);
            Assert.AreEqual(script.controlID, Native.GUIKeyboardControl());
            script.useOn = EventType.MouseDown;
            Native.GUISendEvent((int)EventType.MouseDown, 0, 0, 0, 0, 0);
            Assert.AreEqual(script.controlID, Native.GUIKeyboardControl(), "a used press keeps the focus");
            Assert.IsTrue(Native.GUIMouseUsed());
            script.useOn = (EventType)(-1);
            Native.GUIRepaint(); // the used-mouse flag lasts until the next repaint
            Assert.IsFalse(Native.GUIMouseUsed());
            Native.GUISendEvent((int)EventType.MouseDown, 0, 0, 0, 0, 0);
            Assert.AreEqual(0, Native.GUIKeyboardControl());
            Assert.IsFalse(Native.GUIMouseUsed());
        }
    }
}
