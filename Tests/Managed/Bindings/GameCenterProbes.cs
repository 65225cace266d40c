using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using System.Threading;
using MirelEngine;
using MirelEngine.SocialPlatforms;
using MirelEngine.SocialPlatforms.GameCenter;

namespace MirelTests
{
    // The script half of the Game Center binding tests (GameCenterBindingTests.cpp): requests made
    // through the engine's GameCenterPlatform, and a log of what its callbacks deliver, stamped with
    // the test's frame and marked when a callback ran off the main thread.
    public static class GameCenterProbes
    {
        static readonly GameCenterPlatform s_Platform = new GameCenterPlatform();
        static readonly List<string> s_Calls = new List<string>();
        static int s_Frame;
        static int s_MainThreadId = -1;
        static Leaderboard s_Board;
        static GcLeaderboard s_RawBoard;
        static WeakReference s_Unreferenced;

        const BindingFlags kStatics = BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;

        // Forgets what earlier tests left in the platform's static state (callbacks, caches, the
        // local user, the loads): each test starts as a fresh program would.
        public static void Begin()
        {
            s_MainThreadId = Thread.CurrentThread.ManagedThreadId;
            s_Calls.Clear();
            s_Frame = 0;
            s_Board = null;
            s_RawBoard = null;
            s_Unreferenced = null;
            foreach (FieldInfo field in typeof(GameCenterPlatform).GetFields(kStatics))
            {
                if (field.IsInitOnly || field.IsLiteral)
                    continue;
                if (field.FieldType.IsArray)
                    field.SetValue(null, Array.CreateInstance(field.FieldType.GetElementType(), 0));
                else if (!field.FieldType.IsValueType)
                    field.SetValue(null, null);
            }
            Leaderboards().Clear();
        }

        static List<GcLeaderboard> Leaderboards()
        {
            return (List<GcLeaderboard>)typeof(GameCenterPlatform).GetField("s_Leaderboards", kStatics).GetValue(null);
        }

        public static void SetFrame(int frame)
        {
            s_Frame = frame;
        }

        public static string Take()
        {
            string calls = string.Join("\n", s_Calls.ToArray());
            s_Calls.Clear();
            return calls;
        }

        static void Record(string call)
        {
            string line = call + " @" + s_Frame;
            if (Thread.CurrentThread.ManagedThreadId != s_MainThreadId)
                line += " off-main-thread";
            s_Calls.Add(line);
        }

        static string Describe(Texture2D image)
        {
            return image == null ? "null" : "image " + image.width + "x" + image.height;
        }

        static string Describe(IUserProfile profile)
        {
            if (profile == null)
                return "none";
            return "{" + profile.userName + " " + profile.id + (profile.isFriend ? " friend " : " stranger ") + Describe(profile.image) + "}";
        }

        static string Describe(IScore score)
        {
            return "{" + score.leaderboardID + " " + score.value + " '" + score.formattedValue + "' " + score.userID + " #" + score.rank + "}";
        }

        static string Describe(IAchievement a)
        {
            return "{" + a.id + " " + a.percentCompleted + "% " + (a.completed ? "completed" : "open") + (a.hidden ? " hidden " : " shown ") +
                   a.lastReportedDate.ToString("yyyy-MM-dd HH:mm:ss") + "}";
        }

        static string Describe(IAchievementDescription d)
        {
            if (d == null)
                return "none";
            return "{" + d.id + " '" + d.title + "' " + Describe(d.image) + " '" + d.achievedDescription + "' '" + d.unachievedDescription +
                   "'" + (d.hidden ? " hidden" : "") + " points " + d.points + "}";
        }

        static string List<T>(T[] items, Func<T, string> describe)
        {
            if (items == null)
                return "null";
            StringBuilder text = new StringBuilder("[");
            for (int i = 0; i < items.Length; ++i)
                text.Append(i == 0 ? "" : ", ").Append(describe(items[i]));
            return text.Append("]").ToString();
        }

        static string Describe(ILeaderboard board)
        {
            if (board == null)
                return "no board";
            return board.id + " '" + board.title + "' max " + board.maxRange + " " + List(board.scores, Describe) + " local " +
                   Describe(board.localUserScore);
        }

        static void Flag(string what, bool result) { Record(what + "(" + result + ")"); }

        static void OnLeaderboard(bool result)
        {
            Leaderboard board = s_Board ?? (s_Unreferenced != null ? s_Unreferenced.Target as Leaderboard : null);
            Record("Leaderboard(" + result + ") " + Describe(board));
        }

        public static void Authenticate() { s_Platform.Authenticate(s_Platform.localUser, r => Flag("Authenticate", r)); }

        public static void LoadFriends()
        {
            s_Platform.LoadFriends(s_Platform.localUser, r => Record("Friends(" + r + ") " + List(s_Platform.localUser.friends, Describe)));
        }

        // Comma-separated IDs; "" for a null array.
        public static void LoadUsers(string ids)
        {
            s_Platform.LoadUsers(ids.Length == 0 ? null : ids.Split(','), users => Record("Users(" + List(users, Describe) + ")"));
        }

        public static void LoadAchievementDescriptions()
        {
            s_Platform.LoadAchievementDescriptions(d => Record("Descriptions(" + List(d, Describe) + ")"));
        }

        public static void LoadAchievements()
        {
            s_Platform.LoadAchievements(a => Record("Achievements(" + List(a, Describe) + ")"));
        }

        public static void ReportProgress(string id, double percent) { s_Platform.ReportProgress(id, percent, r => Flag("Progress", r)); }
        public static void ReportScore(long value, string category) { s_Platform.ReportScore(value, category, r => Flag("Score", r)); }
        public static void LoadScores(string category) { s_Platform.LoadScores(category, s => Record("Scores(" + List(s, Describe) + ")")); }
        public static void ResetAllAchievements() { GameCenterPlatform.ResetAllAchievements(r => Flag("Reset", r)); }

        // A leaderboard record loaded through the platform; ids: comma-separated user filter or "".
        public static void LoadBoard(string category, int from, int count, int userScope, int timeScope, string ids)
        {
            s_Board = (Leaderboard)s_Platform.CreateLeaderboard();
            s_Board.id = category;
            s_Board.range = new RankRange(from, count);
            s_Board.userScope = userScope;
            s_Board.timeScope = timeScope;
            s_Board.SetUserFilter(ids.Length == 0 ? null : ids.Split(','));
            s_Platform.LoadScores(s_Board, OnLeaderboard);
        }

        // A leaderboard record of a script's own type: what the platform's LoadScores and
        // GetLoading raise for it.
        class ForeignBoard : Leaderboard {}
        sealed class OtherBoard : ILeaderboard
        {
            public string id { get; set; }
            public int userScope { get; set; }
            public RankRange range { get; set; }
            public int timeScope { get; set; }
            public bool loading { get { return false; } }
            public IScore localUserScore { get { return null; } }
            public uint maxRange { get { return 0; } }
            public IScore[] scores { get { return new IScore[0]; } }
            public string title { get { return ""; } }
            public void SetUserFilter(string[] userIDs) {}
        }

        public static string LoadForeignBoards()
        {
            string raised = "";
            try
            {
                s_Platform.LoadScores(new OtherBoard(), ok => Flag("Leaderboard", ok));
            }
            catch (Exception e)
            {
                raised += e.GetType().Name;
            }
            try
            {
                s_Platform.GetLoading(new OtherBoard());
                raised += " none";
            }
            catch (Exception e)
            {
                raised += " " + e.GetType().Name;
            }
            // A subclass of Leaderboard is one.
            s_Platform.LoadScores(new ForeignBoard(), ok => Flag("Leaderboard", ok));
            return raised;
        }

        public static bool BoardLoading()
        {
            return s_Platform.GetLoading(s_Board);
        }

        public static int LiveLeaderboards()
        {
            return GameCenterPlatform.LiveLeaderboardCount;
        }

        // The engine's record of the platform's newest load (0 when none).
        public static long LiveBoardAddress()
        {
            List<GcLeaderboard> live = Leaderboards();
            return live.Count == 0 ? 0 : Address(live[live.Count - 1]);
        }

        static long Address(GcLeaderboard board)
        {
            FieldInfo field = typeof(GcLeaderboard).GetField("m_InternalLeaderboard", BindingFlags.Instance | BindingFlags.NonPublic);
            return ((IntPtr)field.GetValue(board)).ToInt64();
        }

        // The leaderboard end reaches the probe even for loads made on a GcLeaderboard directly.
        public static void ListenToLeaderboards()
        {
            typeof(GameCenterPlatform).GetField("s_LeaderboardCallback", kStatics).SetValue(null, (Action<bool>)OnLeaderboard);
        }

        // A GcLeaderboard loaded through its own internal calls, outside the platform.
        public static void NewRawBoard()
        {
            s_Board = new Leaderboard();
            s_RawBoard = new GcLeaderboard(s_Board);
        }

        public static void LoadRawBoard(string category, int from, int count)
        {
            s_RawBoard.Internal_LoadScores(category, from, count, 0, 2);
        }

        public static bool RawBoardLoading() { return s_RawBoard.Loading(); }
        public static void DisposeRawBoard() { s_RawBoard.Dispose(); }
        public static long RawBoardAddress() { return Address(s_RawBoard); }

        // A load on a leaderboard that nothing managed refers to any more: only the engine's handle
        // keeps it.
        public static void LoadUnreferencedBoard(string category)
        {
            ListenToLeaderboards();
            Leaderboard record = new Leaderboard();
            s_Unreferenced = new WeakReference(record);
            new GcLeaderboard(record).Internal_LoadScores(category, 1, 10, 0, 2);
        }

        public static void Collect()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
        }

        // The instance IDs of two user images asked for one after the other.
        public static string TwoUserImages()
        {
            Texture2D first = GameCenterPlatform.Internal_UserImage();
            Texture2D second = GameCenterPlatform.Internal_UserImage();
            return first.GetInstanceID() + "," + second.GetInstanceID() + " " + first.width + "x" + first.height;
        }

        public static string Queries()
        {
            return GameCenterPlatform.Internal_Authenticated() + " '" + GameCenterPlatform.Internal_UserName() + "' '" +
                   GameCenterPlatform.Internal_UserID() + "' " + GameCenterPlatform.Internal_Underage();
        }

        // The local user as the platform fills it.
        public static string LocalUser()
        {
            ILocalUser user = s_Platform.localUser;
            return user.authenticated + " " + user.userName + " " + user.id + " " + user.underage + " " + Describe(user.image);
        }
    }
}
