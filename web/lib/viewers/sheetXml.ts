// A worksheet's XML read only as far as the viewer needs: its size (last row, widest row), its merged
// ranges, and the XML cut to the rows that can be shown, so that the workbook reader builds cells for
// those rows only (a 100,000-row sheet shows at most 20,000) and never expands a merged range. The
// first rows alone can be read from a sheet's bytes, decoding only the start and what follows the rows.

export interface CellRange {
  top: number;
  left: number;
  bottom: number;
  right: number;
}

export interface SheetScan {
  /** The last row's number (0 for an empty sheet). */
  rows: number;
  /** The widest row's last column (0 for an empty sheet). */
  cols: number;
  merges: CellRange[];
  /** The XML with rows after `shownRows` and the merged ranges left out. */
  cut(shownRows: number): string;
}

/** "AB" → 28; 0 for no letters. */
export function columnNumber(letters: string): number {
  let n = 0;
  for (let i = 0; i < letters.length; i++) n = n * 26 + (letters.charCodeAt(i) - 64);
  return n;
}

/** "B3" → {row 3, col 2}; null when it is no cell address. */
export function parseAddress(ref: string): { row: number; col: number } | null {
  const m = /^\$?([A-Z]{1,3})\$?(\d+)$/.exec(ref.trim().toUpperCase());
  return m ? { col: columnNumber(m[1]), row: Number(m[2]) } : null;
}

/** "A1:C3" (or one cell) as a range; null when it is not one. */
export function parseRange(ref: string): CellRange | null {
  const [a, b = a] = ref.split(":");
  const from = parseAddress(a);
  const to = parseAddress(b);
  if (!from || !to) return null;
  return {
    top: Math.min(from.row, to.row),
    left: Math.min(from.col, to.col),
    bottom: Math.max(from.row, to.row),
    right: Math.max(from.col, to.col),
  };
}

const ATTR_R = /\br="([^"]*)"/;
/** A name may carry a namespace prefix ("x:row"); the tag must end right after it. */
export const isTagEnd = (ch: string) => ch === " " || ch === ">" || ch === "/" || ch === "\t" || ch === "\n" || ch === "\r";

export function tagAt(xml: string, tag: string, from: number, until: number): number {
  for (let i = xml.indexOf(tag, from); i >= 0 && i < until; i = xml.indexOf(tag, i + 1)) if (isTagEnd(xml[i + tag.length])) return i;
  return -1;
}

function lastTagBefore(xml: string, tag: string, from: number, until: number): number {
  for (let i = xml.lastIndexOf(tag, until); i >= from; i = xml.lastIndexOf(tag, i - 1)) if (isTagEnd(xml[i + tag.length])) return i;
  return -1;
}

/** The last column used by the cells of one row's content. */
function rowWidth(xml: string, cell: string, from: number, until: number): number {
  const last = lastTagBefore(xml, cell, from, until);
  if (last < 0) return 0;
  const own = ATTR_R.exec(xml.slice(last, xml.indexOf(">", last)));
  if (own) return columnNumber(own[1].replace(/\d+$/, "").toUpperCase());
  // cells without addresses follow the one before
  let col = 0;
  for (let i = tagAt(xml, cell, from, until); i >= 0; i = tagAt(xml, cell, i + 1, until)) {
    const r = ATTR_R.exec(xml.slice(i, xml.indexOf(">", i)));
    col = r ? columnNumber(r[1].replace(/\d+$/, "").toUpperCase()) : col + 1;
  }
  return col;
}

/** The rows element (`sheetData`): where it starts and ends (-1: self-closed or missing) and its names' prefix. */
export function sheetData(xml: string): { p: string; dataStart: number; dataEnd: number } {
  const open = /<([A-Za-z_][\w.-]*:)?sheetData[\s/>]/.exec(xml);
  const p = open?.[1] ?? "";
  const dataStart = open ? open.index : -1;
  const selfClosed = open ? xml[xml.indexOf(">", dataStart) - 1] === "/" : true;
  const dataEnd = selfClosed ? -1 : xml.indexOf(`</${p}sheetData>`, dataStart);
  return { p, dataStart, dataEnd };
}

/** The merged ranges listed after the rows (from `from` on), and where their element starts and ends (-1: none). */
function mergesAfter(xml: string, p: string, from: number): { merges: CellRange[]; mergeStart: number; mergeEnd: number } {
  const merges: CellRange[] = [];
  const mergeStart = tagAt(xml, `<${p}mergeCells`, Math.max(0, from), xml.length);
  let mergeEnd = -1;
  if (mergeStart >= 0) {
    const headEnd = xml.indexOf(">", mergeStart);
    const close = `</${p}mergeCells>`;
    mergeEnd = xml[headEnd - 1] === "/" ? headEnd + 1 : xml.indexOf(close, headEnd) + close.length;
    if (mergeEnd < headEnd) mergeEnd = xml.length;
    for (const m of xml.slice(mergeStart, mergeEnd).matchAll(/<(?:[\w.-]+:)?mergeCell\b[^>]*\bref="([^"]+)"/g)) {
      const range = parseRange(m[1]);
      if (range) merges.push(range);
    }
  }
  return { merges, mergeStart, mergeEnd };
}

/** One row of a worksheet's rows: its number, where it starts, and where its content ends (its close tag, or after a self-closed tag). */
interface RowAt {
  number: number;
  start: number;
  /** The last column its cells use. */
  width: number;
  /** Where the next row may start. */
  next: number;
}

/** The row starting at `i` (after the row numbered `before`); null when `xml` ends (is cut) before the row does. */
function rowAt(xml: string, p: string, i: number, before: number, dataEnd: number): RowAt | null {
  const headEnd = xml.indexOf(">", i);
  if (headEnd < 0) return null;
  const r = ATTR_R.exec(xml.slice(i, headEnd));
  const number = r ? Number(r[1]) : before + 1;
  if (xml[headEnd - 1] === "/") return { number, start: i, width: 0, next: headEnd + 1 };
  const close = xml.indexOf(`</${p}row>`, headEnd);
  if (close < 0 && dataEnd < 0) return null;
  const end = close < 0 || (dataEnd >= 0 && close > dataEnd) ? dataEnd : close;
  return { number, start: i, width: rowWidth(xml, `<${p}c`, headEnd, end), next: end };
}

/** Reads a worksheet part's XML (see `SheetScan`). */
export function scanSheet(xml: string): SheetScan {
  const { p, dataStart, dataEnd } = sheetData(xml);
  const rowNumbers: number[] = [];
  const rowStarts: number[] = [];
  let rows = 0;
  let cols = 0;
  if (dataEnd > 0) {
    const rowTag = `<${p}row`;
    let number = 0;
    for (let i = tagAt(xml, rowTag, dataStart, dataEnd); i >= 0; ) {
      const row = rowAt(xml, p, i, number, dataEnd);
      if (!row) break;
      number = row.number;
      rowNumbers.push(number);
      rowStarts.push(i);
      rows = Math.max(rows, number);
      cols = Math.max(cols, row.width);
      i = tagAt(xml, rowTag, row.next, dataEnd);
    }
  }
  const { merges, mergeStart, mergeEnd } = mergesAfter(xml, p, dataEnd);
  return {
    rows,
    cols,
    merges,
    cut(shownRows) {
      if (dataEnd < 0) return xml;
      const k = rowNumbers.findIndex((n) => n > shownRows);
      const cutAt = k < 0 ? dataEnd : rowStarts[k];
      if (mergeStart < 0) return xml.slice(0, cutAt) + xml.slice(dataEnd);
      return xml.slice(0, cutAt) + xml.slice(dataEnd, mergeStart) + xml.slice(mergeEnd);
    },
  };
}

/** A worksheet's first rows, read without reading the rest of its rows. */
export interface SheetHead {
  /** The XML as `SheetScan.cut` gives it for the same count: the rows numbered up to it, no merged ranges. */
  xml: string;
  /** The last of those rows' number. */
  rows: number;
  /** The widest of those rows' last column. */
  cols: number;
  /** All of the sheet's merged ranges. */
  merges: CellRange[];
  /** The sheet has no rows after these. */
  complete: boolean;
}

/** Where `needle` last occurs in `bytes`; -1 when it doesn't. */
function lastIndexOfBytes(bytes: Uint8Array, needle: Uint8Array): number {
  const first = needle[0];
  for (let i = bytes.lastIndexOf(first, bytes.length - needle.length); i >= 0; i = i > 0 ? bytes.lastIndexOf(first, i - 1) : -1) {
    let k = 1;
    while (k < needle.length && bytes[i + k] === needle[k]) k++;
    if (k === needle.length) return i;
  }
  return -1;
}

/**
 * The rows numbered up to `count` in the start of a worksheet's XML: where they end, the last one's
 * number and their widest column; null when the start is too short to tell.
 */
function readHead(text: string, count: number): { p: string; cutAt: number; rows: number; cols: number; complete: boolean } | null {
  const { p, dataStart, dataEnd } = sheetData(text);
  if (dataStart < 0 || (dataEnd < 0 && text[text.indexOf(">", dataStart) - 1] === "/")) return null;
  const rowTag = `<${p}row`;
  const until = dataEnd < 0 ? text.length : dataEnd;
  let rows = 0;
  let cols = 0;
  for (let i = tagAt(text, rowTag, dataStart, until); ; ) {
    if (i < 0) return dataEnd < 0 ? null : { p, cutAt: dataEnd, rows, cols, complete: true };
    const row = rowAt(text, p, i, rows, dataEnd);
    if (!row) return null;
    if (row.number > count) return { p, cutAt: row.start, rows, cols, complete: false };
    rows = row.number;
    cols = Math.max(cols, row.width);
    i = tagAt(text, rowTag, row.next, until);
  }
}

/** Text decoded at first from the start of a worksheet's XML, four times more each time its first rows don't fit. */
const HEAD_BYTES = 64 * 1024;

/**
 * The rows numbered up to `count` of a worksheet part (its UTF-8 bytes) and the sheet's merged
 * ranges: only the start of the XML and what follows the rows are decoded, however long the sheet.
 */
export function sheetHead(bytes: Uint8Array, count: number): SheetHead {
  const decoder = new TextDecoder("utf-8");
  for (let size = HEAD_BYTES; size < bytes.length; size *= 4) {
    // (a character cut at the end is past the rows kept)
    const text = decoder.decode(bytes.subarray(0, size));
    const head = readHead(text, count);
    if (!head) continue;
    const at = lastIndexOfBytes(bytes, new TextEncoder().encode(`</${head.p}sheetData>`));
    if (at < 0) break;
    const tail = decoder.decode(bytes.subarray(at));
    const { merges, mergeStart, mergeEnd } = mergesAfter(tail, head.p, 0);
    const rest = mergeStart < 0 ? tail : tail.slice(0, mergeStart) + tail.slice(mergeEnd);
    return { xml: text.slice(0, head.cutAt) + rest, rows: head.rows, cols: head.cols, merges, complete: head.complete };
  }
  const scan = scanSheet(decoder.decode(bytes));
  const head = readHead(scan.cut(count), count);
  return {
    xml: scan.cut(count),
    rows: head?.rows ?? 0,
    cols: head?.cols ?? 0,
    merges: scan.merges,
    complete: scan.rows <= count,
  };
}
