using System;
using MirelEngine;
using MirelEngine.SocialPlatforms.GameCenter;

namespace MirelTests
{
    // The script half of the Game Center binding tests (GameCenterBindingTests.cpp): the recorder's
    // log, leaderboards made and loaded through their internal calls, and forced collections.
    public static class GameCenterProbes
    {
        static GcLeaderboard s_Board;

        public static void Begin()
        {
            GameCenterPlatform.MarkMainThread();
            GameCenterPlatform.Clear();
            GameCenterPlatform.Frame = 0;
            s_Board = null;
        }

        public static void SetFrame(int frame)
        {
            GameCenterPlatform.Frame = frame;
        }

        public static string Take()
        {
            string calls = GameCenterPlatform.Joined();
            GameCenterPlatform.Clear();
            return calls;
        }

        public static void NewBoard(string name)
        {
            s_Board = new GcLeaderboard(name);
        }

        public static void LoadBoard(string category, int from, int count, int playerScope, int timeScope)
        {
            s_Board.Internal_LoadScores(category, from, count, playerScope, timeScope);
        }

        // Comma-separated IDs; "" for a null array.
        public static void LoadBoardWithUsers(string category, int timeScope, string ids)
        {
            s_Board.Internal_LoadScoresWithUsers(category, timeScope, ids.Length == 0 ? null : ids.Split(','));
        }

        public static bool BoardLoading()
        {
            return s_Board.Loading();
        }

        public static void DisposeBoard()
        {
            s_Board.Dispose();
        }

        public static long BoardAddress()
        {
            return s_Board.Address.ToInt64();
        }

        // A load on a leaderboard that nothing managed refers to any more: only the engine's handle
        // keeps it.
        public static void LoadUnreferencedBoard(string category)
        {
            new GcLeaderboard("unreferenced").Internal_LoadScores(category, 1, 10, 0, 2);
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

        public static void LoadUsers(string ids)
        {
            GameCenterPlatform.Internal_LoadUsers(ids.Length == 0 ? null : ids.Split(','));
        }
    }
}
