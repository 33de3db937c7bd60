// Title handling of notes (the editor, the Markdown viewer): the text comparison between a title and a heading, and the
// removal of a leading title heading from Markdown.

const NAMED_ENTITIES: Record<string, string> = {
  amp: "&",
  lt: "<",
  gt: ">",
  quot: '"',
  apos: "'",
  nbsp: "\u00a0",
};

function decodeEntities(text: string): string {
  return text.replace(/&(?:#(\d+)|#[xX]([0-9a-fA-F]+)|(amp|lt|gt|quot|apos|nbsp));/g, (whole, dec, hex, name) => {
    if (name) return NAMED_ENTITIES[name];
    const code = dec != null ? Number.parseInt(dec, 10) : Number.parseInt(hex, 16);
    if (!Number.isFinite(code) || code < 0 || code > 0x10ffff) return whole;
    return String.fromCodePoint(code);
  });
}

/** A title or heading text reduced to what the comparison looks at. */
export function normalizeTitleText(text: string): string {
  let s = decodeEntities(text);
  s = s.replace(/!\[([^\]]*)\]\([^)]*\)/g, "$1");
  s = s.replace(/\[([^\]]*)\]\([^)]*\)/g, "$1");
  s = s.replace(/<[^>]*>/g, "");
  s = s.replace(/\\([\\`*_[\]{}()#+.!~-])/g, "$1");
  s = s.replace(/[*_~`]/g, "");
  s = s.normalize("NFKC");
  s = s.replace(/\s+/g, " ").trim();
  return s.toLowerCase();
}

/** Whether a heading text equals the title; an all-blank title never matches. */
export function titleMatches(title: string, text: string): boolean {
  const t = normalizeTitleText(title);
  if (t === "") return false;
  return normalizeTitleText(text) === t;
}

/** `markdown` without a leading level-1 heading (ATX or setext) equal to `title` and the blank lines after it. */
export function stripLeadingTitleHeading(markdown: string, title: string): string {
  if (title.trim() === "" || markdown.trim() === "") return markdown;
  const bom = markdown.startsWith("\ufeff") ? "\ufeff" : "";
  const lines = markdown.slice(bom.length).split("\n");
  let i = 0;
  while (i < lines.length && lines[i].trim() === "") i++;
  if (i >= lines.length) return markdown;
  const line = lines[i].replace(/\r$/, "");
  let end = -1;
  const atx = /^ {0,3}#(?:[ \t]+(.*?))?[ \t]*$/.exec(line);
  if (atx) {
    const text = (atx[1] ?? "").replace(/(?:^|[ \t]+)#+[ \t]*$/, "");
    if (titleMatches(title, text)) end = i + 1;
  } else if (i + 1 < lines.length && /^=+[ \t]*$/.test(lines[i + 1].replace(/\r$/, "")) && titleMatches(title, line)) {
    end = i + 2;
  }
  if (end < 0) return markdown;
  while (end < lines.length && lines[end].trim() === "") end++;
  return bom + lines.slice(end).join("\n");
}
