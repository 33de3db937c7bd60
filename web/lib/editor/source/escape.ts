// The editor's Markdown export writes text as it stands; a changed block's text is escaped first,
// so that what the user typed ("\*not emphasis\*", "1. not a list", "[foo]:") reads back as text.
// Code, in a code block or styled as code, is left as it is.

const ALWAYS = /[\\`*[\]<>~|]/g;
// In a table cell the library's export escapes "|" itself (the bar would end the cell): escaping
// it here too would write "\\|", a backslash and the end of the cell.
const IN_CELL = /[\\`*[\]<>~]/g;

// Wiki links and embeds ("[[Note]]", "[[Note|label]]", "![[picture.png]]") are the user's links:
// Markdown reads their brackets as text anyway, and escaping them would break the link.
const WIKI = /!?\[\[[^\]\n]+\]\]/g;

/** The text with the characters Markdown would read as syntax escaped; wiki links kept as written. */
function escapeSyntax(text: string, inCell: boolean): string {
  const plain = (part: string) =>
    part
      .replace(inCell ? IN_CELL : ALWAYS, (c) => `\\${c}`)
      // "_" opens emphasis only at a word's edge.
      .replace(/(^|[^\p{L}\p{N}])_|_(?=$|[^\p{L}\p{N}])/gu, (m) => m.replace("_", "\\_"))
      .replace(/&(?=#?\w+;)/g, "\\&");
  let out = "";
  let last = 0;
  for (const m of text.matchAll(WIKI)) {
    out += plain(text.slice(last, m.index));
    out += m[0];
    last = m.index + m[0].length;
  }
  return out + plain(text.slice(last));
}

function escapeText(text: string, atLineStart: boolean, inCell = false): string {
  // The blank the editor keeps after a line break is not the user's: Markdown drops it anyway.
  const out = escapeSyntax(text.replace(/\n[ \t]+/g, "\n"), inCell);
  // What a line may begin with that would make it a heading, quote, list item or underline.
  const lineStart = (line: string) =>
    line
      .replace(/^([ \t]*)([#+=-])/, (_m, sp: string, c: string) =>
        c === "-" || c === "+" ? (/^[ \t]*[-+](?:[ \t]|$)/.test(line) || /^[ \t]*-+[ \t]*$/.test(line) ? `${sp}\\${c}` : `${sp}${c}`) : `${sp}\\${c}`,
      )
      .replace(/^([ \t]*\d{1,9})([.)])(?=[ \t]|$)/, "$1\\$2");
  return out
    .split("\n")
    .map((line, i) => (i > 0 || atLineStart ? lineStart(line) : line))
    .join("\n");
}

type Inline = { type?: string; text?: string; styles?: Record<string, unknown>; content?: unknown };

function escapeInline(content: unknown, state: { atLineStart: boolean; inCell?: boolean }): unknown {
  if (!Array.isArray(content)) {
    const rows = (content as { rows?: Array<{ cells?: unknown[] }> } | null)?.rows;
    if (!Array.isArray(rows)) return content;
    return {
      ...(content as object),
      rows: rows.map((r) => ({
        ...r,
        cells: (r.cells ?? []).map((c) =>
          Array.isArray(c)
            ? escapeInline(c, { atLineStart: false, inCell: true })
            : { ...(c as object), content: escapeInline((c as Inline).content, { atLineStart: false, inCell: true }) },
        ),
      })),
    };
  }
  return content.map((item: Inline) => {
    if (typeof item?.text === "string") {
      const text = item.styles?.code ? item.text : escapeText(item.text, state.atLineStart, state.inCell);
      state.atLineStart = item.text.endsWith("\n");
      return { ...item, text };
    }
    if (item && Array.isArray(item.content)) return { ...item, content: escapeInline(item.content, state) };
    return item;
  });
}

interface AnyBlock {
  type: string;
  content?: unknown;
  children?: AnyBlock[];
}

/** A copy of `block` whose text is escaped for the Markdown export. */
export function escapeBlock<B extends AnyBlock>(block: B): B {
  if (block.type === "codeBlock" || block.type === "raw") return block;
  return {
    ...block,
    content: escapeInline(block.content, { atLineStart: true }),
    children: block.children?.map((c) => escapeBlock(c)),
  };
}

/** Text typed into a block, escaped as a changed block's text is (not at a line's start). */
export function escapeTyped(text: string): string {
  return escapeText(text, false);
}
