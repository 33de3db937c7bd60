/** Which view a window shows, decided once after the page mounts. */

export interface PipTarget {
  root: string;
  relPath: string;
}

export type WindowRole = { kind: "island" } | { kind: "pip"; target: PipTarget } | { kind: "workspace" };

declare global {
  interface Window {
    __ORVANE_ISLAND__?: unknown;
    __ORVANE_PIP__?: unknown;
  }
}

function pipFromGlobal(value: unknown): PipTarget | null {
  if (!value || typeof value !== "object") return null;
  const { root, rel } = value as { root?: unknown; rel?: unknown };
  if (typeof root !== "string" || typeof rel !== "string" || rel === "") return null;
  return { root, relPath: rel };
}

function pipFromQuery(search: string): PipTarget | null {
  const q = new URLSearchParams(search);
  const root = q.get("root");
  const rel = q.get("rel");
  if (q.get("pip") !== "1" || root == null || !rel) return null;
  return { root, relPath: rel };
}

export function decideRole(win: Pick<Window, "__ORVANE_ISLAND__" | "__ORVANE_PIP__" | "location">): WindowRole {
  if (win.__ORVANE_ISLAND__) return { kind: "island" };
  const target = pipFromGlobal(win.__ORVANE_PIP__) ?? pipFromQuery(win.location.search);
  return target ? { kind: "pip", target } : { kind: "workspace" };
}
