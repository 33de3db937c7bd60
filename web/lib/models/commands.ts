// The local model commands of the desktop back end (runtime, downloads and cache, server) and
// their three events. Off the desktop every command refuses before calling and every
// subscription is a no-op.
import { isDesktop, listenScoped, invoke } from "@/lib/client";

import type { MlxConfig } from "@/lib/settings";

export const DESKTOP_ONLY_MLX = "로컬 mlx-vlm 기능은 데스크톱 앱에서만 사용할 수 있습니다.";

export interface ManagedModel {
  repoId: string;
  path: string;
  sizeBytes: number;
}

export interface DownloadProgress {
  repoId: string;
  state: "downloading" | "done" | "error" | "canceled";
  percent?: number;
  message?: string;
  error?: string;
}

export interface RuntimeStatus {
  uvAvailable: boolean;
  provisioned: boolean;
  pythonPath?: string;
  message?: string;
}

export interface ProvisionProgress {
  state: "installing" | "done" | "error";
  message?: string;
  error?: string;
  pythonPath?: string;
}

export interface ServerStatus {
  state: "starting" | "running" | "stopped" | "error";
  model?: string;
  port?: number;
  pid?: number;
  message?: string;
}

async function desktopOnly<T>(call: () => Promise<unknown>): Promise<T> {
  if (!isDesktop()) throw new Error(DESKTOP_ONLY_MLX);
  return (await call()) as T;
}

export const mlxListModels = () => desktopOnly<ManagedModel[]>(() => invoke("mlx_list_models"));
export const mlxDownload = (repoId: string) => desktopOnly<void>(() => invoke("mlx_download", { repoId }));
export const mlxDownloadCancel = (repoId: string) => desktopOnly<void>(() => invoke("mlx_download_cancel", { repoId }));
export const mlxDeleteModel = (repoId: string) => desktopOnly<void>(() => invoke("mlx_delete_model", { repoId }));
export const mlxRuntimeStatus = () => desktopOnly<RuntimeStatus>(() => invoke("mlx_runtime_status"));
export const mlxRuntimeProvision = () => desktopOnly<void>(() => invoke("mlx_runtime_provision"));
export const mlxServeStart = (c: Pick<MlxConfig, "host" | "port" | "pythonPath" | "engine" | "extraArgs"> & { model: string }) =>
  desktopOnly<ServerStatus>(() =>
    invoke("mlx_serve_start", { model: c.model, host: c.host, port: c.port, pythonPath: c.pythonPath, engine: c.engine, extraArgs: c.extraArgs }),
  );
export const mlxServeStop = () => desktopOnly<void>(() => invoke("mlx_serve_stop"));
export const mlxServeStatus = () => desktopOnly<ServerStatus>(() => invoke("mlx_serve_status"));

const subscribe =
  <T>(event: string) =>
  (handler: (payload: T) => void): (() => void) =>
    isDesktop() ? listenScoped<T>(event, handler) : () => {};

export const onProvision = subscribe<ProvisionProgress>("mlx://provision");
export const onDownload = subscribe<DownloadProgress>("mlx://download");
export const onServer = subscribe<ServerStatus>("mlx://server");
