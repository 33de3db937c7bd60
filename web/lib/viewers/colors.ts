// Colours of workbook cells as CSS: an ARGB value, a colour of the default Office theme with its
// tint, or an entry of SpreadsheetML's default indexed palette.

/** The default Office theme's colours, by theme index (light 1, dark 1, light 2, dark 2, accents 1-6, links). */
export const OFFICE_THEME = ["FFFFFF", "000000", "E7E6E6", "44546A", "4472C4", "ED7D31", "A5A5A5", "FFC000", "5B9BD5", "70AD47", "0563C1", "954F72"];

/** SpreadsheetML's default indexed colours (64 entries). */
// prettier-ignore
export const INDEXED_PALETTE = [
  "000000", "FFFFFF", "FF0000", "00FF00", "0000FF", "FFFF00", "FF00FF", "00FFFF",
  "000000", "FFFFFF", "FF0000", "00FF00", "0000FF", "FFFF00", "FF00FF", "00FFFF",
  "800000", "008000", "000080", "808000", "800080", "008080", "C0C0C0", "808080",
  "9999FF", "993366", "FFFFCC", "CCFFFF", "660066", "FF8080", "0066CC", "CCCCFF",
  "000080", "FF00FF", "FFFF00", "00FFFF", "800080", "800000", "008080", "0000FF",
  "00CCFF", "CCFFFF", "CCFFCC", "FFFF99", "99CCFF", "FF99CC", "CC99FF", "FFCC99",
  "3366FF", "33CCCC", "99CC00", "FFCC00", "FF9900", "FF6600", "666699", "969696",
  "003366", "339966", "003300", "333300", "993300", "993366", "333399", "333333",
];

/** A cell colour as ExcelJS gives it. */
export interface SheetColor {
  argb?: string;
  theme?: number;
  indexed?: number;
  tint?: number;
}

function rgbToHsl(hex: string): [number, number, number] {
  const r = parseInt(hex.slice(0, 2), 16) / 255;
  const g = parseInt(hex.slice(2, 4), 16) / 255;
  const b = parseInt(hex.slice(4, 6), 16) / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  if (max === min) return [0, 0, l];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  const h = max === r ? (g - b) / d + (g < b ? 6 : 0) : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  return [h / 6, s, l];
}

function hslToHex(h: number, s: number, l: number): string {
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  const channel = (t: number) => {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    const v = s === 0 ? l : t < 1 / 6 ? p + (q - p) * 6 * t : t < 1 / 2 ? q : t < 2 / 3 ? p + (q - p) * (2 / 3 - t) * 6 : p;
    return Math.round(v * 255)
      .toString(16)
      .padStart(2, "0");
  };
  return (channel(h + 1 / 3) + channel(h) + channel(h - 1 / 3)).toUpperCase();
}

/** `hex` (six digits) with `tint` applied to its HSL lightness: darker below 0, lighter above. */
export function applyTint(hex: string, tint: number): string {
  if (!tint) return hex.toUpperCase();
  const [h, s, l] = rgbToHsl(hex);
  const lightness = tint < 0 ? l * (1 + tint) : l * (1 - tint) + tint;
  return hslToHex(h, s, Math.min(1, Math.max(0, lightness)));
}

/** The colour as CSS "#RRGGBB"; undefined when it names nothing this reader knows. */
export function sheetColor(color: SheetColor | undefined | null): string | undefined {
  if (!color) return undefined;
  let hex: string | undefined;
  if (typeof color.argb === "string" && /^[0-9a-f]{6,8}$/i.test(color.argb)) hex = color.argb.slice(-6);
  else if (typeof color.theme === "number") hex = OFFICE_THEME[color.theme];
  else if (typeof color.indexed === "number") hex = INDEXED_PALETTE[color.indexed];
  if (!hex) return undefined;
  return `#${applyTint(hex, typeof color.tint === "number" ? color.tint : 0)}`;
}
