// Mermaid diagrams, with the library loaded and set up once, by the first diagram shown. Shared
// by the Markdown viewer and the snippet renderer.
type Mermaid = typeof import("mermaid").default;

let loading: Promise<Mermaid> | null = null;
let counter = 0;

function load(): Promise<Mermaid> {
  loading ??= import("mermaid").then((m) => {
    m.default.initialize({ startOnLoad: false, theme: "default", securityLevel: "strict" });
    return m.default;
  });
  // a failed load is tried again by the next diagram
  loading.catch(() => (loading = null));
  return loading;
}

/**
 * The diagram of `code` as SVG text (sanitised by the library's strict level). Rejects when the
 * code does not parse or does not draw; a rejected drawing leaves nothing behind in the page. The
 * drawing's element ids start with `id`, which must be unique in the page while it draws.
 */
export async function renderMermaid(code: string, id = `orvMermaidView${++counter}`): Promise<string> {
  const mermaid = await load();
  try {
    // parsing first: a drawing of bad code would leave the library's error picture in the page
    await mermaid.parse(code);
    const { svg } = await mermaid.render(id, code);
    return svg;
  } finally {
    for (const stray of [id, `d${id}`, `i${id}`]) document.getElementById(stray)?.remove();
  }
}
