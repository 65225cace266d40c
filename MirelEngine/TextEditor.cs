using System;
using System.Collections.Generic;

namespace MirelEngine
{
    // The editing state of one text field: the text (in content), the cursor and the other end of
    // the selection, the scroll offset of the visible part, whole-unit drag selection, a one-step
    // backup and the on-screen keyboard opened for the field. Indices count UTF-16 code units.
    public class TextEditor
    {
        public TouchScreenKeyboard onScreenKeyboard;
        public GUIContent content = new GUIContent();
        public GUIStyle style = GUIStyle.none;
        string backupText;
        // The moving end of the selection, and the other end (equal when nothing is selected).
        public int cursorIndex;
        public int selectIndex;
        public int controlId;
        public Rect position;
        public bool multiline;
        // Vertical moves reuse the stored pixel positions instead of measuring them again.
        public bool keepPixelPositions;
        // Cut and copy are refused, and the field's text leaves the editor with the focus.
        public bool isPasswordField;
        internal bool hasFocus;
        public Vector2 scrollOffset = Vector2.zero;
        public Vector2 cursorPixelPos;
        public Vector2 anchorPixelPos;
        internal bool dragSelectsWholeUnits;
        internal int dragAnchorIndex;
        // 0: whole-unit drags select words (runs of one character class); else paragraphs.
        internal byte dragSnapMode;
        internal bool justSnapped;
        // A second (drop) cursor; -1: none.
        public int altCursorIndex = -1;
        int backupCursorIndex;
        int backupSelectIndex;

        static Dictionary<Event, TextEditOperation> s_KeyMap;

        string text
        {
            get { return content.text ?? ""; }
            set { content.text = value; }
        }

        int lo { get { return Math.Min(cursorIndex, selectIndex); } }
        int hi { get { return Math.Max(cursorIndex, selectIndex); } }

        // ---- focus, backup, clamping ----

        public void OnFocus()
        {
            if (multiline)
                cursorIndex = selectIndex = 0;
            else
                SelectAll();
            hasFocus = true;
        }

        // Losing the focus also drops the text of a password field, and its backup, so that a
        // password lives in the editor only while its field is being edited.
        public void OnLostFocus()
        {
            hasFocus = false;
            scrollOffset = Vector2.zero;
            if (isPasswordField)
                DropText();
        }

        internal void DropText()
        {
            content.text = "";
            backupText = null;
            cursorIndex = selectIndex = 0;
            backupCursorIndex = backupSelectIndex = 0;
        }

        internal string backup { get { return backupText; } }

        // Follows the keyboard control (gaining it runs OnFocus, losing it OnLostFocus) and keeps
        // the indices inside the text.
        public void ClampIndices()
        {
            if (hasFocus && controlId != GUIUtility.keyboardControl)
                OnLostFocus();
            if (!hasFocus && controlId == GUIUtility.keyboardControl)
                OnFocus();
            int len = text.Length;
            cursorIndex = Mathf.Clamp(cursorIndex, 0, len);
            selectIndex = Mathf.Clamp(selectIndex, 0, len);
            if (altCursorIndex > len)
                altCursorIndex = len;
        }

        public void SaveBackup()
        {
            backupText = text;
            backupCursorIndex = cursorIndex;
            backupSelectIndex = selectIndex;
        }

        public void Undo()
        {
            content.text = backupText;
            cursorIndex = backupCursorIndex;
            selectIndex = backupSelectIndex;
        }

        public bool HasSelection { get { return cursorIndex != selectIndex; } }

        public string SelectedText
        {
            get
            {
                int len = text.Length;
                if (cursorIndex > len)
                    cursorIndex = len;
                if (selectIndex > len)
                    selectIndex = len;
                if (cursorIndex == selectIndex)
                    return "";
                return text.Substring(lo, hi - lo);
            }
        }

        public bool CanPaste()
        {
            return GUIUtility.systemCopyBuffer.Length != 0;
        }

        public void ForgetCursorMemory()
        {
            keepPixelPositions = false;
            altCursorIndex = -1;
        }

        void Collapse(int index)
        {
            cursorIndex = selectIndex = index;
        }

        // ---- editing ----

        public void Insert(char c)
        {
            ReplaceSelection(c.ToString());
        }

        public void ReplaceSelection(string replace)
        {
            DeleteSelection();
            text = text.Insert(cursorIndex, replace);
            Collapse(cursorIndex + replace.Length);
            ForgetCursorMemory();
        }

        public bool DeleteSelection()
        {
            int len = text.Length;
            if (cursorIndex > len)
                cursorIndex = len;
            if (selectIndex > len)
                selectIndex = len;
            if (cursorIndex == selectIndex)
                return false;
            int from = lo, to = hi;
            text = text.Substring(0, from) + text.Substring(to);
            Collapse(from);
            ForgetCursorMemory();
            return true;
        }

        public void SelectAll()
        {
            cursorIndex = 0;
            selectIndex = text.Length;
            ForgetCursorMemory();
        }

        public void SelectNone()
        {
            selectIndex = cursorIndex;
            ForgetCursorMemory();
        }

        public void MoveTextStart() { Collapse(0); }
        public void SelectTextStart() { cursorIndex = 0; }

        // Looks the key event up in the key map (ignoring the modifier bit 32, which the event gets
        // back afterwards) and runs its operation; false when the map has no such binding.
        public bool HandleKeyEvent(Event e)
        {
            InitKeyActions();
            EventModifiers saved = e.modifiers;
            e.modifiers &= ~EventModifiers.Modifier32;
            try
            {
                TextEditOperation operation;
                if (!s_KeyMap.TryGetValue(e, out operation))
                    return false;
                PerformOperation(operation);
                return true;
            }
            finally
            {
                e.modifiers = saved;
            }
        }

        // Runs one operation; true when the text changed.
        public bool PerformOperation(TextEditOperation operation)
        {
            switch (operation)
            {
                case TextEditOperation.MoveLeft: MoveLeft(); break;
                case TextEditOperation.MoveRight: MoveRight(); break;
                case TextEditOperation.MoveUp: MoveUp(); break;
                case TextEditOperation.MoveDown: MoveDown(); break;
                case TextEditOperation.MoveLineStart: MoveLineStart(); break;
                case TextEditOperation.MoveLineEnd: MoveLineEnd(); break;
                case TextEditOperation.MoveTextStart: MoveTextStart(); break;
                case TextEditOperation.MoveTextEnd: Collapse(text.Length); break;
                case TextEditOperation.MoveVisualLineStart: Collapse(VisualLineStart(lo)); break;
                case TextEditOperation.MoveVisualLineEnd: Collapse(VisualLineEnd(hi)); break;
                case TextEditOperation.MoveWordStart: Collapse(WordStart(lo)); break;
                case TextEditOperation.MoveWordEnd: Collapse(WordEnd(hi)); break;
                case TextEditOperation.MoveParagraphDown: MoveParagraphDown(); break;
                case TextEditOperation.MoveParagraphUp: MoveParagraphUp(); break;
                case TextEditOperation.MoveNextWordBoundary:
                    ForgetCursorMemory();
                    if (HasSelection)
                        MoveRight();
                    else
                        Collapse(NextWordBoundary(cursorIndex));
                    break;
                case TextEditOperation.MovePreviousWordBoundary:
                    ForgetCursorMemory();
                    if (HasSelection)
                        MoveLeft();
                    else
                        Collapse(PreviousWordBoundary(cursorIndex));
                    break;
                case TextEditOperation.SelectLeft: SelectLeft(); break;
                case TextEditOperation.SelectRight: SelectRight(); break;
                case TextEditOperation.SelectUp:
                    RefreshPixelPositions();
                    cursorPixelPos.y -= 1.0f;
                    cursorIndex = IndexAt(cursorPixelPos);
                    break;
                case TextEditOperation.SelectDown:
                    RefreshPixelPositions();
                    cursorPixelPos.y += style.lineHeight + 5.0f;
                    cursorIndex = IndexAt(cursorPixelPos);
                    break;
                case TextEditOperation.SelectToTextStart: cursorIndex = 0; break;
                case TextEditOperation.SelectToTextEnd: cursorIndex = text.Length; break;
                case TextEditOperation.SelectToVisualLineStart:
                    ForgetCursorMemory();
                    if (cursorIndex < selectIndex)
                        cursorIndex = VisualLineStart(cursorIndex);
                    else
                    {
                        int old = cursorIndex;
                        cursorIndex = VisualLineStart(selectIndex);
                        selectIndex = old;
                    }
                    break;
                case TextEditOperation.SelectToVisualLineEnd:
                    ForgetCursorMemory();
                    if (cursorIndex > selectIndex)
                        cursorIndex = VisualLineEnd(cursorIndex);
                    else
                    {
                        int old = cursorIndex;
                        cursorIndex = VisualLineEnd(selectIndex);
                        selectIndex = old;
                    }
                    break;
                case TextEditOperation.ExtendToVisualLineStart:
                    ForgetCursorMemory();
                    cursorIndex = VisualLineStart(cursorIndex);
                    break;
                case TextEditOperation.ExtendToVisualLineEnd:
                    ForgetCursorMemory();
                    cursorIndex = VisualLineEnd(cursorIndex);
                    break;
                case TextEditOperation.SelectToWordStart: SelectToWordStart(); break;
                case TextEditOperation.SelectToWordEnd: SelectToWordEnd(); break;
                case TextEditOperation.SelectPreviousWordBoundary:
                    ForgetCursorMemory();
                    cursorIndex = PreviousWordBoundary(cursorIndex);
                    break;
                case TextEditOperation.SelectNextWordBoundary:
                    ForgetCursorMemory();
                    cursorIndex = NextWordBoundary(cursorIndex);
                    break;
                case TextEditOperation.SelectParagraphUp: SelectParagraphUp(); break;
                case TextEditOperation.SelectParagraphDown: SelectParagraphDown(); break;
                case TextEditOperation.Delete: return Delete();
                case TextEditOperation.Backspace: return Backspace();
                case TextEditOperation.DeleteWordBackward: return DeleteWordBackward();
                case TextEditOperation.DeleteWordForward: return DeleteWordForward();
                case TextEditOperation.DeleteToLineStart: return DeleteToLineStart();
                case TextEditOperation.Cut: return Cut();
                case TextEditOperation.Copy: Copy(); break;
                case TextEditOperation.Paste: return Paste();
                case TextEditOperation.SelectAll: SelectAll(); break;
                case TextEditOperation.SelectNone: SelectNone(); break;
                default:
                    Debug.Log("Unimplemented: " + operation);
                    break;
            }
            return false;
        }

        void MoveLeft()
        {
            if (HasSelection)
                Collapse(lo);
            else
                Collapse(Math.Max(cursorIndex - 1, 0));
            ForgetCursorMemory();
        }

        void MoveRight()
        {
            ForgetCursorMemory();
            if (HasSelection)
            {
                Collapse(hi);
                return;
            }
            cursorIndex = cursorIndex + 1;
            ClampIndices();
            Collapse(cursorIndex);
        }

        // Up starts from the selection's later end and down from its earlier one.
        void MoveUp()
        {
            Collapse(hi);
            RefreshPixelPositions();
            cursorPixelPos.y -= 1.0f;
            int index = IndexAt(cursorPixelPos);
            Collapse(index);
            if (index <= 0)
                ForgetCursorMemory();
        }

        void MoveDown()
        {
            Collapse(lo);
            RefreshPixelPositions();
            cursorPixelPos.y += style.lineHeight + 5.0f;
            int index = IndexAt(cursorPixelPos);
            Collapse(index);
            if (index == text.Length)
                ForgetCursorMemory();
        }

        void MoveLineStart()
        {
            int from = lo;
            int feed = from > 0 ? text.LastIndexOf('\n', from - 1) : -1;
            Collapse(feed + 1);
        }

        void MoveLineEnd()
        {
            int feed = text.IndexOf('\n', hi);
            Collapse(feed < 0 ? text.Length : feed);
        }

        void MoveParagraphDown()
        {
            int len = text.Length;
            cursorIndex = hi;
            if (cursorIndex < len)
                Collapse(NextLineFeed(cursorIndex + 1));
        }

        void MoveParagraphUp()
        {
            cursorIndex = lo;
            if (cursorIndex > 1)
                Collapse(LastLineFeedAtOrBefore(cursorIndex - 2) + 1);
            else
                Collapse(0);
        }

        void SelectLeft()
        {
            if (justSnapped && cursorIndex > selectIndex)
                Swap();
            justSnapped = false;
            cursorIndex = Math.Max(cursorIndex - 1, 0);
        }

        void SelectRight()
        {
            if (justSnapped && cursorIndex < selectIndex)
                Swap();
            justSnapped = false;
            cursorIndex = Math.Min(cursorIndex + 1, text.Length);
        }

        void Swap()
        {
            int t = cursorIndex;
            cursorIndex = selectIndex;
            selectIndex = t;
        }

        void SelectToWordStart()
        {
            ForgetCursorMemory();
            bool after = cursorIndex > selectIndex;
            int keep = selectIndex;
            selectIndex = cursorIndex;
            Collapse(WordStart(lo));
            selectIndex = keep;
            if (after)
                cursorIndex = Math.Max(cursorIndex, selectIndex);
        }

        void SelectToWordEnd()
        {
            ForgetCursorMemory();
            bool before = cursorIndex < selectIndex;
            int keep = selectIndex;
            selectIndex = cursorIndex;
            Collapse(WordEnd(hi));
            selectIndex = keep;
            if (before)
                cursorIndex = Math.Min(cursorIndex, selectIndex);
        }

        void SelectParagraphUp()
        {
            ForgetCursorMemory();
            bool after = cursorIndex > selectIndex;
            if (cursorIndex > 1)
            {
                cursorIndex = LastLineFeedAtOrBefore(cursorIndex - 2) + 1;
                if (after && cursorIndex < selectIndex)
                    cursorIndex = selectIndex;
            }
            else
                cursorIndex = 0;
        }

        void SelectParagraphDown()
        {
            ForgetCursorMemory();
            bool before = cursorIndex < selectIndex;
            if (cursorIndex < text.Length)
            {
                cursorIndex = NextLineFeed(cursorIndex + 1);
                if (before && cursorIndex > selectIndex)
                    cursorIndex = selectIndex;
            }
        }

        bool Delete()
        {
            if (HasSelection)
            {
                DeleteSelection();
                return true;
            }
            if (cursorIndex < text.Length)
            {
                text = text.Remove(cursorIndex, 1);
                return true;
            }
            return false;
        }

        bool Backspace()
        {
            if (HasSelection)
            {
                DeleteSelection();
                return true;
            }
            if (cursorIndex > 0)
            {
                text = text.Remove(cursorIndex - 1, 1);
                Collapse(cursorIndex - 1);
                ForgetCursorMemory();
                return true;
            }
            return false;
        }

        bool DeleteWordBackward()
        {
            if (HasSelection)
            {
                DeleteSelection();
                return true;
            }
            int p = PreviousWordBoundary(cursorIndex);
            if (p == cursorIndex)
                return false;
            text = text.Remove(p, cursorIndex - p);
            Collapse(p);
            return true;
        }

        bool DeleteWordForward()
        {
            if (HasSelection)
            {
                DeleteSelection();
                return true;
            }
            int p = NextWordBoundary(cursorIndex);
            if (cursorIndex >= text.Length)
                return false;
            text = text.Remove(cursorIndex, p - cursorIndex);
            return true;
        }

        bool DeleteToLineStart()
        {
            if (HasSelection)
            {
                DeleteSelection();
                return true;
            }
            int p = cursorIndex > 0 ? text.LastIndexOf('\n', cursorIndex - 1) + 1 : 0;
            if (p == cursorIndex)
                return false;
            text = text.Remove(p, cursorIndex - p);
            Collapse(p);
            return true;
        }

        // The selection is deleted only once the copy buffer holds it: a buffer that did not take
        // the text leaves the text as it was, and the cut reports no change.
        public bool Cut()
        {
            if (isPasswordField || !HasSelection)
                return false;
            Copy();
            if (GUIUtility.systemCopyBuffer != SelectedText)
                return false;
            return DeleteSelection();
        }

        public void Copy()
        {
            if (!HasSelection || isPasswordField)
                return;
            GUIUtility.systemCopyBuffer = text.Substring(lo, hi - lo);
        }

        public bool Paste()
        {
            string pasted = GUIUtility.systemCopyBuffer;
            if (string.IsNullOrEmpty(pasted))
                return false;
            ReplaceSelection(pasted);
            return true;
        }

        // ---- pointer input ----

        int IndexUnder(Vector2 point)
        {
            return style.GetCursorStringIndex(position, content, point + scrollOffset);
        }

        public void MoveCursorToPosition(Vector2 cursorPosition)
        {
            selectIndex = IndexUnder(cursorPosition);
            Event current = Event.current;
            if (current == null || !current.shift)
                cursorIndex = selectIndex;
            ClampIndices();
        }

        public void MoveAltCursorToPosition(Vector2 cursorPosition)
        {
            altCursorIndex = IndexUnder(cursorPosition);
            ClampIndices();
        }

        public bool IsOverSelection(Vector2 cursorPosition)
        {
            int index = IndexUnder(cursorPosition);
            return index > lo && index < hi;
        }

        public void SelectToPosition(Vector2 cursorPosition)
        {
            int i = IndexUnder(cursorPosition);
            int len = text.Length;
            if (!dragSelectsWholeUnits)
            {
                cursorIndex = i;
                return;
            }
            if (dragSnapMode == 0)
            {
                if (i < dragAnchorIndex)
                {
                    cursorIndex = RunEnd(i, -1);
                    selectIndex = RunEnd(dragAnchorIndex, +1);
                }
                else
                {
                    if (i >= len)
                        i = len - 1;
                    cursorIndex = RunEnd(i, +1);
                    selectIndex = RunEnd(dragAnchorIndex - 1, -1);
                }
                return;
            }
            if (i < dragAnchorIndex)
            {
                cursorIndex = i > 0 ? LastLineFeedAtOrBefore(i - 2) + 1 : 0;
                selectIndex = LastLineFeedAtOrBefore(dragAnchorIndex);
            }
            else
            {
                if (i < len)
                {
                    int feed = NextLineFeed(i + 1);
                    cursorIndex = feed < len ? feed + 1 : len;
                    if (feed <= 0)
                        cursorIndex = len;
                }
                else
                    cursorIndex = len;
                selectIndex = LastLineFeedAtOrBefore(dragAnchorIndex - 2) + 1;
            }
        }

        public void SelectCurrentWord()
        {
            ForgetCursorMemory();
            selectIndex = cursorIndex;
            int len = text.Length;
            if (len == 0)
                return;
            if (cursorIndex >= len)
                cursorIndex = len - 1;
            if (selectIndex >= len)
                selectIndex--;
            cursorIndex = RunEnd(cursorIndex, +1);
            selectIndex = RunEnd(selectIndex, -1);
            justSnapped = true;
        }

        public void SelectCurrentParagraph()
        {
            ForgetCursorMemory();
            int len = text.Length;
            if (cursorIndex < len)
            {
                int feed = text.IndexOf('\n', cursorIndex);
                cursorIndex = feed < 0 ? len : feed + 1;
            }
            if (selectIndex != 0)
                selectIndex = LastLineFeedAtOrBefore(selectIndex - 1) + 1;
        }

        public void SetDragSelectsWholeUnits(bool on)
        {
            dragSelectsWholeUnits = on;
            dragAnchorIndex = cursorIndex;
        }

        public void SetDragSnapMode(byte mode)
        {
            dragSnapMode = mode;
        }

        // Moves the selected text to the alt cursor. An alt cursor inside the selection would
        // insert the text into itself and then delete the wrong part: the text stays as it is
        // then, and only the alt cursor goes.
        public void MoveSelectionToAltCursor()
        {
            if (altCursorIndex == -1)
                return;
            int a = altCursorIndex;
            string moved = SelectedText;
            if (a > lo && a < hi)
            {
                ForgetCursorMemory();
                return;
            }
            text = text.Insert(a, moved);
            if (a <= lo && a < cursorIndex)
            {
                cursorIndex += moved.Length;
                selectIndex += moved.Length;
            }
            DeleteSelection();
            Collapse(a);
            ForgetCursorMemory();
        }

        // ---- drawing ----

        // Draws the field with its cursor and selection, scrolled so that the cursor stays
        // visible; the text, the style's content offset and its clip offset are as they were after.
        public void DrawWithCursor(string newText)
        {
            string old = content.text;
            Vector2 savedOffset = style.contentOffset;
            try
            {
                string composition = Input.compositionString ?? "";
                if (composition.Length > 0)
                {
                    string t = newText ?? "";
                    int head = Mathf.Clamp(cursorIndex, 0, t.Length), tail = Mathf.Clamp(selectIndex, head, t.Length);
                    content.text = t.Substring(0, head) + composition + t.Substring(tail);
                }
                else
                    content.text = newText;
                float lineHeight = style.lineHeight;
                cursorPixelPos = style.GetCursorPixelPosition(new Rect(0, 0, position.width, position.height), content, cursorIndex);
                Input.compositionCursorPos = cursorPixelPos + new Vector2(position.x, position.y + lineHeight);

                RectOffset padding = style.padding;
                Rect inner = padding.Remove(position);
                Vector2 size = new Vector2(style.CalcSize(content).x, style.CalcHeight(content, position.width));
                if (size.x < position.width)
                    scrollOffset.x = 0;
                else
                {
                    if (scrollOffset.x + inner.width < cursorPixelPos.x + 1)
                        scrollOffset.x = cursorPixelPos.x - inner.width;
                    if (cursorPixelPos.x < scrollOffset.x + padding.left)
                        scrollOffset.x = cursorPixelPos.x - padding.left;
                }
                if (size.y < inner.height)
                    scrollOffset.y = 0;
                else
                {
                    if (scrollOffset.y + inner.height + padding.top < cursorPixelPos.y + lineHeight)
                        scrollOffset.y = cursorPixelPos.y - inner.height - padding.top + lineHeight;
                    if (cursorPixelPos.y < scrollOffset.y + padding.top)
                        scrollOffset.y = cursorPixelPos.y - padding.top;
                }
                if (scrollOffset.y > 0 && size.y - scrollOffset.y < inner.height)
                    scrollOffset.y = size.y - inner.height - padding.top - padding.bottom;
                if (scrollOffset.y < 0)
                    scrollOffset.y = 0;

                style.contentOffset = savedOffset - scrollOffset;
                style.Internal_clipOffset = scrollOffset;
                if (composition.Length == 0)
                    style.DrawWithTextSelection(position, content, controlId, cursorIndex, selectIndex);
                else
                    style.DrawWithTextSelection(position, content, controlId, cursorIndex, cursorIndex + composition.Length, true);
                if (altCursorIndex != -1)
                    style.DrawCursor(position, content, controlId, altCursorIndex);
            }
            finally
            {
                style.contentOffset = savedOffset;
                style.Internal_clipOffset = Vector2.zero;
                content.text = old;
            }
        }

        // ---- boundaries ----

        // 0 letter-like, 1 symbol, 3 whitespace.
        internal static int ClassOf(char c)
        {
            if (char.IsWhiteSpace(c))
                return 3;
            if (char.IsLetterOrDigit(c) || c == '\'')
                return 0;
            return 1;
        }

        static bool IsWordChar(char c)
        {
            return char.IsLetterOrDigit(c) || c == '\'';
        }

        internal int WordEnd(int p)
        {
            string t = text;
            int len = t.Length;
            while (p < len && !IsWordChar(t[p]))
                ++p;
            while (p < len && IsWordChar(t[p]))
                ++p;
            return p;
        }

        internal int WordStart(int p)
        {
            string t = text;
            --p;
            while (p > 0 && !IsWordChar(t[p]))
                --p;
            while (p >= 0 && IsWordChar(t[p]))
                --p;
            return p + 1;
        }

        internal int NextWordBoundary(int p)
        {
            string t = text;
            int len = t.Length;
            if (p >= len)
                return p;
            int c = ClassOf(t[p]);
            if (c != 3)
            {
                while (p < len && ClassOf(t[p]) == c)
                    ++p;
            }
            else if (t[p] == '\t' || t[p] == '\n')
                return p + 1;
            if (p == len)
                return p;
            if (t[p] == ' ')
                while (p < len && ClassOf(t[p]) == 3)
                    ++p;
            return p;
        }

        internal int PreviousWordBoundary(int p)
        {
            string t = text;
            if (p <= 0)
                return 0;
            --p;
            while (p > 0 && t[p] == ' ')
                --p;
            int c = ClassOf(t[p]);
            if (c != 3)
                while (p > 0 && ClassOf(t[p - 1]) == c)
                    --p;
            return p;
        }

        int RunEnd(int p, int step)
        {
            string t = text;
            int len = t.Length;
            if (p >= len || p < 0)
                return p;
            int c = ClassOf(t[p]);
            do
            {
                p += step;
                if (p < 0)
                    return 0;
                if (p >= len)
                    return len;
            }
            while (ClassOf(t[p]) == c);
            return step == 1 ? p : p + 1;
        }

        // The index of the next line feed at or after `from`, or the text's length.
        int NextLineFeed(int from)
        {
            string t = text;
            if (from >= t.Length)
                return t.Length;
            int feed = t.IndexOf('\n', from);
            return feed < 0 ? t.Length : feed;
        }

        // The index of the last line feed at or before `at`, or -1.
        int LastLineFeedAtOrBefore(int at)
        {
            string t = text;
            if (at < 0 || t.Length == 0)
                return -1;
            return t.LastIndexOf('\n', Math.Min(at, t.Length - 1));
        }

        int VisualLineStart(int p)
        {
            Vector2 at = style.GetCursorPixelPosition(position, content, p);
            at.x = 0;
            return IndexAt(at);
        }

        int VisualLineEnd(int p)
        {
            Vector2 at = style.GetCursorPixelPosition(position, content, p);
            at.x += 5000;
            return IndexAt(at);
        }

        int IndexAt(Vector2 pixel)
        {
            return style.GetCursorStringIndex(position, content, pixel);
        }

        void RefreshPixelPositions()
        {
            if (keepPixelPositions)
                return;
            cursorPixelPos = style.GetCursorPixelPosition(position, content, cursorIndex);
            anchorPixelPos = style.GetCursorPixelPosition(position, content, selectIndex);
        }

        // ---- the key map ----

        static void Bind(string key, TextEditOperation operation)
        {
            s_KeyMap[Event.KeyboardEvent(key)] = operation;
        }

        // The modifiers: "%" (bit 8) moves to visual line ends and text ends, "&" (bit 4) by words
        // and paragraphs, "^" (bit 2) to visual line ends as well; the character keys are the
        // usual editing shortcuts under "%" and "^".
        static void InitKeyActions()
        {
            if (s_KeyMap != null)
                return;
            s_KeyMap = new Dictionary<Event, TextEditOperation>();
            Bind("left", TextEditOperation.MoveLeft);
            Bind("right", TextEditOperation.MoveRight);
            Bind("up", TextEditOperation.MoveUp);
            Bind("down", TextEditOperation.MoveDown);
            Bind("#left", TextEditOperation.SelectLeft);
            Bind("#right", TextEditOperation.SelectRight);
            Bind("#up", TextEditOperation.SelectUp);
            Bind("#down", TextEditOperation.SelectDown);
            Bind("delete", TextEditOperation.Delete);
            Bind("backspace", TextEditOperation.Backspace);
            Bind("#backspace", TextEditOperation.Backspace);
            Bind("%left", TextEditOperation.MoveVisualLineStart);
            Bind("%right", TextEditOperation.MoveVisualLineEnd);
            Bind("&left", TextEditOperation.MoveWordStart);
            Bind("&right", TextEditOperation.MoveWordEnd);
            Bind("&up", TextEditOperation.MoveParagraphUp);
            Bind("&down", TextEditOperation.MoveParagraphDown);
            Bind("^left", TextEditOperation.MoveVisualLineStart);
            Bind("^right", TextEditOperation.MoveVisualLineEnd);
            Bind("%up", TextEditOperation.MoveTextStart);
            Bind("%down", TextEditOperation.MoveTextEnd);
            Bind("#home", TextEditOperation.SelectToTextStart);
            Bind("#end", TextEditOperation.SelectToTextEnd);
            Bind("#%left", TextEditOperation.SelectToVisualLineStart);
            Bind("#%right", TextEditOperation.SelectToVisualLineEnd);
            Bind("#&up", TextEditOperation.SelectParagraphUp);
            Bind("#&down", TextEditOperation.SelectParagraphDown);
            Bind("#&left", TextEditOperation.SelectToWordStart);
            Bind("#&right", TextEditOperation.SelectToWordEnd);
            Bind("#^up", TextEditOperation.SelectParagraphUp);
            Bind("#^down", TextEditOperation.SelectParagraphDown);
            Bind("#^left", TextEditOperation.SelectToVisualLineStart);
            Bind("#^right", TextEditOperation.SelectToVisualLineEnd);
            Bind("#%up", TextEditOperation.SelectToTextStart);
            Bind("#%down", TextEditOperation.SelectToTextEnd);
            Bind("%a", TextEditOperation.SelectAll);
            Bind("%x", TextEditOperation.Cut);
            Bind("%c", TextEditOperation.Copy);
            Bind("%v", TextEditOperation.Paste);
            Bind("^d", TextEditOperation.Delete);
            Bind("^h", TextEditOperation.Backspace);
            Bind("^b", TextEditOperation.MoveLeft);
            Bind("^f", TextEditOperation.MoveRight);
            Bind("^a", TextEditOperation.MoveLineStart);
            Bind("^e", TextEditOperation.MoveLineEnd);
            Bind("&delete", TextEditOperation.DeleteWordForward);
            Bind("&backspace", TextEditOperation.DeleteWordBackward);
            Bind("%backspace", TextEditOperation.DeleteToLineStart);
        }

        // The bindings, for tests: each key description with its operation.
        internal static Dictionary<Event, TextEditOperation> keyMap
        {
            get
            {
                InitKeyActions();
                return s_KeyMap;
            }
        }
    }

    // What a text editor can do; the numbers are fixed, and 8, 9, 24 and 25 have no operation.
    public enum TextEditOperation
    {
        MoveLeft = 0,
        MoveRight = 1,
        MoveUp = 2,
        MoveDown = 3,
        MoveLineStart = 4,
        MoveLineEnd = 5,
        MoveTextStart = 6,
        MoveTextEnd = 7,
        MoveVisualLineStart = 10,
        MoveVisualLineEnd = 11,
        MoveWordStart = 12,
        MoveWordEnd = 13,
        MoveParagraphDown = 14,
        MoveParagraphUp = 15,
        MoveNextWordBoundary = 16,
        MovePreviousWordBoundary = 17,
        SelectLeft = 18,
        SelectRight = 19,
        SelectUp = 20,
        SelectDown = 21,
        SelectToTextStart = 22,
        SelectToTextEnd = 23,
        SelectToVisualLineStart = 26,
        SelectToVisualLineEnd = 27,
        ExtendToVisualLineStart = 28,
        ExtendToVisualLineEnd = 29,
        SelectToWordStart = 30,
        SelectToWordEnd = 31,
        SelectPreviousWordBoundary = 32,
        SelectNextWordBoundary = 33,
        SelectParagraphUp = 34,
        SelectParagraphDown = 35,
        Delete = 36,
        Backspace = 37,
        DeleteWordBackward = 38,
        DeleteWordForward = 39,
        DeleteToLineStart = 40,
        Cut = 41,
        Copy = 42,
        Paste = 43,
        SelectAll = 44,
        SelectNone = 45,
    }
}
