using MirelEngine;

// The device-type code (1 small iPhone, 2 web player, 3 iPad, 4 960x640 iPhone, 5 desktop,
// 6 Android, 7 1136x640 iPhone), computed once per process, and the questions asked of it.
public class DeviceInfo : MonoBehaviour
{
    // The names of the device-type codes, for IsDeviceTypeName.
    enum DeviceType
    {
        None = 0,
        IPhone = 1,
        WebPlayer = 2,
        IPad = 3,
        IPhoneRetina = 4,
        Desktop = 5,
        Android = 6,
        IPhoneTall = 7,
        Console = 8,
        Other = 10,
    }

    // The first call's answer holds for the whole process: a later resize does not change it.
    static bool s_Computed;
    static int s_DeviceType;

    public static int GetDeviceType()
    {
        if (s_Computed)
            return s_DeviceType;
        int code;
        if (Application.platform == 8)
        {
            int w = Screen.width, h = Screen.height;
            if (w == 480 || w == 320)
                code = 1;
            else if ((w == 960 && h == 640) || (w == 640 && h == 960))
                code = 4;
            else if (w == 1024 || w == 768 || w == 2048 || w == 1536)
                code = 3;
            else if ((w == 1136 && h == 640) || (w == 640 && h == 1136))
                code = 7;
            else
                code = 1;
        }
        else if (Application.platform == 11)
            code = 6;
        else if (Application.platform == 5 || Application.platform == 3)
            code = 2;
        else
            code = 5;
        s_DeviceType = code;
        s_Computed = true;
        return code;
    }

    public static bool IsAndroid() { return GetDeviceType() == 6; }

    public static bool IsIOSDevice()
    {
        int type = GetDeviceType();
        return type == 3 || type == 1 || type == 4 || type == 7;
    }

    public static bool IsIPhone()
    {
        int type = GetDeviceType();
        return type == 1 || type == 4 || type == 7;
    }

    public static bool IsSmallIPhone()
    {
        int type = GetDeviceType();
        return type == 1 || type == 4;
    }

    public static bool IsIPad() { return GetDeviceType() == 3; }
    public static bool IsTallIPhone() { return GetDeviceType() == 7; }
    public static bool IsRetinaIPad() { return GetDeviceType() == 3 && (Screen.width == 2048 || Screen.height == 2048); }

    public static bool IsMobile()
    {
        int type = GetDeviceType();
        return type == 3 || type == 1 || type == 4 || type == 7 || type == 6;
    }

    public static bool IsOldDevice()
    {
        if (!IsMobile())
            return false;
        switch (iPhone.generation)
        {
            case 7: case 1: case 2: case 8: case 3: case 4: case 5: case 6: case 9: return true;
            default: return false;
        }
    }

    public static bool IsNewDevice()
    {
        if (!IsIOSDevice())
            return false;
        int generation = iPhone.generation;
        return generation == 16 || generation == 14 || generation == 13;
    }

    static bool IsAndroidWithAspect(int aspect) { return GetDeviceType() == 6 && AspectRatio.GetAspectCode() == aspect; }

    public static bool Is16By9() { return IsTallIPhone() || IsAndroidWithAspect(169); }
    public static bool Is4By3() { return IsIPad() || IsAndroidWithAspect(43); }
    public static bool Is3By2() { return IsSmallIPhone() || IsAndroidWithAspect(32); }
    public static bool IsAndroid16By10() { return IsAndroidWithAspect(1610); }
    public static bool IsAndroid5By3() { return IsAndroidWithAspect(53); }
    public static bool IsAndroid17By10() { return IsAndroidWithAspect(1710); }

    public static bool IsDeviceTypeName(string text)
    {
        GetDeviceType();
        return text == DeviceType.Desktop.ToString() || text == DeviceType.Android.ToString() ||
               text == DeviceType.Other.ToString() || text == DeviceType.Console.ToString();
    }
}
