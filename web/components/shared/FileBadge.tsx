import { extensionOf } from "@/lib/paths";

/** A badge row: label of at most three characters, background and text colour. */
export interface BadgeStyle {
  label: string;
  bg: string;
  fg: string;
}

const WHITE = "#ffffff";
const DARK_YELLOW = "#3a3300";
const UNKNOWN_BG = "#8a8a8a";

type Row = readonly [ext: string, label: string, bg: string, fg?: string];

/** One row per lower-case extension. */
const ROWS: readonly Row[] = [
  ["ts", "TS", "#3178c6"],
  ["tsx", "TSX", "#3178c6"],
  ["js", "JS", "#f0db4f", DARK_YELLOW],
  ["jsx", "JSX", "#f0db4f", DARK_YELLOW],
  ["mjs", "JS", "#f0db4f", DARK_YELLOW],
  ["cjs", "JS", "#f0db4f", DARK_YELLOW],
  ["json", "{}", "#cbb41e", DARK_YELLOW],
  ["jsonc", "{}", "#cbb41e", DARK_YELLOW],
  ["css", "CSS", "#2965f1"],
  ["scss", "SC", "#c6538c"],
  ["less", "LS", "#2a4d80"],
  ["html", "<>", "#e44d26"],
  ["htm", "<>", "#e44d26"],
  ["xml", "XML", "#8bc34a", "#1a3300"],
  ["svg", "SVG", "#ffb13b", "#3a2a00"],
  ["vue", "VUE", "#41b883"],
  ["py", "PY", "#3572a5"],
  ["rs", "RS", "#dea584", "#3a2400"],
  ["go", "GO", "#00add8"],
  ["rb", "RB", "#cc342d"],
  ["java", "JV", "#b07219"],
  ["kt", "KT", "#a97bff"],
  ["swift", "SW", "#f05138"],
  ["c", "C", "#5c6bc0"],
  ["h", "H", "#5c6bc0"],
  ["cpp", "C+", "#6390c8"],
  ["cc", "C+", "#6390c8"],
  ["cs", "C#", "#178600"],
  ["php", "PHP", "#777bb4"],
  ["sh", "SH", "#89e051", "#143309"],
  ["bash", "SH", "#89e051", "#143309"],
  ["zsh", "SH", "#89e051", "#143309"],
  ["lua", "LUA", "#3b5fc4"],
  ["r", "R", "#198ce7"],
  ["dart", "DT", "#00b4ab"],
  ["sql", "SQL", "#e38c00"],
  ["yml", "YML", "#7a7a7a"],
  ["yaml", "YML", "#7a7a7a"],
  ["toml", "TOM", "#9c4221"],
  ["ini", "INI", "#7a7a7a"],
  ["env", "ENV", "#caa20a", DARK_YELLOW],
  ["lock", "LCK", "#7a7a7a"],
  ["pdf", "PDF", "#e2483d"],
  ["csv", "CSV", "#21a366"],
  ["tsv", "TSV", "#21a366"],
  ["xlsx", "XLS", "#1d6f42"],
  ["xls", "XLS", "#1d6f42"],
  ["xlsm", "XLS", "#1d6f42"],
  ["docx", "DOC", "#2b579a"],
  ["pptx", "PPT", "#d24726"],
  ["hwp", "HWP", "#0b57d0"],
  ["hwpx", "HWP", "#0b57d0"],
  ["png", "PNG", "#9b59b6"],
  ["jpg", "JPG", "#9b59b6"],
  ["jpeg", "JPG", "#9b59b6"],
  ["gif", "GIF", "#9b59b6"],
  ["webp", "WBP", "#9b59b6"],
  ["bmp", "BMP", "#9b59b6"],
  ["avif", "AVF", "#9b59b6"],
  ["ico", "ICO", "#9b59b6"],
  ["mp3", "MP3", "#8e44ad"],
  ["wav", "WAV", "#8e44ad"],
  ["m4a", "M4A", "#8e44ad"],
  ["flac", "FLA", "#8e44ad"],
  ["mp4", "MP4", "#c0392b"],
  ["mov", "MOV", "#c0392b"],
  ["webm", "WBM", "#c0392b"],
  ["zip", "ZIP", "#7a7a7a"],
  ["canvas", "▦", "#7c5cff"],
  ["xmind", "XM", "#ee5b29"],
  ["lnk", "↗", "#2563eb"],
];

export const FILE_BADGES: ReadonlyMap<string, BadgeStyle> = new Map(ROWS.map(([ext, label, bg, fg = WHITE]) => [ext, { label, bg, fg }]));

/** The badge of a name with an extension; null for a name without one. */
export function fileBadgeOf(name: string): BadgeStyle | null {
  const ext = extensionOf(name);
  if (!ext) return null;
  return FILE_BADGES.get(ext) ?? { label: Array.from(ext).slice(0, 3).join("").toUpperCase(), bg: UNKNOWN_BG, fg: WHITE };
}

const KIND_GLYPHS: Readonly<Record<string, string>> = {
  markdown: "M↓",
  image: "◩",
  pdf: "▤",
  csv: "▦",
  xlsx: "▦",
  docx: "≡",
  pptx: "▭",
  hwp: "≡",
  hwpx: "≡",
  html: "<>",
  code: "{}",
  audio: "♪",
  video: "▶",
  text: "≣",
  canvas: "▦",
  mindmap: "⋔",
  link: "↗",
  other: "•",
};

/** The glyph drawn for a file kind; unknown kinds use the "other" glyph. */
export function kindGlyph(kind: string): string {
  return Object.hasOwn(KIND_GLYPHS, kind) ? KIND_GLYPHS[kind] : KIND_GLYPHS.other;
}

export interface FileBadgeProps {
  kind: string;
  name: string;
  className?: string;
}

/** A coloured badge that identifies a file by its extension, else by the glyph of its kind. */
export function FileBadge({ kind, name, className }: FileBadgeProps) {
  const badge = fileBadgeOf(name);
  if (badge) {
    return (
      <span className={className ? `orv-ficon ${className}` : "orv-ficon"} style={{ background: badge.bg, color: badge.fg }} aria-hidden="true">
        {badge.label}
      </span>
    );
  }
  const known = Object.hasOwn(KIND_GLYPHS, kind) ? kind : "other";
  return (
    <span className={`orv-ficon orv-ficon--kind orv-ficon--${known}${className ? ` ${className}` : ""}`} aria-hidden="true">
      {kindGlyph(kind)}
    </span>
  );
}
