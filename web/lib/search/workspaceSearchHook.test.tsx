// The search hook while the folders count a query typed: the hits shown stay those of one query.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { SearchHit } from "./score";
import { useWorkspaceSearch, type SearchFolder } from "./workspaceSearch";

// each query asked, answered when the test says
const asked = new Map<string, (hits: SearchHit[]) => void>();
vi.mock("@/lib/workspace", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/workspace")>()),
  getWorkspaceApi: () => ({
    searchText: (query: string) => new Promise<SearchHit[]>((resolve) => asked.set(query, resolve)),
  }),
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const hit = (relPath: string, score: number): SearchHit => ({ relPath, name: relPath, score, snippet: relPath });
const folders: SearchFolder[] = [{ root: "/ws", name: "ws" }];

let qc: QueryClient;
let host: HTMLDivElement;
let root: Root;
let seen: ReturnType<typeof useWorkspaceSearch>;

function Probe({ query, open }: { query: string; open: boolean }) {
  seen = useWorkspaceSearch(folders, query, open);
  return null;
}
const show = (query: string, open = true) =>
  act(() =>
    root.render(
      <QueryClientProvider client={qc}>
        <Probe query={query} open={open} />
      </QueryClientProvider>,
    ),
  );
const answer = (query: string, hits: SearchHit[]) =>
  act(async () => {
    asked.get(query)!(hits);
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  });
const shown = () => ({ query: seen.query, paths: seen.hits.map((h) => h.relPath), loading: seen.loading });

beforeEach(() => {
  asked.clear();
  qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  host = document.createElement("div");
  root = createRoot(host);
});
afterEach(() => act(() => root.unmount()));

describe("the hits shown while a query is counted", () => {
  it("keeps the hits of the query before until the typed one's come, then shows only those", async () => {
    await show("ap");
    expect(shown()).toEqual({ query: "ap", paths: [], loading: true }); // nothing before: still indexing
    await answer("ap", [hit("a.md", 3), hit("b.md", 1)]);
    expect(shown()).toEqual({ query: "ap", paths: ["a.md", "b.md"], loading: false });

    await show("app");
    expect(shown()).toEqual({ query: "ap", paths: ["a.md", "b.md"], loading: true });
    await answer("app", [hit("b.md", 2)]);
    expect(shown()).toEqual({ query: "app", paths: ["b.md"], loading: false });

    // a query without hits shows none once answered
    await show("appz");
    expect(shown().query).toBe("app");
    await answer("appz", []);
    expect(shown()).toEqual({ query: "appz", paths: [], loading: false });

    // a blank query shows none at once; closing forgets the hits held
    await show("ap");
    expect(shown()).toEqual({ query: "ap", paths: ["a.md", "b.md"], loading: false }); // kept 5 s
    await show(" ");
    expect(shown()).toEqual({ query: " ", paths: [], loading: false });
    await show("ap", false);
    await show("apx");
    expect(shown()).toEqual({ query: "apx", paths: [], loading: true });
  });
});
