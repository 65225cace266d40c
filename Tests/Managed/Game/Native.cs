using System.Globalization;
using System.Runtime.CompilerServices;
using System.Threading;

namespace MirelGameTests
{
    // The test bed's helpers for native state the game scripts then read.
    internal static class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern MirelEngine.TextAsset NewTextAsset(string text);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string RunCulture();
        // The game's alert entry points called since the last take, ";"-separated: "ShowAlert(1)",
        // "LaunchGameCenter".
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string TakeNativeAlertCalls();
        // The cross-promotion entry points called since the last take, ";"-separated, arguments
        // "|"-separated: "Open|<hash>|<token>|<secret>|<udid>", "Content|...|<placement>|<flag>",
        // "Cancel|<hash>", "SetOptOut|<0 or 1>".
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string TakePromoNestCalls();
        // What Application.isEditor answers from now on (false at the start).
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void AnswerEditor(bool editor);
    }

    // The host puts the whole run in one culture before the tests, as a player's device would be.
    public static class RunCulture
    {
        public static void Use(string name)
        {
            CultureInfo culture = CultureInfo.GetCultureInfo(name);
            CultureInfo.DefaultThreadCurrentCulture = culture;
            CultureInfo.DefaultThreadCurrentUICulture = culture;
            Thread.CurrentThread.CurrentCulture = culture;
            Thread.CurrentThread.CurrentUICulture = culture;
        }
    }
}
