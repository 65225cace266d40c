using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // A script whose float field an animation curve drives.
    public class AnimatedValue : MonoBehaviour
    {
        public float value;
        public float other;
    }

    // The managed animation API from a script: curves and their keys, clips made with new, the
    // Animation's state list and play calls, script-field animation, and the name hash.
    [TestFixture]
    public class AnimationBindingTests
    {
        readonly List<Object> created = new List<Object>();

        [TearDown]
        public void DestroyCreated()
        {
            foreach (Object target in created)
                Object.DestroyImmediate(target);
            created.Clear();
        }

        T Keep<T>(T target) where T : Object
        {
            created.Add(target);
            return target;
        }

        AnimationClip ClipOfValue(string name, AnimationCurve curve)
        {
            AnimationClip clip = Keep(new AnimationClip());
            clip.name = name;
            clip.SetCurve("", typeof(Transform), "localPosition.x", curve);
            return clip;
        }

        static void ExpectKey(Keyframe key, float time, float value, float inTangent, float outTangent)
        {
            Assert.AreEqual(time, key.time, 1e-6f, "time");
            Assert.AreEqual(value, key.value, 1e-6f, "value");
            Assert.AreEqual(inTangent, key.inTangent, 1e-6f, "in tangent");
            Assert.AreEqual(outTangent, key.outTangent, 1e-6f, "out tangent");
        }

        [Test]
        public void SetKeysSortsByTime()
        {
            var curve = new AnimationCurve();
            curve.keys = new[] { new Keyframe(3, 30, 0, 0), new Keyframe(1, 10, 0, 0), new Keyframe(2, 20, 0, 0) };
            Keyframe[] keys = curve.keys;
            Assert.AreEqual(3, keys.Length);
            for (int i = 0; i < 3; ++i)
                Assert.AreEqual(i + 1.0f, keys[i].time);
            Assert.AreEqual(20.0f, curve[1].value);
        }

        [Test]
        public void EmptyCurveHasNoKeysAndClampsBothEnds()
        {
            var curve = new AnimationCurve(null);
            Assert.AreEqual(0, curve.length);
            Assert.AreEqual(0, curve.keys.Length);
            Assert.AreEqual(WrapMode.ClampForever, curve.preWrapMode);
            Assert.AreEqual(WrapMode.ClampForever, curve.postWrapMode);
            curve.preWrapMode = (WrapMode)1;
            Assert.AreEqual(WrapMode.ClampForever, curve.preWrapMode);
            curve.postWrapMode = WrapMode.PingPong;
            Assert.AreEqual(WrapMode.PingPong, curve.postWrapMode);
        }

        [Test]
        public void KeyEditingAndItsIndexChecks()
        {
            var curve = new AnimationCurve(new Keyframe(0, 0, 0, 0), new Keyframe(1, 1, 0, 0));
            Assert.AreEqual(-1, curve.AddKey(1.0f, 5.0f), "a taken time");
            Assert.AreEqual(2, curve.length);
            Assert.Throws<IndexOutOfRangeException>(() => curve.RemoveKey(2));
            Assert.Throws<IndexOutOfRangeException>(() => curve.RemoveKey(-1));
            Assert.AreEqual(1, curve.AddKey(new Keyframe(0.5f, 2, 0, 0)));
            curve.RemoveKey(1);
            Assert.AreEqual(2, curve.length);

            // The negative-index test comes before the test of the native record.
            typeof(AnimationCurve).GetMethod("Cleanup", BindingFlags.NonPublic | BindingFlags.Instance).Invoke(curve, null);
            Assert.Throws<IndexOutOfRangeException>(() => curve.RemoveKey(-1));
            Assert.Throws<NullReferenceException>(() => curve.RemoveKey(0));
        }

        [Test]
        public void LinearAndEaseInOutBuildTwoKeys()
        {
            Keyframe[] linear = AnimationCurve.Linear(0, 0, 2, 1).keys;
            ExpectKey(linear[0], 0, 0, 0, 0.5f);
            ExpectKey(linear[1], 2, 1, 0.5f, 0);
            Keyframe[] ease = AnimationCurve.EaseInOut(0, 0, 1, 1).keys;
            ExpectKey(ease[0], 0, 0, 0, 0);
            ExpectKey(ease[1], 1, 1, 0, 0);
            Assert.AreEqual(0.5f, AnimationCurve.Linear(0, 0, 2, 1).Evaluate(1.0f), 1e-5f);
        }

        [Test]
        public void ClipLengthIsTheStopTimeOfItsRange()
        {
            AnimationClip clip = ClipOfValue("Late", AnimationCurve.Linear(0.5f, 0, 2, 1));
            Assert.AreEqual(0.5f, clip.startTime, 1e-6f);
            Assert.AreEqual(2.0f, clip.stopTime, 1e-6f);
            Assert.AreEqual(2.0f, clip.length, 1e-6f);
        }

        Animation AnimationWith(params string[] clipNames)
        {
            var gameObject = Keep(new GameObject("animated"));
            var animation = gameObject.AddComponent<Animation>();
            foreach (string name in clipNames)
                animation.AddClip(ClipOfValue(name + " source", AnimationCurve.Linear(0, 0, 1, 1)), name);
            return animation;
        }

        [Test]
        public void StatesAreEnumeratedAndIndexedWithinBounds()
        {
            Animation animation = AnimationWith("A", "B", "C");
            var names = new List<string>();
            foreach (AnimationState state in animation)
                names.Add(state.clip.name);
            CollectionAssert.AreEqual(new[] { "A", "B", "C" }, names);
            Assert.IsNotNull(animation["B"]);
            Assert.IsNull(animation["missing"]);
            Assert.IsNull(animation.GetClip("missing"));

            MethodInfo atIndex = typeof(Animation).GetMethod("GetStateAtIndex", BindingFlags.NonPublic | BindingFlags.Instance);
            foreach (int index in new[] { -1, 3 })
            {
                var thrown = Assert.Throws<TargetInvocationException>(() => atIndex.Invoke(animation, new object[] { index }));
                Assert.IsInstanceOf<MirelException>(thrown.InnerException);
                Assert.AreEqual("Animation State out of bounds!", thrown.InnerException.Message);
            }

            Animation empty = AnimationWith();
            Assert.IsFalse(empty.GetEnumerator().MoveNext());
        }

        [Test]
        public void AddClipWithoutFramesAddsTheWholeClipItself()
        {
            Animation animation = AnimationWith();
            AnimationClip walk = ClipOfValue("Walk", AnimationCurve.Linear(0, 0, 1, 1));
            animation.AddClip(walk, "Walk");
            Assert.AreEqual(walk, animation.GetClip("Walk"), "the whole range (-2^31 to 2^31-1) under its own name is the clip itself");
            animation.AddClip(walk, "Copy");
            Assert.AreNotEqual(walk, animation.GetClip("Copy"));
            Keep(animation.GetClip("Copy"));
            Assert.AreEqual(2, animation.GetClipCount());
        }

        [Test]
        public void QueuedPlayReturnsTheCloneAndCullingSettersReadBack()
        {
            Animation animation = AnimationWith("Walk");
            animation.Play("Walk");
            Assert.IsTrue(animation.isPlaying);
            AnimationState clone = animation.PlayQueued("Walk");
            Assert.IsNotNull(clone);
            Assert.IsNull(animation.PlayQueued("missing"));
            animation.Stop();
            Assert.IsFalse(animation.IsPlaying("Walk"));

            animation.animateOnlyIfVisible = true;
            Assert.AreEqual(AnimationCullingType.BasedOnRenderers, animation.cullingType);
            animation.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 2, 2));
            Assert.AreEqual(AnimationCullingType.BasedOnUserBounds, animation.cullingType);
            Assert.AreEqual(1.0f, animation.localBounds.extents.x, 1e-6f);
        }

        [Test]
        public void ScriptFieldFollowsItsCurveAcrossACollection()
        {
            Animation animation = AnimationWith();
            AnimatedValue target = animation.gameObject.AddComponent<AnimatedValue>();
            AnimationClip clip = Keep(new AnimationClip());
            clip.name = "Value";
            clip.SetCurve("", typeof(AnimatedValue), "value", AnimationCurve.Linear(0, 0, 1, 10));
            animation.AddClip(clip, "Value");
            animation.Play("Value");
            animation["Value"].normalizedTime = 0.25f;
            animation.Sample();
            Assert.AreEqual(2.5f, target.value, 1e-4f);

            // Move the script object: the binding holds a handle and an offset, not an address.
            for (int i = 0; i < 3; ++i)
            {
                var garbage = new List<byte[]>();
                for (int j = 0; j < 1000; ++j)
                    garbage.Add(new byte[64]);
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
            animation["Value"].normalizedTime = 0.75f;
            animation.Sample();
            Assert.AreEqual(7.5f, target.value, 1e-4f);
            Assert.AreEqual(0.0f, target.other);

            // A destroyed target is noticed and rebound before anything is written.
            Object.DestroyImmediate(target);
            AnimatedValue replacement = animation.gameObject.AddComponent<AnimatedValue>();
            animation.Sample();
            Assert.AreEqual(7.5f, replacement.value, 1e-4f);
        }

        static int ReferenceCrc32(byte[] bytes)
        {
            uint crc = 0xFFFFFFFF;
            foreach (byte b in bytes)
            {
                crc ^= b;
                for (int k = 0; k < 8; ++k)
                    crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
            }
            return unchecked((int)~crc);
        }

        [Test]
        public void StringToHashIsTheCrc32OfTheName()
        {
            Assert.AreEqual(0, Animator.StringToHash(null));
            Assert.AreEqual(0, Animator.StringToHash(""));
            Assert.AreEqual(unchecked((int)0x352441C2), Animator.StringToHash("abc"));
            foreach (string name in new[] { "abc", "Base Layer.Run", "GravityWeight", "\u00e9t\u00e9" })
                Assert.AreEqual(ReferenceCrc32(Encoding.UTF8.GetBytes(name)), Animator.StringToHash(name), name);
        }
    }
}
