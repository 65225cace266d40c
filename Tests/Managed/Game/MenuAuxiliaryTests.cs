using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The small behaviours on the menu prefab: the two-pose toggle and the removable marker.
    [TestFixture]
    public class MenuAuxiliaryTests
    {
        readonly List<GameObject> m_Made = new List<GameObject>();

        [TearDown]
        public void TearDown()
        {
            foreach (GameObject made in m_Made)
                if (made)
                    Object.DestroyImmediate(made);
            m_Made.Clear();
        }

        GameObject Make(string name)
        {
            GameObject made = new GameObject(name);
            m_Made.Add(made);
            return made;
        }

        static readonly Vector3 kScenePose = new Vector3(7f, 8f, 9f);
        static readonly Vector3 kPositionA = new Vector3(1f, 2f, 3f), kScaleA = new Vector3(2f, 2f, 2f);
        static readonly Vector3 kPositionB = new Vector3(-1f, 0f, 0.5f), kScaleB = new Vector3(0.5f, 1f, 1f);

        TwoPoseToggle MakeToggle()
        {
            GameObject parent = Make("Row");
            parent.transform.position = new Vector3(100f, 0f, 0f);
            parent.transform.localScale = new Vector3(3f, 3f, 3f);
            GameObject holder = Make("Frame");
            holder.transform.parent = parent.transform;
            holder.transform.localPosition = kScenePose;
            holder.transform.localScale = Vector3.one;
            TwoPoseToggle toggle = (TwoPoseToggle)holder.AddComponent(typeof(TwoPoseToggle));
            toggle.positionA = kPositionA;
            toggle.scaleA = kScaleA;
            toggle.positionB = kPositionB;
            toggle.scaleB = kScaleB;
            return toggle;
        }

        [Test]
        public void TheToggleMovesOnlyWhenItsStateChanges()
        {
            // Each row: the calls in order, what each returns, the local pose after the last.
            var cases = new[]
            {
                new { calls = new[] { false }, returns = new[] { false }, position = kScenePose, scale = Vector3.one },
                new { calls = new[] { true }, returns = new[] { true }, position = kPositionA, scale = kScaleA },
                new { calls = new[] { true, true }, returns = new[] { true, false }, position = kPositionA, scale = kScaleA },
                new { calls = new[] { true, false }, returns = new[] { true, true }, position = kPositionB, scale = kScaleB },
                new { calls = new[] { false, true, false, false }, returns = new[] { false, true, true, false }, position = kPositionB, scale = kScaleB },
            };
            foreach (var c in cases)
            {
                TwoPoseToggle toggle = MakeToggle();
                Assert.AreSame(toggle.transform, toggle.cachedTransform, "Awake caches the transform");
                string what = string.Join(",", System.Array.ConvertAll(c.calls, on => on ? "on" : "off"));
                for (int i = 0; i < c.calls.Length; ++i)
                {
                    Vector3 before = toggle.transform.localPosition;
                    bool changed = toggle.SetState(c.calls[i]);
                    Assert.AreEqual(c.returns[i], changed, what + ": call " + i);
                    if (!changed)
                        Assert.AreEqual(before, toggle.transform.localPosition, what + ": call " + i + " moved the object");
                    Assert.AreEqual(c.calls[i], toggle.state, what + ": state after call " + i);
                }
                // Local, not world: the row's own pose and scale stay out of it.
                Assert.AreEqual(c.position, toggle.transform.localPosition, what);
                Assert.AreEqual(c.scale, toggle.transform.localScale, what);
            }
        }

        [Test]
        public void AToggleSwitchedBeforeItsAwakeStillMoves()
        {
            GameObject holder = Make("Inactive Frame");
            holder.SetActive(false);
            TwoPoseToggle toggle = (TwoPoseToggle)holder.AddComponent(typeof(TwoPoseToggle));
            toggle.positionA = kPositionA;
            toggle.scaleA = kScaleA;
            Assert.IsTrue(toggle.SetState(true));
            Assert.AreEqual(kPositionA, holder.transform.localPosition);
            Assert.AreEqual(kScaleA, holder.transform.localScale);
        }

        [Test]
        public void AMarkerGoesWhenTheDismissMessageReachesIt()
        {
            GameObject marker = Make("Marker");
            GameObject child = Make("Marker Arrow");
            child.transform.parent = marker.transform;
            marker.AddComponent(typeof(DismissableMarker));
            GameObject bystander = Make("Bystander");
            bystander.AddComponent(typeof(DismissableMarker));
            Frames.WatchLog();
            marker.SendMessage(DismissableMarker.DismissMessage, MessageOptions.RequireReceiver);
            Frames.Run(1, 0.02);
            Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
            Frames.UnwatchLog();
            Assert.IsTrue(marker == null, "the marker is still there");
            Assert.IsTrue(child == null, "the marker's children stay");
            Assert.IsTrue(bystander != null, "another marker went too");
        }
    }
}
