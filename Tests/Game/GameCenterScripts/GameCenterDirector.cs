using System.Threading;
using MirelEngine;
using MirelEngine.SocialPlatforms;
using MirelEngine.SocialPlatforms.GameCenter;

namespace MirelTests
{
    // The script of the GameCenter scene: over its updates it signs in through the social
    // platform, loads friends, achievement descriptions, achievements, scores and leaderboards,
    // reports progress and a score, and logs every record its callbacks receive with the update
    // they came in (and a mark when one ran off the main thread).
    public class GameCenterDirector : MonoBehaviour
    {
        readonly GameCenterPlatform platform = new GameCenterPlatform();
        ILeaderboard board;
        ILeaderboard friendsBoard;
        int frame;
        int mainThread;

        void Start()
        {
            mainThread = Thread.CurrentThread.ManagedThreadId;
        }

        void Update()
        {
            switch (++frame)
            {
            case 1:
                Log("localUser " + LocalUserText());
                platform.Authenticate(platform.localUser, ok => Log("authenticated " + ok + " " + LocalUserText()));
                break;
            case 3:
                platform.LoadFriends(platform.localUser, ok => {
                    Log("friends " + ok + " " + platform.localUser.friends.Length);
                    foreach (IUserProfile friend in platform.localUser.friends)
                        Log("friend " + Profile(friend));
                });
                break;
            case 6:
                platform.LoadAchievementDescriptions(descriptions => {
                    Log("descriptions " + descriptions.Length);
                    foreach (IAchievementDescription d in descriptions)
                        Log("description " + d + " image " + Image(d.image));
                });
                platform.LoadAchievements(achievements => {
                    Log("achievements " + achievements.Length);
                    foreach (IAchievement a in achievements)
                        Log("achievement " + a.id + " " + a.percentCompleted + " " + a.completed + " " + a.hidden + " " +
                            a.lastReportedDate.ToString("yyyy-MM-dd HH:mm:ss"));
                });
                break;
            case 9:
                platform.ReportProgress("full_load", 90, ok => Log("progress reported " + ok));
                break;
            case 11:
                platform.ReportScore(1000, "best_time", ok => Log("score reported " + ok));
                break;
            case 13:
                platform.LoadScores("best_time", scores => {
                    Log("scores " + scores.Length);
                    foreach (IScore s in scores)
                        Log("score " + Score(s));
                });
                board = platform.CreateLeaderboard();
                board.id = "best_time";
                board.range = new RankRange(1, 3);
                platform.LoadScores(board, ok => LogBoard("board", board, ok));
                Log("loading " + platform.GetLoading(board));
                break;
            case 15:
                friendsBoard = platform.CreateLeaderboard();
                friendsBoard.id = "best_time";
                friendsBoard.SetUserFilter(new[] { "G:300", "G:200" });
                platform.LoadScores(friendsBoard, ok => LogBoard("friendsBoard", friendsBoard, ok));
                break;
            case 17:
                platform.LoadUsers(new[] { "G:400" }, users => {
                    Log("users " + users.Length);
                    foreach (IUserProfile user in users)
                        Log("user " + Profile(user));
                });
                break;
            case 19:
                platform.ShowAchievementsUI();
                platform.ShowLeaderboardUI();
                GameCenterPlatform.ShowLeaderboardUI("best_time", 1);
                GameCenterPlatform.ResetAllAchievements(ok => Log("achievements reset " + ok));
                break;
            case 21:
                Log("loading " + platform.GetLoading(board));
                break;
            }
        }

        string LocalUserText()
        {
            ILocalUser user = platform.localUser;
            return user.authenticated + " " + Profile(user) + " underage " + user.underage;
        }

        static string Profile(IUserProfile profile)
        {
            return profile + " image " + Image(profile.image);
        }

        static string Image(Texture2D image)
        {
            return image == null ? "none" : image.width + "x" + image.height;
        }

        static string Score(IScore s)
        {
            return "#" + s.rank + " " + s.userID + " " + s.value + " '" + s.formattedValue + "' " + s.leaderboardID + " " +
                   s.date.ToString("yyyy-MM-dd HH:mm:ss");
        }

        void LogBoard(string name, ILeaderboard b, bool ok)
        {
            Log(name + " " + ok + " " + b);
            foreach (IScore s in b.scores)
                Log(name + " score " + Score(s));
            Log(name + " local " + Score(b.localUserScore));
        }

        void Log(string line)
        {
            string mark = Thread.CurrentThread.ManagedThreadId == mainThread ? "" : " off-main-thread";
            Debug.Log("GameCenter " + line + " @" + frame + mark);
        }
    }
}
