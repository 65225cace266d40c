using System;
using System.Collections;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Text;

namespace MirelEngine
{
    // The running application: quitting, level loading and the build's levels, platform facts,
    // folders, screenshots, frame rate, versions, URLs and web-page calls, the script log callback
    // and user authorization.
    public sealed class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, LogType type);

        static LogCallback s_LogCallback;

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Quit();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CancelQuit();

        // Levels are numbered in build order; a level name is its scene's name. The synchronous
        // forms finish during the next frame; the asynchronous ones hand out the operation, or
        // null (with an error logged) for a level that is not in the build.
        public static void LoadLevel(int index) { LoadLevelAsync(null, index, false, true); }
        public static void LoadLevel(string name) { LoadLevelAsync(name, -1, false, true); }
        public static void LoadLevelAdditive(int index) { LoadLevelAsync(null, index, true, true); }
        public static void LoadLevelAdditive(string name) { LoadLevelAsync(name, -1, true, true); }
        public static AsyncOperation LoadLevelAsync(int index) { return LoadLevelAsync(null, index, false, false); }
        public static AsyncOperation LoadLevelAsync(string levelName) { return LoadLevelAsync(levelName, -1, false, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(int index) { return LoadLevelAsync(null, index, true, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(string levelName) { return LoadLevelAsync(levelName, -1, true, false); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AsyncOperation LoadLevelAsync(string monoLevelName, int index, bool additive, bool mustCompleteNextFrame);

        public static extern int loadedLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string loadedLevelName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isLoadingLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int levelCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int streamedBytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static float GetStreamProgressForLevel(string levelName) { return GetStreamProgressForLevelByName(levelName); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetStreamProgressForLevel(int levelIndex);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float GetStreamProgressForLevelByName(string levelName);

        public static bool CanStreamedLevelBeLoaded(string levelName) { return CanStreamedLevelBeLoadedByName(levelName); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CanStreamedLevelBeLoaded(int levelIndex);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool CanStreamedLevelBeLoadedByName(string levelName);

        public static extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isEditor { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isWebPlayer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static bool isPlayer { get { return !isEditor; } }
        public static extern int platform { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool runInBackground
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // Frames per second the shell aims at.
        public static extern int targetFrameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // The engine's language number (40: unknown).
        public static extern int systemLanguage { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // 0 not reachable, 1 through a carrier data network, 2 through a local network.
        public static extern int internetReachability { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The loading thread's priority (0, 1, 2 or 4), which sets its per-frame integration budget.
        public static extern int backgroundLoadingPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Saved as a PNG below persistentDataPath after the next frame is presented; a size factor
        // of 2 or more renders the frame that many times larger.
        public static void CaptureScreenshot(string filename) { CaptureScreenshot(filename, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CaptureScreenshot(string filename, int superSize);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object mono);

        public static extern string dataPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string streamingAssetsPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string persistentDataPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string temporaryCachePath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string srcValue { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string absoluteURL { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static string absoluteUrl { get { return absoluteURL; } }
        public static extern bool webSecurityEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string webSecurityHostUrl { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static extern string mirelVersion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetBuildMirelVersion();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetNumericMirelVersion(string version);

        // On this platform the address is only logged: nothing outside the game is opened.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void OpenURL(string url);

        // "functionName(arg, ...);" with each argument as a script literal; only logged on this
        // platform.
        public static void ExternalCall(string functionName, params object[] args)
        {
            Internal_ExternalCall(BuildInvocationForArguments(functionName, args));
        }

        static string BuildInvocationForArguments(string functionName, object[] args)
        {
            var invocation = new StringBuilder();
            invocation.Append(functionName);
            invocation.Append('(');
            AppendJoinedLiterals(invocation, args);
            invocation.Append(')');
            invocation.Append(';');
            return invocation.ToString();
        }

        static void AppendJoinedLiterals(StringBuilder output, IList values)
        {
            if (values == null)
                return;
            for (int i = 0; i < values.Count; ++i)
            {
                if (i != 0)
                    output.Append(", ");
                output.Append(ObjectToScriptLiteral(values[i]));
            }
        }

        static string ObjectToScriptLiteral(object value)
        {
            if (value == null)
                return "null";
            string text = value as string;
            if (text != null)
                return StringToScriptLiteral(text);
            // The invariant culture throughout: a decimal comma would turn one argument into two,
            // and some cultures write the minus sign as another character.
            if (value is int || value is short || value is uint || value is ushort || value is byte)
                return ((IFormattable)value).ToString(null, CultureInfo.InvariantCulture);
            if (value is float)
                return ((float)value).ToString(NumberFormatInfo.InvariantInfo);
            if (value is double)
                return ((double)value).ToString(NumberFormatInfo.InvariantInfo);
            if (value is char)
                return (char)value == '"' ? "\"\\\"\"" : "\"" + value.ToString() + "\"";
            IList list = value as IList;
            if (list != null)
            {
                var array = new StringBuilder();
                array.Append("new Array(");
                AppendJoinedLiterals(array, list);
                array.Append(')');
                return array.ToString();
            }
            return ObjectToScriptLiteral(value.ToString());
        }

        static string StringToScriptLiteral(string text)
        {
            var literal = new StringBuilder(text.Length + 2);
            literal.Append('"');
            foreach (char c in text)
            {
                if (c == '"' || c == '\\')
                    literal.Append('\\').Append(c);
                else if (c == '\n')
                    literal.Append("\\n");
                else if (c == '\r')
                    literal.Append("\\r");
                else
                    literal.Append(c);
            }
            literal.Append('"');
            return literal.ToString();
        }

        // The script text with a closing ';' added when it lacks one; only logged on this platform.
        public static void ExternalEval(string script)
        {
            if (script.Length > 0 && script[script.Length - 1] != ';')
                script += ';';
            Internal_ExternalCall(script);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_ExternalCall(string script);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void CommitSuicide(int mode);

        public static void RegisterLogCallback(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, false);
        }

        public static void RegisterLogCallbackThreaded(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, true);
        }

        // Called by the engine for every log entry while a callback is registered.
        static void CallLogCallback(string logString, string stackTrace, LogType type)
        {
            LogCallback callback = s_LogCallback;
            if (callback != null)
                callback(logString, stackTrace, type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetLogCallbackDefined(bool defined, bool threaded);

        // Device features the user has to allow (a bit mask); the operation is done once the
        // user has answered.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AsyncOperation RequestUserAuthorization(int mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasUserAuthorization(int mode);
        public static void ReplyToUserAuthorizationRequest(bool reply) { ReplyToUserAuthorizationRequest(reply, false); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReplyToUserAuthorizationRequest(bool reply, bool remember);
        public static int GetUserAuthorizationRequestMode() { return GetUserAuthorizationRequestMode_Internal(); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int GetUserAuthorizationRequestMode_Internal();
    }
}
