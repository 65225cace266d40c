using System;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // Input reads the host's input manager, whose state the tests set natively.
    [TestFixture]
    public class InputBindingTests
    {
        [SetUp]
        public void ClearInput()
        {
            Native.ResetInput();
            Native.EndInputFrame();
        }

        [TearDown]
        public void LeaveInputClear()
        {
            Native.ResetInput();
            Native.EndInputFrame();
        }

        [Test]
        public void KeyTransitionsReachTheKeyQueries()
        {
            Native.SetKeyState((int)KeyCode.Space, true);
            Assert.IsTrue(Input.GetKey(KeyCode.Space));
            Assert.IsTrue(Input.GetKeyDown(KeyCode.Space));
            Assert.IsFalse(Input.GetKeyUp(KeyCode.Space));
            Native.EndInputFrame();
            Assert.IsTrue(Input.GetKey(KeyCode.Space), "held after the frame");
            Assert.IsFalse(Input.GetKeyDown(KeyCode.Space));
            Native.SetKeyState((int)KeyCode.Space, false);
            Assert.IsFalse(Input.GetKey(KeyCode.Space));
            Assert.IsTrue(Input.GetKeyUp(KeyCode.Space));
        }

        [Test]
        public void KeyCodesOutsideTheTableRaiseAndNoneIsFalse()
        {
            Assert.IsFalse(Input.GetKey(KeyCode.None));
            Assert.IsFalse(Input.GetKeyDown(KeyCode.None));
            Native.SetKeyState(569, true);
            Assert.IsTrue(Input.GetKey((KeyCode)569), "569 is the last valid code");
            int[] invalid = { 570, -1, int.MinValue, int.MaxValue };
            foreach (int code in invalid)
            {
                var caught = Assert.Throws<MirelException>(() => Input.GetKey((KeyCode)code), "code " + code);
                Assert.AreEqual("Invalid KeyCode enum.", caught.Message);
                Assert.Throws<MirelException>(() => Input.GetKeyDown((KeyCode)code));
                Assert.Throws<MirelException>(() => Input.GetKeyUp((KeyCode)code));
            }
        }

        [Test]
        public void MouseButtonsAreKeyCodesFrom323()
        {
            Native.SetKeyState(323, true);
            Assert.IsTrue(Input.GetMouseButton(0));
            Assert.IsTrue(Input.GetMouseButtonDown(0));
            Assert.IsFalse(Input.GetMouseButton(1));
            Native.SetKeyState(329, true);
            Assert.IsTrue(Input.GetMouseButton(6));
            // Buttons whose code falls outside the key table read as up, never outside it.
            Assert.IsFalse(Input.GetMouseButton(-324));
            Assert.IsFalse(Input.GetMouseButton(247));
            Assert.IsFalse(Input.GetMouseButtonUp(int.MaxValue));
        }

        [Test]
        public void AxesAreFedFromTheNativeKeyState()
        {
            Native.SetKeyState((int)KeyCode.RightArrow, true);
            Native.ProcessInput();
            Assert.AreEqual(1.0f, Input.GetAxisRaw("Horizontal"));
            Native.EndInputFrame();
            Native.SetKeyState((int)KeyCode.RightArrow, false);
            Native.SetKeyState((int)KeyCode.LeftArrow, true);
            Native.ProcessInput();
            Assert.AreEqual(-1.0f, Input.GetAxisRaw("Horizontal"));
            Assert.AreEqual(0.0f, Input.GetAxisRaw("Vertical"));
            Assert.AreEqual(0.0f, Input.GetAxisRaw("no such axis"));
            Assert.AreEqual(0.0f, Input.GetAxisRaw(null), "a null name is the empty name");
        }

        [Test]
        public void TouchesComeFromTheLiveSlotsAndOtherIndicesRaise()
        {
            Native.SetTouches(3, 100.0f, 200.0f, (int)TouchPhase.Moved);
            try
            {
                Assert.AreEqual(3, Input.touchCount);
                Touch second = Input.GetTouch(1);
                Assert.AreEqual(1, second.fingerId);
                Assert.AreEqual(101.0f, second.position.x);
                Assert.AreEqual(200.0f, second.position.y);
                Assert.AreEqual(TouchPhase.Moved, second.phase);
                Assert.AreEqual(1, second.tapCount);
                Touch[] all = Input.touches;
                Assert.AreEqual(3, all.Length);
                Assert.AreEqual(102.0f, all[2].position.x);
                int[] bad = { -1, 3, 16 };
                foreach (int index in bad)
                {
                    var caught = Assert.Throws<MirelException>(() => Input.GetTouch(index), "index " + index);
                    Assert.AreEqual("Index out of bounds.", caught.Message);
                }
                Native.SetTouches(40, 0.0f, 0.0f, 0);
                Assert.AreEqual(16, Input.touchCount, "no more touches than slots");
            }
            finally
            {
                Native.SetTouches(0, 0.0f, 0.0f, 0);
            }
            Assert.AreEqual(0, Input.touches.Length);
        }

        [Test]
        public void AccelerationIsTheLastSample()
        {
            Native.SetAcceleration(0.1f, -0.9f, 0.25f);
            Vector3 sample = Input.acceleration;
            Assert.IsTrue(sample.Equals(new Vector3(0.1f, -0.9f, 0.25f)));
            Native.SetAcceleration(0.0f, 0.0f, 0.0f);
        }

        [Test]
        public void MousePositionHasZeroDepthAndCompositionCrossesInPlace()
        {
            Native.SetMousePosition(12.5f, -3.0f);
            Vector3 position = Input.mousePosition;
            Assert.AreEqual(12.5f, position.x);
            Assert.AreEqual(-3.0f, position.y);
            Assert.AreEqual(0.0f, position.z);
            Input.compositionCursorPos = new Vector2(4.0f, 7.5f);
            Assert.AreEqual(4.0f, Native.GetCompositionCursorX());
            Assert.AreEqual(7.5f, Native.GetCompositionCursorY());
            Assert.AreEqual("", Input.compositionString);
        }
    }
}
