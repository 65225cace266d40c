using System;
using System.Collections.Generic;
using MirelEngine;
using Names = GameNames.LevelService;

// The online level service's request addresses and forms. A parameter is its key, the separator,
// the escaped value and the terminator; a request with parameters ends with the request suffix.
// Every value is escaped, whoever supplied it (the player, the service's replies), so no value can
// end its parameter, add one or change the path. Requests that act as the player carry the secret
// the service issued at registration in the posted form, never in the address, which servers and
// proxies keep in their logs.
public static class URLBuilder
{
    // The settings entry that holds the service's address: "services.json", credentials section.
    public const string SettingsService = "LevelService";
    public const string SettingsField = "Base";

    static string s_Base = "";
    static readonly HashSet<string> s_Logged = new HashSet<string>();

    // The service's address every request starts with. Only an https address, or plain http to
    // this machine, is taken: anything else leaves the address empty, so nothing is sent, and is
    // logged once. A missing final '/' is added, so that a path can never run into the host name.
    public static string Base
    {
        get { return s_Base; }
        set
        {
            string candidate = value ?? "";
            if (candidate.Length > 0 && !candidate.EndsWith("/", StringComparison.Ordinal))
                candidate += "/";
            if (candidate.Length > 0 && !MaySend(candidate))
            {
                // The address itself is not logged: it may carry a user name and password.
                LogOnce("base:" + candidate, "URLBuilder: the level service address is refused: it is neither https nor http to this machine; nothing will be sent");
                candidate = "";
            }
            s_Base = candidate;
        }
    }

    // Sets Base from the settings file.
    public static void LoadBase()
    {
        Base = ServiceSettings.Get(SettingsService, SettingsField);
    }

    // True for an absolute https address with a host, or an http address to this machine.
    public static bool MaySend(string url)
    {
        Uri uri;
        if (string.IsNullOrEmpty(url) || !Uri.TryCreate(url, UriKind.Absolute, out uri))
            return false;
        if (uri.Scheme == "https")
            return uri.Host.Length > 0;
        return uri.Scheme == "http" && uri.IsLoopback;
    }

    // Logs the message the first time its key is seen.
    public static void LogOnce(string key, string message)
    {
        lock (s_Logged)
        {
            if (!s_Logged.Add(key))
                return;
        }
        Debug.LogError(message);
    }

    public static string Escape(string value)
    {
        return WWW.EscapeURL(value ?? "") ?? "";
    }

    public static string Param(string key, string value)
    {
        return key + Names.Separator + Escape(value) + Names.Terminator;
    }

    public static string UserIdParam(string userId)
    {
        return Param(Names.UserIdKey, userId);
    }

    public static string UserParams(string userId, string userName)
    {
        return UserIdParam(userId) + Param(Names.UserNameKey, userName);
    }

    static string Request(string path, string parameters)
    {
        return s_Base + path + parameters + Names.RequestSuffix;
    }

    public static string StatusUrl()
    {
        return s_Base + Names.StatusPath;
    }

    // Posted with LoginForm.
    public static string LoginUrl(string userId, string userName)
    {
        return Request(Names.LoginPath, UserParams(userId, userName));
    }

    public static string NameTakenUrl(string userId, string userName)
    {
        return Request(Names.NameCheckPath, UserParams(userId, userName));
    }

    public static string UserKnownUrl(string userId, string userName)
    {
        return Request(Names.UserCheckPath, UserParams(userId, userName));
    }

    // Its success reply holds the player's secret (ServerResponse.ParseSecret).
    public static string RegisterUrl(string userId, string userName)
    {
        return Request(Names.RegisterPath, UserParams(userId, userName));
    }

    public static string MyLevelsUrl(string userId)
    {
        return Request(Names.ListPath, UserIdParam(userId));
    }

    public static string ListAUrl(int page)
    {
        return Request(Names.ListPath, Param(Names.PageKey, InvariantText.Format(page)) + Param(Names.OrderKeyA, ""));
    }

    public static string ListBUrl(int page)
    {
        return Request(Names.ListPath, Param(Names.PageKey, InvariantText.Format(page)) + Param(Names.OrderKeyB, ""));
    }

    public static string SearchUrl(string text)
    {
        return Request(Names.ListPath, Param(Names.SearchKey, text));
    }

    public static string LevelTextUrl(string levelId)
    {
        return Request(Names.LevelTextPath, Param(Names.LevelIdKey, levelId));
    }

    // Posted with LevelNameForm.
    public static string LevelNameUrl()
    {
        return s_Base + Names.LevelNamePath;
    }

    // Posted with UploadForm.
    public static string UploadUrl(string userId)
    {
        return Request(Names.UploadPath, UserIdParam(userId));
    }

    // Posted with SecretForm.
    public static string RateUrl(string userId, int vote, string levelId)
    {
        return Request(Names.RatePath, UserIdParam(userId) + Param(Names.RatingTag, InvariantText.Format(vote))
                                       + Param(Names.LevelIdKey, levelId));
    }

    public static string LevelInfoUrl(string levelId)
    {
        return Request(Names.InfoPath, Param(Names.LevelIdKey, levelId));
    }

    // The form of a request that acts as the player (login, vote): the secret alone.
    public static WWWForm SecretForm(string secret)
    {
        WWWForm form = new WWWForm();
        form.AddField(Names.SecretField, secret ?? "");
        return form;
    }

    public static WWWForm LevelNameForm(LevelInfo level)
    {
        WWWForm form = new WWWForm();
        form.AddField(Names.NameTag, level != null && level.name != null ? level.name : "");
        return form;
    }

    // The level as the service takes it: its id only when the service knows the level already,
    // the texts, each goal's count and time numbered from 1, and last the player's secret.
    public static WWWForm UploadForm(LevelInfo level, string secret)
    {
        WWWForm form = new WWWForm();
        if (level.ownership != Ownership.Local)
            form.AddField(Names.LevelIdKey, level.id ?? "");
        form.AddField(Names.NameTag, level.name ?? "");
        form.AddField(Names.DescriptionField, level.description ?? "");
        form.AddField(Names.LevelTextField, level.levelText ?? "");
        if (level.goals != null)
        {
            for (int i = 0; i < level.goals.Count; ++i)
            {
                LevelSubRecord goal = level.goals[i];
                string number = InvariantText.Format(i + 1);
                form.AddField(Names.GoalTag + number + Names.GoalMinSuffix, goal != null ? goal.first : 0);
                form.AddField(Names.GoalTag + number + Names.GoalTimeSuffix, goal != null ? goal.second : 0);
            }
        }
        form.AddField(Names.SecretField, secret ?? "");
        return form;
    }
}
