// The terminal's three colour themes (xterm theme keys). The chosen theme is a device setting
// ("orvane:terminal-theme", kept by the settings store); "dark" is also the fallback.
import { normalizeTerminalTheme, TERMINAL_THEME_EVENT, TERMINAL_THEME_KEY, type TerminalTheme } from "@/lib/settings";

export type { TerminalTheme };
export { TERMINAL_THEME_EVENT, TERMINAL_THEME_KEY };

const KEYS = [
  "background",
  "foreground",
  "cursor",
  "cursorAccent",
  "selectionBackground",
  "black",
  "red",
  "green",
  "yellow",
  "blue",
  "magenta",
  "cyan",
  "white",
  "brightBlack",
  "brightRed",
  "brightGreen",
  "brightYellow",
  "brightBlue",
  "brightMagenta",
  "brightCyan",
  "brightWhite",
] as const;

export type TerminalColorKey = (typeof KEYS)[number];
export type TerminalColors = Record<TerminalColorKey, string>;

const table = (values: string): TerminalColors =>
  Object.fromEntries(
    values
      .trim()
      .split(/\s+/)
      .map((v, i) => [KEYS[i], v]),
  ) as TerminalColors;

export const TERMINAL_COLORS: Record<TerminalTheme, TerminalColors> = {
  light: table(`#ffffff #2e2e2e #2e2e2e #ffffff #b3d4fc
    #2e2e2e #c0392b #1e8e3e #a37f00 #1a56db #9b2fae #0b7285 #cfcfcf
    #6a6a6a #e0564b #2aa745 #b8860b #2563eb #b93fce #0e8ea8 #111111`),
  dark: table(`#1e1e1e #d4d4d4 #d4d4d4 #1e1e1e #3a3d41
    #1e1e1e #f44747 #6a9955 #d7ba7d #569cd6 #c586c0 #4ec9b0 #d4d4d4
    #808080 #f88070 #89d185 #e5c07b #7cb7ee #d6a2d8 #6fd0bd #ffffff`),
  colorblind: table(`#1a1a1a #e6e6e6 #e6e6e6 #1a1a1a #34495e
    #4d4d4d #d55e00 #009e73 #e69f00 #0072b2 #cc79a7 #56b4e9 #e6e6e6
    #7f7f7f #e07b3a #4bbf9a #f0e442 #3a9bd9 #e29ec4 #8fd0f2 #ffffff`),
};

export function terminalColors(theme: unknown): TerminalColors {
  return TERMINAL_COLORS[normalizeTerminalTheme(theme)];
}

/** The stored theme; "dark" when none is stored or storage cannot be read. */
export function readTerminalTheme(): TerminalTheme {
  try {
    return normalizeTerminalTheme(localStorage.getItem(TERMINAL_THEME_KEY));
  } catch {
    return "dark";
  }
}

/** Calls `changed` with the theme whenever it changes in this window or in another one. */
export function watchTerminalTheme(changed: (theme: TerminalTheme) => void): () => void {
  const reread = () => changed(readTerminalTheme());
  const onStorage = (e: StorageEvent) => {
    if (e.key === TERMINAL_THEME_KEY || e.key === null) reread();
  };
  window.addEventListener(TERMINAL_THEME_EVENT, reread);
  window.addEventListener("storage", onStorage);
  return () => {
    window.removeEventListener(TERMINAL_THEME_EVENT, reread);
    window.removeEventListener("storage", onStorage);
  };
}
