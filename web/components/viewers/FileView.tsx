"use client";
// The panes' view of workspace files: reads the file through the workspace data, lets the focused
// pane edit the kinds that can be edited (every other pane shows the file read-only), saves
// through the data layer (which reads the file again after the write) and renames a text file
// through its title. HTML files load from their preview address (registered for their folder, so
// that what the page refers to loads too) in the mode the page menu chose; the AI edit mode needs
// both that address and a registered AI rewrite. Web pages show in the web frame.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useMemo } from "react";

import { errorText } from "@/lib/client";
import { normalizeRelPath } from "@/lib/paths";
import type { FileParts, ViewerEntry } from "@/lib/viewers";
import {
  baseName,
  extensionOf,
  fetchFileData,
  fileKindOf,
  getWorkspaceApi,
  mimeOf,
  renameFileByTitle,
  setHtmlMode,
  showNotice,
  stemOf,
  useAiRewrite,
  useFileData,
  useHtmlMode,
  usePreviewUrl,
  useTabsState,
  webAddress,
  workspaceQueries,
  writeFile,
  writeTextFile,
  type DocRef,
  type DocumentViewProps,
  type FileKind,
} from "@/lib/workspace";

import { FileViewer } from "./FileViewer";
import { WebFrameViewer } from "./link/WebFrameViewer";

const EDITABLE_KINDS: ReadonlySet<FileKind> = new Set<FileKind>(["csv", "code", "html", "text", "canvas"]);

/** The file as the listing has it, else as its path tells. */
function useEntry(docRef: DocRef): ViewerEntry {
  // the frame keeps the listing of the focused folder fresh; opening a file does not list it again
  const list = useQuery({ ...workspaceQueries.fileList(docRef.root), refetchOnMount: false }).data;
  const key = normalizeRelPath(docRef.relPath);
  const listed = list?.find((f) => normalizeRelPath(f.relPath) === key);
  return useMemo(() => {
    if (listed) {
      const { relPath, name, kind, ext, mime, modifiedMs, size, downloaded } = listed;
      return { relPath, name, kind, ext, mime, modifiedMs, size, downloaded };
    }
    const name = baseName(docRef.relPath);
    return { relPath: docRef.relPath, name, kind: fileKindOf(name), ext: extensionOf(name), mime: mimeOf(name) };
  }, [listed, docRef.relPath]);
}

/**
 * The file read by parts where the storage can (`wanted`: its kind's viewer reads by parts); made
 * anew when the listing tells the file changed, so the viewer opens it again.
 */
function useFileParts(docRef: DocRef, entry: ViewerEntry, wanted: boolean): FileParts | undefined {
  const queryClient = useQueryClient();
  const { root, relPath } = docRef;
  const { modifiedMs, size } = entry;
  return useMemo(() => {
    const api = wanted ? getWorkspaceApi(root) : null;
    const read = api?.readFileRange?.bind(api);
    if (!read) return undefined;
    return {
      read: (begin, end) => read(relPath, begin, end),
      whole: () => fetchFileData(queryClient, root, relPath),
    };
  }, [wanted, root, relPath, modifiedMs, size, queryClient]);
}

/** Reports a failed write and passes it on, so that the viewer keeps its changes unsaved. */
function reported<A extends unknown[]>(write: (...args: A) => Promise<void>) {
  return async (...args: A) => {
    try {
      await write(...args);
    } catch (error) {
      showNotice(errorText(error));
      throw error;
    }
  };
}

/** An HTML file's preview address, mode and AI rewrite (nothing for other files). */
function useHtmlHost(docRef: DocRef, html: boolean, focused: boolean) {
  const { root, relPath } = docRef;
  const previewUrl = usePreviewUrl(html ? root : "", html ? relPath : "").data ?? null;
  const chosen = useHtmlMode(html ? docRef : null);
  const rewrite = useAiRewrite("html");
  const onRewriteHtml = useMemo(
    () => (rewrite && previewUrl ? (request: { html: string; instruction: string }) => rewrite({ ...request, root, relPath }) : undefined),
    [rewrite, previewUrl, root, relPath],
  );
  const onExitHtmlAnnotate = useCallback(() => setHtmlMode({ root, relPath }, "render"), [root, relPath]);
  if (!html) return {};
  // panes that are not focused show the page as it renders
  return { previewUrl, htmlMode: focused ? chosen : "render", onRewriteHtml, onExitHtmlAnnotate } as const;
}

export function FileView({ docRef, focused }: DocumentViewProps) {
  const queryClient = useQueryClient();
  const { mainRoot } = useTabsState();
  const { root, relPath } = docRef;
  const entry = useEntry(docRef);
  const kind = entry.kind;
  const parts = useFileParts(docRef, entry, kind === "pdf");
  // a file read by parts is read whole only when its viewer asks
  const file = useFileData(root, parts ? "" : relPath);
  const html = useHtmlHost(docRef, kind === "html", focused);

  const onSaveText = useMemo(
    () => reported((content: string) => writeTextFile(queryClient, root, { relPath, content })),
    [queryClient, root, relPath],
  );
  const onSaveBinary = useMemo(
    () => reported((base64: string) => writeFile(queryClient, root, { relPath, base64 })),
    [queryClient, root, relPath],
  );
  const onRenameTitle = useCallback(
    async (title: string) => {
      try {
        const listed = await queryClient.fetchQuery({ ...workspaceQueries.fileList(root) });
        const result = await renameFileByTitle(
          queryClient,
          mainRoot || root,
          docRef,
          title,
          listed.map((f) => f.relPath),
        );
        return result === "renamed";
      } catch (error) {
        showNotice(errorText(error));
        return false;
      }
    },
    [queryClient, mainRoot, root, docRef],
  );

  if (file.isError) {
    return (
      <div className="orv-fv" data-print-kind={kind}>
        <div className="orv-fv__empty orv-fv__empty--error" role="alert">
          {errorText(file.error)}
        </div>
      </div>
    );
  }
  return (
    <FileViewer
      entry={entry}
      root={root}
      data={parts ? null : (file.data ?? null)}
      parts={parts}
      loading={!parts && file.isPending}
      editable={focused && EDITABLE_KINDS.has(kind)}
      onSaveText={onSaveText}
      onSaveBinary={onSaveBinary}
      {...(kind === "text" ? { title: stemOf(relPath), onRenameTitle } : {})}
      {...html}
    />
  );
}

/** A web page ("web://" and the encoded address) in the web frame. */
export function WebPageView({ docRef, name }: DocumentViewProps) {
  const url = webAddress(docRef.relPath);
  return (
    <div className="orv-fv" data-print-kind="web">
      <WebFrameViewer url={url} title={name || url} />
    </div>
  );
}
