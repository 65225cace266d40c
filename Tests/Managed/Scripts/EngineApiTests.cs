using System;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    [TestFixture]
    public class EngineApiTests
    {
        [Test]
        public void WaitForSecondsKeepsItsSecondsInTheFirstField()
        {
            var field = typeof(WaitForSeconds).GetFields(System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic);
            Assert.AreEqual(1, field.Length);
            Assert.AreEqual(typeof(float), field[0].FieldType);
            Assert.AreEqual(2.5f, (float)field[0].GetValue(new WaitForSeconds(2.5f)));
        }

        [Test]
        public void MirelExceptionCarriesTheEngineResultCode()
        {
            Assert.AreEqual(unchecked((int)0x80004003), new MirelException("m").HResult);
            Assert.AreEqual(unchecked((int)0x80004003), new MirelException().HResult);
            Assert.AreEqual("inner", new MirelException("m", new Exception("inner")).InnerException.Message);
        }

        [Test]
        public void ARaisedMirelExceptionIsCutToTheMessageBuffer()
        {
            var caught = Assert.Throws<MirelException>(() => Native.RaiseMirelExceptionOfLength(6000));
            Assert.AreEqual(5119, caught.Message.Length);
            caught = Assert.Throws<MirelException>(() => Native.RaiseMirelExceptionOfLength(12));
            Assert.AreEqual(new string('x', 12), caught.Message);
        }

        [Test]
        public void ARaisedNullReferenceReachesTheScript()
        {
            var caught = Assert.Throws<NullReferenceException>(() => Native.RaiseNullReference());
            Assert.AreEqual("(null)", caught.Message);
        }

        [Test]
        public void StringsCrossTheBoundaryUnchanged()
        {
            string[] cases = { "", "plain", new string('a', 256), new string('b', 257), "grüße, 日本", "tab\tline\n" };
            foreach (string text in cases)
                Assert.AreEqual(text, Native.RoundTripString(text), "length " + text.Length);
            Assert.AreEqual("", Native.RoundTripString(null));
        }

        [Test]
        public void ExceptionTextNamesTheClassMessageAndScriptLocation()
        {
            string text = null;
            try
            {
                throw new InvalidOperationException("broken");
            }
            catch (Exception e)
            {
                text = StackTraceUtility.ExtractStringFromException(e);
            }
            StringAssert.StartsWith("InvalidOperationException: broken\n", text);
            StringAssert.Contains("MirelTests.EngineApiTests:ExceptionTextNamesTheClassMessageAndScriptLocation()", text);
            StringAssert.Contains("(at ", text);
            StringAssert.Contains("EngineApiTests.cs:", text);
        }

        [Test]
        public void InnerExceptionsAreReportedAsRethrows()
        {
            string text = StackTraceUtility.ExtractStringFromException(new InvalidOperationException("outer", new ArgumentException("inner")));
            StringAssert.StartsWith("ArgumentException: inner\n", text);
            StringAssert.Contains("Rethrow as InvalidOperationException: outer", text);
        }

        [Test]
        public void ANewWrapperHasNoInstanceID()
        {
            Assert.AreEqual(0, new MirelEngine.Object().GetInstanceID());
        }
    }
}
