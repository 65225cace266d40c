using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // Time reads the host's time manager, which reads a manual clock the tests advance.
    [TestFixture]
    public class TimeBindingTests
    {
        [SetUp]
        public void StartFromAResetClock()
        {
            // After a reset the first frame keeps time 0 and the next is a fixed 0.02 s pause step,
            // which rebases the clock: each later frame advances by its real gap from time 0.02.
            Native.ResetTime();
            Native.UpdateTime();
            Native.UpdateTime();
        }

        [TearDown]
        public void RestoreDefaults()
        {
            Native.ResetTime();
        }

        [Test]
        public void DeltaTimeAndTimeFollowTheInjectedClock()
        {
            Native.AdvanceClock(0.05);
            Native.UpdateTime();
            Assert.AreEqual(0.05f, Time.deltaTime, 1e-6f);
            Assert.AreEqual(0.07f, Time.time, 1e-6f);
            Native.AdvanceClock(0.025);
            Native.UpdateTime();
            Assert.AreEqual(0.025f, Time.deltaTime, 1e-6f);
            Assert.AreEqual(0.095f, Time.time, 1e-6f);
            Assert.AreEqual(0.075f, Time.realtimeSinceStartup, 1e-6f, "real time does not count the pause step");
            Assert.AreEqual(0.095f, Time.timeSinceLevelLoad, 1e-6f);
        }

        [Test]
        public void TimeScaleStretchesTheFrameStepButNotRealTime()
        {
            Time.timeScale = 2.0f;
            Assert.AreEqual(2.0f, Time.timeScale);
            Native.AdvanceClock(0.05);
            Native.UpdateTime();
            Assert.AreEqual(0.1f, Time.deltaTime, 1e-6f);
            Assert.AreEqual(0.05f, Time.realtimeSinceStartup, 1e-6f);
        }

        [Test]
        public void FixedDeltaTimeIsClampedByTheTimeManager()
        {
            float[,] cases = { { 0.02f, 0.02f }, { 0.0f, 0.0001f }, { -1.0f, 0.0001f }, { 20.0f, 10.0f }, { 0.5f, 0.5f } };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                Time.fixedDeltaTime = cases[i, 0];
                Assert.AreEqual(cases[i, 1], Time.fixedDeltaTime, 1e-9f, "set " + cases[i, 0]);
            }
        }

        [Test]
        public void DuringAFixedStepDeltaTimeIsTheFixedStep()
        {
            Time.fixedDeltaTime = 0.02f;
            Native.AdvanceClock(0.05);
            Native.UpdateTime();
            float frameTime = Time.time;
            int steps = 0;
            while (Native.StepFixedTime())
            {
                ++steps;
                Assert.AreEqual(0.02f, Time.deltaTime, 1e-7f, "step " + steps);
                Assert.LessOrEqual(Time.time, frameTime, "the fixed clock never passes the frame");
            }
            Assert.GreaterOrEqual(steps, 2);
            Assert.AreEqual(frameTime, Time.time, "the frame clock is active again after the loop");
            Assert.AreEqual(0.05f, Time.deltaTime, 1e-6f);
        }
    }
}
