/**
 * Key matching of the workspace window's shortcuts. The primary modifier is Cmd on Apple
 * platforms and Ctrl everywhere else; "Cmd or Ctrl" chords also take Ctrl on Apple platforms,
 * but never the Meta (Super) key on Linux, which belongs to the window manager.
 */

export type ShortcutId = "palette" | "closeTab" | "splitRow" | "splitColumn" | "print" | "quickOpen" | "globalSearch" | "find" | "escape";

export type Phase = "capture" | "bubble";

/** The shortcuts seen in the capture phase; they never take keys from a terminal. */
export const CAPTURE_SHORTCUTS: ReadonlySet<ShortcutId> = new Set(["splitRow", "splitColumn", "print", "quickOpen", "globalSearch", "find"]);

/** The shortcuts that, once acted on, no other handler sees (the editor binds the same chords). */
export const EXCLUSIVE_SHORTCUTS: ReadonlySet<ShortcutId> = new Set(["splitRow", "splitColumn", "print"]);

export function isApplePlatform(platform: string | undefined = typeof navigator === "undefined" ? "" : navigator.platform): boolean {
  return /Mac|iPhone|iPad/.test(platform ?? "");
}

type Keys = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">;

/** The letter a key event stands for: its key, or its physical key under a non-Latin layout. */
export function letterOf(e: Pick<KeyboardEvent, "key" | "code">): string {
  const key = typeof e.key === "string" ? e.key : "";
  if (/^[a-z]$/i.test(key)) return key.toLowerCase();
  const code = /^Key([A-Z])$/.exec(e.code ?? "");
  return code && key.length === 1 ? code[1].toLowerCase() : "";
}

/** Cmd (Apple) or Ctrl (elsewhere) held, without the other one. */
function primaryOnly(e: Keys, apple: boolean): boolean {
  return apple ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey;
}

/** Cmd or Ctrl on Apple platforms; Ctrl elsewhere. */
function cmdOrCtrl(e: Keys, apple: boolean): boolean {
  return apple ? e.metaKey || e.ctrlKey : e.ctrlKey;
}

/** Which shortcut a key event is in the given phase, by its keys alone (no conditions). */
export function matchShortcut(e: Keys, phase: Phase, apple: boolean): ShortcutId | null {
  if (phase === "bubble") {
    if (e.key === "Escape") return "escape";
    const letter = letterOf(e);
    if (!cmdOrCtrl(e, apple)) return null;
    if (letter === "k") return "palette";
    if (letter === "w" && !e.shiftKey && !e.altKey) return "closeTab";
    return null;
  }
  const letter = letterOf(e);
  if (letter === "d") {
    if (!primaryOnly(e, apple) || e.altKey) return null;
    return e.shiftKey ? "splitColumn" : "splitRow";
  }
  if (!cmdOrCtrl(e, apple) || e.altKey) return null;
  if (letter === "p" && !e.shiftKey) return "print";
  if (letter === "o" && !e.shiftKey) return "quickOpen";
  if (letter === "f") return e.shiftKey ? "globalSearch" : "find";
  return null;
}
