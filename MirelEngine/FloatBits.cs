using System.Runtime.InteropServices;

namespace MirelEngine
{
    // The raw bit pattern of a float, for the value types' hash codes: unlike float.GetHashCode it
    // tells 0 from -0, and it allocates nothing.
    [StructLayout(LayoutKind.Explicit)]
    internal struct FloatBits
    {
        [FieldOffset(0)] float m_Float;
        [FieldOffset(0)] int m_Int;

        public static int Of(float value)
        {
            FloatBits bits = new FloatBits();
            bits.m_Int = 0;
            bits.m_Float = value;
            return bits.m_Int;
        }
    }
}
