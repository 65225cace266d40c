namespace MirelEngine
{
    // What a slider or scrollbar remembers between events: where a thumb drag began.
    internal class SliderDragState
    {
        public float dragStartOffset;
        public float dragStartValue;
        public bool dragging;
    }

    // The logic shared by every slider and scrollbar: the control fills one with its track, value,
    // range and styles and calls HandleEvent once for the current event. A size of 0 makes a slider
    // (a press on the track jumps the thumb to the pointer); a size above 0 makes a scrollbar (the
    // thumb covers size units, and a press beside it pages by nine tenths of size, repeating on
    // repaints while held).
    internal struct SliderHandler
    {
        const float kMinimumHitSize = 12f;
        const float kPageFactor = 0.9f;

        readonly Rect position;
        readonly float currentValue;
        readonly float size;
        readonly float start;
        readonly float end;
        readonly GUIStyle sliderStyle;
        readonly GUIStyle thumbStyle;
        readonly bool horizontal;
        readonly int id;

        public SliderHandler(Rect position, float currentValue, float size, float start, float end,
                             GUIStyle sliderStyle, GUIStyle thumbStyle, bool horizontal, int id)
        {
            this.position = position;
            this.currentValue = currentValue;
            this.size = size;
            this.start = start;
            this.end = end;
            this.sliderStyle = sliderStyle;
            this.thumbStyle = thumbStyle;
            this.horizontal = horizontal;
            this.id = id;
        }

        public float HandleEvent()
        {
            if (sliderStyle == null || thumbStyle == null)
                return currentValue;
            switch (CurrentEvent().GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    return OnMouseDown();
                case EventType.MouseUp:
                    return OnMouseUp();
                case EventType.MouseDrag:
                    return OnMouseDrag();
                case EventType.Repaint:
                    return OnRepaint();
                default:
                    return currentValue;
            }
        }

        float OnMouseDown()
        {
            Event current = CurrentEvent();
            if (!position.Contains(current.mousePosition) || IsEmptySlider())
                return currentValue;
            GUI.pageScrollSide = 0;
            GUIUtility.hotControl = id;
            current.Use();
            if (ThumbSelectionRect().Contains(current.mousePosition))
            {
                StartDraggingWithValue(ClampedCurrentValue());
                return currentValue;
            }
            GUI.changed = true;
            if (SupportsPageMovements())
            {
                SliderState().dragging = false;
                GUI.nextPageScrollTime = GUI.Now() + GUI.kFirstRepeatSeconds;
                GUI.pageScrollSide = CurrentScrollTroughSide();
                return PageMovementValue();
            }
            float newValue = ValueForCurrentMousePosition();
            StartDraggingWithValue(newValue);
            return Clamp(newValue);
        }

        float OnMouseUp()
        {
            if (GUIUtility.hotControl == id)
            {
                CurrentEvent().Use();
                GUIUtility.hotControl = 0;
            }
            return currentValue;
        }

        float OnMouseDrag()
        {
            if (GUIUtility.hotControl != id)
                return currentValue;
            SliderDragState state = SliderState();
            if (!state.dragging)
                return currentValue;
            GUI.changed = true;
            CurrentEvent().Use();
            float travel = MousePosition() - state.dragStartOffset;
            return Clamp(state.dragStartValue + travel / PixelsPerUnit());
        }

        float OnRepaint()
        {
            sliderStyle.Draw(position, GUIContent.none, id);
            // The thumb is left out of an empty range: its place along the track is undefined there.
            if (!IsEmptySlider())
                thumbStyle.Draw(ThumbRect(), GUIContent.none, id);

            Event current = CurrentEvent();
            if (GUIUtility.hotControl != id || !position.Contains(current.mousePosition) || IsEmptySlider())
                return currentValue;
            if (ThumbRect().Contains(current.mousePosition))
            {
                if (GUI.pageScrollSide != 0)
                    GUIUtility.hotControl = 0; // paging stops once the thumb reaches the pointer
                return currentValue;
            }
            double now = GUI.Now();
            if (now < GUI.nextPageScrollTime)
                return currentValue;
            if (CurrentScrollTroughSide() != GUI.pageScrollSide)
                return currentValue;
            GUI.nextPageScrollTime = now + GUI.kRepeatSeconds;
            if (SupportsPageMovements())
            {
                SliderState().dragging = false;
                GUI.changed = true;
                return PageMovementValue();
            }
            return ClampedCurrentValue();
        }

        static Event CurrentEvent()
        {
            return Event.current;
        }

        float PageMovementValue()
        {
            float direction = end < start ? -1f : 1f;
            float step = size * direction * kPageFactor;
            float value = MousePosition() > ThumbFarEdge() ? currentValue + step : currentValue - step;
            return Clamp(value);
        }

        float ThumbFarEdge()
        {
            Rect thumb = ThumbRect();
            return horizontal ? thumb.x + thumb.width - position.x : thumb.y + thumb.height - position.y;
        }

        int CurrentScrollTroughSide()
        {
            Vector2 pointer = CurrentEvent().mousePosition;
            Rect thumb = ThumbRect();
            float thumbStart = horizontal ? thumb.x : thumb.y;
            float at = horizontal ? pointer.x : pointer.y;
            return thumbStart < at ? 1 : -1;
        }

        bool IsEmptySlider()
        {
            return start == end;
        }

        bool SupportsPageMovements()
        {
            return size != 0 && GUI.usePageScrollbars;
        }

        float ValueForCurrentMousePosition()
        {
            Rect thumb = ThumbRect();
            float extent = horizontal ? thumb.width : thumb.height;
            return (MousePosition() - extent * 0.5f) / PixelsPerUnit() + start - size * 0.5f;
        }

        float Clamp(float value)
        {
            return Mathf.Clamp(value, MinValue(), MaxValue());
        }

        Rect ThumbSelectionRect()
        {
            Rect rect = ThumbRect();
            if (rect.width < kMinimumHitSize)
            {
                rect.x -= (kMinimumHitSize - rect.width) / 2f;
                rect.width = kMinimumHitSize;
            }
            if (rect.height < kMinimumHitSize)
            {
                rect.y -= (kMinimumHitSize - rect.height) / 2f;
                rect.height = kMinimumHitSize;
            }
            return rect;
        }

        void StartDraggingWithValue(float dragStartValue)
        {
            SliderDragState state = SliderState();
            state.dragStartOffset = MousePosition();
            state.dragStartValue = dragStartValue;
            state.dragging = true;
        }

        SliderDragState SliderState()
        {
            return (SliderDragState)GUIUtility.GetStateObject(typeof(SliderDragState), id);
        }

        Rect ThumbRect()
        {
            RectOffset padding = sliderStyle.padding;
            float pixelsPerUnit = PixelsPerUnit();
            float thumbLength = ThumbSize();
            float value = ClampedCurrentValue();
            bool ordered = start < end;
            float along = ordered ? (value - start) * pixelsPerUnit : (value + size - start) * pixelsPerUnit;
            float length = ordered ? size * pixelsPerUnit + thumbLength : size * -pixelsPerUnit + thumbLength;
            if (horizontal)
                return new Rect(along + position.x + padding.left, position.y + padding.top, length,
                                position.height - padding.vertical);
            return new Rect(position.x + padding.left, along + position.y + padding.top,
                            position.width - padding.horizontal, length);
        }

        float ClampedCurrentValue()
        {
            return Clamp(currentValue);
        }

        float MousePosition()
        {
            Vector2 pointer = CurrentEvent().mousePosition;
            return horizontal ? pointer.x - position.x : pointer.y - position.y;
        }

        // Pixels per value unit (negative for a reversed range).
        float PixelsPerUnit()
        {
            if (horizontal)
                return (position.width - sliderStyle.padding.horizontal - ThumbSize()) / (end - start);
            return (position.height - sliderStyle.padding.vertical - ThumbSize()) / (end - start);
        }

        float ThumbSize()
        {
            if (horizontal)
                return thumbStyle.fixedWidth != 0 ? thumbStyle.fixedWidth : thumbStyle.padding.horizontal;
            return thumbStyle.fixedHeight != 0 ? thumbStyle.fixedHeight : thumbStyle.padding.vertical;
        }

        float MaxValue()
        {
            return Mathf.Max(start, end) - size;
        }

        float MinValue()
        {
            return Mathf.Min(start, end);
        }
    }
}
