// Mounts the code viewer in a page over one file of a workspace the way the document area hosts
// it: the file's data from the workspace cache, saved through the cache's own write, which reads
// the file back afterwards and hands the viewer that text again. It records each text the viewer
// was handed and whether the viewer held unsaved changes when it came. (No JSX: see
// menu-shortcuts.ts.)
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { createElement, useEffect, useRef } from "react";
import { createRoot } from "react-dom/client";

import { CodeViewer } from "@/components/viewers/code/testing";
import { createQueryClient } from "@/lib/client";
import { decodeText } from "@/lib/viewers";
import { fileKindOf, useFileData, writeTextFile } from "@/lib/workspace";

export interface Log {
  /** Texts handed to the viewer, the first one included, each with the viewer's dirty state when it came. */
  received: { text: string; whileDirty: boolean }[];
  saves: number;
  dirty: boolean;
}

interface HostProps {
  queryClient: QueryClient;
  root: string;
  relPath: string;
  editable: boolean;
  log: Log;
}

function Host({ queryClient, root, relPath, editable, log }: HostProps) {
  const { data } = useFileData(root, relPath);
  const text = data ? decodeText(data.base64) : null;
  const last = useRef<unknown>(null);
  useEffect(() => {
    if (!data || data === last.current) return;
    last.current = data;
    log.received.push({ text: text!, whileDirty: log.dirty });
  }, [data, text, log]);
  if (!data) return createElement("div", { className: "orv-fv__empty" }, "Loading preview…");
  const name = relPath.slice(relPath.lastIndexOf("/") + 1);
  return createElement(CodeViewer, {
    entry: { relPath, name, kind: fileKindOf(relPath) },
    root,
    data,
    text: text!,
    editable,
    onSaveText: async (content: string) => {
      log.saves++;
      await writeTextFile(queryClient, root, { relPath, content });
    },
    onDirtyChange: (dirty: boolean) => {
      log.dirty = dirty;
    },
  });
}

/** Shows `relPath` of `root` in a full-page box; the returned log fills as the viewer works. */
export function mount(root: string, relPath: string, editable: boolean): Log {
  const log: Log = { received: [], saves: 0, dirty: false };
  const box = document.createElement("div");
  box.className = "orv-fv";
  box.style.cssText = "position:fixed;inset:0;z-index:10;background:#fff";
  document.body.append(box);
  const queryClient = createQueryClient();
  createRoot(box).render(
    createElement(QueryClientProvider, { client: queryClient }, createElement(Host, { queryClient, root, relPath, editable, log })),
  );
  return log;
}
