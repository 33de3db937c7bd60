// The knowledge graph's extract as the hub's prompts carry it. The graph provides the builder
// (it reads the graph; the hub cannot reach it directly); until it does, and whenever the graph
// has nothing usable, prompts carry no ontology block.

/** What a prompt asks the extract about. */
export interface OntologyContextRequest {
  /** Search words (see `ontologyKeywords`). */
  terms: string[];
  /** Note paths or item ids the extract should centre on. */
  refs?: string[];
  /** What the prompt is for ("agenda", "overview", …). */
  kindHint?: string;
  /** The current documents with their change tokens, for the freshness line. */
  docs?: ReadonlyArray<{ relPath: string; token: string }>;
  budget?: { maxEntities?: number; maxRelations?: number; maxInstances?: number; maxChars?: number };
}

export interface OntologyContextProvider {
  /** The rendered block for a root; empty when the graph has nothing usable. Never rejects. */
  text(root: string, request: OntologyContextRequest): Promise<string>;
  /** Up to 40 search words of texts. */
  keywords(texts: readonly string[]): string[];
}

let provider: OntologyContextProvider | null = null;

/** The graph registers its builder here; answers the function that takes it back. */
export function provideOntologyContext(next: OntologyContextProvider): () => void {
  provider = next;
  return () => {
    if (provider === next) provider = null;
  };
}

/** The ontology block of a prompt; empty without a builder, a usable graph or on any failure. */
export async function ontologyContextText(root: string, request: OntologyContextRequest): Promise<string> {
  if (!provider || !root) return "";
  try {
    return (await provider.text(root, request)).trim();
  } catch {
    return "";
  }
}

/** Search words of texts, by the graph's extraction; letter-and-digit runs of 2 or more until it is there. */
export function ontologyKeywords(texts: readonly string[]): string[] {
  if (provider) return provider.keywords(texts);
  const out = new Set<string>();
  for (const t of texts)
    for (const w of t.normalize("NFC").toLowerCase().split(/[^\p{L}\p{N}]+/u)) if ([...w].length >= 2 && out.size < 40) out.add(w);
  return [...out];
}
