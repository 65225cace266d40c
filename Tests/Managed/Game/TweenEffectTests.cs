using System;
using System.Collections;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // Effect dispatch and the value, colour, audio and clip effects.
    [TestFixture]
    public class TweenEffectTests
    {
        const double kFrame = 0.1;
        TweenScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TweenScene(); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        // A tween launched on a fresh object with its effect generated at once, before any frame.
        TweenEngine Prepared(GameObject target, params object[] pairs)
        {
            Hashtable table = TweenEngine.MakeArgs(pairs);
            TweenEngine.Launch(target, table);
            TweenEngine tween = TweenScene.Tween(target);
            tween.PrepareEffect();
            return tween;
        }

        [Test]
        public void EachTypeAndMethodPairPicksItsStepAndOthersPickNone()
        {
            object[,] cases =
            {
                // type, method, the step's name ("" for a transform row's step, null for none)
                { "value", "float", "ApplyFloatValue" }, { "value", "vector2", "ApplyVector2Value" },
                { "value", "vector3", "ApplyVector3Value" }, { "value", "color", "ApplyColorValue" },
                { "value", "rect", "ApplyRectValue" }, { "color", "to", "ApplyColor" }, { "audio", "to", "ApplyAudio" },
                { "clip", null, "ApplyClip" }, { "clip", "anything", "ApplyClip" },
                { "look", "to", "" }, { "move", "to", "" }, { "move", "by", "" }, { "move", "add", "" },
                { "scale", "to", "" }, { "scale", "by", "" }, { "scale", "add", "" },
                { "rotate", "to", "" }, { "rotate", "add", "" }, { "rotate", "by", "" },
                { "shake", "position", "" }, { "shake", "scale", "" }, { "shake", "rotation", "" },
                { "punch", "position", "" }, { "punch", "rotation", "" }, { "punch", "scale", "" },
                { "value", "to", null }, { "value", "Float", null }, { "color", "by", null }, { "audio", null, null },
                { "Color", "to", null }, { "fade", "to", null }, { null, "to", null }, { "look", "add", null },
            };
            AudioClip clip = AudioClip.Create("clip", 4410, 1, 44100, false, false);
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                string name = cases[i, 0] + "/" + cases[i, 1];
                GameObject target = m_Scene.Make(name);
                target.AddComponent(typeof(AudioSource));
                List<object> pairs = new List<object> { "from", 0f, "to", 1f, "audioclip", clip };
                if (cases[i, 0] != null)
                    pairs.AddRange(new object[] { "effecttype", cases[i, 0] });
                if (cases[i, 1] != null)
                    pairs.AddRange(new object[] { "effectmethod", cases[i, 1] });
                if ((string)cases[i, 1] == "vector2")
                    pairs.AddRange(new object[] { "from", Vector2.zero, "to", Vector2.one });
                Hashtable table = new Hashtable();
                for (int p = 0; p + 1 < pairs.Count; p += 2)
                    table[pairs[p]] = pairs[p + 1];
                if ((string)cases[i, 1] == "vector3") { table["from"] = Vector3.zero; table["to"] = Vector3.one; }
                if ((string)cases[i, 1] == "color") { table["from"] = Color.black; table["to"] = Color.white; }
                if ((string)cases[i, 1] == "rect") { table["from"] = new Rect(0, 0, 1, 1); table["to"] = new Rect(1, 1, 2, 2); }
                TweenEngine.Launch(target, table);
                TweenEngine tween = TweenScene.Tween(target);
                tween.PrepareEffect();
                string expected = (string)cases[i, 2];
                if (expected == null)
                    Assert.IsNull(tween.applyStep, name);
                else
                {
                    Assert.IsNotNull(tween.applyStep, name);
                    if (expected != "")
                        Assert.AreEqual(expected, tween.applyStep.Method.Name, name);
                }
                Object.DestroyImmediate(target);
            }
            Object.DestroyImmediate(clip);
        }

        [Test]
        public void ASpeedSetsTheTimeOfFloatAndVectorTweensOnly()
        {
            object[,] cases =
            {
                // from, to, expected time (the table's is 9)
                { 10f, 4f, 3f },
                { 4f, 4f, 0f },
                { new Vector2(0, 0), new Vector2(3, 4), 2.5f },
                { new Vector3(1, 2, 2), new Vector3(1, 2, -2), 2f },
                { new Rect(0, 0, 1, 1), new Rect(5, 5, 5, 5), 9f },
                { Color.black, Color.white, 9f },
            };
            string[] methods = { "float", "float", "vector2", "vector3", "rect", "color" };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                GameObject target = m_Scene.Make("speed " + i);
                TweenEngine tween = Prepared(target, "effecttype", "value", "effectmethod", methods[i], "from", cases[i, 0],
                                             "to", cases[i, 1], "speed", 2f, "time", 9f);
                Assert.AreEqual((float)cases[i, 2], tween.time, 1e-6, "case " + i);
            }
        }

        [Test]
        public void AValueStepHandsItsCurrentValueAndExactlyTheEndToTheUpdate()
        {
            GameObject target = m_Scene.Make("rect");
            TweenEngine tween = Prepared(target, "effecttype", "value", "effectmethod", "rect", "easetype", TweenEngine.EaseType.linear,
                                         "from", new Rect(0, 0, 10, 10), "to", new Rect(10, 20, 30, 40),
                                         "onupdateparams", "the caller's own");
            tween.percentage = 0.5f;
            tween.applyStep();
            Rect half = (Rect)tween.args["onupdateparams"];
            Assert.AreEqual(new[] { 5f, 10f, 20f, 25f }, new[] { half.x, half.y, half.width, half.height });

            // Under easeOutExpo the curve at 1 is 1/1024 short; the step hands over the end itself.
            GameObject rising = m_Scene.MakeProbed("rising");
            TweenEngine.StartValueTween(rising, TweenEngine.MakeArgs("from", 0f, "to", 10f, "time", 0.5f, "easetype", "easeOutExpo",
                                                                     "onupdate", "TweenUpdated"));
            Frames.Run(10, kFrame);
            List<float> updates = TweenProbe.Updates();
            Assert.AreEqual(10f, updates[updates.Count - 1]);
            for (int i = 1; i < updates.Count; ++i)
                Assert.GreaterOrEqual(updates[i], updates[i - 1]);
            Assert.Less(updates[updates.Count - 2], 10f);
        }

        // The first element found is the one faded: GUI texture, GUI text, renderer, light.
        [Test]
        public void AColourTweenFadesTheFirstColourElementOnly()
        {
            Color start = new Color(0.2f, 0.4f, 0.6f, 1f), end = new Color(1, 0, 0, 0.5f);

            GameObject texturedRenderer = m_Scene.Adopt(Frames.MakeRendererObject(1, start.r, start.g, start.b, start.a));
            GUITexture texture = (GUITexture)texturedRenderer.AddComponent(typeof(GUITexture));
            texture.color = start;
            GameObject litRenderer = m_Scene.Adopt(Frames.MakeRendererObject(1, start.r, start.g, start.b, start.a));
            Light rendererLight = (Light)litRenderer.AddComponent(typeof(Light));
            rendererLight.color = start;
            GameObject lamp = m_Scene.Make("lamp");
            Light light = (Light)lamp.AddComponent(typeof(Light));
            light.color = start;
            GameObject bare = m_Scene.Make("bare");

            foreach (GameObject target in new[] { texturedRenderer, litRenderer, lamp, bare })
                TweenEngine.StartColorToTween(target, TweenEngine.MakeArgs("color", end, "time", 0.3f));
            Frames.Run(6, kFrame);

            Assert.AreEqual(end, texture.color);
            Assert.AreEqual(start, texturedRenderer.renderer.materials[0].color, "the renderer under a GUI texture is left alone");
            Assert.AreEqual(end, litRenderer.renderer.materials[0].color);
            Assert.AreEqual(start, rendererLight.color, "the light beside a renderer is left alone");
            Assert.AreEqual(end, light.color);
            Assert.AreEqual(0, TweenEngine.CountAllEverywhere(), "the tween without an element ran to its end");
        }

        [Test]
        public void AColourTweenOfThreeMaterialsEndsEachOnItsOwnColourWithTheNewChannelAndAlpha()
        {
            GameObject target = m_Scene.Adopt(Frames.MakeRendererObject(3, 0.1f, 0.2f, 0.3f, 1f));
            target.renderer.materials[1].color = new Color(0.7f, 0.8f, 0.9f, 1f);
            TweenEngine tween = Prepared(target, "effecttype", "color", "effectmethod", "to", "r", 0.5f, "amount", 0f,
                                         "alpha", 0.75f);
            Assert.AreEqual(3, tween.colorValues.GetLength(0));
            Assert.AreEqual(new Color(0.5f, 0.2f, 0.3f, 0f), tween.colorValues[0, 1]);
            Assert.AreEqual(new Color(0.5f, 0.8f, 0.9f, 0f), tween.colorValues[1, 1], "amount wins over alpha");
            tween.percentage = 1;
            tween.applyStep();
            Material[] materials = target.renderer.materials;
            Assert.AreEqual(new Color(0.5f, 0.8f, 0.9f, 0f), materials[1].color);
            Assert.AreEqual(new Color(0.5f, 0.2f, 0.3f, 0f), materials[2].color);
            Assert.AreEqual(new Color(0.1f, 0.2f, 0.3f, 1f), materials[2].GetColor("_SpecColor"), "other properties are untouched");

            // A whole colour replaces the channels; alpha then replaces its alpha.
            GameObject other = m_Scene.Adopt(Frames.MakeRendererObject(1, 0.1f, 0.2f, 0.3f, 1f));
            TweenEngine whole = Prepared(other, "effecttype", "color", "effectmethod", "to", "color", new Color(0, 1, 0, 1), "r", 0.5f,
                                         "alpha", 0.25f, "colorproperty", TweenEngine.ColorProperty._SpecColor);
            Assert.AreEqual(new Color(0, 1, 0, 0.25f), whole.colorValues[0, 1]);
        }

        [Test]
        public void AnAudioTweenLandsExactlyOnItsEndVolumeAndPitch()
        {
            GameObject speaker = m_Scene.Make("speaker");
            AudioSource source = (AudioSource)speaker.AddComponent(typeof(AudioSource));
            source.volume = 0.8f;
            source.pitch = 1f;
            TweenEngine.StartAudioToTween(speaker, TweenEngine.MakeArgs("volume", 0f, "pitch", 2f, "time", 0.5f,
                                                                        "easetype", "easeOutExpo"));
            Frames.Run(2, kFrame);
            Assert.Less(source.volume, 0.8f);
            Assert.Greater(source.pitch, 1f);
            Frames.Run(6, kFrame);
            Assert.AreEqual(0f, source.volume);
            Assert.AreEqual(2f, source.pitch);
        }

        [Test]
        public void AnAudioTweenWithoutASourceLogsAndGoes()
        {
            GameObject silent = m_Scene.Make("silent");
            Frames.WatchLog();
            TweenEngine.StartAudioToTweenWith(silent, 0f, 1f, 1f);
            Frames.Run(2, kFrame);
            Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
            Assert.AreEqual(0, TweenScene.Tweens(silent).Length);
            Assert.AreEqual(0, TweenEngine.CountAllEverywhere());
        }

        [Test]
        public void AClipTweenLastsTheClipsLengthAtItsPitchOnASourceItAdds()
        {
            GameObject speaker = m_Scene.Make("speaker");
            AudioClip clip = AudioClip.Create("two seconds", 88200, 1, 44100, false, false);
            Assert.AreEqual(2f, clip.length, 1e-6);
            TweenEngine tween = Prepared(speaker, "effecttype", "clip", "audioclip", clip, "pitch", 0.5f, "volume", 0.25f);
            Assert.AreEqual(4f, tween.time, 1e-6);
            AudioSource added = (AudioSource)speaker.GetComponent(typeof(AudioSource));
            Assert.IsNotNull(added);
            Assert.AreSame(added, tween.audioSource);
            Assert.AreSame(clip, added.clip);
            Assert.AreEqual(0.5f, added.pitch);
            Assert.AreEqual(0.25f, added.volume);
            Object.DestroyImmediate(speaker);
            Object.DestroyImmediate(clip);
        }
    }
}
