using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // Text or raw bytes stored as an asset.
    public class TextAsset : Object
    {
        // The contents as UTF-8 text, up to the first zero byte.
        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Every stored byte, zero bytes included.
        public extern byte[] bytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public override string ToString()
        {
            return text;
        }
    }
}
