// Code colouring with highlight.js, loaded with the first code that is coloured. Shared by the
// read-only code viewer and the Markdown viewer's code blocks.
type Hljs = typeof import("highlight.js").default;

let loading: Promise<Hljs> | null = null;

function load(): Promise<Hljs> {
  loading ??= import("highlight.js").then((m) => m.default);
  return loading;
}

/**
 * The code coloured as HTML: in `language` when highlight.js knows it (illegal input ignored),
 * else by automatic detection; null when colouring failed (show the plain text then).
 */
export async function highlightCode(code: string, language?: string | null): Promise<string | null> {
  try {
    const hljs = await load();
    if (language && hljs.getLanguage(language)) return hljs.highlight(code, { language, ignoreIllegals: true }).value;
    return hljs.highlightAuto(code).value;
  } catch {
    return null;
  }
}
