using System.Runtime.InteropServices;
using MirelEngine;

// Game Center's managed lower layer: one call per native entry point, made only on the handheld
// player. Its native half answers every request by a message to the manager object
// "GameCenterManager" (GameCenterManager.cs); off the handheld player each call does nothing and
// answers false or the empty text.
public static class GameCenterBinding
{
    public const string ManagerName = "GameCenterManager";
    const int HandheldPlayerPlatform = 8;

    [DllImport("__Internal")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool _gameCenterIsGameCenterAvailable();
    [DllImport("__Internal")]
    static extern void _gameCenterAuthenticateLocalPlayer();
    [DllImport("__Internal")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool _gameCenterIsPlayerAuthenticated();
    [DllImport("__Internal")]
    static extern string _gameCenterPlayerAlias();
    [DllImport("__Internal")]
    static extern string _gameCenterPlayerIdentifier();
    [DllImport("__Internal")]
    [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool _gameCenterIsUnderage();
    [DllImport("__Internal")]
    static extern void _gameCenterRetrieveFriends([MarshalAs(UnmanagedType.Bool)] bool loadProfileImages);
    [DllImport("__Internal")]
    static extern void _gameCenterLoadPlayerData(string playerIds, [MarshalAs(UnmanagedType.Bool)] bool loadProfileImages);
    [DllImport("__Internal")]
    static extern void _gameCenterLoadProfilePhotoForLocalPlayer();
    [DllImport("__Internal")]
    static extern void _gameCenterLoadLeaderboardLeaderboardTitles();
    [DllImport("__Internal")]
    static extern void _gameCenterReportScore(long score, string leaderboardId);
    [DllImport("__Internal")]
    static extern void _gameCenterShowLeaderboardWithTimeScope(int timeScope);
    [DllImport("__Internal")]
    static extern void _gameCenterShowLeaderboardWithTimeScopeAndLeaderboardId(int timeScope, string leaderboardId);
    [DllImport("__Internal")]
    static extern void _gameCenterRetrieveScores([MarshalAs(UnmanagedType.Bool)] bool friendsOnly, int timeScope,
                                                 int start, int length);
    [DllImport("__Internal")]
    static extern void _gameCenterRetrieveScoresForLeaderboard([MarshalAs(UnmanagedType.Bool)] bool friendsOnly,
                                                               int timeScope, int start, int length, string leaderboardId);
    [DllImport("__Internal")]
    static extern void _gameCenterRetrieveScoresForPlayerId(string playerId);
    [DllImport("__Internal")]
    static extern void _gameCenterRetrieveScoresForPlayerIdAndLeaderboard(string playerId, string leaderboardId);
    [DllImport("__Internal")]
    static extern void _gameCenterReportAchievement(string identifier, float percentComplete);
    [DllImport("__Internal")]
    static extern void _gameCenterGetAchievements();
    [DllImport("__Internal")]
    static extern void _gameCenterResetAchievements();
    [DllImport("__Internal")]
    static extern void _gameCenterShowAchievements();
    [DllImport("__Internal")]
    static extern void _gameCenterRetrieveAchievementMetadata();
    [DllImport("__Internal")]
    static extern void _gameCenterShowCompletionBannerForAchievements();

    static bool OnDevice { get { return Application.platform == HandheldPlayerPlatform; } }

    public static bool isGameCenterAvailable()
    {
        return OnDevice && _gameCenterIsGameCenterAvailable();
    }

    public static void authenticateLocalPlayer()
    {
        if (OnDevice)
            _gameCenterAuthenticateLocalPlayer();
    }

    public static bool isPlayerAuthenticated()
    {
        return OnDevice && _gameCenterIsPlayerAuthenticated();
    }

    // The signed-in player's alias; the empty text when there is none. Outside input: shown, never
    // made into a file name, key or address.
    public static string playerAlias()
    {
        return OnDevice ? (_gameCenterPlayerAlias() ?? "") : "";
    }

    public static string playerIdentifier()
    {
        return OnDevice ? (_gameCenterPlayerIdentifier() ?? "") : "";
    }

    public static bool isUnderage()
    {
        return OnDevice && _gameCenterIsUnderage();
    }

    public static void retrieveFriends(bool loadProfileImages)
    {
        if (OnDevice)
            _gameCenterRetrieveFriends(loadProfileImages);
    }

    // The native half receives one text, the identifiers with "," between them.
    public static void loadPlayerData(string[] playerIdList, bool loadProfileImages)
    {
        string joined = string.Join(",", playerIdList ?? new string[0]);
        if (OnDevice)
            _gameCenterLoadPlayerData(joined, loadProfileImages);
    }

    public static void loadProfilePhotoForLocalPlayer()
    {
        if (OnDevice)
            _gameCenterLoadProfilePhotoForLocalPlayer();
    }

    public static void loadLeaderboardLeaderboardTitles()
    {
        if (OnDevice)
            _gameCenterLoadLeaderboardLeaderboardTitles();
    }

    public static void reportScore(long score, string leaderboardId)
    {
        if (OnDevice)
            _gameCenterReportScore(score, leaderboardId);
    }

    public static void showLeaderboardWithTimeScope(int timeScope)
    {
        if (OnDevice)
            _gameCenterShowLeaderboardWithTimeScope(timeScope);
    }

    public static void showLeaderboardWithTimeScopeAndLeaderboardId(int timeScope, string leaderboardId)
    {
        if (OnDevice)
            _gameCenterShowLeaderboardWithTimeScopeAndLeaderboardId(timeScope, leaderboardId);
    }

    public static void retrieveScores(bool friendsOnly, int timeScope, int start, int length)
    {
        if (OnDevice)
            _gameCenterRetrieveScores(friendsOnly, timeScope, start, length);
    }

    public static void retrieveScoresForLeaderboard(bool friendsOnly, int timeScope, int start, int length, string leaderboardId)
    {
        if (OnDevice)
            _gameCenterRetrieveScoresForLeaderboard(friendsOnly, timeScope, start, length, leaderboardId);
    }

    public static void retrieveScoresForPlayerId(string playerId)
    {
        if (OnDevice)
            _gameCenterRetrieveScoresForPlayerId(playerId);
    }

    public static void retrieveScoresForPlayerIdAndLeaderboard(string playerId, string leaderboardId)
    {
        if (OnDevice)
            _gameCenterRetrieveScoresForPlayerIdAndLeaderboard(playerId, leaderboardId);
    }

    public static void reportAchievement(string identifier, float percentComplete)
    {
        if (OnDevice)
            _gameCenterReportAchievement(identifier, percentComplete);
    }

    public static void getAchievements()
    {
        if (OnDevice)
            _gameCenterGetAchievements();
    }

    public static void resetAchievements()
    {
        if (OnDevice)
            _gameCenterResetAchievements();
    }

    public static void showAchievements()
    {
        if (OnDevice)
            _gameCenterShowAchievements();
    }

    public static void retrieveAchievementMetadata()
    {
        if (OnDevice)
            _gameCenterRetrieveAchievementMetadata();
    }

    public static void showCompletionBannerForAchievements()
    {
        if (OnDevice)
            _gameCenterShowCompletionBannerForAchievements();
    }
}
