using System;

namespace MirelEngine
{
    // Raised when the preference store refuses a value.
    public class PlayerPrefsException : Exception
    {
        public PlayerPrefsException(string error) : base(error)
        {
        }
    }
}
