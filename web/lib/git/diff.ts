// Reading a unified diff for display: the kind of each line and the rows of the side-by-side view.

export type DiffLineKind = "meta" | "hunk" | "add" | "del" | "ctx";

const META_PREFIXES = [
  "diff --git",
  "index ",
  "+++",
  "---",
  "new file mode",
  "deleted file mode",
  "old mode",
  "new mode",
  "similarity index",
  "rename from",
  "rename to",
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

const HUNK_HEAD = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@/;

/**
 * The kinds of a diff's lines. Inside a hunk's body (as long as the head's line counts say) a line
 * is what its first character says, so a deleted "---" or an added "+++" line (a Markdown rule, a
 * front-matter fence) is a deletion or an addition; the file headers stay meta.
 */
export function classifyLines(lines: readonly string[]): DiffLineKind[] {
  const kinds: DiffLineKind[] = new Array(lines.length);
  let oldLeft = 0;
  let newLeft = 0;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const first = line[0];
    if ((oldLeft > 0 || newLeft > 0) && (first === "+" || first === "-" || first === " " || first === "\\" || line === "")) {
      if (first === "+") {
        kinds[i] = "add";
        newLeft--;
      } else if (first === "-") {
        kinds[i] = "del";
        oldLeft--;
      } else if (first === "\\") {
        kinds[i] = "ctx";
      } else {
        kinds[i] = "ctx";
        oldLeft--;
        newLeft--;
      }
      continue;
    }
    oldLeft = newLeft = 0;
    const kind = classifyLine(line);
    kinds[i] = kind;
    if (kind === "hunk") {
      const m = HUNK_HEAD.exec(line);
      if (m) {
        oldLeft = m[2] == null ? 1 : Number(m[2]);
        newLeft = m[4] == null ? 1 : Number(m[4]);
      }
    }
  }
  return kinds;
}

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

/** The side-by-side rows: deletions paired with the additions that follow them, numbered from each hunk's head. */
export function splitRows(diff: string): SplitRow[] {
  const lines = diffLines(diff);
  const kinds = classifyLines(lines);
  const rows: SplitRow[] = [];
  let oldNo = 0;
  let newNo = 0;
  let dels: string[] = [];
  let adds: string[] = [];
  const flush = () => {
    const n = Math.max(dels.length, adds.length);
    for (let i = 0; i < n; i++) {
      const left: SplitCell = i < dels.length ? { kind: "del", number: ++oldNo, text: dels[i] } : null;
      const right: SplitCell = i < adds.length ? { kind: "add", number: ++newNo, text: adds[i] } : null;
      rows.push({ separator: false, left, right });
    }
    dels = [];
    adds = [];
  };
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const kind = kinds[i];
    if (line.startsWith("\\")) continue;
    if (kind === "hunk") {
      flush();
      const m = HUNK_HEAD.exec(line);
      if (m) {
        oldNo = Number(m[1]) - 1;
        newNo = Number(m[3]) - 1;
      }
      rows.push({ separator: true, kind, text: line });
    } else if (kind === "meta") {
      flush();
      rows.push({ separator: true, kind, text: line });
    } else if (kind === "add") adds.push(line.slice(1));
    else if (kind === "del") dels.push(line.slice(1));
    else {
      flush();
      const text = line.slice(1);
      rows.push({ separator: false, left: { kind: "ctx", number: ++oldNo, text }, right: { kind: "ctx", number: ++newNo, text } });
    }
  }
  flush();
  return rows;
}
