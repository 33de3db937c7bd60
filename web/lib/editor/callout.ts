// The callout block's variants, the marker words read from block quotes and the icons read from
// HTML figures.

export const CALLOUT_VARIANTS = ["note", "info", "tip", "success", "warning", "danger"] as const;
export type CalloutVariant = (typeof CALLOUT_VARIANTS)[number];

export const CALLOUT_ICONS: Record<CalloutVariant, string> = {
  note: "📝",
  info: "ℹ️",
  tip: "💡",
  success: "✅",
  warning: "⚠️",
  danger: "🛑",
};

const ALIASES: Record<string, CalloutVariant> = {};
for (const [variant, words] of [
  ["note", "note quote cite example"],
  ["info", "info abstract summary tldr question help faq"],
  ["tip", "tip hint important idea"],
  ["success", "success check done"],
  ["warning", "warning caution attention warn todo"],
  ["danger", "danger error fail failure missing bug"],
] as const) {
  for (const w of words.split(" ")) ALIASES[w] = variant;
}

/** The variant a written type word stands for; an unknown word reads as note. */
export function calloutVariantOf(word: string | null | undefined): CalloutVariant {
  return ALIASES[(word ?? "").trim().toLowerCase()] ?? "note";
}

const ICON_VARIANTS: Record<string, CalloutVariant> = {};
for (const [variant, icons] of [
  ["tip", ["💡", "🔥", "📌"]],
  ["warning", ["⚠️", "❗", "‼️"]],
  ["danger", ["🚨", "🛑", "❌", "⛔"]],
  ["success", ["✅", "☑️", "✔️"]],
  ["info", ["ℹ️", "❓", "💬"]],
  ["note", ["📝"]],
] as const) {
  for (const icon of icons) {
    ICON_VARIANTS[icon] = variant;
    ICON_VARIANTS[icon.replace(/\ufe0f/g, "")] = variant;
  }
}

/** The variant an HTML figure's icon stands for; any other icon reads as note. */
export function calloutVariantOfIcon(icon: string): CalloutVariant {
  const t = icon.trim();
  return ICON_VARIANTS[t] ?? ICON_VARIANTS[t.replace(/\ufe0f/g, "")] ?? "note";
}

/** The variant after `variant` in the cycling order. */
export function nextCalloutVariant(variant: string): CalloutVariant {
  const i = CALLOUT_VARIANTS.indexOf(variant as CalloutVariant);
  return CALLOUT_VARIANTS[(i + 1) % CALLOUT_VARIANTS.length];
}

/** The icon shown for a callout: its stored emoji, else the variant's default. */
export function calloutIcon(variant: string, emoji: string): string {
  return emoji || CALLOUT_ICONS[variant as CalloutVariant] || CALLOUT_ICONS.note;
}

export interface CalloutMarker {
  variant: CalloutVariant;
  emoji: string;
  /** How many characters of the text the marker, the icon and the blanks after them take. */
  length: number;
}

/**
 * The "[!type]" marker at the start of a block quote's text (no-break spaces read as blanks),
 * with the icon token after it when that token holds no letter or digit.
 */
export function parseCalloutMarker(text: string): CalloutMarker | null {
  const s = text.replace(/\u00a0/g, " ");
  const m = /^\s*\[!\s*([A-Za-z]+)\s*\] ?/.exec(s);
  if (!m) return null;
  let length = m[0].length;
  let emoji = "";
  const token = /^(\S+)/.exec(s.slice(length));
  if (token && !/[\p{L}\p{N}]/u.test(token[1])) {
    emoji = token[1];
    length += token[1].length;
  }
  while (length < s.length && /[ \t]/.test(s[length])) length++;
  return { variant: calloutVariantOf(m[1]), emoji, length };
}
