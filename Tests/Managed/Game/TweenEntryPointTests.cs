using System;
using System.Collections;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // What each entry point writes into the table it launches and changes on its target.
    [TestFixture]
    public class TweenEntryPointTests
    {
        TweenScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TweenScene(); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        delegate void TableForm(GameObject target, Hashtable args);

        struct Row
        {
            public string name;
            public TableForm form;
            public string type, method;   // method null: not written
            public object ease;           // null: not written
            public Row(string name, TableForm form, string type, string method, object ease)
            {
                this.name = name; this.form = form; this.type = type; this.method = method; this.ease = ease;
            }
        }

        [Test]
        public void EachEntryPointWritesItsTypeMethodAndEase()
        {
            object linear = TweenEngine.EaseType.linear, punch = TweenEngine.EaseType.punch;
            Row[] rows =
            {
                new Row("value", TweenEngine.StartValueTween, "value", "float", linear),
                new Row("fade from", TweenEngine.StartFadeFromTween, "color", "to", linear),
                new Row("fade to", TweenEngine.StartFadeToTween, "color", "to", linear),
                new Row("colour from", TweenEngine.StartColorFromTween, "color", "to", linear),
                new Row("colour to", TweenEngine.StartColorToTween, "color", "to", linear),
                new Row("audio from", TweenEngine.StartAudioFromTween, "audio", "to", linear),
                new Row("audio to", TweenEngine.StartAudioToTween, "audio", "to", linear),
                new Row("clip", TweenEngine.StartClipTween, "clip", null, null),
                new Row("look from", TweenEngine.StartLookFromTween, "rotate", "to", null),
                new Row("look to", TweenEngine.StartLookToTween, "look", "to", null),
                new Row("move to", TweenEngine.StartTransformTweenA, "move", "to", null),
                new Row("move from", TweenEngine.StartMoveFromTween, "move", "to", null),
                new Row("move add", TweenEngine.StartMoveAddTween, "move", "add", null),
                new Row("move by", TweenEngine.StartMoveByTween, "move", "by", null),
                new Row("scale to", TweenEngine.StartTransformTweenB, "scale", "to", null),
                new Row("scale from", TweenEngine.StartScaleTween, "scale", "to", null),
                new Row("scale add", TweenEngine.StartScaleAddTween, "scale", "add", null),
                new Row("scale by", TweenEngine.StartScaleByTween, "scale", "by", null),
                new Row("rotate to", TweenEngine.StartRotateToTween, "rotate", "to", null),
                new Row("rotate from", TweenEngine.StartRotateFromTween, "rotate", "to", null),
                new Row("rotate add", TweenEngine.StartRotateAddTween, "rotate", "add", null),
                new Row("rotate by", TweenEngine.StartRotateByTween, "rotate", "by", null),
                new Row("shake position", TweenEngine.StartShakePositionTween, "shake", "position", null),
                new Row("shake scale", TweenEngine.StartShakeScaleTween, "shake", "scale", null),
                new Row("shake rotation", TweenEngine.StartShakeRotationTween, "shake", "rotation", null),
                new Row("punch position", TweenEngine.StartPunchPositionTween, "punch", "position", punch),
                new Row("punch rotation", TweenEngine.StartPunchRotationTween, "punch", "rotation", punch),
                new Row("punch scale", TweenEngine.StartPresetTween, "punch", "scale", punch),
            };
            foreach (Row row in rows)
            {
                foreach (bool withEase in new[] { false, true })
                {
                    GameObject target = m_Scene.Make(row.name);
                    target.AddComponent(typeof(AudioSource));
                    // The caller's own type and method are replaced; its ease stays unless forced.
                    Hashtable table = TweenEngine.MakeArgs("from", 0f, "to", 1f, "onupdate", "TweenUpdated",
                                                           "looktarget", new Vector3(0, 0, 5),
                                                           "effecttype", "mine", "effectmethod", "mine");
                    if (withEase)
                        table["easetype"] = "easeInQuad";
                    row.form(target, table);
                    TweenEngine tween = TweenScene.Tween(target);
                    Assert.IsNotNull(tween, row.name);
                    string name = row.name + (withEase ? " with an ease" : "");
                    Assert.AreEqual(row.type, tween.args["effecttype"], name);
                    Assert.AreEqual(row.method ?? "mine", tween.args["effectmethod"], name);
                    // Punches force their own ease; the others keep the caller's or add linear where they do.
                    bool forced = row.ease != null && (TweenEngine.EaseType)row.ease == TweenEngine.EaseType.punch;
                    object expectedEase = forced ? row.ease : withEase ? "easeInQuad" : row.ease;
                    Assert.AreEqual(expectedEase, tween.args["easetype"], name);
                    Object.DestroyImmediate(target);
                }
            }
        }

        [Test]
        public void AValueTweenNeedsItsKeysAndAKnownTypeOfStart()
        {
            object[,] cases =
            {
                // from, expected method (null: refused with one error)
                { new Vector2(1, 2), "vector2" }, { new Vector3(1, 2, 3), "vector3" }, { new Rect(0, 0, 1, 1), "rect" },
                { 3f, "float" }, { 3, "float" }, { 3.0, "float" }, { Color.white, "color" }, { "three", null }, { true, null },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                GameObject target = m_Scene.Make("value " + i);
                Frames.WatchLog();
                TweenEngine.StartValueTween(target, TweenEngine.MakeArgs("from", cases[i, 0], "to", cases[i, 0], "onupdate", "TweenUpdated"));
                int errors = Frames.WatchedErrors();
                Frames.UnwatchLog();
                TweenEngine tween = TweenScene.Tween(target);
                if (cases[i, 1] == null)
                {
                    Assert.IsNull(tween, "case " + i);
                    Assert.AreEqual(1, errors, "case " + i);
                }
                else
                {
                    Assert.AreEqual(cases[i, 1], tween.args["effectmethod"], "case " + i);
                    Assert.AreEqual(0, errors, "case " + i);
                }
            }
            foreach (string missing in new[] { "onupdate", "from", "to" })
            {
                GameObject target = m_Scene.Make("missing " + missing);
                Hashtable table = TweenEngine.MakeArgs("from", 0f, "to", 1f, "onupdate", "TweenUpdated");
                table.Remove(missing);
                Frames.WatchLog();
                TweenEngine.StartValueTween(target, table);
                Assert.AreEqual(1, Frames.WatchedErrors(), missing);
                Frames.UnwatchLog();
                Assert.IsNull(TweenScene.Tween(target), missing);
            }
        }

        [Test]
        public void ColourTweensRepeatOnEveryObjectBelowTheTargetUnlessToldNotTo()
        {
            GameObject parent = m_Scene.Make("parent"), child = m_Scene.Make("child"), grandchild = m_Scene.Make("grandchild");
            child.transform.parent = parent.transform;
            grandchild.transform.parent = child.transform;

            TweenEngine.StartColorToTween(parent, TweenEngine.MakeArgs("color", Color.white, "includechildren", false, "oncomplete", "TweenCompleted"));
            Assert.AreEqual(1, TweenScene.Tweens(parent).Length);
            Assert.AreEqual(0, TweenScene.Tweens(child).Length);
            Object.DestroyImmediate(TweenScene.Tween(parent));

            TweenEngine.StartColorToTween(parent, TweenEngine.MakeArgs("color", Color.white, "oncomplete", "TweenCompleted"));
            TweenEngine top = TweenScene.Tween(parent), middle = TweenScene.Tween(child), bottom = TweenScene.Tween(grandchild);
            Assert.IsNotNull(middle);
            Assert.IsNotNull(bottom);
            Assert.IsFalse(top.args.Contains("ischild"));
            Assert.AreEqual(true, middle.args["ischild"]);
            Assert.AreEqual(true, bottom.args["ischild"]);
            Assert.AreNotSame(middle.args, bottom.args, "each object below has its own table");
            Assert.AreEqual("TweenCompleted", bottom.args["oncomplete"]);
            Assert.AreEqual(3, TweenEngine.CountAllEverywhere());
        }

        [Test]
        public void AColourFromTweenShowsItsStartAtOnceAndRunsBackToTheCurrentColour()
        {
            GameObject lamp = m_Scene.Make("lamp");
            Light light = (Light)lamp.AddComponent(typeof(Light));
            light.color = new Color(0.2f, 0.4f, 0.6f, 1f);
            TweenEngine.StartColorFromTween(lamp, TweenEngine.MakeArgs("r", 1f, "amount", 0.25f, "alpha", 0.5f));
            Assert.AreEqual(new Color(1f, 0.4f, 0.6f, 0.25f), light.color, "amount wins over alpha");
            TweenEngine tween = TweenScene.Tween(lamp);
            Assert.AreEqual(new Color(0.2f, 0.4f, 0.6f, 1f), tween.args["color"]);
            Assert.IsFalse(tween.args.Contains("amount"));
            Assert.IsTrue(tween.args.Contains("alpha"), "the alpha not used stays");

            GameObject bare = m_Scene.Make("bare");
            TweenEngine.StartColorFromTween(bare, TweenEngine.MakeArgs("r", 1f));
            Assert.AreEqual(new Color(0, 0, 0, 0), TweenScene.Tween(bare).args["color"]);
        }

        [Test]
        public void AnAudioFromTweenSetsItsStartAtOnceAndWritesTheEnd()
        {
            GameObject speaker = m_Scene.Make("speaker");
            AudioSource source = (AudioSource)speaker.AddComponent(typeof(AudioSource));
            source.volume = 0.5f;
            source.pitch = 1f;
            TweenEngine.StartAudioFromTweenWith(speaker, 0f, 2f, 1f);
            Assert.AreEqual(0f, source.volume);
            Assert.AreEqual(2f, source.pitch);
            TweenEngine tween = TweenScene.Tween(speaker);
            Assert.AreEqual(0.5f, tween.args["volume"]);
            Assert.AreEqual(1f, tween.args["pitch"]);

            GameObject silent = m_Scene.Make("silent");
            Frames.WatchLog();
            TweenEngine.StartAudioFromTweenWith(silent, 0f, 2f, 1f);
            Assert.AreEqual(1, Frames.WatchedErrors());
            Assert.IsNull(TweenScene.Tween(silent));
        }

        [Test]
        public void TransformsAreTakenAsTheirPoseAtTheCall()
        {
            GameObject mark = m_Scene.Make("mark");
            mark.transform.position = new Vector3(1, 2, 3);
            mark.transform.localScale = new Vector3(2, 2, 2);
            GameObject mover = m_Scene.Make("mover");
            TweenEngine.StartTransformTweenA(mover, TweenEngine.MakeArgs("position", mark.transform));
            Hashtable table = TweenScene.Tween(mover).args;
            mark.transform.position = new Vector3(9, 9, 9);
            Assert.AreEqual(new Vector3(1, 2, 3), table["position"]);
            Assert.AreEqual(new Vector3(2, 2, 2), table["scale"]);
            Assert.IsTrue(table["rotation"] is Vector3);
        }

        [Test]
        public void FromTweensPlaceTheTargetAtTheStartAndTweenBack()
        {
            GameObject mover = m_Scene.Make("mover");
            mover.transform.position = new Vector3(1, 1, 1);
            TweenEngine.StartMoveFromTween(mover, TweenEngine.MakeArgs("y", 5f));
            Assert.AreEqual(new Vector3(1, 5, 1), mover.transform.position);
            Assert.AreEqual(new Vector3(1, 1, 1), TweenScene.Tween(mover).args["position"]);

            GameObject walker = m_Scene.Make("walker");
            walker.transform.position = new Vector3(4, 0, 0);
            Vector3[] path = { new Vector3(0, 0, 0), new Vector3(2, 0, 0) };
            TweenEngine.StartMoveFromTween(walker, TweenEngine.MakeArgs("path", path));
            Vector3[] written = (Vector3[])TweenScene.Tween(walker).args["path"];
            Assert.AreEqual(3, written.Length, "the path grows by the point where the object stood");
            Assert.AreEqual(new Vector3(4, 0, 0), written[2]);
            Assert.AreEqual(new Vector3(0, 0, 0), walker.transform.position);
            Assert.AreEqual(2, path.Length, "the caller's path is not changed");

            GameObject ending = m_Scene.Make("ending");
            ending.transform.position = new Vector3(2, 0, 0);
            TweenEngine.StartMoveFromTween(ending, TweenEngine.MakeArgs("path", path));
            Assert.AreEqual(2, ((Vector3[])TweenScene.Tween(ending).args["path"]).Length);

            GameObject grower = m_Scene.Make("grower");
            TweenEngine.StartScaleTweenWith(grower, new Vector3(3, 3, 3), 1f);
            Assert.AreEqual(new Vector3(3, 3, 3), grower.transform.localScale);
            Assert.AreEqual(Vector3.one, TweenScene.Tween(grower).args["scale"]);

            GameObject turner = m_Scene.Make("turner");
            TweenEngine.StartRotateFromTween(turner, TweenEngine.MakeArgs("y", 90f));
            Assert.AreEqual(90f, turner.transform.eulerAngles.y, 1e-3);
            Assert.AreEqual(Vector3.zero, TweenScene.Tween(turner).args["rotation"]);

            GameObject looker = m_Scene.Make("looker");
            TweenEngine.StartLookFromTween(looker, TweenEngine.MakeArgs("looktarget", new Vector3(5, 5, 0), "axis", "y"));
            Vector3 turned = looker.transform.eulerAngles;
            Assert.AreEqual(0f, turned.x, 1e-3, "only y turns");
            Assert.AreEqual(90f, turned.y, 1e-3);
        }
    }
}
