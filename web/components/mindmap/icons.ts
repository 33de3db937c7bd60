// The topic icons by their stored id, and the toolbar's own icons.
import type { IconType } from "react-icons";
import * as lu from "react-icons/lu";

import { TOPIC_ICON_IDS, type TopicIconId } from "@/lib/mindmap";

export const TOPIC_ICONS: Readonly<Record<TopicIconId, IconType>> = Object.fromEntries(
  TOPIC_ICON_IDS.map((id) => [id, (lu as Record<string, IconType>)[id]]),
) as Record<TopicIconId, IconType>;

/** The icon of a stored id; none for an id not in the set. */
export function topicIcon(id: string | undefined): IconType | null {
  return id && Object.prototype.hasOwnProperty.call(TOPIC_ICONS, id) ? (TOPIC_ICONS[id as TopicIconId] ?? null) : null;
}

export {
  LuFileText as NoteRefIcon,
  LuFile as FileRefIcon,
  LuNetwork as MindmapRefIcon,
  LuBell as ReminderRefIcon,
  LuCalendar as CalendarRefIcon,
  LuUser as ContactRefIcon,
  LuStickyNote as MemoIcon,
  LuMessageSquare as CommentIcon,
  LuPlus as AddIcon,
  LuUndo2 as UndoIcon,
  LuRedo2 as RedoIcon,
  LuZoomIn as ZoomInIcon,
  LuZoomOut as ZoomOutIcon,
  LuMaximize as FitIcon,
  LuKeyboard as ShortcutsIcon,
  LuEye as ShowIcon,
  LuEyeOff as HideIcon,
  LuX as CloseIcon,
} from "react-icons/lu";
