using System;
using System.Collections;
using System.Runtime.CompilerServices;
using MirelEngine;

namespace MirelTests
{
    // Internal calls the test host registers.
    public static class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseMirelExceptionOfLength(int length);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseNullReference();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string RoundTripString(string text);
    }

    // Targets of the host's invocation tests.
    public class InvocationProbe
    {
        public static int s_Calls;
        public static int s_LastInt;
        public static string s_LastString;

        public static int Add(int a, int b) { ++s_Calls; return a + b; }
        public static float Half(float value) { ++s_Calls; return value * 0.5f; }
        public static bool Not(bool value) { ++s_Calls; return !value; }
        public static string Echo(string text) { ++s_Calls; s_LastString = text; return text; }
        public static int Length(string text) { ++s_Calls; return text == null ? -1 : text.Length; }
        public static bool IsProbe(InvocationProbe probe) { ++s_Calls; return probe != null; }
        public static void Count() { ++s_Calls; }
        public static void Throw() { ++s_Calls; throw new InvalidOperationException("probe failure"); }
        public static void ThrowNested() { ++s_Calls; throw new InvalidOperationException("outer", new ArgumentException("inner")); }

        public int m_Value = 7;
        public void Bump() { ++s_Calls; ++m_Value; }
        public void BumpThenThrow() { ++s_Calls; ++m_Value; throw new ArgumentException("instance failure"); }
        public int Value() { ++s_Calls; return m_Value; }
        public bool IsSeven() { return m_Value == 7; }

        public InvocationProbe() { }
        public InvocationProbe(int value) { m_Value = value; }
    }

    public class ConstructorProbe
    {
        public static int s_Constructed;
        public int m_Field;
        public ConstructorProbe() { ++s_Constructed; m_Field = 11; }
    }

    public class ThrowingConstructorProbe
    {
        public ThrowingConstructorProbe() { throw new NotSupportedException("no construction"); }
    }

    // Lookup shapes for the method registry.
    public class RegistryBase
    {
        public void OnlyInBase() { }
        public virtual int Shadowed() { return 1; }
    }

    public class RegistryDerived : RegistryBase
    {
        public static void Foo() { }
        public void Bar() { }
        public static void Bar(int value) { }
        public override int Shadowed() { return 2; }
    }

    // A behaviour whose Update throws: the engine must log it and carry on.
    public class ThrowingBehaviour : MonoBehaviour
    {
        public static int s_Updates;
        void Update()
        {
            ++s_Updates;
            throw new InvalidOperationException("Update failed on purpose");
        }
    }

    // Empty Update for the dispatch benchmark.
    public class EmptyUpdateBehaviour : MonoBehaviour
    {
        public void Update() { }
    }
}
