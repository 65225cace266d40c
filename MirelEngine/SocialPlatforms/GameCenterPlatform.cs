using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace MirelEngine.SocialPlatforms.GameCenter
{
    // The raw records the engine writes. Their layout is the runtime's: the engine fills them
    // field by field in declaration order, so the order (not any byte offset) is the contract.
    public struct GcUserProfileData
    {
        public string userName;
        public string userID;
        public int isFriend;
        public Texture2D image;

        public UserProfile ToUserProfile()
        {
            return new UserProfile(userName, userID, isFriend == 1, 3, image);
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

        public AchievementDescription ToAchievementDescription()
        {
            return new AchievementDescription(m_Identifier, m_Title, m_Image, m_AchievedDescription, m_UnachievedDescription,
                                              m_Hidden != 0, m_Points);
        }
    }

    public struct GcAchievementData
    {
        public string m_Identifier;
        public double m_PercentCompleted;
        public int m_Completed;
        public int m_Hidden;
        public int m_LastReportedDate;

        public Achievement ToAchievement()
        {
            return new Achievement(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0,
                                   GameCenterPlatform.FromSeconds(m_LastReportedDate));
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

        // The high word carries the sign; the low word is taken unsigned.
        public long Value { get { return ((long)m_ValueHigh << 32) + (uint)m_ValueLow; } }

        public Score ToScore()
        {
            return new Score(m_Category, Value, m_PlayerID, GameCenterPlatform.FromSeconds(m_Date), m_FormattedValue, m_Rank);
        }
    }

    // The social platform on Game Center. Requests go to the engine at once; its answers come back
    // through the static wrappers below, called by name on the main thread, which convert the raw
    // records and call the one stored callback of their request kind.
    public class GameCenterPlatform : ISocialPlatform
    {
        static Action<bool> s_AuthenticateCallback;
        static Action<bool> s_FriendsCallback;
        static Action<IUserProfile[]> s_UsersCallback;
        static Action<IAchievementDescription[]> s_AchievementDescriptionLoaderCallback;
        static Action<IAchievement[]> s_AchievementLoaderCallback;
        static Action<bool> s_ProgressCallback;
        static Action<bool> s_ScoreCallback;
        static Action<IScore[]> s_ScoreLoaderCallback;
        static Action<bool> s_LeaderboardCallback;
        static Action<bool> s_ResetAchievements;

        static AchievementDescription[] s_AchievementDescriptions = new AchievementDescription[0];
        static UserProfile[] s_Friends = new UserProfile[0];
        static UserProfile[] s_Users = new UserProfile[0];
        static LocalUser s_LocalUser;
        // Loads in flight: an entry leaves when its load has finished or it is disposed, so the
        // list never holds more than the loads under way.
        static readonly List<GcLeaderboard> s_Leaderboards = new List<GcLeaderboard>();

        static readonly DateTime s_Epoch = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);

        internal static DateTime FromSeconds(int seconds)
        {
            return s_Epoch.AddSeconds(seconds);
        }

        // The number of leaderboard loads the platform keeps (the loads in flight).
        public static int LiveLeaderboardCount { get { return s_Leaderboards.Count; } }

        // A script's callback that throws must not stop the engine's delivery of the next answer.
        static void Deliver<T>(Action<T> callback, T value)
        {
            if (callback == null)
                return;
            try
            {
                callback(value);
            }
            catch (Exception e)
            {
                Debug.LogError("GameCenter: a callback threw " + e);
            }
        }

        bool VerifyAuthentication()
        {
            if (localUser.authenticated)
                return true;
            Debug.Log("Not authenticated to Game Center: the local user must authenticate first");
            return false;
        }

        public void Authenticate(ILocalUser user, Action<bool> callback)
        {
            s_AuthenticateCallback = callback;
            Internal_Authenticate();
        }

        public void LoadFriends(ILocalUser user, Action<bool> callback)
        {
            s_FriendsCallback = callback;
            Internal_LoadFriends();
        }

        public ILocalUser localUser
        {
            get
            {
                if (s_LocalUser == null)
                    s_LocalUser = new LocalUser();
                if (Internal_Authenticated() && s_LocalUser.id == SocialPlaceholders.UserID)
                    PopulateLocalUser();
                return s_LocalUser;
            }
        }

        static void PopulateLocalUser()
        {
            if (s_LocalUser == null)
                s_LocalUser = new LocalUser();
            s_LocalUser.SetAuthenticated(Internal_Authenticated());
            s_LocalUser.SetUserName(Internal_UserName());
            s_LocalUser.SetUserID(Internal_UserID());
            s_LocalUser.SetUnderage(Internal_Underage());
            s_LocalUser.SetImage(Internal_UserImage());
        }

        public void LoadAchievementDescriptions(Action<IAchievementDescription[]> callback)
        {
            if (!VerifyAuthentication())
            {
                Deliver(callback, new IAchievementDescription[0]);
                return;
            }
            s_AchievementDescriptionLoaderCallback = callback;
            Internal_LoadAchievementDescriptions();
        }

        public void ReportProgress(string id, double progress, Action<bool> callback)
        {
            if (!VerifyAuthentication())
            {
                Deliver(callback, false);
                return;
            }
            s_ProgressCallback = callback;
            Internal_ReportProgress(id, progress);
        }

        public void LoadAchievements(Action<IAchievement[]> callback)
        {
            if (!VerifyAuthentication())
            {
                Deliver(callback, new IAchievement[0]);
                return;
            }
            s_AchievementLoaderCallback = callback;
            Internal_LoadAchievements();
        }

        public void ReportScore(long score, string board, Action<bool> callback)
        {
            if (!VerifyAuthentication())
            {
                Deliver(callback, false);
                return;
            }
            s_ScoreCallback = callback;
            Internal_ReportScore(score, board);
        }

        public void LoadScores(string category, Action<IScore[]> callback)
        {
            if (!VerifyAuthentication())
            {
                Deliver(callback, new IScore[0]);
                return;
            }
            s_ScoreLoaderCallback = callback;
            Internal_LoadScores(category);
        }

        public void LoadScores(ILeaderboard board, Action<bool> callback)
        {
            if (!VerifyAuthentication())
            {
                Deliver(callback, false);
                return;
            }
            s_LeaderboardCallback = callback;
            Leaderboard record = (Leaderboard)board;
            DropFinishedLeaderboards();
            GcLeaderboard load = new GcLeaderboard(record);
            s_Leaderboards.Add(load);
            string[] filter = record.GetUserFilter();
            if (filter.Length > 0)
                load.Internal_LoadScoresWithUsers(record.id, record.timeScope, filter);
            else
                load.Internal_LoadScores(record.id, record.range.from, record.range.count, record.userScope, record.timeScope);
        }

        public bool GetLoading(ILeaderboard board)
        {
            if (!VerifyAuthentication())
                return false;
            foreach (GcLeaderboard load in s_Leaderboards)
                if (load.Contains((Leaderboard)board))
                    return load.Loading();
            return false;
        }

        public void LoadUsers(string[] userIds, Action<IUserProfile[]> callback)
        {
            if (!VerifyAuthentication())
            {
                Deliver(callback, new IUserProfile[0]);
                return;
            }
            s_UsersCallback = callback;
            Internal_LoadUsers(userIds);
        }

        public void ShowAchievementsUI() { Internal_ShowAchievementsUI(); }
        public void ShowLeaderboardUI() { Internal_ShowLeaderboardUI(); }
        public static void ShowLeaderboardUI(string leaderboardID, int timeScope) { Internal_ShowSpecificLeaderboardUI(leaderboardID, timeScope); }

        public static void ResetAllAchievements(Action<bool> callback)
        {
            s_ResetAchievements = callback;
            Internal_ResetAllAchievements();
        }

        public static void ShowDefaultAchievementCompletionBanner(bool value) { Internal_ShowDefaultAchievementBanner(value); }

        public ILeaderboard CreateLeaderboard() { return new Leaderboard(); }
        public IAchievement CreateAchievement() { return new Achievement(); }

        // Finished loads have handed their results to their records: their native halves go.
        static void DropFinishedLeaderboards()
        {
            for (int i = s_Leaderboards.Count - 1; i >= 0; --i)
            {
                if (!s_Leaderboards[i].Loading())
                {
                    s_Leaderboards[i].Dispose();
                    s_Leaderboards.RemoveAt(i);
                }
            }
        }

        internal static void Forget(GcLeaderboard load)
        {
            s_Leaderboards.Remove(load);
        }

        // The engine's answers, called by name.

        static void AuthenticateCallbackWrapper(int result)
        {
            if (s_AuthenticateCallback == null)
                return;
            PopulateLocalUser();
            Deliver(s_AuthenticateCallback, result == 1);
        }

        // A friends load refused at once (nobody signed in).
        static void FriendsCallbackWrapper(int result)
        {
            Deliver(s_FriendsCallback, result == 1);
        }

        static UserProfile[] Resized(UserProfile[] cache, int size)
        {
            if (size < 0)
                size = 0;
            return cache != null && cache.Length == size ? cache : new UserProfile[size];
        }

        static void ClearFriends(int size) { s_Friends = Resized(s_Friends, size); }
        static void ClearUsers(int size) { s_Users = Resized(s_Users, size); }

        static void SetProfile(UserProfile[] cache, GcUserProfileData data, int index, string what)
        {
            if (cache == null || index < 0 || index >= cache.Length)
            {
                Debug.Log("GameCenter: no " + what + " at index " + index + ", the profile is not stored");
                return;
            }
            cache[index] = data.ToUserProfile();
        }

        static void SetProfileImage(UserProfile[] cache, Texture2D image, int index, string what)
        {
            if (cache == null || index < 0 || index >= cache.Length || cache[index] == null)
            {
                Debug.Log("GameCenter: an image came for " + what + " " + index + " which is not in the list");
                Debug.Log("GameCenter: the " + what + " list holds " + (cache == null ? 0 : cache.Length) + ", the image is not set");
                return;
            }
            cache[index].SetImage(image);
        }

        static void SetFriends(GcUserProfileData data, int index) { SetProfile(s_Friends, data, index, "friend"); }
        static void SetUser(GcUserProfileData data, int index) { SetProfile(s_Users, data, index, "user"); }
        static void SetFriendImage(Texture2D image, int index) { SetProfileImage(s_Friends, image, index, "friend"); }
        static void SetUserImage(Texture2D image, int index) { SetProfileImage(s_Users, image, index, "user"); }

        static void TriggerFriendsCallbackWrapper(int result)
        {
            if (s_Friends != null)
            {
                if (s_LocalUser == null)
                    s_LocalUser = new LocalUser();
                s_LocalUser.SetFriends(s_Friends);
            }
            Deliver(s_FriendsCallback, result == 1);
        }

        static void TriggerUsersCallbackWrapper(int ignored)
        {
            Deliver<IUserProfile[]>(s_UsersCallback, s_Users);
        }

        static void ClearAchievementDescriptions(int size)
        {
            if (size < 0)
                size = 0;
            if (s_AchievementDescriptions == null || s_AchievementDescriptions.Length != size)
                s_AchievementDescriptions = new AchievementDescription[size];
        }

        static void SetAchievementDescription(GcAchievementDescriptionData data, int index)
        {
            if (index < 0 || index >= s_AchievementDescriptions.Length)
            {
                Debug.Log("GameCenter: no achievement description at index " + index + ", it is not stored");
                return;
            }
            s_AchievementDescriptions[index] = data.ToAchievementDescription();
        }

        static void SetAchievementDescriptionImage(Texture2D image, int index)
        {
            if (index < 0 || index >= s_AchievementDescriptions.Length || s_AchievementDescriptions[index] == null)
            {
                Debug.Log("GameCenter: an achievement image came for index " + index + " which is not in the list");
                return;
            }
            s_AchievementDescriptions[index].SetImage(image);
        }

        static void TriggerAchievementDescriptionCallback()
        {
            if (s_AchievementDescriptionLoaderCallback == null || s_AchievementDescriptions == null)
                return;
            if (s_AchievementDescriptions.Length == 0)
                Debug.Log("GameCenter: no achievement descriptions returned");
            Deliver<IAchievementDescription[]>(s_AchievementDescriptionLoaderCallback, s_AchievementDescriptions);
        }

        static void AchievementCallbackWrapper(GcAchievementData[] result)
        {
            if (s_AchievementLoaderCallback == null)
                return;
            if (result == null)
                result = new GcAchievementData[0];
            if (result.Length == 0)
                Debug.Log("GameCenter: no achievements returned");
            IAchievement[] achievements = new IAchievement[result.Length];
            for (int i = 0; i < result.Length; ++i)
                achievements[i] = result[i].ToAchievement();
            Deliver(s_AchievementLoaderCallback, achievements);
        }

        static void ProgressCallbackWrapper(int success) { Deliver(s_ProgressCallback, success == 1); }
        static void ScoreCallbackWrapper(int success) { Deliver(s_ScoreCallback, success == 1); }
        static void TriggerResetAchievementCallback(int success) { Deliver(s_ResetAchievements, success == 1); }

        static void ScoreLoaderCallbackWrapper(GcScoreData[] result)
        {
            if (s_ScoreLoaderCallback == null)
                return;
            Deliver(s_ScoreLoaderCallback, GcLeaderboard.ToScores(result));
        }

        static void LeaderboardCallbackWrapper(int success)
        {
            DropFinishedLeaderboards();
            Deliver(s_LeaderboardCallback, success == 1);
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
    }

    // The managed half of one leaderboard load: the engine's record of the load (its address in
    // the first field, written by the engine) and the Leaderboard it fills.
    public class GcLeaderboard
    {
        IntPtr m_InternalLeaderboard = IntPtr.Zero;
        Leaderboard m_GenericLeaderboard;

        public GcLeaderboard(Leaderboard board)
        {
            m_GenericLeaderboard = board;
        }

        // Only a leaderboard that still has an engine record has anything to release.
        ~GcLeaderboard()
        {
            if (m_InternalLeaderboard != IntPtr.Zero)
                Dispose();
        }

        public bool Contains(Leaderboard board)
        {
            return ReferenceEquals(m_GenericLeaderboard, board);
        }

        internal static IScore[] ToScores(GcScoreData[] data)
        {
            if (data == null)
                data = new GcScoreData[0];
            IScore[] scores = new IScore[data.Length];
            for (int i = 0; i < data.Length; ++i)
                scores[i] = data[i].ToScore();
            return scores;
        }

        void SetScores(GcScoreData[] data)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetScores(ToScores(data));
        }

        void SetLocalScore(GcScoreData data)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetLocalUserScore(data.ToScore());
        }

        void SetMaxRange(uint maxRange)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetMaxRange(maxRange);
        }

        void SetTitle(string title)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetTitle(title);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Internal_LoadScores(string category, int from, int count, int playerScope, int timeScope);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Internal_LoadScoresWithUsers(string category, int timeScope, string[] userIDs);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Loading();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Dispose();
    }
}
