// The search of the public model hub: text-generation models by downloads, abortable. Runs in
// the browser too; the hub's address is a service address.
import { serviceAddress } from "@/lib/client";

export interface HubModel {
  id: string;
  author: string;
  downloads?: number;
  likes?: number;
  pipelineTag?: string;
  tags: string[];
  gated: boolean;
  updatedAt?: string;
}

const str = (v: unknown): string | undefined => (typeof v === "string" && v !== "" ? v : undefined);
const num = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);

/** One record of the hub's answer, or null when it names no model. */
export function hubModel(raw: unknown): HubModel | null {
  if (typeof raw !== "object" || raw === null) return null;
  const r = raw as Record<string, unknown>;
  const id = str(r.id) ?? str(r.modelId);
  if (!id) return null;
  return {
    id,
    author: str(r.author) ?? id.split("/")[0],
    downloads: num(r.downloads),
    likes: num(r.likes),
    pipelineTag: str(r.pipeline_tag),
    tags: Array.isArray(r.tags) ? r.tags.filter((t): t is string => typeof t === "string") : [],
    // the hub says false, or "auto" / "manual" for gated repositories
    gated: r.gated != null && r.gated !== false,
    updatedAt: str(r.lastModified),
  };
}

/** The search's address. */
export function hubSearchUrl(query: string, limit = 25): string {
  const params = new URLSearchParams({ filter: "text-generation", sort: "downloads", direction: "-1", limit: String(limit) });
  const q = query.trim();
  if (q !== "") params.set("search", q);
  return `${serviceAddress("huggingfaceHub").replace(/\/+$/, "")}/api/models?${params}`;
}

export async function searchHub(query: string, limit = 25, signal?: AbortSignal): Promise<HubModel[]> {
  const res = await fetch(hubSearchUrl(query, limit), { headers: { Accept: "application/json" }, signal });
  if (!res.ok) {
    const body = await res.text().catch(() => "");
    throw new Error(`HuggingFace ${res.status}: ${body !== "" ? body.slice(0, 200) : res.statusText}`);
  }
  const json: unknown = await res.json();
  return Array.isArray(json) ? json.map(hubModel).filter((m): m is HubModel => m != null) : [];
}
