// A workbook keeps its text in one table of shared strings that cells refer to by position. When
// only some rows of a sheet are read, the table is cut to the strings those rows use, and their
// references are renumbered to match, so that the workbook reader reads no more text than is shown
// (a sheet of 100,000 rows may hold 100,000 strings of which its first screen uses twenty).
import { sheetData, tagAt } from "./sheetXml";

/** A cell's value that refers to a shared string: where its number stands and the number. */
interface Reference {
  start: number;
  end: number;
  index: number;
}

const SHARED_TYPE = /\st\s*=\s*(["'])s\1/;

/** The shared-string references of a worksheet's cells, in document order. */
function references(xml: string): Reference[] {
  const { p, dataStart, dataEnd } = sheetData(xml);
  const out: Reference[] = [];
  if (dataEnd < 0) return out;
  const cellTag = `<${p}c`;
  const valueTag = `<${p}v`;
  const cellClose = `</${p}c>`;
  const valueClose = `</${p}v>`;
  for (let i = tagAt(xml, cellTag, dataStart, dataEnd); i >= 0; ) {
    const headEnd = xml.indexOf(">", i);
    if (headEnd < 0) break;
    if (xml[headEnd - 1] === "/") {
      i = tagAt(xml, cellTag, headEnd, dataEnd);
      continue;
    }
    let close = xml.indexOf(cellClose, headEnd);
    if (close < 0 || close > dataEnd) close = dataEnd;
    if (SHARED_TYPE.test(xml.slice(i, headEnd))) {
      const v = tagAt(xml, valueTag, headEnd, close);
      const start = v < 0 ? -1 : xml.indexOf(">", v) + 1;
      const end = start > 0 && xml[start - 2] !== "/" ? xml.indexOf(valueClose, start) : -1;
      if (end > 0 && end < close) {
        // read as the workbook reader reads it
        const index = parseInt(xml.slice(start, end), 10);
        if (Number.isInteger(index) && index >= 0) out.push({ start, end, index });
      }
    }
    i = tagAt(xml, cellTag, close, dataEnd);
  }
  return out;
}

/** The shared-strings part's strings (`si` elements) up to position `last`, as text, in order. */
function stringsUpTo(table: string, last: number): { head: string; strings: string[]; close: string } | null {
  const open = /<([A-Za-z_][\w.-]*:)?sst[\s/>]/.exec(table);
  if (!open) return null;
  const p = open[1] ?? "";
  const headEnd = table.indexOf(">", open.index);
  if (headEnd < 0) return null;
  const close = `</${p}sst>`;
  const head = table.slice(0, headEnd + 1);
  if (table[headEnd - 1] === "/") return { head: head.slice(0, -2) + ">", strings: [], close };
  const until = table.lastIndexOf(close);
  if (until < headEnd) return null;
  const strings: string[] = [];
  const stringTag = `<${p}si`;
  const stringClose = `</${p}si>`;
  for (let i = tagAt(table, stringTag, headEnd, until); i >= 0 && strings.length <= last; ) {
    const end = table.indexOf(">", i);
    const stop = table[end - 1] === "/" ? end + 1 : table.indexOf(stringClose, end) + stringClose.length;
    if (end < 0 || stop < end) break;
    strings.push(table.slice(i, stop));
    i = tagAt(table, stringTag, stop, until);
  }
  return { head, strings, close };
}

/**
 * The worksheets' XML with their shared-string references renumbered, and the shared-strings part
 * cut to the strings they use (in the order of first use). A reference past the table's end stays
 * past the new one's. Null when the table can't be read as such (the reader then gets it whole).
 */
export function keepUsedStrings(sheets: readonly string[], table: string): { sheets: string[]; table: string } | null {
  const found = sheets.map(references);
  let last = -1;
  for (const refs of found) for (const r of refs) last = Math.max(last, r.index);
  const read = stringsUpTo(table, last);
  if (!read) return null;
  const renumbered = new Map<number, number>();
  const kept: string[] = [];
  for (const refs of found)
    for (const { index } of refs) {
      if (renumbered.has(index) || index >= read.strings.length) continue;
      renumbered.set(index, kept.length);
      kept.push(read.strings[index]);
    }
  const past = (index: number) => kept.length + index;
  return {
    table: read.head + kept.join("") + read.close,
    sheets: sheets.map((xml, k) => {
      const parts: string[] = [];
      let at = 0;
      for (const r of found[k]) {
        parts.push(xml.slice(at, r.start), String(renumbered.get(r.index) ?? past(r.index)));
        at = r.end;
      }
      parts.push(xml.slice(at));
      return parts.join("");
    }),
  };
}
