using System;

namespace MirelEngine.SocialPlatforms
{
    // The records a social platform fills through their setters. Placeholders mark what the
    // platform has not filled yet.
    public static class SocialPlaceholders
    {
        public const string UserName = "Uninitialized";
        public const string UserID = "0";
        public const string LeaderboardID = "unnamed";
        public const string AchievementID = "unknown";
        // The date of an achievement made from an identifier and a percentage: not reported yet.
        public static readonly DateTime NotReported = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);
        internal const string Separator = " - ";
    }

    public class UserProfile : IUserProfile
    {
        protected string m_UserName;
        protected string m_ID;
        protected bool m_IsFriend;
        protected int m_State;
        protected Texture2D m_Image;

        public UserProfile()
        {
            m_UserName = SocialPlaceholders.UserName;
            m_ID = SocialPlaceholders.UserID;
            m_IsFriend = false;
            m_State = 3;
            m_Image = new Texture2D(32, 32);
        }

        public UserProfile(string name, string id, bool friend, int state, Texture2D image)
        {
            m_UserName = name;
            m_ID = id;
            m_IsFriend = friend;
            m_State = state;
            m_Image = image;
        }

        public override string ToString()
        {
            return id + SocialPlaceholders.Separator + userName + SocialPlaceholders.Separator + isFriend +
                   SocialPlaceholders.Separator + state;
        }

        public void SetUserName(string name) { m_UserName = name; }
        public void SetUserID(string id) { m_ID = id; }
        public void SetImage(Texture2D image) { m_Image = image; }
        public void SetIsFriend(bool value) { m_IsFriend = value; }
        public void SetState(int state) { m_State = state; }

        public string userName { get { return m_UserName; } }
        public string id { get { return m_ID; } }
        public bool isFriend { get { return m_IsFriend; } }
        public int state { get { return m_State; } }
        public Texture2D image { get { return m_Image; } }
    }

    public class LocalUser : UserProfile, ILocalUser
    {
        IUserProfile[] m_Friends = new UserProfile[0];
        bool m_Authenticated;
        bool m_Underage;

        public void SetFriends(IUserProfile[] friends) { m_Friends = friends; }
        public void SetAuthenticated(bool value) { m_Authenticated = value; }
        public void SetUnderage(bool value) { m_Underage = value; }

        public IUserProfile[] friends { get { return m_Friends; } }
        public bool authenticated { get { return m_Authenticated; } }
        public bool underage { get { return m_Underage; } }
    }

    public class Achievement : IAchievement
    {
        bool m_Completed;
        bool m_Hidden;
        DateTime m_LastReportedDate;

        public Achievement(string id, double percentCompleted, bool completed, bool hidden, DateTime lastReportedDate)
        {
            this.id = id;
            this.percentCompleted = percentCompleted;
            m_Completed = completed;
            m_Hidden = hidden;
            m_LastReportedDate = lastReportedDate;
        }

        public Achievement(string id, double percent) : this(id, percent, false, false, SocialPlaceholders.NotReported) {}

        public Achievement() : this(SocialPlaceholders.AchievementID, 0.0) {}

        public override string ToString()
        {
            return id + SocialPlaceholders.Separator + percentCompleted + SocialPlaceholders.Separator + completed +
                   SocialPlaceholders.Separator + hidden + SocialPlaceholders.Separator + lastReportedDate;
        }

        public void SetCompleted(bool value) { m_Completed = value; }
        public void SetHidden(bool value) { m_Hidden = value; }
        public void SetLastReportedDate(DateTime date) { m_LastReportedDate = date; }

        public string id { get; set; }
        public double percentCompleted { get; set; }
        public bool completed { get { return m_Completed; } }
        public bool hidden { get { return m_Hidden; } }
        public DateTime lastReportedDate { get { return m_LastReportedDate; } }
    }

    public class AchievementDescription : IAchievementDescription
    {
        string m_Title;
        Texture2D m_Image;
        string m_AchievedDescription;
        string m_UnachievedDescription;
        bool m_Hidden;
        int m_Points;

        public AchievementDescription(string id, string title, Texture2D image, string achievedDescription,
                                      string unachievedDescription, bool hidden, int points)
        {
            this.id = id;
            m_Title = title;
            m_Image = image;
            m_AchievedDescription = achievedDescription;
            m_UnachievedDescription = unachievedDescription;
            m_Hidden = hidden;
            m_Points = points;
        }

        public override string ToString()
        {
            return id + SocialPlaceholders.Separator + title + SocialPlaceholders.Separator + achievedDescription +
                   SocialPlaceholders.Separator + unachievedDescription + SocialPlaceholders.Separator + points +
                   SocialPlaceholders.Separator + hidden;
        }

        public void SetImage(Texture2D image) { m_Image = image; }

        public string id { get; set; }
        public string title { get { return m_Title; } }
        public Texture2D image { get { return m_Image; } }
        public string achievedDescription { get { return m_AchievedDescription; } }
        public string unachievedDescription { get { return m_UnachievedDescription; } }
        public bool hidden { get { return m_Hidden; } }
        public int points { get { return m_Points; } }
    }

    public class Score : IScore
    {
        DateTime m_Date;
        string m_FormattedValue;
        string m_UserID;
        int m_Rank;

        public Score() : this(SocialPlaceholders.LeaderboardID, 0) {}

        public Score(string leaderboardID, long value)
            : this(leaderboardID, value, SocialPlaceholders.UserID, DateTime.Now, "", -1) {}

        public Score(string leaderboardID, long value, string userID, DateTime date, string formattedValue, int rank)
        {
            this.leaderboardID = leaderboardID;
            this.value = value;
            m_UserID = userID;
            m_Date = date;
            m_FormattedValue = formattedValue;
            m_Rank = rank;
        }

        public override string ToString()
        {
            return "Rank: '" + m_Rank + "' Value: '" + value + "' Category: '" + leaderboardID + "' PlayerID: '" + m_UserID +
                   "' Date: '" + m_Date + "'";
        }

        public string leaderboardID { get; set; }
        public long value { get; set; }
        public string userID { get { return m_UserID; } }
        public DateTime date { get { return m_Date; } }
        public string formattedValue { get { return m_FormattedValue; } }
        public int rank { get { return m_Rank; } }
    }

    public class Leaderboard : ILeaderboard
    {
        bool m_Loading;
        IScore m_LocalUserScore;
        uint m_MaxRange;
        IScore[] m_Scores;
        string m_Title;
        string[] m_UserIDs;

        public Leaderboard()
        {
            id = SocialPlaceholders.LeaderboardID;
            range = new RankRange(1, 10);
            userScope = 0;
            timeScope = 2;
            m_Loading = false;
            m_LocalUserScore = new Score(id, 0);
            m_MaxRange = 0;
            m_Scores = new Score[0];
            m_Title = SocialPlaceholders.LeaderboardID;
            m_UserIDs = new string[0];
        }

        public override string ToString()
        {
            return "ID: '" + id + "' Title: '" + m_Title + "' Loading: '" + m_Loading + "' Range: [" + range.from + "," +
                   range.count + "] MaxRange: '" + m_MaxRange + "' Scores: '" + m_Scores.Length + "' UserScope: '" + userScope +
                   "' TimeScope: '" + timeScope + "' UserFilter: '" + m_UserIDs.Length + "'";
        }

        public void SetUserFilter(string[] userIDs) { m_UserIDs = userIDs ?? new string[0]; }
        public string[] GetUserFilter() { return m_UserIDs; }
        public void SetLocalUserScore(IScore score) { m_LocalUserScore = score; }
        public void SetMaxRange(uint maxRange) { m_MaxRange = maxRange; }
        public void SetScores(IScore[] scores) { m_Scores = scores; }
        public void SetTitle(string title) { m_Title = title; }
        public void SetLoading(bool value) { m_Loading = value; }

        public string id { get; set; }
        public int userScope { get; set; }
        public RankRange range { get; set; }
        public int timeScope { get; set; }
        public bool loading { get { return m_Loading; } }
        public IScore localUserScore { get { return m_LocalUserScore; } }
        public uint maxRange { get { return m_MaxRange; } }
        public IScore[] scores { get { return m_Scores; } }
        public string title { get { return m_Title; } }
    }
}
