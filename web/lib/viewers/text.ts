// The line ends of a text a viewer edits.
type Line = { text: string; end: string };

function linesOf(text: string): Line[] {
  const out: Line[] = [];
  const re = /\r\n|\r|\n/g;
  let from = 0;
  for (let m = re.exec(text); m; m = re.exec(text)) {
    out.push({ text: text.slice(from, m.index), end: m[0] });
    from = m.index + m[0].length;
  }
  out.push({ text: text.slice(from), end: "" });
  return out;
}

/**
 * `edited` (a text area's value, whose line ends are always LF) with the line ends of `before`,
 * the text it was edited from: the lines before and after the edited part keep their own ends,
 * the edited lines take the ends `before` uses most. A text with LF ends only comes back as it is.
 */
export function keepLineEnds(before: string, edited: string): string {
  if (!before.includes("\r")) return edited;
  const old = linesOf(before);
  const now = linesOf(edited);
  let head = 0;
  while (head < old.length && head < now.length && old[head].text === now[head].text) head++;
  let tail = 0;
  while (tail < old.length - head && tail < now.length - head && old[old.length - 1 - tail].text === now[now.length - 1 - tail].text) tail++;
  const counts = new Map<string, number>();
  for (const l of old) if (l.end) counts.set(l.end, (counts.get(l.end) ?? 0) + 1);
  const usual = [...counts].sort((a, b) => b[1] - a[1])[0]?.[0] ?? "\n";
  return now
    .map((line, k) => {
      if (k === now.length - 1) return line.text;
      const kept = k < head ? old[k].end : k >= now.length - tail ? old[old.length - now.length + k].end : "";
      return line.text + (kept || usual);
    })
    .join("");
}
