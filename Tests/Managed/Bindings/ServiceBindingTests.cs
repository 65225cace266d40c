using System;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // The small service classes: operation handles, the console writer, layer names, resources.
    [TestFixture]
    public class ServiceBindingTests
    {
        static AsyncOperation HandleWithoutOperation()
        {
            var constructor = typeof(AsyncOperation).GetConstructor(BindingFlags.Instance | BindingFlags.NonPublic, null,
                                                                    Type.EmptyTypes, null);
            Assert.IsNotNull(constructor);
            return (AsyncOperation)constructor.Invoke(null);
        }

        [Test]
        public void AHandleWithoutOperationRaisesAnEmptyNullReference()
        {
            AsyncOperation handle = HandleWithoutOperation();
            var destroy = typeof(AsyncOperation).GetMethod("InternalDestroy", BindingFlags.Instance | BindingFlags.NonPublic);
            TestDelegate[] calls = {
                () => { bool done = handle.isDone; },
                () => { float progress = handle.progress; },
                () => { handle.priority = 2; },
                () => { bool allowed = handle.allowSceneActivation; },
                () => {
                    try { destroy.Invoke(handle, null); }
                    catch (TargetInvocationException e) { throw e.InnerException; }
                },
            };
            foreach (TestDelegate call in calls)
            {
                var e = Assert.Throws<NullReferenceException>(call);
                Assert.AreEqual("", e.Message);
            }
        }

        [Test]
        public void ReleasingAnOperationTwiceRaisesInsteadOfReleasingAgain()
        {
            AsyncOperation request = Application.RequestUserAuthorization(8);
            var destroy = typeof(AsyncOperation).GetMethod("InternalDestroy", BindingFlags.Instance | BindingFlags.NonPublic);
            destroy.Invoke(request, null);
            var e = Assert.Throws<TargetInvocationException>(() => destroy.Invoke(request, null));
            Assert.IsInstanceOf<NullReferenceException>(e.InnerException);
            Application.ReplyToUserAuthorizationRequest(false);
        }

        [Test]
        public void TheLogWriterPrintsTextUnchanged()
        {
            Native.WatchConsole();
            string console;
            try
            {
                MirelLogWriter.WriteStringToMirelLog("100% done %s %d");
                MirelLogWriter.WriteStringToMirelLog(null);
                var writer = new MirelLogWriter();
                writer.Write('!');
                writer.Write(" next");
            }
            finally
            {
                console = Native.UnwatchConsole();
            }
            Assert.AreEqual("100% done %s %d! next", console);
        }

        [Test]
        public void ResourcesLoadRaisesForANullTypeBeforeLookingAtThePath()
        {
            var e = Assert.Throws<NullReferenceException>(() => Resources.Load("anything", null));
            Assert.AreEqual("(null)", e.Message);
            Assert.IsNull(Resources.Load("nothing/here"), "no resource has that path");
        }
    }
}
