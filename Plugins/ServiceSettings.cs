using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using MirelEngine;

// The one reader of the game's credentials (client secrets, application keys and signatures):
// they are settings of the player's machine, the "credentials" section of "services.json" beside
// the preferences file, never content or code.
//
//   {"credentials": {"Clipcast": {"ClientId": "...", "ClientSecret": "..."}}}
//
// Each value is read once; a missing one is the empty text, and is logged once by its name. No
// value is ever logged.
public static class ServiceSettings
{
    public const string FileName = "services.json";
    public const string Section = "credentials";

    static readonly object s_Lock = new object();
    static Hashtable s_Credentials;
    static readonly Dictionary<string, string> s_Read = new Dictionary<string, string>();

    // The settings file: in $MIREL_HOME, else $XDG_CONFIG_HOME/mirel, else ~/.config/mirel;
    // empty when none of them is known.
    public static string DefaultPath()
    {
        string root = Trimmed(Environment.GetEnvironmentVariable("MIREL_HOME"));
        if (root.Length > 0)
            return root + "/" + FileName;
        string config = Trimmed(Environment.GetEnvironmentVariable("XDG_CONFIG_HOME"));
        if (config.Length == 0)
        {
            string home = Trimmed(Environment.GetEnvironmentVariable("HOME"));
            if (home.Length == 0)
                return "";
            config = home + "/.config";
        }
        return config + "/mirel/" + FileName;
    }

    // The credential `field` of `service`.
    public static string Get(string service, string field)
    {
        string name = service + "." + field;
        lock (s_Lock)
        {
            string value;
            if (s_Read.TryGetValue(name, out value))
                return value;
            if (s_Credentials == null)
                s_Credentials = Load(DefaultPath());
            value = Lookup(service, field);
            if (value.Length == 0)
                VerboseLog.Write("ServiceSettings: the credential " + name + " is not set in " + FileName);
            s_Read[name] = value;
            return value;
        }
    }

    // Reads the settings from `path` in place of the default file, forgetting what was read.
    public static void UseFile(string path)
    {
        lock (s_Lock)
        {
            s_Read.Clear();
            s_Credentials = Load(path);
        }
    }

    // Forgets what was read: the next Get reads the default file again.
    public static void Forget()
    {
        lock (s_Lock)
        {
            s_Read.Clear();
            s_Credentials = null;
        }
    }

    static string Lookup(string service, string field)
    {
        var entries = service != null ? s_Credentials[service] as Hashtable : null;
        var value = entries != null && field != null ? entries[field] as string : null;
        return value ?? "";
    }

    // The section's table; empty (logged, by file name only) when the file is not a JSON object
    // or the section is of the wrong kind; empty quietly when there is no file.
    static Hashtable Load(string path)
    {
        if (string.IsNullOrEmpty(path) || !File.Exists(path))
            return new Hashtable();
        object document;
        try
        {
            document = JsonTable.DecodeUnrecorded(File.ReadAllText(path));
        }
        catch (Exception e)
        {
            // Neither the text nor the exception's message is logged: either may hold a secret.
            Debug.LogError("ServiceSettings: " + path + " could not be read (" + e.GetType().Name + "); no credentials are set");
            return new Hashtable();
        }
        var settings = document as Hashtable;
        if (settings == null)
        {
            Debug.LogError("ServiceSettings: " + path + " is not a JSON object; no credentials are set");
            return new Hashtable();
        }
        if (settings[Section] == null)
            return new Hashtable();
        var section = settings[Section] as Hashtable;
        if (section == null)
        {
            Debug.LogError("ServiceSettings: \"" + Section + "\" in " + path + " is not an object; no credentials are set");
            return new Hashtable();
        }
        return section;
    }

    static string Trimmed(string path)
    {
        if (string.IsNullOrEmpty(path))
            return "";
        while (path.Length > 1 && path.EndsWith("/"))
            path = path.Substring(0, path.Length - 1);
        return path;
    }
}
