// Mounts the HTML viewer in a page over one workspace file in its AI edit mode, hosted the way
// the document area hosts it: the file's data from the workspace cache, saved through the cache's
// own write, which reads the file back. The AI rewrite is the test's own: each request waits
// until the test answers it. (No JSX: see menu-shortcuts.ts.)
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { createElement } from "react";
import { createRoot } from "react-dom/client";

import { HtmlViewer } from "@/components/viewers/html/testing";
import { createQueryClient } from "@/lib/client";
import { decodeText } from "@/lib/viewers";
import { useFileData, writeTextFile } from "@/lib/workspace";

export interface Rewrites {
  /** The requests so far, in order. */
  requests: { html: string; instruction: string }[];
  /** Answers request `i` (a rejection when `fail` is given). */
  answer(i: number, text: string, fail?: boolean): void;
  /** Saves `text` as the file, as another editor of the file would. */
  saveOther(text: string): Promise<void>;
  saves: number;
}

function Host({
  queryClient,
  root,
  relPath,
  log,
  rewrite,
}: {
  queryClient: QueryClient;
  root: string;
  relPath: string;
  log: Rewrites;
  rewrite: (r: { html: string; instruction: string }) => Promise<string>;
}) {
  const { data } = useFileData(root, relPath);
  if (!data) return createElement("div", { className: "orv-fv__empty" }, "Loading preview…");
  const name = relPath.slice(relPath.lastIndexOf("/") + 1);
  return createElement(HtmlViewer, {
    entry: { relPath, name, kind: "html" },
    root,
    data,
    text: decodeText(data.base64),
    editable: true,
    htmlMode: "annotate",
    onRewriteHtml: rewrite,
    onSaveText: async (content: string) => {
      log.saves++;
      await writeTextFile(queryClient, root, { relPath, content });
    },
  });
}

/** Shows `relPath` of `root` in a full-page box; the returned object follows and answers the rewrites. */
export function mount(root: string, relPath: string): Rewrites {
  const pending: Array<{ resolve: (t: string) => void; reject: (e: Error) => void }> = [];
  const queryClient = createQueryClient();
  const log: Rewrites = {
    requests: [],
    saves: 0,
    answer: (i, text, fail) => (fail ? pending[i].reject(new Error(text)) : pending[i].resolve(text)),
    saveOther: (text) => writeTextFile(queryClient, root, { relPath, content: text }),
  };
  const rewrite = (request: { html: string; instruction: string }) =>
    new Promise<string>((resolve, reject) => {
      log.requests.push(request);
      pending.push({ resolve, reject });
    });
  const box = document.createElement("div");
  box.className = "orv-fv";
  box.style.cssText = "position:fixed;inset:0;z-index:10;background:#fff;display:flex;flex-direction:column";
  document.body.append(box);
  createRoot(box).render(
    createElement(QueryClientProvider, { client: queryClient }, createElement(Host, { queryClient, root, relPath, log, rewrite })),
  );
  return log;
}
