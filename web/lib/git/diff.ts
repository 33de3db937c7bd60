// Reading a unified diff for display: the kind of each line and the rows of the side-by-side view.

export type DiffLineKind = "meta" | "hunk" | "add" | "del" | "ctx";

const META_PREFIXES = [
  "diff --git",
  "diff --cc",
  "diff --combined",
  "* Unmerged path",
  "index ",
  "+++",
  "---",
  "new file mode",
  "deleted file mode",
  "old mode",
  "new mode",
  "mode ",
  "similarity index",
  "dissimilarity index",
  "rename from",
  "rename to",
  "copy from",
  "copy to",
  "Binary files",
];

/** The kind of one line read on its own (outside a hunk's body): the meta prefixes come first. */
export function classifyLine(line: string): DiffLineKind {
  if (META_PREFIXES.some((p) => line.startsWith(p))) return "meta";
  if (line.startsWith("@@")) return "hunk";
  if (line.startsWith("+")) return "add";
  if (line.startsWith("-")) return "del";
  return "ctx";
}

/**
 * A hunk's head: "@@ -a,b +c,d @@", or the combined form of a merge or a conflict, "@@@ -a,b -c,d
 * +e,f @@@", one more "@" and one more old range per parent. Each body line of a combined hunk
 * has a marker column per parent: "+" where the line is new against that parent, "-" where only
 * that parent has it.
 */
export interface HunkHead {
  /** One per parent: its first line and its count of lines. */
  old: { start: number; count: number }[];
  new: { start: number; count: number };
}

export function parseHunkHead(line: string): HunkHead | null {
  const ats = /^@{2,}/.exec(line)?.[0];
  if (!ats) return null;
  const close = line.indexOf(` ${ats}`, ats.length);
  if (close < 0) return null;
  const ranges = line.slice(ats.length, close).trim().split(/\s+/);
  const read = (range: string) => {
    const m = /^[-+](\d+)(?:,(\d+))?$/.exec(range);
    return m ? { start: Number(m[1]), count: m[2] == null ? 1 : Number(m[2]) } : null;
  };
  const parents = ats.length - 1;
  if (ranges.length !== parents + 1 || !ranges.slice(0, parents).every((r) => r.startsWith("-")) || !ranges[parents].startsWith("+")) return null;
  const old = ranges.slice(0, parents).map(read);
  const result = read(ranges[parents]);
  if (!result || old.some((o) => o == null)) return null;
  return { old: old as HunkHead["old"], new: result };
}

const KINDS: readonly DiffLineKind[] = ["meta", "hunk", "add", "del", "ctx"];
const META = 0;
const HUNK = 1;
const ADD = 2;
const DEL = 3;
const CTX = 4;
/** A line's flags beside its kind (bits 0-2): whether the first parent (the old side) and the result (the new side) hold it. */
const IN_OLD = 8;
const IN_NEW = 16;
const PLUS = 43;
const MINUS = 45;
const SPACE = 32;

/**
 * A diff's lines, read from the text only as far as they are asked for, so that the first screen
 * of a diff of many megabytes costs what its own lines cost. Each line read keeps its offset in the
 * text, its kind, its marker columns (1 in an ordinary hunk, one per parent in a combined one; 0
 * outside) and whether the old and the new side hold it; texts are cut from the diff when shown.
 *
 * Inside a hunk's body (as long as the head's line counts say) a line is what its marker columns
 * say: an addition when any column is "+", a deletion when any is "-", so a deleted "---" or an
 * added "+++" line (a Markdown rule, a front-matter fence) is a change and the file headers stay
 * meta. The lines are those of `diffLines` (one final line break dropped).
 */
export class DiffLines {
  readonly text: string;
  private readonly end: number;
  private starts = new Int32Array(256);
  private flags = new Uint8Array(256);
  private cols = new Uint16Array(256);
  private count = 0;
  /** Where the next line starts; past `end` once every line is read. */
  private at = 0;
  private oldLeft: number[] = [];
  private newLeft = 0;
  private markers = 0;
  private guess = 0;

  /** `end`: the length of text to read (default: the text without one final line break). */
  constructor(text: string, end = text.endsWith("\n") ? text.length - 1 : text.length) {
    this.text = text;
    this.end = end;
  }

  /** The lines read so far. */
  get length(): number {
    return this.count;
  }

  /** Whether every line is read. */
  get done(): boolean {
    return this.at > this.end;
  }

  /** Reads on until `n` lines are read or the text ends. */
  readTo(n: number): void {
    while (this.count < n && this.at <= this.end) this.readLine();
  }

  /** Reads every line. */
  readAll(): this {
    this.readTo(Infinity);
    return this;
  }

  /** Reads up to `lines` more lines. */
  readOn(lines: number): void {
    this.readTo(this.count + lines);
  }

  /**
   * The number of lines to lay out: exact once every line is read; before, a guess from the mean
   * length of the lines read, kept until the reading passes it.
   */
  layoutCount(): number {
    if (this.count === 0) this.readTo(64);
    if (this.done) return this.count;
    if (this.guess <= this.count) this.guess = this.count + 1 + Math.ceil((this.end - this.at) / Math.max(1, this.at / this.count));
    return this.guess;
  }

  kind(i: number): DiffLineKind {
    return KINDS[this.flags[i] & 7];
  }

  /** Line `i` (read already) as it stands in the diff. */
  line(i: number): string {
    return this.text.slice(this.starts[i], this.lineEnd(i));
  }

  /** Line `i` without its marker columns. */
  body(i: number): string {
    return this.text.slice(this.starts[i] + this.cols[i], this.lineEnd(i));
  }

  inOld(i: number): boolean {
    return (this.flags[i] & IN_OLD) !== 0;
  }

  inNew(i: number): boolean {
    return (this.flags[i] & IN_NEW) !== 0;
  }

  /** Whether line `i` starts with a backslash ("\\ No newline at end of file"). */
  isNote(i: number): boolean {
    return this.starts[i] < this.lineEnd(i) && this.text.charCodeAt(this.starts[i]) === 92;
  }

  private lineEnd(i: number): number {
    return i + 1 < this.count ? this.starts[i + 1] - 1 : Math.min(this.end, this.nextBreak(this.starts[i]));
  }

  private nextBreak(from: number): number {
    const nl = this.text.indexOf("\n", from);
    return nl < 0 ? this.text.length : nl;
  }

  private push(start: number, kind: number, cols: number, inOld: boolean, inNew: boolean): void {
    const i = this.count;
    if (i === this.starts.length) {
      const grow = <T extends Int32Array | Uint8Array | Uint16Array>(a: T, make: (n: number) => T) => {
        const b = make(a.length * 2);
        b.set(a);
        return b;
      };
      this.starts = grow(this.starts, (n) => new Int32Array(n));
      this.flags = grow(this.flags, (n) => new Uint8Array(n));
      this.cols = grow(this.cols, (n) => new Uint16Array(n));
    }
    this.starts[i] = start;
    this.flags[i] = kind | (inOld ? IN_OLD : 0) | (inNew ? IN_NEW : 0);
    this.cols[i] = cols;
    this.count = i + 1;
  }

  private inBody(): boolean {
    if (this.newLeft > 0) return true;
    for (const n of this.oldLeft) if (n > 0) return true;
    return false;
  }

  private readLine(): void {
    const { text } = this;
    const start = this.at;
    const end = Math.min(this.end, this.nextBreak(start));
    this.at = end + 1;
    const length = end - start;
    if (this.inBody()) {
      const markers = this.markers;
      if (length > 0 && text.charCodeAt(start) === 92) return this.push(start, CTX, 0, false, false);
      // an empty line of an ordinary hunk is context whose marker was lost
      if (length === 0 && markers === 1) {
        this.oldLeft[0]--;
        this.newLeft--;
        return this.push(start, CTX, 1, true, true);
      }
      let fits = length >= markers;
      let added = false;
      let deleted = false;
      for (let p = 0; fits && p < markers; p++) {
        const c = text.charCodeAt(start + p);
        if (c === PLUS) added = true;
        else if (c === MINUS) deleted = true;
        else if (c !== SPACE) fits = false;
      }
      if (fits) {
        for (let p = 0; p < markers; p++) if (text.charCodeAt(start + p) !== PLUS) this.oldLeft[p]--;
        if (!deleted) this.newLeft--;
        return this.push(start, added ? ADD : deleted ? DEL : CTX, markers, text.charCodeAt(start) !== PLUS, !deleted);
      }
    }
    this.oldLeft = [];
    this.newLeft = 0;
    this.markers = 0;
    const first = length > 0 ? text.charCodeAt(start) : -1;
    if (META_PREFIXES.some((p) => text.startsWith(p, start) && p.length <= length)) return this.push(start, META, 0, false, false);
    if (first === 64 && length > 1 && text.charCodeAt(start + 1) === 64) {
      const head = parseHunkHead(text.slice(start, end));
      if (head) {
        this.oldLeft = head.old.map((o) => o.count);
        this.newLeft = head.new.count;
        this.markers = head.old.length;
      }
      return this.push(start, HUNK, 0, false, false);
    }
    const kind = first === PLUS ? ADD : first === MINUS ? DEL : CTX;
    this.push(start, kind, length > 0 ? 1 : 0, kind !== ADD, kind !== DEL);
  }
}

/** The kinds of a diff's lines (see `DiffLines`). */
export function classifyLines(lines: readonly string[]): DiffLineKind[] {
  if (lines.length === 0) return [];
  const text = lines.join("\n");
  const read = new DiffLines(text, text.length).readAll();
  return Array.from({ length: read.length }, (_, i) => read.kind(i));
}

/** A diff this long (in characters) is shown only once the user asks for it. */
export const LARGE_DIFF_CHARS = 2 * 1024 * 1024;
export const isLargeDiff = (diff: string): boolean => diff.length > LARGE_DIFF_CHARS;

/** The lines of a diff text, one final line break removed. */
export function diffLines(diff: string): string[] {
  return (diff.endsWith("\n") ? diff.slice(0, -1) : diff).split("\n");
}

export interface UnifiedRow {
  kind: DiffLineKind;
  /** An empty line shows as one space. */
  text: string;
}

/** Line `i` of `lines` as the unified view shows it. */
export const unifiedRow = (lines: DiffLines, i: number): UnifiedRow => {
  const text = lines.line(i);
  return { kind: lines.kind(i), text: text === "" ? " " : text };
};

export function unifiedRows(diff: string): UnifiedRow[] {
  const lines = new DiffLines(diff).readAll();
  return Array.from({ length: lines.length }, (_, i) => unifiedRow(lines, i));
}

export type SplitCell = { kind: "del" | "add" | "ctx"; number: number; text: string } | null;
export type SplitRow = { separator: true; kind: "hunk" | "meta"; text: string } | { separator: false; left: SplitCell; right: SplitCell };

/** What a side-by-side row is made of. */
const PAIR = 0;
const SAME = 1;
const SEPARATOR = 2;

/**
 * The side-by-side rows of a diff, made from its lines only as far as they are asked for:
 * deletions paired with the additions that follow them (the i-th deletion with the i-th addition
 * of a run between context lines and heads), numbered from each hunk's head (the old side from the
 * first parent's range in a combined hunk), each cell's text without its marker columns. A row is
 * made as soon as both of its cells are known, so a long run of changes shows before its end is read.
 */
export class SplitDiffRows {
  readonly lines: DiffLines;
  /** Per row: what it is, its left and right line (-1 for none) and their numbers. */
  private type = new Uint8Array(256);
  private left = new Int32Array(256);
  private right = new Int32Array(256);
  private leftNo = new Int32Array(256);
  private rightNo = new Int32Array(256);
  private count = 0;
  /** The next line to take. */
  private next = 0;
  private oldNo = 0;
  private newNo = 0;
  /** The run of changes being paired: its deletions and additions (line, number), and how many rows it has made. */
  private dels: number[] = [];
  private adds: number[] = [];
  private made = 0;
  private most = 1;
  /** The largest number a hunk head read so far promises, for the number columns before every row is made. */
  private promised = 1;
  private guess = 0;

  constructor(lines: DiffLines) {
    this.lines = lines;
  }

  get length(): number {
    return this.count;
  }

  get done(): boolean {
    return this.lines.done && this.next >= this.lines.length && this.dels.length === 0 && this.adds.length === 0;
  }

  /** Makes rows until `n` are made or the diff ends. */
  readTo(n: number): void {
    while (this.count < n && !this.done) this.take();
  }

  readAll(): this {
    this.readTo(Infinity);
    return this;
  }

  /** Takes up to `lines` more lines into rows. */
  readOn(lines: number): void {
    for (let k = 0; k < lines && !this.done; k++) this.take();
  }

  /** The number of rows to lay out: exact once every row is made; before, a guess kept until the rows pass it. */
  layoutCount(): number {
    if (this.count === 0) this.readTo(64);
    if (this.done) return this.count;
    if (this.guess <= this.count) {
      const lines = this.lines.layoutCount();
      this.guess = this.count + 1 + Math.ceil(((lines - this.next) * (this.count + 1)) / Math.max(1, this.next));
    }
    return this.guess;
  }

  /** The digits of the largest line number: of the rows made once all are; before, of the hunk heads read as well. */
  digits(): number {
    return String(this.done ? this.most : Math.max(this.most, this.promised)).length;
  }

  row(i: number): SplitRow {
    const { lines } = this;
    const type = this.type[i];
    if (type === SEPARATOR) {
      const line = this.left[i];
      return { separator: true, kind: lines.kind(line) as "hunk" | "meta", text: lines.line(line) };
    }
    const cell = (line: number, number: number, kind: "del" | "add"): SplitCell =>
      line < 0 ? null : { kind: type === SAME ? "ctx" : kind, number, text: lines.body(line) };
    return { separator: false, left: cell(this.left[i], this.leftNo[i], "del"), right: cell(this.right[i], this.rightNo[i], "add") };
  }

  private push(type: number, left: number, leftNo: number, right: number, rightNo: number): void {
    const i = this.count;
    if (i === this.type.length) {
      const grow = <T extends Int32Array | Uint8Array>(a: T, make: (n: number) => T) => {
        const b = make(a.length * 2);
        b.set(a);
        return b;
      };
      this.type = grow(this.type, (n) => new Uint8Array(n));
      this.left = grow(this.left, (n) => new Int32Array(n));
      this.right = grow(this.right, (n) => new Int32Array(n));
      this.leftNo = grow(this.leftNo, (n) => new Int32Array(n));
      this.rightNo = grow(this.rightNo, (n) => new Int32Array(n));
    }
    this.type[i] = type;
    this.left[i] = left;
    this.right[i] = right;
    this.leftNo[i] = leftNo;
    this.rightNo[i] = rightNo;
    this.count = i + 1;
    if (left >= 0 && type !== SEPARATOR) this.most = Math.max(this.most, leftNo);
    if (right >= 0) this.most = Math.max(this.most, rightNo);
  }

  /** The rows of the run whose two cells are known; with `all`, the rest of the run too. */
  private pair(all: boolean): void {
    const { dels, adds } = this;
    const n = all ? Math.max(dels.length, adds.length) / 2 : Math.min(dels.length, adds.length) / 2;
    for (let k = this.made; k < n; k++) {
      const d = 2 * k < dels.length;
      const a = 2 * k < adds.length;
      this.push(PAIR, d ? dels[2 * k] : -1, d ? dels[2 * k + 1] : 0, a ? adds[2 * k] : -1, a ? adds[2 * k + 1] : 0);
    }
    this.made = Math.max(this.made, n);
    if (all) {
      this.dels = [];
      this.adds = [];
      this.made = 0;
    }
  }

  private take(): void {
    const { lines } = this;
    if (this.next >= lines.length) lines.readTo(this.next + 1);
    if (this.next >= lines.length) return this.pair(true);
    const i = this.next++;
    if (lines.isNote(i)) return;
    const kind = lines.kind(i);
    if (kind === "hunk" || kind === "meta") {
      this.pair(true);
      if (kind === "hunk") {
        const head = parseHunkHead(lines.line(i));
        if (head) {
          this.oldNo = head.old[0].start - 1;
          this.newNo = head.new.start - 1;
          this.promised = Math.max(this.promised, head.old[0].start + head.old[0].count - 1, head.new.start + head.new.count - 1);
        }
      }
      return this.push(SEPARATOR, i, 0, -1, 0);
    }
    // A line the old side holds advances its number even where the row shows it only as new.
    const oldNumber = lines.inOld(i) ? ++this.oldNo : this.oldNo;
    const newNumber = lines.inNew(i) ? ++this.newNo : this.newNo;
    if (kind === "add") {
      this.adds.push(i, newNumber);
      this.pair(false);
    } else if (kind === "del") {
      this.dels.push(i, oldNumber);
      this.pair(false);
    } else {
      this.pair(true);
      this.push(SAME, i, oldNumber, i, newNumber);
    }
  }
}

/** The side-by-side rows of a whole diff (see `SplitDiffRows`). */
export function splitRows(diff: string): SplitRow[] {
  const rows = new SplitDiffRows(new DiffLines(diff)).readAll();
  return Array.from({ length: rows.length }, (_, i) => rows.row(i));
}
