// The share server's operations: publish a note, an HTML page, a file or a folder bundle,
// update, unpublish and count views. JSON requests go through the client layer's share client
// (10 s time-out, the kept token, a 401 forgets it); the file upload is a multipart form.
import { isAxiosError } from "axios";

import { createShareClient, SHARE_TIMEOUT_MS, shareServerUrl } from "@/lib/client";

import { encodeBundle, shareRecordOf, type BundleFile, type ShareKind, type ShareRecord } from "./model";
import { shareTokens } from "./token";

/** Why a share request failed, as the dialog words it: a network failure, a time-out, else the message. */
export type ShareFailure = { kind: "network" } | { kind: "timeout" } | { kind: "message"; message: string };

export class ShareError extends Error {
  constructor(readonly failure: ShareFailure) {
    super(failure.kind === "message" ? failure.message : failure.kind);
  }
}

function serverMessage(data: unknown): string | null {
  if (typeof data === "string" && data.trim() !== "") return data.trim();
  if (data && typeof data === "object") {
    const d = data as Record<string, unknown>;
    for (const k of ["error", "message"]) if (typeof d[k] === "string" && (d[k] as string).trim() !== "") return (d[k] as string).trim();
  }
  return null;
}

function toShareError(e: unknown): ShareError {
  if (e instanceof ShareError) return e;
  if (isAxiosError(e)) {
    if (e.code === "ECONNABORTED" || e.code === "ETIMEDOUT") return new ShareError({ kind: "timeout" });
    if (!e.response) return new ShareError({ kind: "network" });
    return new ShareError({ kind: "message", message: serverMessage(e.response.data) ?? `${e.response.status} ${e.response.statusText}`.trim() });
  }
  if (e instanceof DOMException && (e.name === "TimeoutError" || e.name === "AbortError")) return new ShareError({ kind: "timeout" });
  if (e instanceof TypeError) return new ShareError({ kind: "network" });
  return new ShareError({ kind: "message", message: e instanceof Error ? e.message : String(e) });
}

async function send<T>(run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (e) {
    throw toShareError(e);
  }
}

const client = () => createShareClient(undefined, shareTokens());

export interface PublishInput {
  title: string;
  markdown: string;
  kind?: ShareKind;
  category?: string | null;
  password?: string | null;
}

export function publish(input: PublishInput): Promise<ShareRecord> {
  const kind = input.kind ?? "markdown";
  const body: Record<string, unknown> = kind === "html" ? { title: input.title, kind, html: input.markdown } : { title: input.title, kind, markdown: input.markdown };
  body.category = input.category ?? null;
  if (input.password != null) body.password = input.password;
  return send(async () => shareRecordOf((await client().post("/api/shares", body)).data, kind));
}

export interface PublishFileInput {
  title: string;
  kind: "pdf" | "file";
  fileName: string;
  mimeType: string;
  base64: string;
  category?: string | null;
  password?: string | null;
}

function decodeBase64(base64: string): Uint8Array<ArrayBuffer> {
  const s = atob(base64);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}

export async function publishFile(input: PublishFileInput): Promise<ShareRecord> {
  const form = new FormData();
  form.append("title", input.title);
  form.append("kind", input.kind);
  if (input.category) form.append("category", input.category);
  if (input.password) form.append("password", input.password);
  form.append("file", new Blob([decodeBase64(input.base64)], { type: input.mimeType || "application/octet-stream" }), input.fileName);
  const tokens = shareTokens();
  return send(async () => {
    const token = await tokens.read().catch(() => null);
    const res = await fetch(`${shareServerUrl().replace(/\/+$/, "")}/api/shares/file`, {
      method: "POST",
      body: form,
      headers: token ? { Authorization: `Bearer ${token}` } : {},
      signal: AbortSignal.timeout(SHARE_TIMEOUT_MS),
    });
    if (res.status === 401) await tokens.drop().catch(() => {});
    if (!res.ok) {
      const text = (await res.text().catch(() => "")).trim();
      let message = text;
      try {
        message = serverMessage(JSON.parse(text)) ?? text;
      } catch {
        // a plain-text answer
      }
      throw new ShareError({ kind: "message", message: message || `Upload failed (${res.status})` });
    }
    return shareRecordOf(await res.json(), input.kind);
  });
}

export interface PublishFolderInput {
  title: string;
  files: readonly BundleFile[];
  category?: string | null;
  password?: string | null;
}

export function publishFolder(input: PublishFolderInput): Promise<ShareRecord> {
  const body: Record<string, unknown> = { title: input.title, kind: "folder", markdown: encodeBundle(input.files), category: input.category ?? null };
  if (input.password != null) body.password = input.password;
  return send(async () => shareRecordOf((await client().post("/api/shares", body)).data, "folder"));
}

export interface UpdateInput {
  id: string;
  kind?: ShareKind;
  title?: string;
  markdown?: string;
  category?: string | null;
  /** A text sets it, null removes it, absent keeps it. */
  password?: string | null;
}

export function update(input: UpdateInput): Promise<ShareRecord> {
  const body: Record<string, unknown> = {};
  if (input.kind !== undefined) body.kind = input.kind;
  if (input.title !== undefined) body.title = input.title;
  if (input.markdown !== undefined) body[input.kind === "html" ? "html" : "markdown"] = input.markdown;
  if (input.category !== undefined) body.category = input.category;
  if (input.password !== undefined) body.password = input.password;
  return send(async () => shareRecordOf((await client().patch(`/api/shares/${encodeURIComponent(input.id)}`, body)).data, input.kind ?? "markdown"));
}

export function unpublish(id: string): Promise<void> {
  return send(async () => void (await client().delete(`/api/shares/${encodeURIComponent(id)}`)));
}

/** The view count of each id (ids the server does not count are left out). */
export async function views(ids: readonly string[]): Promise<Record<string, number>> {
  if (ids.length === 0) return {};
  const data = await send(async () => (await client().post("/api/shares/views", { ids })).data as unknown);
  const raw = data && typeof data === "object" ? ((data as Record<string, unknown>).views ?? {}) : {};
  const out: Record<string, number> = {};
  if (raw && typeof raw === "object") for (const [k, v] of Object.entries(raw as Record<string, unknown>)) if (typeof v === "number") out[k] = v;
  return out;
}
