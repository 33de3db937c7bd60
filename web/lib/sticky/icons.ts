/** The icon choices of the sticky note's rows, in the picker's order. */
export const STICKY_ICONS = [
  "LuStar",
  "LuHeart",
  "LuFlag",
  "LuCheck",
  "LuCircleCheck",
  "LuCircleAlert",
  "LuTriangleAlert",
  "LuInfo",
  "LuLightbulb",
  "LuFlame",
  "LuZap",
  "LuTarget",
  "LuBookmark",
  "LuPin",
  "LuBug",
  "LuRocket",
  "LuThumbsUp",
  "LuClock",
  "LuCalendar",
  "LuFolder",
  "LuTag",
  "LuMapPin",
  "LuGift",
  "LuSmile",
] as const;

export type StickyIconId = (typeof STICKY_ICONS)[number];

export const iconLabel = (id: string) => id.replace(/^Lu/, "");

/** The drag data type of a row being reordered (its item key). */
export const STICKY_DRAG_TYPE = "application/x-orvane-sticky-item";
