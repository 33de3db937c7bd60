"use client";
// Every mind map of the open workspaces as one editor: the union composed, packed and opened;
// its saves written back, 400 ms after the last, to the files whose part changed. A file written
// elsewhere opens the union again; its own writes do not. A split-off file and closing write the
// pending save first.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { IconButton } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import {
  canDeleteUnionSheet,
  composeUnion,
  lastMindmapWrite,
  type MindmapDocument,
  openWorkspaceRoots,
  packXmind,
  readUnionSources,
  setUnionOpen,
  type SheetInfo,
  subscribeMindmapWrites,
  type UnionFile,
  UnionSaver,
  unionSheetIds,
  useMindmapAiHost,
  useUnionOpen,
  writeSplitFile,
} from "@/lib/mindmap";
import { referenceKey } from "@/lib/paths";
import { writeFileOfRoot } from "@/lib/workspace";

import { CloseIcon } from "./icons";
import { MindmapEditor } from "./MindmapEditor";

interface Opened {
  base64: string;
  sources: UnionFile[];
  saver: UnionSaver;
  ids: ReturnType<typeof unionSheetIds>;
}

export interface UnionMindmapProps {
  onClose(): void;
  /** The folders to gather from (every open workspace's by default). */
  roots?: readonly string[];
}

export function UnionMindmap({ onClose, roots }: UnionMindmapProps) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const [opened, setOpened] = useState<Opened | null | "loading">("loading");
  const [source, setSource] = useState<UnionFile | null>(null);
  const current = useRef<Opened | null>(null);
  const closeAfterSave = useRef(false);
  const folders = useMemo(() => roots ?? openWorkspaceRoots(), [roots]);

  const load = useCallback(async () => {
    const sources = await readUnionSources(queryClient, folders);
    if (sources.length === 0) return setOpened(null);
    const base64 = await packXmind(composeUnion(sources));
    const saver = new UnionSaver(sources, {
      write: (src, packed, sheet: SheetInfo) => writeFileOfRoot(queryClient, { root: src.root, relPath: src.relPath, base64: packed, sheet }),
    });
    const next = { base64, sources, saver, ids: unionSheetIds(sources) };
    current.current = next;
    setOpened(next);
  }, [queryClient, folders]);

  useEffect(() => void load(), [load]);

  // a source written by anyone but this union opens the union again (once nothing waits to be written)
  useEffect(
    () =>
      subscribeMindmapWrites(() => {
        const w = lastMindmapWrite();
        const o = current.current;
        if (!w || !o || o.saver.isOwn(w.base64) || o.saver.hasPending) return;
        const key = referenceKey(w.root, w.relPath);
        if (o.sources.some((s) => referenceKey(s.root, s.relPath) === key)) void load();
      }),
    [load],
  );

  const close = useCallback(() => {
    const o = current.current;
    void (o ? o.saver.flush() : Promise.resolve()).finally(onClose);
  }, [onClose]);
  useEffect(() => () => void current.current?.saver.flush(), []);

  const o = opened === "loading" ? null : opened;
  // the AI aids work in the map the active sheet came from
  const ai = useMindmapAiHost(source?.root ?? "", source?.relPath ?? "");
  // the union's changes come as documents: only the parts that changed are packed, each for its file
  const onSaveDocument = useCallback(
    (doc: MindmapDocument) => {
      const now = current.current;
      if (!now) return;
      now.saver.save(doc);
      if (closeAfterSave.current) {
        closeAfterSave.current = false;
        void now.saver.flush().finally(onClose);
      }
    },
    [onClose],
  );
  const onActiveSheetChange = useCallback((sheet: SheetInfo | null) => {
    const now = current.current;
    if (!sheet || !now) return;
    now.ids.setActive(sheet.id);
    setSource(now.sources[now.ids.active] ?? null);
  }, []);
  const onSplitToFile = useCallback(
    async (doc: MindmapDocument, stem: string) => {
      const now = current.current;
      const src = now?.sources[now.ids.active];
      if (!src) return false;
      const ok = (await writeSplitFile(queryClient, src.root, src.relPath, doc, stem)) !== null;
      closeAfterSave.current = ok;
      return ok;
    },
    [queryClient],
  );

  return (
    <div className="orv-mmu" role="dialog" aria-label={t("file.mindmapUnion.title")}>
      <div className="orv-mmu__head">
        <span className="orv-mmu__title">{t("file.mindmapUnion.title")}</span>
        {o && <span className="orv-mmu__count">{t("file.mindmapUnion.count", { n: o.sources.length })}</span>}
        {source && <span className="orv-mmu__source">{`${source.workspaceName} · ${source.relPath}`}</span>}
        <span className="orv-mm__gap" />
        <IconButton className="orv-mm__tool" label={t("file.mindmap.memoClose")} onClick={close}>
          <CloseIcon aria-hidden="true" />
        </IconButton>
      </div>
      <div className="orv-mmu__body">
        {opened === "loading" ? (
          <div className="orv-mmu__state">{t("file.mindmapUnion.loading")}</div>
        ) : !o ? (
          <div className="orv-mmu__state">{t("file.mindmapUnion.empty")}</div>
        ) : (
          <MindmapEditor
            key={o.base64}
            base64={o.base64}
            editable
            allowSheetOps
            resolveNewSheetId={o.ids.resolve}
            canDeleteSheet={canDeleteUnionSheet}
            onSaveDocument={onSaveDocument}
            onActiveSheetChange={onActiveSheetChange}
            onSplitToFile={onSplitToFile}
            {...ai}
          />
        )}
      </div>
    </div>
  );
}

/** The body panel that holds the unified mind map while it is open. */
export function UnionMindmapHost() {
  const open = useUnionOpen();
  return open ? <UnionMindmap onClose={() => setUnionOpen(false)} /> : null;
}
