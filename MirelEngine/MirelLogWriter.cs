using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace MirelEngine
{
    // The runtime console's output once Init has run: everything scripts and the class libraries
    // write to the console reaches the engine console unchanged.
    public sealed class MirelLogWriter : TextWriter
    {
        public static void Init()
        {
            Console.SetOut(new MirelLogWriter());
        }

        public override Encoding Encoding
        {
            get { return Encoding.UTF8; }
        }

        public override void Write(char value)
        {
            WriteStringToMirelLog(value.ToString());
        }

        public override void Write(string s)
        {
            WriteStringToMirelLog(s);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteStringToMirelLog(string s);
    }
}
