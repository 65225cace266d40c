using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace MirelEngine
{
    // Stack-trace text for the engine log. Each frame is one line
    // "Namespace.Type:Method(ParameterTypes) (at file:line)"; the engine's log parser takes the
    // file from between "(at " and the next colon.
    public class StackTraceUtility
    {
        static string s_ProjectFolder = "";

        internal static void SetProjectFolder(string folder)
        {
            s_ProjectFolder = folder ?? "";
        }

        public static string ExtractStackTrace()
        {
            return ExtractFormattedStackTrace(new StackTrace(1, true));
        }

        public static string ExtractStringFromException(object exception)
        {
            string message, stackTrace;
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + "\n" + stackTrace;
        }

        internal static void ExtractStringFromExceptionInternal(object exceptiono, out string message, out string stackTrace)
        {
            if (exceptiono == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception exception = exceptiono as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

            StringBuilder trace = new StringBuilder(exception.StackTrace == null ? 512 : exception.StackTrace.Length * 2);
            message = "";
            string traceText = "";
            for (Exception current = exception; current != null; current = current.InnerException)
            {
                string frames = ExtractFormattedStackTrace(new StackTrace(current, true));
                traceText = traceText.Length == 0 ? frames : frames + "\n" + traceText;

                string text = current.GetType().Name;
                string currentMessage = current.Message ?? "";
                if (currentMessage.Trim().Length != 0)
                    text = text + ": " + currentMessage;
                message = text;
                if (current.InnerException != null)
                    traceText = "Rethrow as " + message + "\n" + traceText;
            }
            trace.Append(traceText);
            stackTrace = trace.ToString();
        }

        // Removes the frames of the engine's own helpers when asked to; the text is otherwise kept.
        internal static string PostprocessStacktrace(string text, bool stripEngineInternalInformation)
        {
            if (text == null)
                return "";
            if (!stripEngineInternalInformation)
                return text;
            string[] lines = text.Split('\n');
            StringBuilder output = new StringBuilder(text.Length);
            foreach (string line in lines)
            {
                if (line.Length == 0)
                    continue;
                if (line.StartsWith("MirelEngine.StackTraceUtility:") || line.StartsWith("MirelEngine.SetupCoroutine:"))
                    continue;
                output.Append(line);
                output.Append('\n');
            }
            return output.ToString();
        }

        static string ExtractFormattedStackTrace(StackTrace trace)
        {
            StringBuilder output = new StringBuilder(255);
            for (int i = 0; i < trace.FrameCount; ++i)
            {
                StackFrame frame = trace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                if (type == null)
                    continue;
                if (!string.IsNullOrEmpty(type.Namespace))
                {
                    output.Append(type.Namespace);
                    output.Append('.');
                }
                output.Append(type.Name);
                output.Append(':');
                output.Append(method.Name);
                output.Append('(');
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; ++p)
                {
                    if (p != 0)
                        output.Append(", ");
                    output.Append(parameters[p].ParameterType.Name);
                }
                output.Append(')');
                string file = frame.GetFileName();
                if (file != null && !(type.Name == "Debug" && type.Namespace == "MirelEngine"))
                {
                    output.Append(" (at ");
                    if (s_ProjectFolder.Length != 0 && file.Replace("\\", "/").StartsWith(s_ProjectFolder))
                        file = file.Replace("\\", "/").Substring(s_ProjectFolder.Length);
                    output.Append(file);
                    output.Append(':');
                    output.Append(frame.GetFileLineNumber().ToString());
                    output.Append(')');
                }
                output.Append('\n');
            }
            return output.ToString();
        }
    }
}
