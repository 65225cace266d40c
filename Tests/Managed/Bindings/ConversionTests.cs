using System;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // Wrapper-to-object conversions as a binding sees them: missing, destroyed and foreign objects.
    [TestFixture]
    public class ConversionTests
    {
        [Test]
        public void CheckedConversionRaisesAnEmptyNullReferenceForMissingAndDestroyedObjects()
        {
            GameObject live = Native.NewGameObject();
            Assert.AreEqual(live.GetInstanceID(), Native.CheckedGameObjectID(live));

            var missing = Assert.Throws<NullReferenceException>(() => Native.CheckedGameObjectID(null));
            Assert.AreEqual("", missing.Message);

            Native.DestroyNative(live);
            var destroyed = Assert.Throws<NullReferenceException>(() => Native.CheckedGameObjectID(live));
            Assert.AreEqual("", destroyed.Message);
        }

        [Test]
        public void UncheckedConversionTreatsDestroyedAsNull()
        {
            GameObject gameObject = Native.NewGameObject();
            Native.DestroyNative(gameObject);
            Assert.AreEqual(0, Native.UncheckedComponentID(gameObject));
            Assert.AreEqual(0, Native.UncheckedComponentID(null));
        }

        [Test]
        public void AWrapperWithoutItsPointerResolvesByIDAndPassesTheClassTest()
        {
            GameObject gameObject = Native.NewGameObject();
            Native.ClearCachedPtr(gameObject);
            Assert.AreEqual(gameObject.GetInstanceID(), Native.CheckedGameObjectID(gameObject), "resolved through its ID");
            Native.ClearCachedPtr(gameObject);
            Assert.AreEqual(0, Native.UncheckedComponentID(gameObject), "a game object is no component");
            var notAComponent = Assert.Throws<NullReferenceException>(() => Native.ComponentGameObjectID(gameObject));
            Assert.AreEqual("", notAComponent.Message);
            Native.DestroyNative(gameObject);
        }
    }
}
