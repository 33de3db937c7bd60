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

/** One line of a diff as the views show it. */
interface ScannedLine {
  kind: DiffLineKind;
  /** The marker columns before the line's text (1 in an ordinary hunk, one per parent in a combined one; 0 outside). */
  markers: number;
  /** Whether the first parent (the old side) and the result (the new side) hold the line. */
  inOld: boolean;
  inNew: boolean;
}

const MARKER = /^[ +-]*$/;

/**
 * The lines read in order. Inside a hunk's body (as long as the head's line counts say) a line is
 * what its marker columns say: an addition when any column is "+", a deletion when any is "-",
 * so a deleted "---" or an added "+++" line (a Markdown rule, a front-matter fence) is a change
 * and the file headers stay meta.
 */
function scan(lines: readonly string[]): ScannedLine[] {
  const out: ScannedLine[] = new Array(lines.length);
  let oldLeft: number[] = [];
  let newLeft = 0;
  let markers = 0;
  const inBody = () => newLeft > 0 || oldLeft.some((n) => n > 0);
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (inBody()) {
      if (line.startsWith("\\")) {
        out[i] = { kind: "ctx", markers: 0, inOld: false, inNew: false };
        continue;
      }
      const cols = line.length === 0 && markers === 1 ? " " : line.slice(0, markers);
      if (cols.length === markers && MARKER.test(cols)) {
        const added = cols.includes("+");
        const deleted = cols.includes("-");
        for (let p = 0; p < markers; p++) if (cols[p] !== "+") oldLeft[p]--;
        if (!deleted) newLeft--;
        out[i] = { kind: added ? "add" : deleted ? "del" : "ctx", markers, inOld: cols[0] !== "+", inNew: !deleted };
        continue;
      }
    }
    oldLeft = [];
    newLeft = 0;
    markers = 0;
    const kind = classifyLine(line);
    out[i] = { kind, markers: 0, inOld: false, inNew: false };
    if (kind === "hunk") {
      const head = parseHunkHead(line);
      if (head) {
        oldLeft = head.old.map((o) => o.count);
        newLeft = head.new.count;
        markers = head.old.length;
      }
    } else if (kind === "add" || kind === "del" || kind === "ctx") {
      out[i].markers = line.length > 0 ? 1 : 0;
      out[i].inOld = kind !== "add";
      out[i].inNew = kind !== "del";
    }
  }
  return out;
}

/** The kinds of a diff's lines (see `scan`). */
export function classifyLines(lines: readonly string[]): DiffLineKind[] {
  return scan(lines).map((l) => l.kind);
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

export function unifiedRows(diff: string): UnifiedRow[] {
  const lines = diffLines(diff);
  const kinds = classifyLines(lines);
  return lines.map((line, i) => ({ kind: kinds[i], text: line === "" ? " " : line }));
}

export type SplitCell = { kind: "del" | "add" | "ctx"; number: number; text: string } | null;
export type SplitRow = { separator: true; kind: "hunk" | "meta"; text: string } | { separator: false; left: SplitCell; right: SplitCell };

/**
 * The side-by-side rows: deletions paired with the additions that follow them, numbered from each
 * hunk's head (the old side from the first parent's range in a combined hunk), each cell's text
 * without its marker columns.
 */
export function splitRows(diff: string): SplitRow[] {
  const lines = diffLines(diff);
  const scanned = scan(lines);
  const rows: SplitRow[] = [];
  let oldNo = 0;
  let newNo = 0;
  let dels: SplitCell[] = [];
  let adds: SplitCell[] = [];
  const flush = () => {
    const n = Math.max(dels.length, adds.length);
    for (let i = 0; i < n; i++) rows.push({ separator: false, left: dels[i] ?? null, right: adds[i] ?? null });
    dels = [];
    adds = [];
  };
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const { kind, markers, inOld, inNew } = scanned[i];
    if (line.startsWith("\\")) continue;
    if (kind === "hunk" || kind === "meta") {
      flush();
      if (kind === "hunk") {
        const head = parseHunkHead(line);
        if (head) {
          oldNo = head.old[0].start - 1;
          newNo = head.new.start - 1;
        }
      }
      rows.push({ separator: true, kind, text: line });
      continue;
    }
    const text = line.slice(markers);
    // A line the old side holds advances its number even where the row shows it only as new.
    const oldNumber = inOld ? ++oldNo : oldNo;
    const newNumber = inNew ? ++newNo : newNo;
    if (kind === "add") adds.push({ kind: "add", number: newNumber, text });
    else if (kind === "del") dels.push({ kind: "del", number: oldNumber, text });
    else {
      flush();
      rows.push({ separator: false, left: { kind: "ctx", number: oldNumber, text }, right: { kind: "ctx", number: newNumber, text } });
    }
  }
  flush();
  return rows;
}
