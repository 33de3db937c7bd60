// A worksheet's XML read only as far as the viewer needs: its size (last row, widest row), its merged
// ranges, and the XML cut to the rows that can be shown, so that the workbook reader builds cells for
// those rows only (a 100,000-row sheet shows at most 20,000) and never expands a merged range.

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
const isTagEnd = (ch: string) => ch === " " || ch === ">" || ch === "/" || ch === "\t" || ch === "\n" || ch === "\r";

function tagAt(xml: string, tag: string, from: number, until: number): number {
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

/** Reads a worksheet part's XML (see `SheetScan`). */
export function scanSheet(xml: string): SheetScan {
  const open = /<([A-Za-z_][\w.-]*:)?sheetData[\s/>]/.exec(xml);
  const p = open?.[1] ?? "";
  const dataStart = open ? open.index : -1;
  const selfClosed = open ? xml[xml.indexOf(">", dataStart) - 1] === "/" : true;
  const dataEnd = selfClosed ? -1 : xml.indexOf(`</${p}sheetData>`, dataStart);
  const rowNumbers: number[] = [];
  const rowStarts: number[] = [];
  let rows = 0;
  let cols = 0;
  if (dataEnd > 0) {
    const rowTag = `<${p}row`;
    const rowClose = `</${p}row>`;
    const cellTag = `<${p}c`;
    let number = 0;
    for (let i = tagAt(xml, rowTag, dataStart, dataEnd); i >= 0; ) {
      const headEnd = xml.indexOf(">", i);
      const r = ATTR_R.exec(xml.slice(i, headEnd));
      number = r ? Number(r[1]) : number + 1;
      rowNumbers.push(number);
      rowStarts.push(i);
      rows = Math.max(rows, number);
      let next = headEnd + 1;
      if (xml[headEnd - 1] !== "/") {
        const close = xml.indexOf(rowClose, headEnd);
        const end = close < 0 || close > dataEnd ? dataEnd : close;
        cols = Math.max(cols, rowWidth(xml, cellTag, headEnd, end));
        next = end;
      }
      i = tagAt(xml, rowTag, next, dataEnd);
    }
  }
  const merges: CellRange[] = [];
  const mergeStart = tagAt(xml, `<${p}mergeCells`, Math.max(0, dataEnd), xml.length);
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
