/** The avatar palette, in order; the hash of a name picks one of them. */
export const AVATAR_COLORS = ["blue", "purple", "teal", "green", "yellow", "orange", "red", "pink"] as const;
export type AvatarColor = (typeof AVATAR_COLORS)[number];

/** An avatar record as stored with a person or agent; both fields optional. */
export interface AvatarRecord {
  emoji?: string;
  color?: AvatarColor;
}

export type AvatarSize = "xs" | "sm" | "md" | "lg" | "xl";

function isAvatarColor(v: unknown): v is AvatarColor {
  return typeof v === "string" && (AVATAR_COLORS as readonly string[]).includes(v);
}

/** A record from anything: emoji trimmed and cut to 8 code points, colour kept only when in the palette. */
export function normalizeAvatar(value: unknown): AvatarRecord {
  if (!value || typeof value !== "object") return {};
  const { emoji, color } = value as Record<string, unknown>;
  const out: AvatarRecord = {};
  if (typeof emoji === "string") {
    const cut = Array.from(emoji.trim()).slice(0, 8).join("");
    if (cut) out.emoji = cut;
  }
  if (isAvatarColor(color)) out.color = color;
  return out;
}

/** FNV-1a, 32 bits, over UTF-16 code units. */
export function fnv1a32(text: string): number {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h >>> 0;
}

/** The record's colour when valid, else the palette entry picked by the hash of the trimmed name. */
export function avatarColor(name: string | null | undefined, avatar?: unknown): AvatarColor {
  const { color } = normalizeAvatar(avatar);
  if (color) return color;
  const trimmed = (name ?? "").trim();
  return AVATAR_COLORS[fnv1a32(trimmed || "?") % AVATAR_COLORS.length];
}

const EMOJI_SEQUENCE = /^\p{Extended_Pictographic}\uFE0F?(?:\u200D\p{Extended_Pictographic}\uFE0F?)*/u;
const UPPER_LATIN_WORD = /^(?:(?=\p{Script=Latin})\p{Lu}){2,3}$/u;
const CJK = /[\p{Script=Hangul}\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u;

const codePoints = (s: string) => Array.from(s);
const firstUpper = (s: string, n: number) => codePoints(s).slice(0, n).join("").toUpperCase();

/** The glyph of an avatar: the record's emoji, else one or two characters from the name. */
export function avatarGlyph(name: string | null | undefined, avatar?: unknown): string {
  const { emoji } = normalizeAvatar(avatar);
  if (emoji) return emoji;
  const trimmed = (name ?? "").trim();
  if (!trimmed) return "?";
  const sequence = EMOJI_SEQUENCE.exec(trimmed);
  if (sequence) return sequence[0];
  const words = trimmed.split(/\s+/u);
  const first = words[0];
  if (UPPER_LATIN_WORD.test(first)) return first;
  if (CJK.test(first)) return codePoints(trimmed.replace(/\s+/gu, "")).slice(0, 2).join("");
  if (words.length >= 2) return firstUpper(words[0], 1) + firstUpper(words[1], 1);
  return firstUpper(first, 2);
}

export interface AvatarProps {
  name: string;
  avatar?: AvatarRecord | null;
  size?: AvatarSize;
  className?: string;
  title?: string;
}

/** A round badge for a person or agent: the glyph on the avatar's colour. */
export function Avatar({ name, avatar, size = "sm", className, title }: AvatarProps) {
  const classes = ["orv-avatar", `orv-avatar--${size}`, `orv-avatar--${avatarColor(name, avatar)}`];
  if (className) classes.push(className);
  return (
    <span className={classes.join(" ")} title={title ?? name} aria-hidden="true">
      {avatarGlyph(name, avatar)}
    </span>
  );
}
