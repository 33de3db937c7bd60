// Comma- and tab-separated tables: the parser and the table a viewer shows of its rows.
import { extensionOf } from "@/lib/workspace";

/** Tab for ".tsv" files, else comma. */
export function delimiterOf(name: string): "," | "\t" {
  return extensionOf(name) === "tsv" ? "\t" : ",";
}

/**
 * The rows of delimited text. A double quote anywhere outside quotes opens a quoted section, in
 * which two double quotes stand for one and line feeds are kept; outside quotes the delimiter ends
 * a field, a line feed ends the row and carriage returns are dropped. A final line feed adds no row.
 */
export function parseDelimited(text: string, delimiter: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let field = "";
  let quoted = false;
  // something of the current row has been read (a character, a quote, a delimiter)
  let pending = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quoted) {
      if (ch !== '"') field += ch;
      else if (text[i + 1] === '"') {
        field += '"';
        i++;
      } else quoted = false;
      continue;
    }
    if (ch === '"') {
      quoted = true;
      pending = true;
    } else if (ch === delimiter) {
      row.push(field);
      field = "";
      pending = true;
    } else if (ch === "\n") {
      row.push(field);
      rows.push(row);
      row = [];
      field = "";
      pending = false;
    } else if (ch !== "\r") {
      field += ch;
      pending = true;
    }
  }
  if (pending) {
    row.push(field);
    rows.push(row);
  }
  return rows;
}

export interface Table {
  /** The first row, as wide as the widest row. */
  header: string[];
  /** The other rows, each as wide as the widest row. */
  rows: string[][];
}

/** The table of parsed rows (missing cells empty); null when there are no rows. */
export function tableOf(parsed: readonly string[][]): Table | null {
  if (parsed.length === 0) return null;
  let width = 0;
  for (const r of parsed) width = Math.max(width, r.length);
  const pad = (r: readonly string[]) => (r.length === width ? [...r] : [...r, ...Array<string>(width - r.length).fill("")]);
  return { header: pad(parsed[0]), rows: parsed.slice(1).map(pad) };
}
