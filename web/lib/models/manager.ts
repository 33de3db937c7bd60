// The model manager's live state while its section is shown: the runtime, the provisioning, the
// downloads, the cached models and the server, from the commands' answers and their events; and
// the actions on them. A view of a running server, download or provisioning picks them up again
// from the back end when it is shown anew.
import { useCallback, useEffect, useRef, useState } from "react";

import { errorText, isDesktop } from "@/lib/client";
import type { MlxConfig } from "@/lib/settings";

import {
  type DownloadProgress,
  type ManagedModel,
  mlxDeleteModel,
  mlxDownload,
  mlxDownloadCancel,
  mlxListModels,
  mlxRuntimeProvision,
  mlxRuntimeStatus,
  mlxServeStart,
  mlxServeStatus,
  mlxServeStop,
  onDownload,
  onProvision,
  onServer,
  type ProvisionProgress,
  type RuntimeStatus,
  type ServerStatus,
} from "./commands";
import { type HubModel, searchHub } from "./hub";

export const PREPARING = "준비 중…";

export interface ModelManager {
  models: ManagedModel[];
  results: HubModel[];
  searching: boolean;
  searchError: string | null;
  downloads: Record<string, DownloadProgress>;
  server: ServerStatus;
  runtime: RuntimeStatus | null;
  provision: ProvisionProgress | null;
  search(query: string): void;
  download(repoId: string): Promise<void>;
  cancel(repoId: string): Promise<void>;
  remove(repoId: string): Promise<void>;
  startServer(settings: MlxConfig): Promise<void>;
  stopServer(): Promise<void>;
  provisionRuntime(): Promise<void>;
}

export function useModelManager(): ModelManager {
  const [models, setModels] = useState<ManagedModel[]>([]);
  const [results, setResults] = useState<HubModel[]>([]);
  const [searching, setSearching] = useState(false);
  const [searchError, setSearchError] = useState<string | null>(null);
  const [downloads, setDownloads] = useState<Record<string, DownloadProgress>>({});
  const [server, setServer] = useState<ServerStatus>({ state: "stopped" });
  const [runtime, setRuntime] = useState<RuntimeStatus | null>(null);
  const [provision, setProvision] = useState<ProvisionProgress | null>(null);
  const live = useRef(true);
  const searchAbort = useRef<AbortController | null>(null);

  const refreshModels = useCallback(async () => {
    const list = await mlxListModels().catch(() => [] as ManagedModel[]);
    if (live.current) setModels(Array.isArray(list) ? list : []);
  }, []);
  const refreshRuntime = useCallback(async () => {
    const status = await mlxRuntimeStatus().catch(() => null);
    if (live.current) setRuntime(status);
  }, []);
  const putDownload = (p: DownloadProgress) => setDownloads((d) => ({ ...d, [p.repoId]: p }));

  useEffect(() => {
    live.current = true;
    if (!isDesktop()) return () => void (live.current = false);
    const offs = [
      onDownload((p) => {
        if (!live.current || !p?.repoId) return;
        putDownload(p);
        if (p.state === "done") void refreshModels();
      }),
      onServer((p) => live.current && p && setServer(p)),
      onProvision((p) => {
        if (!live.current || !p) return;
        setProvision(p);
        if (p.state === "done") void refreshRuntime();
      }),
    ];
    mlxServeStatus().then(
      (s) => live.current && s && setServer(s),
      () => {},
    );
    void refreshModels();
    void refreshRuntime();
    return () => {
      live.current = false;
      searchAbort.current?.abort();
      offs.forEach((off) => off());
    };
  }, [refreshModels, refreshRuntime]);

  const search = useCallback((query: string) => {
    searchAbort.current?.abort();
    const controller = new AbortController();
    searchAbort.current = controller;
    setSearching(true);
    setSearchError(null);
    searchHub(query, 25, controller.signal).then(
      (list) => {
        if (controller.signal.aborted || !live.current) return;
        setResults(list);
        setSearching(false);
      },
      (e) => {
        if (controller.signal.aborted || !live.current) return;
        setSearchError(errorText(e));
        setResults([]);
        setSearching(false);
      },
    );
  }, []);

  const download = useCallback(async (repoId: string) => {
    putDownload({ repoId, state: "downloading", message: PREPARING });
    try {
      await mlxDownload(repoId);
    } catch (e) {
      if (live.current) putDownload({ repoId, state: "error", error: errorText(e) });
    }
  }, []);

  const cancel = useCallback(async (repoId: string) => {
    await mlxDownloadCancel(repoId).catch(() => {});
  }, []);

  const remove = useCallback(
    async (repoId: string) => {
      try {
        await mlxDeleteModel(repoId);
      } finally {
        if (live.current)
          setDownloads((d) => {
            const { [repoId]: _, ...rest } = d;
            return rest;
          });
        await refreshModels();
      }
    },
    [refreshModels],
  );

  const startServer = useCallback(async (s: MlxConfig) => {
    setServer({ state: "starting", model: s.selectedModel, port: s.port });
    try {
      const status = await mlxServeStart({ ...s, model: s.selectedModel });
      if (live.current) setServer(status);
    } catch (e) {
      if (live.current) setServer({ state: "error", model: s.selectedModel, message: errorText(e) });
    }
  }, []);

  const stopServer = useCallback(async () => {
    try {
      await mlxServeStop();
    } catch {
      // the status below is what the user sees either way
    }
    if (live.current) setServer({ state: "stopped" });
  }, []);

  const provisionRuntime = useCallback(async () => {
    setProvision({ state: "installing", message: PREPARING });
    try {
      await mlxRuntimeProvision();
    } catch (e) {
      if (live.current) setProvision({ state: "error", error: errorText(e) });
    }
  }, []);

  return { models, results, searching, searchError, downloads, server, runtime, provision, search, download, cancel, remove, startServer, stopServer, provisionRuntime };
}
