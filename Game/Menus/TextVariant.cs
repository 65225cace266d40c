using System;

// A text for one device type.
[Serializable]
public class TextVariant
{
    public string text;
    public int deviceType;
}
