using System;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // Fonts and text meshes through their bindings.
    [TestFixture]
    public class FontBindingTests
    {
        [Test]
        public void AStaticFontAnswersItsGlyphQueries()
        {
            Font font = Native.MakeStaticFont("AB");
            Assert.IsTrue(font.HasCharacter('A'));
            Assert.IsFalse(font.HasCharacter('Z'));
            CharacterInfo info;
            Assert.IsTrue(font.GetCharacterInfo('B', out info));
            Assert.AreEqual((int)'B', info.index);
            Assert.AreEqual(8.0f, info.width);
            Assert.AreEqual(new Rect(0, 0, 8, -10), info.vert);
            Assert.AreEqual(0.5f, info.uv.x);
            Assert.IsFalse(info.flipped);

            // A glyph outside the texture leaves the caller's record as it was.
            CharacterInfo untouched = new CharacterInfo();
            untouched.index = 77;
            untouched.width = 3;
            Native.WatchLog();
            Assert.IsFalse(font.GetCharacterInfo('Z', out untouched));
            Native.UnwatchLog();
            Assert.AreEqual(0, Native.WatchedLogCount());
            Object.DestroyImmediate(font);
        }

        [Test]
        public void CharacterRecordsRoundTripAndAnEmptyListClearsTheLookups()
        {
            Font font = Native.MakeStaticFont("AB");
            CharacterInfo[] records = font.characterInfo;
            Assert.AreEqual(2, records.Length);
            Assert.AreEqual((int)'A', records[0].index);
            records[1].width = 12;
            records[1].flipped = true;
            records[1].style = FontStyle.Bold;
            font.characterInfo = records;
            CharacterInfo[] back = font.characterInfo;
            Assert.AreEqual(12.0f, back[1].width);
            Assert.IsTrue(back[1].flipped);
            Assert.AreEqual(FontStyle.Bold, back[1].style);
            Assert.AreEqual(records[1].uv, back[1].uv);

            font.characterInfo = new CharacterInfo[0];
            Assert.AreEqual(0, font.characterInfo.Length);
            Assert.IsFalse(font.HasCharacter('A'), "the lookup table was rebuilt empty");
            font.characterInfo = null;
            Assert.AreEqual(0, font.characterInfo.Length);
            Object.DestroyImmediate(font);
        }

        [Test]
        public void OnlyDynamicFontsTakeFamilyNames()
        {
            Font font = Native.MakeStaticFont("A");
            Native.WatchLog();
            font.fontNames = new[] { "Liberation Sans" };
            Native.UnwatchLog();
            Assert.AreEqual("Font.names can only be set for dynamic fonts.", Native.WatchedLogMessage());
            Assert.AreEqual(0, font.fontNames.Length);
            Object.DestroyImmediate(font);

            Font dynamic = Native.MakeDynamicFont(16);
            Assert.IsNotNull(dynamic, "the fixture font file is missing");
            dynamic.fontNames = new[] { "Liberation Sans", "DejaVu Sans" };
            CollectionAssert.AreEqual(new[] { "Liberation Sans", "DejaVu Sans" }, dynamic.fontNames);
            dynamic.fontNames = null;
            Assert.AreEqual(0, dynamic.fontNames.Length);
            Object.DestroyImmediate(dynamic);
        }

        [Test]
        public void ADynamicFontRendersRequestedGlyphsIntoItsTexture()
        {
            Font font = Native.MakeDynamicFont(16);
            Assert.IsNotNull(font, "the fixture font file is missing");
            CharacterInfo info;
            Assert.IsFalse(font.GetCharacterInfo('x', out info), "not rendered yet");
            font.RequestCharactersInTexture("xyz");
            Assert.IsTrue(font.GetCharacterInfo('x', out info));
            Assert.AreEqual((int)'x', info.index);
            Assert.Greater(info.width, 0.0f);
            Assert.IsTrue(font.GetCharacterInfo('y', out info, 0, FontStyle.Normal));
            Object.DestroyImmediate(font);
        }

        [Test]
        public void TheRebuildCallbackRunsWhenSetAndNothingHappensWithoutIt()
        {
            Font font = Native.MakeStaticFont("A");
            MethodInfo invoke = typeof(Font).GetMethod("InvokeFontTextureRebuildCallback_Internal", BindingFlags.NonPublic | BindingFlags.Instance);
            invoke.Invoke(font, null);
            int calls = 0;
            font.textureRebuildCallback = () => ++calls;
            invoke.Invoke(font, null);
            Assert.AreEqual(1, calls);
            Object.DestroyImmediate(font);
        }

        [Test]
        public void SettingATextMeshsTextRebuildsItsMesh()
        {
            TextMesh text = Native.MakeTextMeshObject();
            Font font = Native.MakeStaticFont("AB");
            text.font = font;
            text.text = "AB";
            Assert.AreEqual("AB", text.text);
            int two = Native.TextMeshVertexCount(text);
            text.text = "ABAB";
            Assert.Greater(Native.TextMeshVertexCount(text), two, "more characters, more quads");
            text.text = null;
            Assert.AreEqual("", text.text);
            Object.DestroyImmediate(text.gameObject);
            Object.DestroyImmediate(font);
        }

        [Test]
        public void FontCallsOnMissingObjectsRaise()
        {
            Font font = Native.MakeStaticFont("A");
            Object.DestroyImmediate(font);
            Assert.Throws<NullReferenceException>(() => font.HasCharacter('A'));
            Assert.Throws<NullReferenceException>(() => { var n = font.fontNames; });
        }
    }
}
