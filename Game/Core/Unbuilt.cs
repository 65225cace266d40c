using System;

// A member whose body the game does not have yet throws this, naming its class and member, so
// that a call that reaches one says exactly what is missing.
public static class Unbuilt
{
    public static NotImplementedException Member(string className, string member)
    {
        return new NotImplementedException(className + "." + member + " is not built yet");
    }
}
