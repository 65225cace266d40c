using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Text;
using System.Threading;
using MirelEngine;

// A recording stand-in for the social API's Game Center classes: the 22 internal calls are
// declared as the engine binds them, and every method the engine calls by name records itself
// with its arguments, the recorder's frame and, when it ran off the main thread, a mark saying so.
namespace MirelEngine.SocialPlatforms.GameCenter
{
    public class GameCenterPlatform
    {
        public static readonly List<string> Calls = new List<string>();
        // Set by the host's frame loop (the scene script's Update, or the test).
        public static int Frame;
        public static int MainThreadId = -1;
        // Also print each call to the log (the game test reads it there).
        public static bool Print;

        public static void MarkMainThread()
        {
            MainThreadId = Thread.CurrentThread.ManagedThreadId;
        }

        public static void Clear()
        {
            Calls.Clear();
        }

        public static string Joined()
        {
            return string.Join("\n", Calls.ToArray());
        }

        internal static void Record(string call)
        {
            string line = call + " @" + Frame;
            if (Thread.CurrentThread.ManagedThreadId != MainThreadId)
                line += " off-main-thread";
            Calls.Add(line);
            if (Print)
                Debug.Log("GameCenter call " + line);
        }

        internal static string Describe(Texture2D image)
        {
            return image == null ? "null" : "image " + image.width + "x" + image.height;
        }

        internal static string Describe(GcScoreData s)
        {
            return "{" + s.m_Category + " " + ((long)s.m_ValueHigh << 32 | (uint)s.m_ValueLow) + " '" + s.m_FormattedValue + "' " + s.m_PlayerID + " #" + s.m_Rank + "}";
        }

        internal static string Describe(GcScoreData[] scores)
        {
            if (scores == null)
                return "null";
            StringBuilder text = new StringBuilder("[");
            for (int i = 0; i < scores.Length; ++i)
                text.Append(i == 0 ? "" : ", ").Append(Describe(scores[i]));
            return text.Append("]").ToString();
        }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Internal_Authenticate();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool Internal_Authenticated();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string Internal_UserName();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string Internal_UserID();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool Internal_Underage();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Texture2D Internal_UserImage();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Internal_LoadFriends();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Internal_LoadAchievementDescriptions();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Internal_LoadAchievements();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Internal_ReportProgress(string id, double progress);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Internal_ReportScore(long score, string category);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Internal_LoadScores(string category);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Internal_ShowAchievementsUI();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Internal_ShowLeaderboardUI();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Internal_LoadUsers(string[] userIds);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Internal_ResetAllAchievements();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Internal_ShowDefaultAchievementBanner(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Internal_ShowSpecificLeaderboardUI(string leaderboardID, int timeScope);

        static void AuthenticateCallbackWrapper(int result) { Record("AuthenticateCallbackWrapper(" + result + ")"); }
        static void FriendsCallbackWrapper(int result) { Record("FriendsCallbackWrapper(" + result + ")"); }
        static void ClearFriends(int count) { Record("ClearFriends(" + count + ")"); }
        static void ClearUsers(int count) { Record("ClearUsers(" + count + ")"); }
        static void SetFriends(GcUserProfileData data, int index) { Record("SetFriends(" + data + ", " + index + ")"); }
        static void SetUser(GcUserProfileData data, int index) { Record("SetUser(" + data + ", " + index + ")"); }
        static void SetFriendImage(Texture2D image, int index) { Record("SetFriendImage(" + Describe(image) + ", " + index + ")"); }
        static void SetUserImage(Texture2D image, int index) { Record("SetUserImage(" + Describe(image) + ", " + index + ")"); }
        static void TriggerFriendsCallbackWrapper(int result) { Record("TriggerFriendsCallbackWrapper(" + result + ")"); }
        // Declared as the managed API declares it: with an integer it ignores.
        static void TriggerUsersCallbackWrapper(int ignored) { Record("TriggerUsersCallbackWrapper(" + ignored + ")"); }
        static void ClearAchievementDescriptions(int count) { Record("ClearAchievementDescriptions(" + count + ")"); }
        static void SetAchievementDescription(GcAchievementDescriptionData data, int index)
        {
            Record("SetAchievementDescription(" + data + ", " + index + ")");
        }
        static void SetAchievementDescriptionImage(Texture2D image, int index)
        {
            Record("SetAchievementDescriptionImage(" + Describe(image) + ", " + index + ")");
        }
        static void TriggerAchievementDescriptionCallback() { Record("TriggerAchievementDescriptionCallback()"); }
        static void AchievementCallbackWrapper(GcAchievementData[] result)
        {
            StringBuilder text = new StringBuilder("AchievementCallbackWrapper([");
            for (int i = 0; result != null && i < result.Length; ++i)
                text.Append(i == 0 ? "" : ", ").Append(result[i]);
            Record(text.Append(result == null ? "null])" : "])").ToString());
        }
        static void ProgressCallbackWrapper(int result) { Record("ProgressCallbackWrapper(" + result + ")"); }
        static void TriggerResetAchievementCallback(int result) { Record("TriggerResetAchievementCallback(" + result + ")"); }
        static void ScoreCallbackWrapper(int result) { Record("ScoreCallbackWrapper(" + result + ")"); }
        static void ScoreLoaderCallbackWrapper(GcScoreData[] scores) { Record("ScoreLoaderCallbackWrapper(" + Describe(scores) + ")"); }
        static void LeaderboardCallbackWrapper(int result) { Record("LeaderboardCallbackWrapper(" + result + ")"); }
    }

    public class GcLeaderboard
    {
        // The native record's address, written by the engine.
        IntPtr m_InternalLeaderboard = IntPtr.Zero;
        public readonly string Name;

        public GcLeaderboard(string name)
        {
            Name = name;
        }

        public IntPtr Address { get { return m_InternalLeaderboard; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Internal_LoadScores(string category, int from, int count, int playerScope, int timeScope);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Internal_LoadScoresWithUsers(string category, int timeScope, string[] userIDs);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Loading();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Dispose();

        void SetScores(GcScoreData[] data) { GameCenterPlatform.Record(Name + ".SetScores(" + GameCenterPlatform.Describe(data) + ")"); }
        void SetLocalScore(GcScoreData data) { GameCenterPlatform.Record(Name + ".SetLocalScore(" + GameCenterPlatform.Describe(data) + ")"); }
        void SetMaxRange(uint maxRange) { GameCenterPlatform.Record(Name + ".SetMaxRange(" + maxRange + ")"); }
        void SetTitle(string title) { GameCenterPlatform.Record(Name + ".SetTitle('" + title + "')"); }
    }

    public struct GcUserProfileData
    {
        public string userName;
        public string userID;
        public int isFriend;
        public Texture2D image;

        public override string ToString()
        {
            return "{" + userName + " " + userID + " friend " + isFriend + " " + GameCenterPlatform.Describe(image) + "}";
        }
    }

    public struct GcAchievementDescriptionData
    {
        public string m_Identifier;
        public string m_Title;
        public Texture2D m_Image;
        public string m_AchievedDescription;
        public string m_UnachievedDescription;
        public int m_Hidden;
        public int m_Points;

        public override string ToString()
        {
            return "{" + m_Identifier + " '" + m_Title + "' " + GameCenterPlatform.Describe(m_Image) + " '" + m_AchievedDescription +
                   "' '" + m_UnachievedDescription + "' hidden " + m_Hidden + " points " + m_Points + "}";
        }
    }

    public struct GcAchievementData
    {
        public string m_Identifier;
        public double m_PercentCompleted;
        public int m_Completed;
        public int m_Hidden;
        public int m_LastReportedDate;

        public override string ToString()
        {
            return "{" + m_Identifier + " " + m_PercentCompleted + "% completed " + m_Completed + " hidden " + m_Hidden + " date " +
                   m_LastReportedDate + "}";
        }
    }

    public struct GcScoreData
    {
        public string m_Category;
        public int m_ValueLow;
        public int m_ValueHigh;
        public int m_Date;
        public string m_FormattedValue;
        public string m_PlayerID;
        public int m_Rank;
    }
}
