using System;
using System.Collections.Generic;
using MirelEngine;

// Game Center's receiver: the native half posts every result to the object named
// "GameCenterManager", and each message becomes its static event. Lists arrive as JSON and are
// read into records before the event; a list the records cannot be read from is an error of the
// native half: the receiver throws, the message delivery logs it, and no event is raised. It
// exists only where a scene holds it; messages posted while there is none are dropped.
public class GameCenterManager : MonoBehaviour
{
    // Field-like events: adding and removing handlers is already safe from any thread.
    public static event Action<string> loadPlayerDataDidFailEvent;
    public static event Action<List<GameCenterPlayer>> loadPlayerDataDidLoadEvent;
    public static event Action playerDidLogOutEvent;
    public static event Action playerDidAuthenticateEvent;
    public static event Action<string> playerAuthenticationFailedEvent;
    public static event Action<string> loadProfilePhotoDidLoadEvent;
    public static event Action<string> loadProfilePhotoDidFailEvent;
    public static event Action<string> loadCategoryTitlesDidFailEvent;
    public static event Action<List<GameCenterLeaderboard>> categoriesDidLoadEvent;
    public static event Action<string> reportScoreDidFailEvent;
    public static event Action<string> reportScoreDidFinishEvent;
    public static event Action<string> retrieveScoresDidFailEvent;
    public static event Action<List<GameCenterScore>> retrieveScoresDidLoadEvent;
    public static event Action<string> retrieveScoresForPlayerIdDidFailEvent;
    public static event Action<List<GameCenterScore>> retrieveScoresForPlayerIdDidLoadEvent;
    public static event Action<string> reportAchievementDidFailEvent;
    public static event Action<string> reportAchievementDidFinishEvent;
    public static event Action<string> loadAchievementsDidFailEvent;
    public static event Action<List<GameCenterAchievement>> achievementsDidLoadEvent;
    public static event Action<string> resetAchievementsDidFailEvent;
    public static event Action resetAchievementsDidFinishEvent;
    public static event Action<string> retrieveAchievementsMetaDataDidFailEvent;
    public static event Action<List<GameCenterAchievementMetadata>> achievementMetadataDidLoadEvent;

    void Awake()
    {
        gameObject.name = GetType().ToString();
        DontDestroyOnLoad(gameObject);
    }

    static void Raise(Action handlers)
    {
        if (handlers != null)
            handlers();
    }

    static void Raise<T>(Action<T> handlers, T value)
    {
        if (handlers != null)
            handlers(value);
    }

    public void loadPlayerDataDidFail(string text) { Raise(loadPlayerDataDidFailEvent, text); }
    public void loadPlayerDataDidLoad(string json) { Raise(loadPlayerDataDidLoadEvent, GameCenterPlayer.fromJSON(json)); }
    public void playerDidLogOut(string ignored) { Raise(playerDidLogOutEvent); }
    public void playerDidAuthenticate(string ignored) { Raise(playerDidAuthenticateEvent); }
    public void playerAuthenticationFailed(string text) { Raise(playerAuthenticationFailedEvent, text); }
    public void loadProfilePhotoDidLoad(string text) { Raise(loadProfilePhotoDidLoadEvent, text); }
    public void loadProfilePhotoDidFail(string text) { Raise(loadProfilePhotoDidFailEvent, text); }
    public void loadCategoryTitlesDidFail(string text) { Raise(loadCategoryTitlesDidFailEvent, text); }
    public void categoriesDidLoad(string json) { Raise(categoriesDidLoadEvent, GameCenterLeaderboard.fromJSON(json)); }
    public void reportScoreDidFail(string text) { Raise(reportScoreDidFailEvent, text); }
    public void reportScoreDidFinish(string text) { Raise(reportScoreDidFinishEvent, text); }
    public void retrieveScoresDidFail(string text) { Raise(retrieveScoresDidFailEvent, text); }
    public void retrieveScoresDidLoad(string json) { Raise(retrieveScoresDidLoadEvent, GameCenterScore.fromJSON(json)); }
    public void retrieveScoresForPlayerIdDidFail(string text) { Raise(retrieveScoresForPlayerIdDidFailEvent, text); }
    public void retrieveScoresForPlayerIdDidLoad(string json) { Raise(retrieveScoresForPlayerIdDidLoadEvent, GameCenterScore.fromJSON(json)); }
    public void reportAchievementDidFail(string text) { Raise(reportAchievementDidFailEvent, text); }
    public void reportAchievementDidFinish(string text) { Raise(reportAchievementDidFinishEvent, text); }
    public void loadAchievementsDidFail(string text) { Raise(loadAchievementsDidFailEvent, text); }
    public void achievementsDidLoad(string json) { Raise(achievementsDidLoadEvent, GameCenterAchievement.fromJSON(json)); }
    public void resetAchievementsDidFail(string text) { Raise(resetAchievementsDidFailEvent, text); }
    public void resetAchievementsDidFinish(string ignored) { Raise(resetAchievementsDidFinishEvent); }
    public void retrieveAchievementsMetaDataDidFail(string text) { Raise(retrieveAchievementsMetaDataDidFailEvent, text); }
    public void achievementMetadataDidLoad(string json) { Raise(achievementMetadataDidLoadEvent, GameCenterAchievementMetadata.fromJSON(json)); }
}
