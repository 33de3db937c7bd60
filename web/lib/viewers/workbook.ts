// Workbooks (.xlsx) read into what the workbook viewer shows: per worksheet its size, the part of
// it that is shown (at most 256 columns and 100,000 cells, at most 20,000 rows), and the shown cells
// with their text, style and merged spans. The archive is opened within the zip budget; each sheet's
// XML is cut to its shown rows, and the shared strings to those the rows use, before ExcelJS reads
// the workbook, so a large sheet costs what is shown. A large workbook's first rows can be read on
// their own first (from the start and the end of each sheet's XML), to be shown while the rest is read.
import type { Cell, Workbook, Worksheet } from "exceljs";

import type { TFunction } from "@/lib/i18n";

import { sheetColor, type SheetColor } from "./colors";
import { keepUsedStrings } from "./sharedStrings";
import { scanSheet, sheetHead, type CellRange } from "./sheetXml";
import { isZip, openZip, storedZip, ZipReadError } from "@/lib/zip";

export const MAX_SHOWN_COLUMNS = 256;
export const MAX_SHOWN_ROWS = 20_000;
export const MAX_SHOWN_CELLS = 100_000;

/** How much of a sheet of `rows` × `cols` is shown. */
export function sheetCaps(rows: number, cols: number): { shownRows: number; shownCols: number } {
  const shownCols = Math.min(cols, MAX_SHOWN_COLUMNS);
  const perCells = shownCols > 0 ? Math.max(1, Math.floor(MAX_SHOWN_CELLS / shownCols)) : MAX_SHOWN_ROWS;
  return { shownRows: Math.min(rows, MAX_SHOWN_ROWS, perCells), shownCols };
}

/** A cell's look as CSS properties (camel-cased, ready for a style attribute). */
export interface CellStyle {
  backgroundColor?: string;
  color?: string;
  fontWeight?: number;
  fontStyle?: "italic";
  textDecoration?: string;
  textAlign?: "left" | "center" | "right" | "justify";
  verticalAlign?: "top" | "middle" | "bottom";
  whiteSpace?: "pre-wrap";
}

export interface SheetCell {
  /** 1-based column. */
  col: number;
  text: string;
  style?: CellStyle;
  colSpan?: number;
  rowSpan?: number;
}

export interface SheetView {
  name: string;
  rows: number;
  cols: number;
  shownRows: number;
  shownCols: number;
  /** Rows or columns are left out. */
  cut: boolean;
  /** Only the first rows are read yet (the size is theirs, `cut` is unknown and false): the whole sheet follows. */
  partial?: boolean;
  /** The shown columns' widths in CSS pixels, as the sheet sets them. */
  widths: number[];
  /** The shown cells of rows `from` to `to` (0-based, end excluded); cells covered by a merge are left out. */
  rowsAt(from: number, to: number): SheetCell[][];
}

export interface WorkbookView {
  sheets: SheetView[];
}

const H_ALIGN: Record<string, CellStyle["textAlign"]> = {
  left: "left",
  center: "center",
  right: "right",
  justify: "justify",
  centerContinuous: "center",
  distributed: "justify",
  fill: "left",
};
const V_ALIGN: Record<string, CellStyle["verticalAlign"]> = { top: "top", middle: "middle", bottom: "bottom" };

/** The look of an ExcelJS cell; undefined when it has none to show. */
export function cellStyle(cell: Pick<Cell, "fill" | "font" | "alignment">): CellStyle | undefined {
  const style: CellStyle = {};
  const fill = cell.fill;
  if (fill && fill.type === "pattern" && fill.pattern === "solid") {
    const bg = sheetColor(fill.fgColor as SheetColor);
    if (bg) style.backgroundColor = bg;
  }
  const font = cell.font;
  if (font) {
    if (font.bold) style.fontWeight = 600;
    if (font.italic) style.fontStyle = "italic";
    const lines = [font.underline && font.underline !== "none" ? "underline" : "", font.strike ? "line-through" : ""].filter(Boolean);
    if (lines.length) style.textDecoration = lines.join(" ");
    const color = sheetColor(font.color as SheetColor);
    if (color) style.color = color;
  }
  const align = cell.alignment;
  if (align) {
    const h = align.horizontal && H_ALIGN[align.horizontal];
    if (h) style.textAlign = h;
    const v = align.vertical && V_ALIGN[align.vertical];
    if (v) style.verticalAlign = v;
    if (align.wrapText) style.whiteSpace = "pre-wrap";
  }
  return Object.keys(style).length ? style : undefined;
}

/** A date as the serial number the sheet stored (days since the workbook's epoch). */
function dateSerial(d: Date, date1904: boolean): number {
  return 25569 + d.getTime() / 86_400_000 - (date1904 ? 1462 : 0);
}

function numericValue(value: unknown, date1904: boolean): number | null {
  if (typeof value === "number") return value;
  if (value instanceof Date) return dateSerial(value, date1904);
  if (value && typeof value === "object" && "result" in value) return numericValue((value as { result: unknown }).result, date1904);
  return null;
}

/** The number-format engine's `format` (ssf): a format code and a number to the text they show. */
export type NumberFormatter = (code: string, value: number, options: { date1904: boolean }) => string;

/** The number-format engine, loaded with the first workbook. */
export async function loadNumberFormatter(): Promise<NumberFormatter> {
  const mod = await import("ssf");
  const ssf = mod.default ?? mod;
  return (code, value, options) => ssf.format(code, value, options);
}

/** A cell's text: numbers with a number format other than General formatted by it, else the cell's own text. */
export function cellText(cell: Pick<Cell, "value" | "numFmt" | "text">, formatNumber: NumberFormatter, date1904 = false): string {
  const value = cell.value;
  if (value === null || value === undefined) return "";
  const fmt = cell.numFmt;
  const num = fmt && fmt !== "General" ? numericValue(value, date1904) : null;
  if (num !== null && Number.isFinite(num)) {
    try {
      return formatNumber(fmt, num, { date1904 });
    } catch {
      // shown as the cell's own text
    }
  }
  try {
    const text = cell.text;
    if (text) return text;
  } catch {
    // the value as text
  }
  return typeof value === "object" ? "" : String(value);
}

/** A column width in characters (of the default font's digits) as CSS pixels, the way spreadsheets draw it. */
export function columnPixels(chars: number): number {
  return Math.round(chars * 7 + 5);
}

/** The default column width in characters. */
const DEFAULT_WIDTH = 8.43;

/** The shown sheet over an ExcelJS worksheet; rows are made when asked for. */
export function sheetView(
  ws: Worksheet,
  size: { rows: number; cols: number; merges: CellRange[] },
  formatNumber: NumberFormatter,
  date1904: boolean,
): SheetView {
  const { shownRows, shownCols } = sheetCaps(size.rows, size.cols);
  const key = (r: number, c: number) => r * 16_384 + c;
  const spans = new Map<number, { rowSpan: number; colSpan: number }>();
  const covered = new Set<number>();
  for (const m of size.merges) {
    if (m.top > shownRows || m.left > shownCols) continue;
    const bottom = Math.min(m.bottom, shownRows);
    const right = Math.min(m.right, shownCols);
    if (bottom === m.top && right === m.left) continue;
    if (covered.has(key(m.top, m.left)) || spans.has(key(m.top, m.left))) continue;
    spans.set(key(m.top, m.left), { rowSpan: bottom - m.top + 1, colSpan: right - m.left + 1 });
    for (let r = m.top; r <= bottom; r++) for (let c = m.left; c <= right; c++) if (r !== m.top || c !== m.left) covered.add(key(r, c));
  }
  const made: SheetCell[][] = [];
  const makeRow = (r: number): SheetCell[] => {
    const row = ws.findRow(r);
    const out: SheetCell[] = [];
    for (let c = 1; c <= shownCols; c++) {
      if (covered.has(key(r, c))) continue;
      const cell = row?.findCell(c);
      const shown: SheetCell = { col: c, text: cell ? cellText(cell, formatNumber, date1904) : "" };
      let style = cell && cellStyle(cell);
      // no alignment of its own: numbers and dates to the right, as spreadsheets show them
      if (cell && !style?.textAlign && numericValue(cell.value, date1904) !== null) style = { ...style, textAlign: "right" };
      if (style) shown.style = style;
      const span = spans.get(key(r, c));
      if (span) {
        if (span.colSpan > 1) shown.colSpan = span.colSpan;
        if (span.rowSpan > 1) shown.rowSpan = span.rowSpan;
      }
      out.push(shown);
    }
    return out;
  };
  const props = ws.properties as { defaultColWidth?: number } | undefined;
  const defaultWidth = props?.defaultColWidth || DEFAULT_WIDTH;
  const widths = Array.from({ length: shownCols }, (_, i) => {
    const width = ws.getColumn(i + 1).width;
    return columnPixels(typeof width === "number" && width > 0 ? width : defaultWidth);
  });
  return {
    name: ws.name,
    widths,
    rows: size.rows,
    cols: size.cols,
    shownRows,
    shownCols,
    cut: shownRows < size.rows || shownCols < size.cols,
    rowsAt(from, to) {
      const end = Math.min(to, shownRows);
      for (let i = made.length; i < end; i++) made.push(makeRow(i + 1));
      return made.slice(Math.max(0, from), end);
    },
  };
}

/**
 * The rows cut into groups of about `size` rows, [from, to) each, no merged cell spanning two
 * groups (a table's row groups can't share a cell).
 */
export function rowGroups(rows: readonly SheetCell[][], size: number): Array<[number, number]> {
  const groups: Array<[number, number]> = [];
  let from = 0;
  let reach = 0;
  for (let i = 0; i < rows.length; i++) {
    if (i - from >= size && reach <= i) {
      groups.push([from, i]);
      from = i;
    }
    for (const cell of rows[i]) if (cell.rowSpan) reach = Math.max(reach, i + cell.rowSpan);
  }
  if (from < rows.length) groups.push([from, rows.length]);
  return groups;
}

/** The large-sheet note for the last sheet that was cut; null when none was. */
export function largeSheetNote(t: TFunction, sheets: readonly SheetView[]): string | null {
  let last: SheetView | null = null;
  for (const s of sheets) if (s.cut) last = s;
  if (!last) return null;
  return t("file.xlsx.truncated", { rows: last.rows, cols: last.cols, shownRows: last.shownRows, shownCols: last.shownCols });
}

const decodeXml = (s: string) =>
  s.replace(/&(lt|gt|quot|apos|amp|#\d+|#x[0-9a-f]+);/gi, (whole, e: string) => {
    const named: Record<string, string> = { lt: "<", gt: ">", quot: '"', apos: "'", amp: "&" };
    if (e[0] !== "#") return named[e.toLowerCase()] ?? whole;
    const code = e[1] === "x" || e[1] === "X" ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
    return Number.isFinite(code) ? String.fromCodePoint(code) : whole;
  });

function attr(tag: string, name: string): string | undefined {
  const m = new RegExp(`\\s${name}="([^"]*)"`).exec(tag);
  return m ? decodeXml(m[1]) : undefined;
}

/** Worksheet name → its part ("xl/worksheets/sheet1.xml"), found the way the workbook reader finds it. */
function sheetParts(files: Map<string, Uint8Array>, decoder: TextDecoder): Map<string, string> {
  const parts = new Map<string, string>();
  const book = files.get("xl/workbook.xml");
  const rels = files.get("xl/_rels/workbook.xml.rels");
  if (!book || !rels) return parts;
  const targets = new Map<string, string>();
  for (const m of decoder.decode(rels).matchAll(/<(?:\w+:)?Relationship\b[^>]*>/g)) {
    const id = attr(m[0], "Id");
    const target = attr(m[0], "Target");
    if (id && target) targets.set(id, `xl/${target.replace(/^(\s|\/xl\/)+/, "")}`);
  }
  for (const m of decoder.decode(book).matchAll(/<(?:\w+:)?sheet\b[^>]*>/g)) {
    const name = attr(m[0], "name");
    const id = attr(m[0], "r:id") ?? /\s[\w]+:id="([^"]*)"/.exec(m[0])?.[1];
    const part = id && targets.get(id);
    if (name !== undefined && part) parts.set(name, part);
  }
  return parts;
}

type ExcelModule = typeof import("exceljs");

/** A worksheet part's name. */
const SHEET_PART = /^xl\/worksheets\/sheet\d+\.xml$/;
const STRINGS_PART = "xl/sharedStrings.xml";

/** A worksheet part cut to the rows that are read, with the sheet's size as far as it is known. */
interface SheetCut {
  xml: string;
  size: { rows: number; cols: number; merges: CellRange[] };
}

interface Readers {
  Excel: ExcelModule;
  formatNumber: NumberFormatter;
}

/** The workbook reader and the number-format engine, loaded with the first workbook. */
async function loadReaders(): Promise<Readers> {
  const [mod, formatNumber] = await Promise.all([import("exceljs") as Promise<ExcelModule & { default?: ExcelModule }>, loadNumberFormatter()]);
  return { Excel: mod.default ?? mod, formatNumber };
}

/**
 * The workbook `files` with its worksheet parts replaced by their cuts, read by ExcelJS: the shared
 * strings are cut to those the cut rows use first.
 */
async function readCuts(
  files: Map<string, Uint8Array>,
  cuts: Map<string, SheetCut>,
  partial: boolean,
  decoder: TextDecoder,
  readers: Promise<Readers>,
): Promise<WorkbookView> {
  const encoder = new TextEncoder();
  const parts = sheetParts(files, decoder);
  const names = [...cuts.keys()];
  const given = new Map(files);
  const table = files.get(STRINGS_PART);
  const kept =
    table &&
    keepUsedStrings(
      names.map((n) => cuts.get(n)!.xml),
      decoder.decode(table),
    );
  names.forEach((name, i) => given.set(name, encoder.encode(kept ? kept.sheets[i] : cuts.get(name)!.xml)));
  if (kept) given.set(STRINGS_PART, encoder.encode(kept.table));
  const { Excel, formatNumber } = await readers;
  const wb: Workbook = new Excel.Workbook();
  await wb.xlsx.load(await storedZip(given));
  const date1904 = Boolean(wb.properties?.date1904);
  return {
    sheets: wb.worksheets.map((ws, i) => {
      const part = parts.get(ws.name) ?? [...parts.values()][i];
      const size = (part && cuts.get(part)?.size) || { rows: ws.rowCount, cols: ws.columnCount, merges: [] };
      const view = sheetView(ws, size, formatNumber, date1904);
      return partial ? { ...view, partial: true, cut: false } : view;
    }),
  };
}

/** Resolves once the next frame is painted, or soon where no frames come (a page out of view, no page). */
function afterPaint(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, 100);
  });
}

/** Lets the page paint and handle input between long steps. */
const breather = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export interface ReadWorkbookOptions {
  /**
   * Rows to show first: every sheet's rows numbered up to this many are read (with the sheets'
   * merged ranges) and given to `onFirstRows` as sheets marked `partial`, before the rest of the
   * workbook is read. A workbook that has no more rows is only read once.
   */
  firstRows?: number;
  onFirstRows?: (view: WorkbookView) => void;
}

/** Reads a workbook's contents; throws when they are not a zip workbook ExcelJS can read. */
export async function readWorkbook(bytes: Uint8Array, options: ReadWorkbookOptions = {}): Promise<WorkbookView> {
  if (!isZip(bytes)) throw new ZipReadError("not a zip workbook");
  // (the readers' code loads while the archive inflates)
  const readers = loadReaders();
  readers.catch(() => {});
  const files = await openZip(bytes);
  const decoder = new TextDecoder("utf-8");
  const sheetNames = [...files.keys()].filter((name) => SHEET_PART.test(name));
  const { firstRows, onFirstRows } = options;
  if (firstRows !== undefined && firstRows > 0) {
    let shown = false;
    try {
      const cuts = new Map<string, SheetCut>();
      let complete = true;
      for (const name of sheetNames) {
        const head = sheetHead(files.get(name)!, firstRows);
        complete &&= head.complete;
        // a sheet with more rows shows at least as many as are read here
        const rows = head.complete ? head.rows : firstRows;
        cuts.set(name, { xml: head.xml, size: { rows, cols: head.cols, merges: head.merges } });
      }
      if (complete) return await readCuts(files, cuts, false, decoder, readers);
      if (onFirstRows) {
        onFirstRows(await readCuts(files, cuts, true, decoder, readers));
        shown = true;
      }
    } catch {
      // the whole workbook's reading below decides
    }
    if (shown) await afterPaint();
  }
  const cuts = new Map<string, SheetCut>();
  for (const name of sheetNames) {
    await breather();
    const scan = scanSheet(decoder.decode(files.get(name)!));
    const { rows, cols, merges } = scan;
    cuts.set(name, { xml: scan.cut(sheetCaps(rows, cols).shownRows), size: { rows, cols, merges } });
  }
  await breather();
  return readCuts(files, cuts, false, decoder, readers);
}
