using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // The text editor's operations on fixed texts, its boundaries, the copy buffer, the key map and
    // drawing with the cursor. The editors here never own the keyboard control, so that clamping
    // never moves the focus under them.
    [TestFixture]
    public class TextEditorTests
    {
        const int kNoFocusID = 987654321;
        const string kText = "one two\nthree four"; // 18 code units, a line feed at 7

        static TextEditor Editor(string text, int cursor, int select)
        {
            var editor = new TextEditor();
            editor.controlId = kNoFocusID;
            editor.content.text = text;
            editor.cursorIndex = cursor;
            editor.selectIndex = select;
            return editor;
        }

        struct Row
        {
            public TextEditOperation op;
            public string text;
            public int cursor, select;
            public string after; // null: unchanged
            public int cursorAfter, selectAfter;
            public bool changed;
            public Row(TextEditOperation op, string text, int cursor, int select, string after, int cursorAfter, int selectAfter, bool changed)
            {
                this.op = op; this.text = text; this.cursor = cursor; this.select = select; this.after = after;
                this.cursorAfter = cursorAfter; this.selectAfter = selectAfter; this.changed = changed;
            }
        }

        static Row R(TextEditOperation op, int cursor, int select, int cursorAfter, int selectAfter)
        {
            return new Row(op, kText, cursor, select, null, cursorAfter, selectAfter, false);
        }

        static Row E(TextEditOperation op, string text, int cursor, int select, string after, int cursorAfter, int selectAfter, bool changed)
        {
            return new Row(op, text, cursor, select, after, cursorAfter, selectAfter, changed);
        }

        [Test]
        public void TheOperationsOnFixedTexts()
        {
            Row[] rows =
            {
                R(TextEditOperation.MoveLeft, 5, 5, 4, 4),
                R(TextEditOperation.MoveLeft, 6, 2, 2, 2),
                R(TextEditOperation.MoveLeft, 0, 0, 0, 0),
                R(TextEditOperation.MoveRight, 5, 5, 6, 6),
                R(TextEditOperation.MoveRight, 2, 6, 6, 6),
                R(TextEditOperation.MoveRight, 18, 18, 18, 18),
                R(TextEditOperation.MoveLineStart, 11, 11, 8, 8),
                R(TextEditOperation.MoveLineStart, 11, 5, 0, 0),
                R(TextEditOperation.MoveLineEnd, 2, 2, 7, 7),
                R(TextEditOperation.MoveLineEnd, 9, 9, 18, 18),
                R(TextEditOperation.MoveTextStart, 9, 3, 0, 0),
                R(TextEditOperation.MoveTextEnd, 9, 3, 18, 18),
                R(TextEditOperation.MoveWordStart, 6, 6, 4, 4),
                R(TextEditOperation.MoveWordStart, 4, 4, 0, 0),
                R(TextEditOperation.MoveWordEnd, 4, 4, 7, 7),
                R(TextEditOperation.MoveWordEnd, 3, 3, 7, 7),
                R(TextEditOperation.MoveParagraphDown, 2, 2, 7, 7),
                R(TextEditOperation.MoveParagraphDown, 7, 7, 18, 18),
                R(TextEditOperation.MoveParagraphUp, 12, 12, 8, 8),
                R(TextEditOperation.MoveParagraphUp, 8, 8, 0, 0),
                R(TextEditOperation.MoveParagraphUp, 1, 1, 0, 0),
                R(TextEditOperation.MoveNextWordBoundary, 0, 0, 4, 4),
                R(TextEditOperation.MoveNextWordBoundary, 7, 7, 8, 8),
                R(TextEditOperation.MoveNextWordBoundary, 2, 6, 6, 6),
                R(TextEditOperation.MovePreviousWordBoundary, 8, 8, 7, 7),
                R(TextEditOperation.MovePreviousWordBoundary, 4, 4, 0, 0),
                R(TextEditOperation.SelectLeft, 5, 5, 4, 5),
                R(TextEditOperation.SelectLeft, 0, 3, 0, 3),
                R(TextEditOperation.SelectRight, 5, 5, 6, 5),
                R(TextEditOperation.SelectRight, 18, 3, 18, 3),
                R(TextEditOperation.SelectToTextStart, 5, 6, 0, 6),
                R(TextEditOperation.SelectToTextEnd, 5, 6, 18, 6),
                R(TextEditOperation.SelectToWordStart, 6, 2, 4, 2),
                R(TextEditOperation.SelectToWordStart, 6, 5, 5, 5), // stops at the anchor
                R(TextEditOperation.SelectToWordEnd, 4, 6, 6, 6),   // likewise
                R(TextEditOperation.SelectToWordEnd, 4, 12, 7, 12),
                R(TextEditOperation.SelectPreviousWordBoundary, 8, 8, 7, 8),
                R(TextEditOperation.SelectNextWordBoundary, 0, 0, 4, 0),
                R(TextEditOperation.SelectParagraphUp, 12, 12, 8, 12),
                R(TextEditOperation.SelectParagraphUp, 12, 10, 10, 10),
                R(TextEditOperation.SelectParagraphUp, 1, 5, 0, 5),
                R(TextEditOperation.SelectParagraphUp, 0, 3, 0, 3),
                R(TextEditOperation.SelectParagraphDown, 2, 2, 7, 2),
                R(TextEditOperation.SelectParagraphDown, 2, 5, 5, 5),
                R(TextEditOperation.SelectAll, 3, 3, 0, 18),
                R(TextEditOperation.SelectNone, 3, 9, 3, 3),
                E(TextEditOperation.Delete, kText, 3, 3, "onetwo\nthree four", 3, 3, true),
                E(TextEditOperation.Delete, kText, 18, 18, null, 18, 18, false),
                E(TextEditOperation.Delete, kText, 0, 4, "two\nthree four", 0, 0, true),
                E(TextEditOperation.Backspace, kText, 3, 3, "on two\nthree four", 2, 2, true),
                E(TextEditOperation.Backspace, kText, 0, 0, null, 0, 0, false),
                E(TextEditOperation.Backspace, kText, 9, 4, "one \nthree four".Substring(0, 4) + "hree four", 4, 4, true),
                E(TextEditOperation.DeleteWordBackward, kText, 7, 7, "one \nthree four", 4, 4, true),
                E(TextEditOperation.DeleteWordBackward, kText, 0, 0, null, 0, 0, false),
                E(TextEditOperation.DeleteWordForward, kText, 4, 4, "one \nthree four", 4, 4, true),
                E(TextEditOperation.DeleteWordForward, kText, 18, 18, null, 18, 18, false),
                E(TextEditOperation.DeleteToLineStart, kText, 11, 11, "one two\nee four", 8, 8, true),
                E(TextEditOperation.DeleteToLineStart, kText, 8, 8, null, 8, 8, false),
                E(TextEditOperation.DeleteToLineStart, "abc", 2, 2, "c", 0, 0, true),
            };
            foreach (Row row in rows)
            {
                TextEditor editor = Editor(row.text, row.cursor, row.select);
                string what = row.op + " at (" + row.cursor + ", " + row.select + ") of '" + row.text.Replace("\n", "\\n") + "'";
                Assert.AreEqual(row.changed, editor.PerformOperation(row.op), what);
                Assert.AreEqual(row.after ?? row.text, editor.content.text, what);
                Assert.AreEqual(row.cursorAfter, editor.cursorIndex, what + ": cursor");
                Assert.AreEqual(row.selectAfter, editor.selectIndex, what + ": anchor");
            }
        }

        [Test]
        public void WordBoundariesStepOverOneTabOrFeedAndSkipSpacesOnly()
        {
            // (text, start, next boundary, previous boundary)
            object[][] rows =
            {
                new object[] { "a\tb", 1, 2, 0 },
                new object[] { "a\n\nb", 1, 2, 0 },
                new object[] { "a\n\nb", 2, 3, 1 },
                new object[] { "ab  \tc", 2, 5, 0 },
                new object[] { "ab\t\tc", 4, 5, 3 },
                new object[] { "ab  c", 4, 5, 0 },
                new object[] { "x+=y", 1, 3, 0 },
                new object[] { "it's", 0, 4, 0 },
            };
            foreach (object[] row in rows)
            {
                TextEditor editor = Editor((string)row[0], 0, 0);
                int start = (int)row[1];
                string what = "'" + ((string)row[0]).Replace("\t", "\\t").Replace("\n", "\\n") + "' at " + start;
                Assert.AreEqual(row[2], GUIStyleBindingTests.Call(editor, "NextWordBoundary", start), what + ": next");
                Assert.AreEqual(row[3], GUIStyleBindingTests.Call(editor, "PreviousWordBoundary", start), what + ": previous");
            }
        }

        [Test]
        public void CutLosesNothingAndPasteRestoresIt()
        {
            TextEditor editor = Editor("hello world", 0, 5);
            GUIUtility.systemCopyBuffer = "";
            Assert.IsTrue(editor.PerformOperation(TextEditOperation.Cut));
            Assert.AreEqual(" world", editor.content.text);
            Assert.AreEqual("hello", GUIUtility.systemCopyBuffer, "the cut text is in the copy buffer");
            Assert.IsTrue(editor.CanPaste());
            Assert.IsTrue(editor.PerformOperation(TextEditOperation.Paste));
            Assert.AreEqual("hello world", editor.content.text);
            Assert.AreEqual(5, editor.cursorIndex);

            // Copy keeps the text; an empty buffer pastes nothing.
            editor = Editor("abc", 1, 3);
            Assert.IsFalse(editor.PerformOperation(TextEditOperation.Copy));
            Assert.AreEqual("bc", GUIUtility.systemCopyBuffer);
            Assert.AreEqual("abc", editor.content.text);
            GUIUtility.systemCopyBuffer = "";
            Assert.IsFalse(editor.CanPaste());
            Assert.IsFalse(editor.PerformOperation(TextEditOperation.Paste));
            Assert.AreEqual("abc", editor.content.text);
        }

        [Test]
        public void APasswordNeverReachesTheCopyBuffer()
        {
            TextEditor editor = Editor("hunter2", 0, 7);
            editor.isPasswordField = true;
            GUIUtility.systemCopyBuffer = "kept";
            Assert.IsFalse(editor.PerformOperation(TextEditOperation.Copy));
            Assert.IsFalse(editor.PerformOperation(TextEditOperation.Cut));
            Assert.AreEqual("kept", GUIUtility.systemCopyBuffer);
            Assert.AreEqual("hunter2", editor.content.text, "a refused cut deletes nothing");
        }

        [Test]
        public void MovingTheSelectionToTheAltCursor()
        {
            // (cursor, anchor, alt cursor, text after)
            object[][] rows =
            {
                new object[] { 1, 5, 3, "abcdef" }, // inside the selection: nothing moves
                new object[] { 5, 1, 3, "abcdef" },
                new object[] { 1, 3, 6, "adefbc" },
                new object[] { 3, 5, 0, "deabcf" },
                new object[] { 5, 3, 0, "deabcf" },
                new object[] { 1, 3, 3, "abcdef" }, // at the selection's edges the text is the same
                new object[] { 3, 1, 1, "abcdef" },
            };
            foreach (object[] row in rows)
            {
                TextEditor editor = Editor("abcdef", (int)row[0], (int)row[1]);
                editor.altCursorIndex = (int)row[2];
                editor.MoveSelectionToAltCursor();
                Assert.AreEqual(row[3], editor.content.text, "selection (" + row[0] + ", " + row[1] + "), alt " + row[2]);
                Assert.AreEqual(-1, editor.altCursorIndex);
            }
            TextEditor none = Editor("abcdef", 1, 3);
            none.MoveSelectionToAltCursor();
            Assert.AreEqual("abcdef", none.content.text);
            Assert.AreEqual(1, none.cursorIndex);
        }

        [Test]
        public void SelectingAWordThenStepsFromItsStart()
        {
            TextEditor editor = Editor("one two", 5, 5);
            editor.SelectCurrentWord();
            Assert.AreEqual(7, editor.cursorIndex);
            Assert.AreEqual(4, editor.selectIndex);
            editor.PerformOperation(TextEditOperation.SelectLeft);
            Assert.AreEqual(3, editor.cursorIndex, "turned round, then one left");
            Assert.AreEqual(7, editor.selectIndex);

            TextEditor empty = Editor("", 0, 3);
            empty.SelectCurrentWord();
            Assert.AreEqual(0, empty.cursorIndex);
            Assert.AreEqual(0, empty.selectIndex);
        }

        [Test]
        public void UndoPutsBackTheLastBackup()
        {
            TextEditor editor = Editor("abc", 1, 2);
            editor.SaveBackup();
            editor.PerformOperation(TextEditOperation.Delete);
            editor.cursorIndex = 0;
            editor.Undo();
            Assert.AreEqual("abc", editor.content.text);
            Assert.AreEqual(1, editor.cursorIndex);
            Assert.AreEqual(2, editor.selectIndex);
        }

        [Test]
        public void IndicesOutsideTheTextAreClamped()
        {
            TextEditor editor = Editor("abc", 9, -4);
            editor.altCursorIndex = 7;
            editor.ClampIndices();
            Assert.AreEqual(3, editor.cursorIndex);
            Assert.AreEqual(0, editor.selectIndex);
            Assert.AreEqual(3, editor.altCursorIndex);
            editor = Editor("abc", 9, 1);
            Assert.AreEqual("bc", editor.SelectedText);
            Assert.AreEqual(3, editor.cursorIndex, "SelectedText lowers the indices");
        }

        [Test]
        public void KeyEventsIgnoreModifier32AndKeepTheEventsModifiers()
        {
            TextEditor editor = Editor("one two", 5, 5);
            Event e = Event.KeyboardEvent("left");
            EventModifiers before = e.modifiers | EventModifiers.Modifier32;
            e.modifiers = before;
            Assert.IsTrue(editor.HandleKeyEvent(e));
            Assert.AreEqual(4, editor.cursorIndex);
            Assert.AreEqual(before, e.modifiers);
            Assert.IsFalse(editor.HandleKeyEvent(Event.KeyboardEvent("f5")));
            Assert.IsFalse(editor.HandleKeyEvent(Event.KeyboardEvent("#^%left")), "no binding with three modifiers");
            Assert.AreEqual(4, editor.cursorIndex);
        }

        [Test]
        public void TheKeyMapBindings()
        {
            var table = new Dictionary<string, TextEditOperation>
            {
                { "left", TextEditOperation.MoveLeft }, { "right", TextEditOperation.MoveRight },
                { "up", TextEditOperation.MoveUp }, { "down", TextEditOperation.MoveDown },
                { "#left", TextEditOperation.SelectLeft }, { "#right", TextEditOperation.SelectRight },
                { "#up", TextEditOperation.SelectUp }, { "#down", TextEditOperation.SelectDown },
                { "delete", TextEditOperation.Delete }, { "backspace", TextEditOperation.Backspace },
                { "#backspace", TextEditOperation.Backspace },
                { "%left", TextEditOperation.MoveVisualLineStart }, { "%right", TextEditOperation.MoveVisualLineEnd },
                { "&left", TextEditOperation.MoveWordStart }, { "&right", TextEditOperation.MoveWordEnd },
                { "&up", TextEditOperation.MoveParagraphUp }, { "&down", TextEditOperation.MoveParagraphDown },
                { "^left", TextEditOperation.MoveVisualLineStart }, { "^right", TextEditOperation.MoveVisualLineEnd },
                { "%up", TextEditOperation.MoveTextStart }, { "%down", TextEditOperation.MoveTextEnd },
                { "#home", TextEditOperation.SelectToTextStart }, { "#end", TextEditOperation.SelectToTextEnd },
                { "#%left", TextEditOperation.SelectToVisualLineStart }, { "#%right", TextEditOperation.SelectToVisualLineEnd },
                { "#&up", TextEditOperation.SelectParagraphUp }, { "#&down", TextEditOperation.SelectParagraphDown },
                { "#&left", TextEditOperation.SelectToWordStart }, { "#&right", TextEditOperation.SelectToWordEnd },
                { "#^up", TextEditOperation.SelectParagraphUp }, { "#^down", TextEditOperation.SelectParagraphDown },
                { "#^left", TextEditOperation.SelectToVisualLineStart }, { "#^right", TextEditOperation.SelectToVisualLineEnd },
                { "#%up", TextEditOperation.SelectToTextStart }, { "#%down", TextEditOperation.SelectToTextEnd },
                { "%a", TextEditOperation.SelectAll }, { "%x", TextEditOperation.Cut }, { "%c", TextEditOperation.Copy },
                { "%v", TextEditOperation.Paste }, { "^d", TextEditOperation.Delete }, { "^h", TextEditOperation.Backspace },
                { "^b", TextEditOperation.MoveLeft }, { "^f", TextEditOperation.MoveRight },
                { "^a", TextEditOperation.MoveLineStart }, { "^e", TextEditOperation.MoveLineEnd },
                { "&delete", TextEditOperation.DeleteWordForward }, { "&backspace", TextEditOperation.DeleteWordBackward },
                { "%backspace", TextEditOperation.DeleteToLineStart },
            };
            var map = (Dictionary<Event, TextEditOperation>)GUIStyleBindingTests.Call(typeof(TextEditor), "get_keyMap");
            Assert.AreEqual(table.Count, map.Count, "48 bindings, no two equal");
            foreach (KeyValuePair<string, TextEditOperation> binding in table)
            {
                TextEditOperation found;
                Assert.IsTrue(map.TryGetValue(Event.KeyboardEvent(binding.Key), out found), binding.Key);
                Assert.AreEqual(binding.Value, found, binding.Key);
            }
            // Through an editor: word moves under "&", text ends under "%", word deletes under "&".
            TextEditor editor = Editor("one two", 0, 0);
            editor.HandleKeyEvent(Event.KeyboardEvent("&right"));
            Assert.AreEqual(3, editor.cursorIndex);
            editor.HandleKeyEvent(Event.KeyboardEvent("&backspace"));
            Assert.AreEqual(" two", editor.content.text);
        }

        [Test]
        public void OperationsWithoutAnImplementationLogAndChangeNothing()
        {
            foreach (int value in new[] { 8, 9, 24, 25, 46 })
            {
                TextEditor editor = Editor("abc", 1, 2);
                Native.WatchLog();
                try
                {
                    Assert.IsFalse(editor.PerformOperation((TextEditOperation)value), value.ToString());
                    Assert.AreEqual(1, Native.WatchedLogCount(), value.ToString());
                    StringAssert.Contains(value.ToString(), Native.WatchedLogMessage());
                }
                finally
                {
                    Native.UnwatchLog();
                }
                Assert.AreEqual("abc", editor.content.text);
                Assert.AreEqual(1, editor.cursorIndex);
                Assert.AreEqual(2, editor.selectIndex);
            }
        }

        [Test]
        public void DrawingWithTheCursorLeavesTextAndOffsetsAsTheyWere()
        {
            var style = new GUIStyle();
            style.contentOffset = new Vector2(3, 4);
            TextEditor editor = Editor("kept", 2, 2);
            editor.style = style;
            editor.position = new Rect(10, 10, 200, 30);
            editor.altCursorIndex = 1;
            Native.GUIBeginPass((int)EventType.Repaint, 0, 0);
            try
            {
                editor.DrawWithCursor("drawn instead");
            }
            finally
            {
                Native.GUIEndPass();
            }
            Assert.AreEqual("kept", editor.content.text);
            Assert.AreEqual(new Vector2(3, 4), style.contentOffset);
        }

        [Test]
        public void FocusFollowsTheKeyboardControl()
        {
            Native.GUIBeginPass((int)EventType.Layout, 0, 0);
            try
            {
                TextEditor single = Editor("abc", 1, 1);
                single.controlId = GUIUtility.GetControlID(FocusType.Keyboard);
                GUIUtility.keyboardControl = single.controlId;
                single.ClampIndices();
                Assert.AreEqual(0, single.cursorIndex, "a one-line field selects everything");
                Assert.AreEqual(3, single.selectIndex);
                single.scrollOffset = new Vector2(5, 5);
                GUIUtility.keyboardControl = 0;
                single.ClampIndices();
                Assert.AreEqual(Vector2.zero, single.scrollOffset, "losing the focus resets the scroll");

                TextEditor area = Editor("abc", 2, 2);
                area.multiline = true;
                area.controlId = GUIUtility.GetControlID(FocusType.Keyboard);
                GUIUtility.keyboardControl = area.controlId;
                area.ClampIndices();
                Assert.AreEqual(0, area.cursorIndex, "a text area puts the cursor at the start");
                Assert.AreEqual(0, area.selectIndex);
                GUIUtility.keyboardControl = 0;
            }
            finally
            {
                Native.GUIEndPass();
            }
        }
    }
}
