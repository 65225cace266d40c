using MirelEngine;

// The device-type code (1 small iPhone, 2 web player, 3 iPad, 4 960x640 iPhone, 5 desktop,
// 6 Android, 7 1136x640 iPhone), computed once per process, and the questions asked of it.
public class DeviceInfo : MonoBehaviour
{
    public static int GetDeviceType() { throw Unbuilt.Member("DeviceInfo", "GetDeviceType"); }
    public static bool IsAndroid() { throw Unbuilt.Member("DeviceInfo", "IsAndroid"); }
    public static bool IsIOSDevice() { throw Unbuilt.Member("DeviceInfo", "IsIOSDevice"); }
    public static bool IsIPhone() { throw Unbuilt.Member("DeviceInfo", "IsIPhone"); }
    public static bool IsSmallIPhone() { throw Unbuilt.Member("DeviceInfo", "IsSmallIPhone"); }
    public static bool IsIPad() { throw Unbuilt.Member("DeviceInfo", "IsIPad"); }
    public static bool IsTallIPhone() { throw Unbuilt.Member("DeviceInfo", "IsTallIPhone"); }
    public static bool IsRetinaIPad() { throw Unbuilt.Member("DeviceInfo", "IsRetinaIPad"); }
    public static bool IsMobile() { throw Unbuilt.Member("DeviceInfo", "IsMobile"); }
    public static bool IsOldDevice() { throw Unbuilt.Member("DeviceInfo", "IsOldDevice"); }
    public static bool IsNewDevice() { throw Unbuilt.Member("DeviceInfo", "IsNewDevice"); }
    public static bool Is16By9() { throw Unbuilt.Member("DeviceInfo", "Is16By9"); }
    public static bool Is4By3() { throw Unbuilt.Member("DeviceInfo", "Is4By3"); }
    public static bool Is3By2() { throw Unbuilt.Member("DeviceInfo", "Is3By2"); }
    public static bool IsAndroid16By10() { throw Unbuilt.Member("DeviceInfo", "IsAndroid16By10"); }
    public static bool IsAndroid5By3() { throw Unbuilt.Member("DeviceInfo", "IsAndroid5By3"); }
    public static bool IsAndroid17By10() { throw Unbuilt.Member("DeviceInfo", "IsAndroid17By10"); }
    public static bool IsDeviceTypeName(string text) { throw Unbuilt.Member("DeviceInfo", "IsDeviceTypeName"); }
}
