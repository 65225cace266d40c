using System.Text;
using MirelEngine;

namespace MirelBench
{
    // Word and line moves of the text editor over one long text, and the same walks as plain
    // loops over the string: each call walks the whole text and returns how many moves it made.
    public static class TextEditorMoves
    {
        static TextEditor s_Editor;
        static string s_Text;

        // Words of 1 to 9 letters, separated by a space, with a line feed after about every 60
        // characters and a comma now and then.
        public static void Setup(int length)
        {
            var text = new StringBuilder(length + 16);
            uint seed = 12345;
            int line = 0;
            while (text.Length < length)
            {
                seed = seed * 1664525 + 1013904223;
                int word = 1 + (int)((seed >> 24) % 9);
                for (int i = 0; i < word; ++i)
                    text.Append((char)('a' + (int)((seed >> (i % 24)) % 26)));
                if ((seed & 15) == 0)
                    text.Append(',');
                line += word + 1;
                if (line > 60)
                {
                    text.Append('\n');
                    line = 0;
                }
                else
                    text.Append(' ');
            }
            s_Text = text.ToString(0, length);
            s_Editor = new TextEditor();
            s_Editor.controlId = 987654321;
            s_Editor.content.text = s_Text;
        }

        public static int EditorWordMoves()
        {
            TextEditor editor = s_Editor;
            int length = s_Text.Length, moves = 0;
            editor.cursorIndex = editor.selectIndex = 0;
            while (editor.cursorIndex < length)
            {
                editor.PerformOperation(TextEditOperation.MoveNextWordBoundary);
                ++moves;
            }
            return moves;
        }

        public static int EditorLineMoves()
        {
            TextEditor editor = s_Editor;
            int length = s_Text.Length, moves = 0;
            editor.cursorIndex = editor.selectIndex = 0;
            while (editor.cursorIndex < length)
            {
                editor.PerformOperation(TextEditOperation.MoveParagraphDown);
                ++moves;
            }
            return moves;
        }

        static int Class(char c)
        {
            if (char.IsWhiteSpace(c))
                return 3;
            return char.IsLetterOrDigit(c) || c == '\'' ? 0 : 1;
        }

        // The word walk without the editor: a run of one class, then the spaces after it.
        public static int ScanWordMoves()
        {
            string text = s_Text;
            int length = text.Length, p = 0, moves = 0;
            while (p < length)
            {
                int c = Class(text[p]);
                if (c != 3)
                    while (p < length && Class(text[p]) == c)
                        ++p;
                else if (text[p] == '\n' || text[p] == '\t')
                    ++p;
                if (p < length && text[p] == ' ')
                    while (p < length && Class(text[p]) == 3)
                        ++p;
                ++moves;
            }
            return moves;
        }

        public static int ScanLineMoves()
        {
            string text = s_Text;
            int length = text.Length, p = 0, moves = 0;
            while (p < length)
            {
                int feed = text.IndexOf('\n', p + 1 < length ? p + 1 : length);
                p = feed < 0 ? length : feed;
                ++moves;
            }
            return moves;
        }
    }
}
