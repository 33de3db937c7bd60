// The text side of the editor's paste handler: backslash-continuation clean-up, box-drawing
// tables, Markdown detection, names of pasted images and the Markdown of uploaded files.

const BLOCK_LINE = [
  /^ {0,3}#{1,6}[ \t]+\S/, // ATX heading
  /^ {0,3}>[ \t]+\S/, // block quote
  /^ {0,3}[-+*][ \t]+(?:\[[ xX]\][ \t]+)?\S/, // bullet or task item
  /^ {0,3}\d{1,9}[.)][ \t]+\S/, // ordered item
  /^ {0,3}(?:`{3,}|~{3,})[^`]*$/, // code fence
  /^ {0,3}(?:(?:\*[ \t]*){3,}|(?:-[ \t]*){3,}|(?:_[ \t]*){3,})$/, // thematic break
];

function isBlockLine(line: string): boolean {
  return BLOCK_LINE.some((re) => re.test(line));
}

function isTableRowLine(line: string): boolean {
  const t = line.trim();
  return t.length >= 2 && t.startsWith("|") && t.endsWith("|");
}

const DELIMITER_ROW = /^ {0,3}\|?[ \t]*:?-+:?[ \t]*(?:\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*$/;

const INLINE = [
  /(?<!\\)!\[[^\]]*\]\([^)]*\)/, // image
  /(?<![\\!])\[[^\]]+\]\([^)]*\)/, // link
  /(?<!\\)\[\[[^\]]+\]\]/, // wiki link
  /(?<!\\)\*\*\S(?:.*?\S)?\*\*/, // bold
  /(?<!\\)__\S(?:.*?\S)?__/, // bold
  /(?<!\\)~~\S(?:.*?\S)?~~/, // strike-through
];

/** Whether plain text looks like Markdown (never when the HTML holds a pre or code element). */
export function looksLikeMarkdown(text: string, html = ""): boolean {
  if (/<(?:pre|code)[\s>]/i.test(html)) return false;
  const lines = text.split(/\r?\n/);
  for (let i = 0; i < lines.length; i++) {
    if (isBlockLine(lines[i])) return true;
    if (lines[i].includes("|") && i + 1 < lines.length && lines[i + 1].includes("-") && DELIMITER_ROW.test(lines[i + 1])) return true;
  }
  return INLINE.some((re) => re.test(text));
}

/** Removes the line-end "\" of a terminal capture; null when the text is not one. */
export function cleanBackslashContinuations(text: string): string | null {
  const lines = text.split(/\r?\n/);
  const nonBlank = lines.filter((l) => l.trim() !== "");
  const lone = nonBlank.filter((l) => /^[ \t]*\\[ \t]*$/.test(l)).length;
  const trailing = nonBlank.filter((l) => !/^[ \t]*\\[ \t]*$/.test(l) && /\\[ \t]*$/.test(l)).length;
  if (trailing < 3 || lone < 2 || lone + trailing < 0.8 * nonBlank.length) return null;
  let out = lines.map((l) => l.replace(/\\[ \t]*$/, ""));
  const wrapped = out.filter((l) => /^\s*`[^`].*`\s*$|^\s*`{5,}\s*$/.test(l));
  const unwrap = (l: string): string => {
    const fence = /^(\s*)`(`{3,})`(\s*)$/.exec(l);
    if (fence) return fence[1] + fence[2] + fence[3];
    const m = /^(\s*)`([^`].*)`(\s*)$/.exec(l);
    return m ? m[1] + m[2] + m[3] : l;
  };
  const structural = wrapped.filter((l) => {
    const u = unwrap(l);
    return isBlockLine(u) || isTableRowLine(u);
  }).length;
  if (wrapped.length >= 3 && structural >= 2) out = out.map(unwrap);
  return out.join("\n");
}

const CORNER_OR_TEE = "┌┐└┘├┤┬┴┼╔╗╚╝╠╣╦╩╬╭╮╰╯+";
const RULE = "─━═┄┈╌";
const VERTICAL = "│┃║";

function isBorderLine(line: string): boolean {
  const t = line.trim();
  if (t.length < 3) return false;
  if (!CORNER_OR_TEE.includes(t[0]) || !CORNER_OR_TEE.includes(t[t.length - 1])) return false;
  let rules = 0;
  for (const ch of t.slice(1, -1)) {
    if (RULE.includes(ch)) rules++;
    else if (!CORNER_OR_TEE.includes(ch) && ch !== " ") return false;
  }
  return rules > 0;
}

function isRowLine(line: string): boolean {
  const t = line.trim();
  return t.length >= 2 && VERTICAL.includes(t[0]) && VERTICAL.includes(t[t.length - 1]);
}

function tableMarkdown(rows: string[]): string {
  const cells = rows.map((r) =>
    r
      .trim()
      .slice(1, -1)
      .split(new RegExp(`[${VERTICAL}]`))
      .map((c) => c.trim().replace(/\|/g, "\\|")),
  );
  const width = Math.max(...cells.map((c) => c.length));
  const pad = (c: string[]) => [...c, ...Array<string>(width - c.length).fill("")];
  const line = (c: string[]) => `| ${pad(c).join(" | ")} |`;
  return [line(cells[0]), line(Array<string>(width).fill("---")), ...cells.slice(1).map(line)].join("\n");
}

/** Turns box-drawing tables into Markdown tables; null when there was none. */
export function convertBoxTables(text: string): string | null {
  const lines = text.split(/\r?\n/);
  const out: string[] = [];
  let converted = false;
  let i = 0;
  while (i < lines.length) {
    if (!isBorderLine(lines[i])) {
      out.push(lines[i++]);
      continue;
    }
    let j = i;
    const rows: string[] = [];
    while (j < lines.length && (isBorderLine(lines[j]) || isRowLine(lines[j]))) {
      if (isRowLine(lines[j])) rows.push(lines[j]);
      j++;
    }
    if (rows.length >= 2) {
      out.push(tableMarkdown(rows));
      converted = true;
      i = j;
    } else {
      out.push(lines[i++]);
    }
  }
  return converted ? out.join("\n") : null;
}

export type PasteText = { kind: "markdown"; markdown: string } | { kind: "default" };

/** What the text of a paste becomes, after files and code blocks are dealt with. */
export function pasteTextPlan(plain: string, markdown: string, html: string): PasteText {
  const source = markdown.trim() !== "" ? markdown : plain;
  const cleaned = source.trim() !== "" ? cleanBackslashContinuations(source) : null;
  if (cleaned != null) return { kind: "markdown", markdown: convertBoxTables(cleaned) ?? cleaned };
  const boxed = convertBoxTables(plain);
  if (boxed != null) return { kind: "markdown", markdown: boxed };
  if (markdown.trim() !== "") return { kind: "markdown", markdown };
  if (plain.trim() !== "" && looksLikeMarkdown(plain, html)) return { kind: "markdown", markdown: plain };
  return { kind: "default" };
}

/** Whether pasted files are uploaded, given whether any is an image and the clipboard's texts. */
export function shouldUploadFiles(hasImage: boolean, plain: string, markdown: string, html: string): boolean {
  if (hasImage) return plain.trim() === "" && markdown.trim() === "" && !/<table[\s>]/i.test(html);
  return plain.trim() === "";
}

const MIME_EXT: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/bmp": "bmp",
  "image/svg+xml": "svg",
};

function extensionOfMime(mime: string): string {
  const m = mime.toLowerCase().split(";")[0].trim();
  if (MIME_EXT[m]) return MIME_EXT[m];
  const sub = m.split("/")[1];
  return sub ? sub : "png";
}

const pad2 = (n: number) => String(n).padStart(2, "0");

/** The stamp of pasted-image names: UTC year-month-dayThour-minute-second. */
export function pasteStamp(now: Date): string {
  return `${now.getUTCFullYear()}-${pad2(now.getUTCMonth() + 1)}-${pad2(now.getUTCDate())}T${pad2(now.getUTCHours())}-${pad2(now.getUTCMinutes())}-${pad2(now.getUTCSeconds())}`;
}

/** The names pasted images are saved under: unnamed ones and "image.<ext>" get stamped names. */
export function pastedImageNames(images: ReadonlyArray<{ name: string; type: string }>, now: Date): string[] {
  const stamp = pasteStamp(now);
  let n = 0;
  return images.map((f) => {
    if (f.name && !/^image\.[^./]+$/i.test(f.name)) return f.name;
    n++;
    return `pasted-image-${stamp}${n > 1 ? `-${n}` : ""}.${extensionOfMime(f.type)}`;
  });
}

export interface SavedPaste {
  url: string;
  name: string;
  kind: "image" | "file";
}

/** The Markdown of files the host saved: images as image links, other files as links. */
export function savedFilesMarkdown(saved: readonly SavedPaste[]): string {
  return saved.map((f) => `${f.kind === "image" ? "!" : ""}[${f.name}](${f.url})`).join("\n\n");
}
