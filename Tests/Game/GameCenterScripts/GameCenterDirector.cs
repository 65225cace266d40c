using MirelEngine;
using MirelEngine.SocialPlatforms.GameCenter;

namespace MirelTests
{
    // The script of the GameCenter scene: over its updates it makes each of the 22 Game Center
    // internal calls and logs what the queries answer; the recording GameCenterPlatform logs every
    // call the engine makes back, with the update it came in.
    public class GameCenterDirector : MonoBehaviour
    {
        GcLeaderboard board = new GcLeaderboard("board");
        GcLeaderboard friendsBoard = new GcLeaderboard("friendsBoard");

        void Start()
        {
            GameCenterPlatform.MarkMainThread();
            GameCenterPlatform.Print = true;
        }

        void Update()
        {
            int frame = ++GameCenterPlatform.Frame;
            switch (frame)
            {
            case 1:
                Answer("Internal_Authenticated", GameCenterPlatform.Internal_Authenticated());
                GameCenterPlatform.Internal_Authenticate();
                break;
            case 3:
                Answer("Internal_Authenticated", GameCenterPlatform.Internal_Authenticated());
                Answer("Internal_UserName", GameCenterPlatform.Internal_UserName());
                Answer("Internal_UserID", GameCenterPlatform.Internal_UserID());
                Answer("Internal_Underage", GameCenterPlatform.Internal_Underage());
                Texture2D image = GameCenterPlatform.Internal_UserImage();
                Answer("Internal_UserImage", image.width + "x" + image.height);
                GameCenterPlatform.Internal_ShowDefaultAchievementBanner(true);
                GameCenterPlatform.Internal_LoadFriends();
                break;
            case 6:
                GameCenterPlatform.Internal_LoadAchievementDescriptions();
                GameCenterPlatform.Internal_LoadAchievements();
                break;
            case 9:
                GameCenterPlatform.Internal_ReportProgress("full_load", 50);
                GameCenterPlatform.Internal_ReportProgress("full_load", 90);
                GameCenterPlatform.Internal_ReportScore(1000, "best_time");
                break;
            case 13:
                GameCenterPlatform.Internal_LoadScores("best_time");
                board.Internal_LoadScores("best_time", 1, 3, 0, 2);
                Answer("Loading", board.Loading());
                break;
            case 15:
                friendsBoard.Internal_LoadScoresWithUsers("best_time", 2, new[] { "G:300", "G:200" });
                GameCenterPlatform.Internal_LoadUsers(new[] { "G:400" });
                break;
            case 18:
                GameCenterPlatform.Internal_ShowAchievementsUI();
                GameCenterPlatform.Internal_ShowLeaderboardUI();
                GameCenterPlatform.Internal_ShowSpecificLeaderboardUI("best_time", 1);
                GameCenterPlatform.Internal_ResetAllAchievements();
                break;
            case 20:
                board.Internal_LoadScores("best_time", 1, 10, 0, 2);
                board.Dispose();
                Answer("Loading", board.Loading());
                board.Dispose();
                friendsBoard.Dispose();
                break;
            }
        }

        static void Answer(string call, object value)
        {
            Debug.Log("GameCenter answer " + call + " " + value + " @" + GameCenterPlatform.Frame);
        }
    }
}
