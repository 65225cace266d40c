using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using NUnit.Framework;

namespace MirelGameTests
{
    // The game's members whose bodies are not built: each such body throws through
    // Unbuilt.Member. The test finds them from the compiled code itself (a call of that helper in
    // the member's body) and fails naming every one: the shipped game has none left.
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

        [Test]
        public void NoMemberOfTheGameIsLeftUnbuilt()
        {
            var unbuilt = new List<string>();
            foreach (MethodBase body in UnbuiltMembers())
                unbuilt.Add(Describe(body));
            Assert.IsEmpty(unbuilt, "unbuilt members of the game scripts:\n" + string.Join("\n", unbuilt.ToArray()));
        }

        // A NotImplementedException made anywhere but in Unbuilt would be an unbuilt body the test
        // above does not find.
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
