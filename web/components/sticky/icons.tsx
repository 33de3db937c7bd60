// The row icons of the sticky note, by id.
import type { IconType } from "react-icons";
import {
  LuBookmark,
  LuBug,
  LuCalendar,
  LuCheck,
  LuCircleAlert,
  LuCircleCheck,
  LuClock,
  LuFlag,
  LuFlame,
  LuFolder,
  LuGift,
  LuHeart,
  LuInfo,
  LuLightbulb,
  LuMapPin,
  LuPin,
  LuRocket,
  LuSmile,
  LuStar,
  LuTag,
  LuTarget,
  LuThumbsUp,
  LuTriangleAlert,
  LuZap,
} from "react-icons/lu";

import type { StickyIconId } from "@/lib/sticky";

export const ICONS: Record<StickyIconId, IconType> = {
  LuStar,
  LuHeart,
  LuFlag,
  LuCheck,
  LuCircleCheck,
  LuCircleAlert,
  LuTriangleAlert,
  LuInfo,
  LuLightbulb,
  LuFlame,
  LuZap,
  LuTarget,
  LuBookmark,
  LuPin,
  LuBug,
  LuRocket,
  LuThumbsUp,
  LuClock,
  LuCalendar,
  LuFolder,
  LuTag,
  LuMapPin,
  LuGift,
  LuSmile,
};

export function RowIcon({ id }: { id: string | undefined }) {
  const Icon = id ? ICONS[id as StickyIconId] : undefined;
  return Icon ? <Icon aria-hidden="true" /> : <span className="orv-sticky-note__icon-empty" aria-hidden="true" />;
}
