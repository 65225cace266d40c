using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // A sprite sheet that counts the end calls it gets.
    public class SheetEndProbe : SheetSingleAnimation
    {
        public int ends;
        public override void OnAnimationEnd() { ++ends; }
    }

    // Flip-book playback on whole frames: the frames shown, the wrap, the sections and the cell
    // offsets, read back from the material.
    [TestFixture]
    public class SheetAnimationTests
    {
        const double kStep = 0.125;   // seconds per frame: exact in binary, so positions are too
        TweenScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TweenScene(); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        // A started sheet on a texture of that size, not yet stepped.
        SheetEndProbe MakeSheet(int width, int height, Vector2 cell, int columns, int frameCount, float framesPerSecond,
                                bool loop, Vector3[] sections)
        {
            GameObject holder = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            holder.renderer.sharedMaterial = Presentation.MakeSheetMaterial("Sheet", width, height);
            SheetEndProbe sheet = (SheetEndProbe)holder.AddComponent(typeof(SheetEndProbe));
            sheet.frameSize = cell;
            sheet.columns = columns;
            sheet.frameCount = frameCount;
            sheet.framesPerSecond = framesPerSecond;
            sheet.loop = loop;
            sheet.sectionSetup = sections;
            sheet.playing = false;
            Frames.Run(1, kStep);   // Start
            sheet.playing = true;
            return sheet;
        }

        static List<int> Play(SheetSingleAnimation sheet, int steps)
        {
            List<int> frames = new List<int>();
            for (int i = 0; i < steps; ++i)
            {
                Frames.Run(1, kStep);
                frames.Add(sheet.frame);
            }
            return frames;
        }

        static string Text(List<int> frames) { return string.Join(",", frames.ConvertAll(f => f.ToString()).ToArray()); }

        [Test]
        public void LoopingEightFramesShowsSevenOnlyAtExactlySevenAndWrapsWithinFrameZero()
        {
            // 0.75 frames a step never lands on 7.0: frames 0 to 6 cycle, and the wrap at 7.5
            // keeps the fraction 0.5. One frame a step lands on 7.0 and shows frame 7 once.
            SheetSingleAnimation fractional = MakeSheet(64, 64, new Vector2(16, 16), 4, 8, 6, true, null);
            Assert.AreEqual("0,1,2,3,3,4,5,6,6,0,1,2", Text(Play(fractional, 12)));
            Assert.AreEqual(2.0f, fractional.position, 1e-6);
            SheetSingleAnimation whole = MakeSheet(64, 64, new Vector2(16, 16), 4, 8, 8, true, null);
            List<int> frames = Play(whole, 9);
            Assert.AreEqual("1,2,3,4,5,6,7,0,1", Text(frames));
            Assert.AreEqual(1.0f, whole.position, 1e-6);
        }

        [Test]
        public void WithoutLoopEveryStepPastTheEndCallsTheEndAndTheCellsRunOnAndWrap()
        {
            // Two columns of half-size cells: frame 4 is row 2, which wraps back to the top row.
            SheetEndProbe sheet = MakeSheet(32, 32, new Vector2(16, 16), 2, 4, 8, false, null);
            Vector2[] expected = { new Vector2(0.5f, 0.5f), new Vector2(0, 0), new Vector2(0.5f, 0), new Vector2(0, 0.5f),
                                   new Vector2(0.5f, 0.5f), new Vector2(0, 0) };
            int[] ends = { 0, 0, 0, 1, 2, 3 };
            for (int i = 0; i < expected.Length; ++i)
            {
                Frames.Run(1, kStep);
                Assert.AreEqual(i + 1, sheet.frame, "step " + i);
                Assert.AreEqual(ends[i], sheet.ends, "end calls after step " + i);
                Vector2 offset = Presentation.Offset(sheet.material);
                Assert.AreEqual(expected[i].x, offset.x, 1e-6, "offset x of frame " + sheet.frame);
                Assert.AreEqual(expected[i].y, offset.y, 1e-6, "offset y of frame " + sheet.frame);
            }
            Assert.AreEqual(6.0f, sheet.position, 1e-6);
        }

        [Test]
        public void ASectionRepeatsItsFramesOnTheFirstPassOnly()
        {
            SheetSingleAnimation sheet = MakeSheet(64, 64, new Vector2(16, 16), 4, 10, 8, true, new[] { new Vector3(2, 4, 3) });
            Assert.IsNull(sheet.sectionSetup, "setup releases the configured sections");
            Assert.AreEqual(1, sheet.sections.Length);
            Assert.AreEqual("1,2,3,4,2,3,4,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6", Text(Play(sheet, 22)));
            Assert.AreEqual(0, sheet.sectionState);
            Assert.AreEqual(2, sheet.lastSectionStart);
            Assert.AreEqual(3, sheet.sections[0].repeats, "only the played copy's count goes down");
        }

        [Test]
        public void SectionsConvertByRoundingDownAndWriteTheirThreeNumbers()
        {
            Vector3[] setups = { new Vector3(2.9f, 4.2f, 3.7f), new Vector3(-0.5f, 0, 1), new Vector3(7, 9, 0) };
            int[,] expected = { { 2, 4, 3 }, { -1, 0, 1 }, { 7, 9, 0 } };
            for (int i = 0; i < setups.Length; ++i)
            {
                SheetSingleAnimation.Section section = SheetSingleAnimation.Section.FromVector(setups[i]);
                Assert.AreEqual(expected[i, 0], section.start, "start " + i);
                Assert.AreEqual(expected[i, 1], section.end, "end " + i);
                Assert.AreEqual(expected[i, 2], section.repeats, "repeats " + i);
                Assert.AreEqual("start " + expected[i, 0] + " end " + expected[i, 1] + " repeats " + expected[i, 2],
                                section.ToString());
            }
        }

        struct CellCase
        {
            public int frame;
            public float x, y;
            public CellCase(int frame, float x, float y) { this.frame = frame; this.x = x; this.y = y; }
        }

        [Test]
        public void FramesShowTheirCellsRowsDownFromTheTop()
        {
            // Four columns of quarter cells; row 4 wraps to the top row.
            CellCase[] cases =
            {
                new CellCase(0, 0, 0.75f), new CellCase(3, 0.75f, 0.75f), new CellCase(4, 0, 0.5f),
                new CellCase(5, 0.25f, 0.5f), new CellCase(15, 0.75f, 0), new CellCase(17, 0.25f, 0.75f),
            };
            foreach (CellCase c in cases)
            {
                SheetSingleAnimation sheet = MakeSheet(64, 64, new Vector2(16, 16), 4, 20, 8, false, null);
                Assert.AreEqual(0.25f, sheet.material.mainTextureScale.x, 1e-6);
                Assert.AreEqual(0.25f, sheet.material.mainTextureScale.y, 1e-6);
                sheet.position = c.frame - 1;
                Frames.Run(1, kStep);
                Assert.AreEqual(c.frame, sheet.frame);
                Vector2 offset = Presentation.Offset(sheet.material);
                Assert.AreEqual(c.x, offset.x, 1e-6, "frame " + c.frame);
                Assert.AreEqual(c.y, offset.y, 1e-6, "frame " + c.frame);
            }
            // The digits sheet: ten 8 x 12 cells in one row.
            SheetSingleAnimation digits = MakeSheet(80, 12, new Vector2(8, 12), 10, 10, 8, true, null);
            Assert.AreEqual(0.1f, digits.material.mainTextureScale.x, 1e-6);
            Assert.AreEqual(1.0f, digits.material.mainTextureScale.y, 1e-6);
            digits.position = 4;
            Frames.Run(1, kStep);
            Assert.AreEqual(0.5f, Presentation.Offset(digits.material).x, 1e-6);
            Assert.AreEqual(0.0f, Presentation.Offset(digits.material).y, 1e-6);
        }

        [Test]
        public void TheSheetPlaysOnItsOwnMaterialInstanceAndLeavesTheSharedOneAlone()
        {
            SheetSingleAnimation sheet = MakeSheet(64, 64, new Vector2(16, 16), 4, 8, 8, true, null);
            Material original = Presentation.MakeSheetMaterial("Shared", 64, 64);
            GameObject holder = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            holder.renderer.sharedMaterial = original;
            SheetSingleAnimation own = (SheetSingleAnimation)holder.AddComponent(typeof(SheetSingleAnimation));
            own.frameSize = new Vector2(16, 16);
            own.columns = 4;
            own.frameCount = 8;
            own.framesPerSecond = 8;
            own.loop = true;
            Frames.Run(1, kStep);
            own.playing = true;
            Frames.Run(2, kStep);
            Assert.AreNotEqual(original, own.material);
            Assert.AreEqual(own.material, holder.renderer.sharedMaterial, "the renderer draws the instance");
            Assert.AreEqual(0.5f, Presentation.Offset(own.material).x, 1e-6, "frame 2 of the instance");
            Assert.AreEqual(0, Presentation.Offset(original).x, "the shared material keeps its offset");
            Assert.AreEqual(1, original.mainTextureScale.x, 1e-6, "and its scale");
            Assert.AreNotEqual(sheet.material, own.material);
        }

        [Test]
        public void RewindShowsFrameZeroForOneStepAndPlayingContinuesFromThePosition()
        {
            SheetSingleAnimation sheet = MakeSheet(64, 64, new Vector2(16, 16), 4, 10, 8, true, new[] { new Vector3(2, 3, 2) });
            Play(sheet, 6);   // 1, 2 (section), 3, 2, 3, 4
            Assert.AreEqual(4, sheet.frame);
            float position = sheet.position;
            sheet.Rewind();
            Assert.AreEqual(0, sheet.frame);
            Assert.AreEqual(0, sheet.sectionState);
            Vector2 offset = Presentation.Offset(sheet.material);
            Assert.AreEqual(0, offset.x);
            Assert.AreEqual(0, offset.y);
            Assert.AreEqual(position, sheet.position, "the position stays");
            Assert.AreEqual(2, sheet.lastSectionStart, "the sections played stay played");
            Frames.Run(1, kStep);
            Assert.AreEqual(5, sheet.frame);
        }

        [Test]
        public void ASheetWithoutATextureOrRendererLogsOnceAndStepsWithoutThrowing()
        {
            Frames.WatchLog();
            GameObject bare = m_Scene.Make("bare sheet");
            SheetSingleAnimation lone = (SheetSingleAnimation)bare.AddComponent(typeof(SheetSingleAnimation));
            lone.playing = true;
            lone.framesPerSecond = 8;
            lone.frameCount = 4;
            lone.columns = 2;
            GameObject untextured = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            untextured.renderer.sharedMaterial = Presentation.MakeMaterial("No texture");
            SheetSingleAnimation plain = (SheetSingleAnimation)untextured.AddComponent(typeof(SheetSingleAnimation));
            plain.playing = true;
            plain.framesPerSecond = 8;
            plain.frameCount = 4;
            plain.columns = 2;
            Frames.Run(5, kStep);
            Assert.AreEqual(2, Frames.WatchedErrors(), Frames.WatchedMessages());
            StringAssert.Contains("no renderer", Frames.WatchedMessages());
            StringAssert.Contains("no main texture", Frames.WatchedMessages());
            StringAssert.DoesNotContain("Exception", Frames.WatchedMessages());
        }
    }
}
