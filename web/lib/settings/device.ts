// The settings of this device (local storage, not synchronised): the local model server, the
// status bar's system statistics, the terminal theme, the sidebar tree's spacing and font size,
// and developer mode. Each is read through its normaliser; the hooks re-read on the key's own
// window event and on other windows' changes.
import { useDeviceSetting } from "@/lib/client";

export type MlxEngine = "lm" | "vlm";

export interface MlxConfig {
  pythonPath: string;
  host: string;
  port: number;
  selectedModel: string;
  engine: MlxEngine;
  extraArgs: string;
}

export const MLX_KEY = "orvane:mlx";
export const MLX_EVENT = "orvane:mlx-settings";
export const DEFAULT_MLX_HOST = "127.0.0.1";
export const DEFAULT_MLX_PORT = 8000;

const VISION_MARKS = [
  "vision",
  "llava",
  "pixtral",
  "idefics",
  "internvl",
  "moondream",
  "smolvlm",
  "molmo",
  "paligemma",
  "qwen-vl",
  "qwen2-vl",
  "qwen2.5-vl",
  "qwen3-vl",
  "-ocr",
  "got-ocr",
  "nanonets",
];

/** The engine a model name calls for: "vlm" for vision-language models, else "lm". */
export function engineForModel(name: string): MlxEngine {
  const n = name.toLowerCase();
  if (/glm-\d+(?:\.\d+)*v\b/.test(n)) return "vlm";
  if (/(?:^|[-_/])vl(?:$|[-_/])/.test(n)) return "vlm";
  return VISION_MARKS.some((m) => n.includes(m)) ? "vlm" : "lm";
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}
const str = (v: unknown) => (typeof v === "string" ? v : "");

export function normalizeMlxConfig(raw: unknown): MlxConfig {
  const src = isObject(raw) ? raw : {};
  const port = typeof src.port === "number" && Number.isFinite(src.port) && src.port > 0 ? Math.round(src.port) : DEFAULT_MLX_PORT;
  const selectedModel = str(src.selectedModel);
  const engine = src.engine === "lm" || src.engine === "vlm" ? src.engine : engineForModel(selectedModel);
  return {
    pythonPath: str(src.pythonPath),
    host: str(src.host).trim() || DEFAULT_MLX_HOST,
    port,
    selectedModel,
    engine,
    extraArgs: str(src.extraArgs),
  };
}

/** A port field's entry: 1..65535, anything else 8000. */
export function portFromField(text: string): number {
  const n = Number(text.trim());
  return Number.isInteger(n) && n >= 1 && n <= 65535 ? n : DEFAULT_MLX_PORT;
}

export function mlxEndpoint(c: Pick<MlxConfig, "host" | "port">): string {
  return `http://${c.host || DEFAULT_MLX_HOST}:${c.port > 0 ? c.port : DEFAULT_MLX_PORT}/v1`;
}

export const RECOMMENDED_MODELS: ReadonlyArray<{ label: string; id: string; engine: MlxEngine }> = [
  { label: "GLM-5.2 (mxfp4)", id: "mlx-community/GLM-5.2-mxfp4", engine: "lm" },
  { label: "GLM-5.2 (DQ4+q8)", id: "mlx-community/GLM-5.2-DQ4plus-q8", engine: "lm" },
  { label: "Qwen2.5 7B (4bit)", id: "mlx-community/Qwen2.5-7B-Instruct-4bit", engine: "lm" },
  { label: "Qwen2-VL 2B (4bit)", id: "mlx-community/Qwen2-VL-2B-Instruct-4bit", engine: "vlm" },
];

export interface SystemStatsSettings {
  showMemory: boolean;
  showGpu: boolean;
  intervalSec: number;
}

export const SYSTEM_STATS_KEY = "orvane:system-stats";
export const SYSTEM_STATS_EVENT = "orvane:system-stats-settings";

export function normalizeSystemStats(raw: unknown): SystemStatsSettings {
  const src = isObject(raw) ? raw : {};
  const interval = src.intervalSec;
  const intervalSec = typeof interval === "number" && Number.isFinite(interval) && interval > 0 ? Math.min(60, Math.max(1, Math.round(interval))) : 3;
  return {
    showMemory: typeof src.showMemory === "boolean" ? src.showMemory : true,
    showGpu: typeof src.showGpu === "boolean" ? src.showGpu : true,
    intervalSec,
  };
}

export type TerminalTheme = "light" | "dark" | "colorblind";
export const TERMINAL_THEME_KEY = "orvane:terminal-theme";
export const TERMINAL_THEME_EVENT = "orvane:terminal-theme-changed";
export const TERMINAL_THEMES: readonly TerminalTheme[] = ["light", "dark", "colorblind"];

export function normalizeTerminalTheme(raw: unknown): TerminalTheme {
  return TERMINAL_THEMES.includes(raw as TerminalTheme) ? (raw as TerminalTheme) : "dark";
}

export const TREE_SPACING_KEY = "orvane:tree-spacing";
export const TREE_FONT_KEY = "orvane:tree-font";
export const TREE_APPEARANCE_EVENT = "orvane:tree-appearance-changed";
export const TREE_SPACING = { min: 0, max: 12, fallback: 5 } as const;
export const TREE_FONT = { min: 11, max: 18, fallback: 14 } as const;

/** Rounded and clamped; absent or not a number gives the default. */
export function clampTreeValue(raw: unknown, range: { min: number; max: number; fallback: number }): number {
  const n = typeof raw === "number" ? raw : typeof raw === "string" && raw.trim() !== "" ? Number(raw) : NaN;
  return Number.isFinite(n) ? Math.min(range.max, Math.max(range.min, Math.round(n))) : range.fallback;
}

export const DEV_MODE_KEY = "orvane:dev-mode";
export const DEV_MODE_EVENT = "orvane:dev-mode-changed";

const parseJson = (text: string | null): unknown => {
  try {
    return text == null ? null : JSON.parse(text);
  } catch {
    return null;
  }
};

const readMlx = (text: string | null) => normalizeMlxConfig(parseJson(text));
const readStats = (text: string | null) => normalizeSystemStats(parseJson(text));
const readTheme = (text: string | null) => normalizeTerminalTheme(text);
const readSpacing = (text: string | null) => clampTreeValue(text, TREE_SPACING);
const readFont = (text: string | null) => clampTreeValue(text, TREE_FONT);
const readDev = (text: string | null) => text === "1";

export const useMlxConfig = () => useDeviceSetting(MLX_KEY, MLX_EVENT, readMlx, (v) => JSON.stringify(normalizeMlxConfig(v)));
export const useSystemStats = () => useDeviceSetting(SYSTEM_STATS_KEY, SYSTEM_STATS_EVENT, readStats, (v) => JSON.stringify(normalizeSystemStats(v)));
export const useTerminalTheme = () => useDeviceSetting(TERMINAL_THEME_KEY, TERMINAL_THEME_EVENT, readTheme, (v) => v);
export const useTreeSpacing = () =>
  useDeviceSetting(TREE_SPACING_KEY, TREE_APPEARANCE_EVENT, readSpacing, (v) => String(clampTreeValue(v, TREE_SPACING)));
export const useTreeFont = () => useDeviceSetting(TREE_FONT_KEY, TREE_APPEARANCE_EVENT, readFont, (v) => String(clampTreeValue(v, TREE_FONT)));
export const useDevMode = () => useDeviceSetting(DEV_MODE_KEY, DEV_MODE_EVENT, readDev, (v) => (v ? "1" : "0"));

/** The CSS variables the sidebar reads for the tree's spacing and font size. */
export function treeAppearanceVars(spacing: number, font: number): Record<string, string> {
  return { "--orv-tree-spacing": `${spacing}px`, "--orv-tree-font-size": `${font}px` };
}
