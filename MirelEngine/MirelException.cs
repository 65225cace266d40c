using System;
using System.Runtime.Serialization;

namespace MirelEngine
{
    // The exception the engine raises for a bad value handed to it by a script.
    [Serializable]
    public class MirelException : SystemException
    {
        const int Result = unchecked((int)0x80004003);

        public MirelException() : base("A Mirel Runtime error occurred!")
        {
            HResult = Result;
        }

        public MirelException(string message) : base(message)
        {
            HResult = Result;
        }

        public MirelException(string message, Exception innerException) : base(message, innerException)
        {
            HResult = Result;
        }

        protected MirelException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }
    }
}
