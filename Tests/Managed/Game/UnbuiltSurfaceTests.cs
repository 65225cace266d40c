using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.Serialization;
using System.Text;
using NUnit.Framework;

namespace MirelGameTests
{
    // The game's members whose bodies are not built yet. Each such body throws through
    // Unbuilt.Member; the test finds them from the compiled code itself (a call of that helper in
    // the member's body), calls each one and checks that the exception names its class and
    // member, and prints the list, so what is still owed can be quoted from a run:
    //   ctest -R 'UnbuiltSurfaceTests.EveryUnbuiltMemberThrowsNamingItsClassAndMember.de-DE' -V
    [TestFixture]
    public class UnbuiltSurfaceTests
    {
        const BindingFlags Declared = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance |
                                      BindingFlags.Static | BindingFlags.DeclaredOnly;
        const byte CallOpcode = 0x28;
        const byte NewObjectOpcode = 0x73;

        static Assembly Game { get { return typeof(Unbuilt).Assembly; } }

        static IEnumerable<MethodBase> BodiesOf(Type type)
        {
            foreach (ConstructorInfo constructor in type.GetConstructors(Declared))
                if (!constructor.IsStatic)
                    yield return constructor;
            foreach (MethodInfo method in type.GetMethods(Declared))
                if (!method.IsAbstract)
                    yield return method;
        }

        // The method tokens that the body's IL calls (opcode `call`) or constructs (`newobj`).
        // Operand bytes can look like an opcode, so a token that does not resolve is passed over.
        static IEnumerable<MethodBase> Referenced(MethodBase body, byte opcode)
        {
            MethodBody il = body.GetMethodBody();
            if (il == null)
                yield break;
            byte[] code = il.GetILAsByteArray();
            for (int i = 0; i + 4 < code.Length; ++i)
            {
                if (code[i] != opcode)
                    continue;
                int token = BitConverter.ToInt32(code, i + 1);
                MethodBase target = null;
                try
                {
                    target = body.Module.ResolveMethod(token, GenericArguments(body.DeclaringType), GenericArguments(body));
                }
                catch (ArgumentException) { }
                if (target != null)
                    yield return target;
            }
        }

        static Type[] GenericArguments(Type type) { return type.IsGenericType ? type.GetGenericArguments() : null; }
        static Type[] GenericArguments(MethodBase method) { return method.IsGenericMethod ? method.GetGenericArguments() : null; }

        static bool CallsUnbuilt(MethodBase body)
        {
            MethodInfo helper = typeof(Unbuilt).GetMethod("Member");
            foreach (MethodBase target in Referenced(body, CallOpcode))
                if (target.MetadataToken == helper.MetadataToken && target.Module == helper.Module)
                    return true;
            return false;
        }

        static string ClassName(Type type)
        {
            int tick = type.Name.IndexOf('`');
            return tick < 0 ? type.Name : type.Name.Substring(0, tick);
        }

        // The member's name as its exception gives it: properties by their own name, constructors
        // by their class's.
        static string MemberName(MethodBase body)
        {
            if (body.IsConstructor)
                return ClassName(body.DeclaringType);
            string name = body.Name;
            if (body.IsSpecialName && (name.StartsWith("get_", StringComparison.Ordinal) || name.StartsWith("set_", StringComparison.Ordinal)))
                return name == "get_Item" || name == "set_Item" ? "Item" : name.Substring(4);
            return name;
        }

        static List<MethodBase> UnbuiltMembers()
        {
            var members = new List<MethodBase>();
            foreach (Type type in Game.GetTypes())
            {
                if (type == typeof(Unbuilt))
                    continue;
                foreach (MethodBase body in BodiesOf(type))
                    if (CallsUnbuilt(body))
                        members.Add(body);
            }
            members.Sort((a, b) => string.CompareOrdinal(Describe(a), Describe(b)));
            return members;
        }

        static string Describe(MethodBase body)
        {
            var parameters = new StringBuilder();
            foreach (ParameterInfo parameter in body.GetParameters())
                parameters.Append(parameters.Length == 0 ? "" : ", ").Append(parameter.ParameterType.Name);
            return ClassName(body.DeclaringType) + "." + MemberName(body) + "(" + parameters + ")";
        }

        // A closed, concrete type on which the member's own body runs: generic classes over object;
        // an abstract class through a subclass that does not override the member.
        static Type Runnable(MethodBase body)
        {
            Type declaring = body.DeclaringType;
            if (declaring.IsGenericTypeDefinition)
                declaring = declaring.MakeGenericType(Array.ConvertAll(declaring.GetGenericArguments(), t => typeof(object)));
            if (!declaring.IsAbstract || body.IsStatic)
                return declaring;
            foreach (Type candidate in Game.GetTypes())
            {
                if (candidate.IsAbstract || !declaring.IsAssignableFrom(candidate))
                    continue;
                var method = body as MethodInfo;
                MethodInfo dispatched = method == null ? null : candidate.GetMethod(method.Name, Array.ConvertAll(method.GetParameters(), p => p.ParameterType));
                if (dispatched != null && dispatched.DeclaringType == body.DeclaringType)
                    return candidate;
            }
            return null;
        }

        static MethodBase Closed(MethodBase body, Type runnable)
        {
            if (!body.DeclaringType.IsGenericTypeDefinition)
                return body;
            foreach (MethodBase candidate in BodiesOf(runnable))
                if (candidate.MetadataToken == body.MetadataToken)
                    return candidate;
            return null;
        }

        static object[] DefaultArguments(MethodBase body)
        {
            ParameterInfo[] parameters = body.GetParameters();
            var arguments = new object[parameters.Length];
            for (int i = 0; i < parameters.Length; ++i)
            {
                Type type = parameters[i].ParameterType;
                if (type.IsByRef)
                    type = type.GetElementType();
                arguments[i] = type.IsValueType ? Activator.CreateInstance(type) : null;
            }
            return arguments;
        }

        // What calling the member threw, or a text saying why it could not be called.
        static Exception Call(MethodBase body, out string failure)
        {
            failure = null;
            Type runnable = Runnable(body);
            MethodBase member = runnable == null ? null : Closed(body, runnable);
            if (member == null)
            {
                failure = "no concrete class runs its body";
                return null;
            }
            try
            {
                var constructor = member as ConstructorInfo;
                if (constructor != null)
                    constructor.Invoke(DefaultArguments(member));
                else
                {
                    // The bodies only throw, so an instance that no constructor ran serves; an
                    // engine component made this way is never connected to the engine.
                    object target = member.IsStatic ? null
                        : runnable.IsValueType ? Activator.CreateInstance(runnable)
                        : FormatterServices.GetUninitializedObject(runnable);
                    member.Invoke(target, DefaultArguments(member));
                }
            }
            catch (TargetInvocationException thrown)
            {
                return thrown.InnerException;
            }
            failure = "returned without throwing";
            return null;
        }

        [Test]
        public void EveryUnbuiltMemberThrowsNamingItsClassAndMember()
        {
            List<MethodBase> members = UnbuiltMembers();
            // Once every member is built there is nothing left to call.
            if (members.Count == 0)
            {
                Console.WriteLine("Every member of the game's surface is built.");
                return;
            }
            var wrong = new List<string>();
            var list = new StringBuilder();
            foreach (MethodBase body in members)
            {
                list.Append(Describe(body)).Append('\n');
                string failure;
                Exception thrown = Call(body, out failure);
                string expected = ClassName(body.DeclaringType) + "." + MemberName(body) + " ";
                if (failure != null)
                    wrong.Add(Describe(body) + ": " + failure);
                else if (!(thrown is NotImplementedException) || !thrown.Message.StartsWith(expected, StringComparison.Ordinal))
                    wrong.Add(Describe(body) + ": threw " + thrown.GetType().Name + " \"" + thrown.Message + "\"");
            }
            Console.WriteLine("Unbuilt members of the game scripts (" + members.Count + "):\n" + list);
            Assert.IsEmpty(wrong, string.Join("\n", wrong.ToArray()));
        }

        // A NotImplementedException made anywhere but in Unbuilt would be an unbuilt body the list
        // above does not show.
        [Test]
        public void OnlyUnbuiltMakesNotImplementedExceptions()
        {
            var makers = new List<string>();
            foreach (Type type in Game.GetTypes())
            {
                if (type == typeof(Unbuilt))
                    continue;
                foreach (MethodBase body in BodiesOf(type))
                    foreach (MethodBase target in Referenced(body, NewObjectOpcode))
                        if (typeof(NotImplementedException).IsAssignableFrom(target.DeclaringType))
                            makers.Add(Describe(body));
            }
            Assert.IsEmpty(makers, string.Join("\n", makers.ToArray()));
        }
    }
}
