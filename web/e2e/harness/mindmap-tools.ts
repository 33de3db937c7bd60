// Mounts mind maps in a page the way the file viewer hosts them (the file from the workspace
// cache, each save written through the data layer, a split-off branch written beside the map),
// side by side when asked, and the unified mind map over given folders with a log of every
// mind-map write; memos render through the viewers' Markdown snippets. (No JSX: see menu-shortcuts.ts.)
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { createElement } from "react";
import { createRoot, type Root } from "react-dom/client";

import { MindmapEditor } from "@/components/mindmap";
import { MarkdownSnippet } from "@/components/viewers/testing";
import { UnionMindmap } from "@/components/mindmap";
import { createQueryClient } from "@/lib/client";
import { type MindmapDocument, onMindmapWrite, packXmind, trackMindmapFiles, writeSplitFile } from "@/lib/mindmap";
import { getWorkspaceApi, registerSnippetRenderer, useFileData, writeFile } from "@/lib/workspace";

// as the viewers and the mind maps register them in the window
registerSnippetRenderer({ id: "markdown", Snippet: MarkdownSnippet });
trackMindmapFiles();

export interface MapLog {
  saves: number;
  /** Paths of the files branches were split off to. */
  split: string[];
}

export async function seed(root: string, relPath: string, doc: MindmapDocument): Promise<void> {
  await getWorkspaceApi(root).writeBinaryFile(relPath, await packXmind(doc));
}

const roots: Root[] = [];
const queryClient: QueryClient = createQueryClient();

function box(id: string, css: string): HTMLElement {
  document.getElementById(id)?.remove();
  const el = document.createElement("div");
  el.id = id;
  el.style.cssText = `position: fixed; ${css}; background: #fff; display: flex;`;
  document.body.append(el);
  return el;
}

function MapHost({ root, relPath, log }: { root: string; relPath: string; log: MapLog }) {
  const { data } = useFileData(root, relPath);
  if (!data) return null;
  return createElement(MindmapEditor, {
    base64: data.base64,
    editable: true,
    onSaveBinary: async (base64: string, sheet: { id: string; title: string }) => {
      await writeFile(queryClient, root, { relPath, base64, sheet });
      log.saves++;
    },
    onSplitToFile: async (doc: MindmapDocument, stem: string) => {
      const path = await writeSplitFile(queryClient, root, relPath, doc, stem);
      if (path) log.split.push(path);
      return path !== null;
    },
  });
}

/** Shows the map in the box `id` ("left", "right" or "full" placement). */
export function mountMap(root: string, relPath: string, id: string, place: "left" | "right" | "full" = "full"): MapLog {
  const css = { left: "left: 0; top: 0; bottom: 0; width: 50%", right: "right: 0; top: 0; bottom: 0; width: 50%", full: "inset: 0" }[place];
  const el = box(id, css);
  el.dataset.map = relPath;
  const log: MapLog = { saves: 0, split: [] };
  const view = createRoot(el);
  roots.push(view);
  view.render(createElement(QueryClientProvider, { client: queryClient }, createElement(MapHost, { root, relPath, log })));
  return log;
}

export interface UnionLog {
  /** The paths written, in order. */
  writes: string[];
  closed: boolean;
}

/** The unified mind map of `folders` over the whole page. */
export function mountUnion(folders: string[]): UnionLog {
  const log: UnionLog = { writes: [], closed: false };
  onMindmapWrite((w) => log.writes.push(w.relPath));
  const view = createRoot(box("union", "inset: 0"));
  roots.push(view);
  view.render(
    createElement(
      QueryClientProvider,
      { client: queryClient },
      createElement(UnionMindmap, { roots: folders, onClose: () => void ((log.closed = true), view.unmount()) }),
    ),
  );
  return log;
}

/** Takes every mounted view and its box out of the page. */
export function unmountAll(): void {
  while (roots.length) roots.pop()!.unmount();
  for (const el of document.querySelectorAll("body > div[id]")) el.remove();
}
