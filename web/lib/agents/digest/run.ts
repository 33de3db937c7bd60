// The link digest's store and runs. The list lives in "orvane:link-digest:<root>" (mirrored to
// `.orvane/link-digest.json`); a run scans the workspace's texts (not the digest folder), merges the
// links, fetches previews six at a time, lets the model summarise each link not yet analysed, and
// writes the index note. A page's text is outside text: it reaches the prompt as data, and a CLI
// agent runs read-only with no tools. Single links can be analysed and cancelled on their own.
import { isCliProvider, readPage, type ModelCallSettings } from "@/lib/ai";
import { dispatchStoreChange, isDesktop, jsonStorage, writeTolerant } from "@/lib/client";
import { linkPreview, type LinkPreview } from "@/lib/links";
import { getWorkspaceApi, type ScanEntry } from "@/lib/workspace";

import { logActivity } from "../activity";
import { CLI_NO_TOOLS, DATA_RULE, currentModel, dataBlock, type HubModel } from "../master";
import { finishRun, startRun } from "../runLog";
import {
  ERROR_MAX,
  INDEX_NOTE,
  bareHost,
  cleanSummary,
  coerceLinkDigest,
  digestSettings,
  extractLinks,
  indexNote,
  keyId,
  linkKind,
  summaryFileName,
  videoStill,
  type LinkDigest,
  type LinkItem,
} from "./model";

export const DIGEST_PREFIX = "orvane:link-digest:";
export const DIGEST_CHANGED = "orvane:link-digest-changed";
export const DIGEST_APPLIED = "orvane:link-digest-applied";
export const PREVIEW_BATCH = 6;
export const LINK_MAX_TOKENS = 4_000;
export const PAGE_TEXT_CHARS = 8_000;

export const digestKey = (root: string) => `${DIGEST_PREFIX}${root}`;

export function readDigest(root: string): LinkDigest {
  return coerceLinkDigest(root ? jsonStorage.get(digestKey(root)) : null);
}

export function writeDigest(root: string, digest: LinkDigest): boolean {
  if (!root || !writeTolerant(digestKey(root), JSON.stringify(digest))) return false;
  dispatchStoreChange(DIGEST_CHANGED, root);
  return true;
}

const patchLink = (root: string, id: string, change: (l: LinkItem) => LinkItem) => {
  const d = readDigest(root);
  writeDigest(root, { ...d, links: d.links.map((l) => (l.id === id ? change(l) : l)) });
};

export function removeLink(root: string, id: string): void {
  const d = readDigest(root);
  writeDigest(root, { ...d, links: d.links.filter((l) => l.id !== id) });
}

export function clearDigest(root: string): void {
  writeDigest(root, { links: [], lastScanAt: readDigest(root).lastScanAt });
}

/** The scanned links merged into the stored list (newest first by `addedAt`). */
export function mergeScan(stored: readonly LinkItem[], entries: ReadonlyArray<{ relPath: string; text: string }>, now: Date): LinkItem[] {
  const byId = new Map(stored.map((l) => [l.id, { ...l, sourceNotes: [...l.sourceNotes] }]));
  const at = now.toISOString();
  for (const e of entries) {
    for (const found of extractLinks(e.text)) {
      const id = keyId(found.key);
      const had = byId.get(id);
      if (had) {
        if (!had.sourceNotes.includes(e.relPath)) had.sourceNotes.push(e.relPath);
        if (found.title && (!had.title || had.title === bareHost(had.url))) had.title = found.title;
        if (had.kind === "youtube" && !had.image) {
          const still = videoStill(had.url);
          if (still) had.image = still;
        }
        continue;
      }
      const kind = linkKind(found.url);
      const still = kind === "youtube" ? videoStill(found.url) : undefined;
      byId.set(id, {
        id,
        url: found.url,
        kind,
        title: found.title ?? bareHost(found.url),
        sourceNotes: [e.relPath],
        status: "pending",
        ...(still ? { image: still } : {}),
        addedAt: at,
      });
    }
  }
  return [...byId.values()].sort((a, b) => (a.addedAt < b.addedAt ? 1 : a.addedAt > b.addedAt ? -1 : 0));
}

/** A preview merged into a link: its title unless the stored one is its own, description, image, site, icon. */
export function withPreview(link: LinkItem, p: LinkPreview | null): LinkItem {
  if (!p) return link;
  const next = { ...link };
  if (p.title?.trim() && (!link.title || link.title === bareHost(link.url))) next.title = p.title.trim();
  if (p.description?.trim()) next.description = p.description.trim();
  const image = link.image || p.image || videoStill(link.url);
  if (image) next.image = image;
  next.siteName = p.siteName?.trim() || bareHost(link.url);
  if (p.favicon) next.favicon = p.favicon;
  return next;
}

// ---------------------------------------------------------------------------------------------
// the analysis of one link

export const LINK_SYSTEM = [
  "당신은 웹페이지와 유튜브 영상을 정리하는 편집자예요. 주어진 링크 정보와 본문 발췌만 보고 한국어로 요약 문서를 만드세요.",
  "완결된 HTML 문서 하나만 답하세요(<!doctype html>로 시작). 스타일은 인라인으로만 쓰고, 스크립트나 외부 리소스(이미지, 글꼴, 스타일시트)는 쓰지 마세요. 이 문서는 샌드박스 프레임에서 열려요.",
  '자료에 있는 사실만 쓰고, 짐작한 내용에는 "(추정)"을 붙이세요.',
  "순서: 제목과 출처가 있는 머리말, 한 줄 요약, 핵심 내용, 세부 정리, 활용 포인트, 원본 링크.",
  DATA_RULE,
].join("\n");

export const EMPTY_URL = "링크 URL이 비어 있습니다.";
export const CLI_NEEDS_DESKTOP = "AI 링크 분석(CLI 에이전트)에는 데스크톱 앱 + 워크스페이스 경로가 필요합니다.";
export const CLI_EMPTY = "CLI 에이전트가 빈 응답을 반환했습니다.";
export const CANCELLED = "링크 분석이 취소되었습니다.";

export class DigestCancelled extends Error {
  constructor() {
    super(CANCELLED);
  }
}

/** The message of one link: its facts and the page's text, both as data. */
export function linkMessage(link: LinkItem, preview: LinkPreview | null, pageText: string): string {
  const facts = [
    `URL: ${link.url}`,
    `유형: ${link.kind === "youtube" ? "유튜브 영상" : "웹페이지"}`,
    `제목: ${link.title || preview?.title || "(알 수 없음)"}`,
    ...(preview?.siteName || link.siteName ? [`출처: ${preview?.siteName || link.siteName}`] : []),
    ...(preview?.description || link.description ? [`설명: ${preview?.description || link.description}`] : []),
  ].join("\n");
  const body = pageText.trim() ? pageText.slice(0, PAGE_TEXT_CHARS) : "(본문을 가져오지 못했습니다 — 위 메타데이터와 URL을 근거로 분석하세요.)";
  return `[링크 정보]\n${dataBlock("링크 정보", facts)}\n\n[본문 발췌]\n${dataBlock("본문 발췌", body)}`;
}

export interface LinkTools {
  preview: (url: string) => Promise<LinkPreview | null>;
  pageText: (url: string) => Promise<string>;
  model: HubModel;
}

export const defaultTools = (): LinkTools => ({
  preview: (url) => linkPreview(url).catch(() => null),
  pageText: (url) =>
    readPage(url)
      .then((p) => (p.ok ? p.text : ""))
      .catch(() => ""),
  model: currentModel(),
});

const abortable = <T>(p: Promise<T>, signal?: AbortSignal): Promise<T> =>
  !signal
    ? p
    : new Promise<T>((resolve, reject) => {
        if (signal.aborted) return reject(new DigestCancelled());
        const onAbort = () => reject(new DigestCancelled());
        signal.addEventListener("abort", onAbort, { once: true });
        p.then(resolve, reject).finally(() => signal.removeEventListener("abort", onAbort));
      });

/** The cleaned summary document of one link; rejects with the Parts' messages or `DigestCancelled`. */
export async function analyzeLink(
  link: LinkItem,
  settings: ModelCallSettings,
  options: { root: string; tools?: LinkTools; signal?: AbortSignal },
): Promise<string> {
  if (!link.url.trim()) throw new Error(EMPTY_URL);
  const tools = options.tools ?? defaultTools();
  const cli = isCliProvider(settings.provider);
  if (cli && (!tools.model.isDesktop() || !options.root.trim())) throw new Error(CLI_NEEDS_DESKTOP);
  const [preview, pageText] = await abortable(
    Promise.all([tools.preview(link.url).catch(() => null), tools.pageText(link.url).catch(() => "")]),
    options.signal,
  );
  const user = linkMessage(link, preview, pageText);
  let answer: string;
  if (cli) {
    const texts: string[] = [];
    let failure: string | undefined;
    const result = await tools.model.runCliAgent({
      provider: settings.provider!,
      root: options.root,
      prompt: `${LINK_SYSTEM}\n\n${CLI_NO_TOOLS}\n\n${user}`,
      ...(settings.model?.trim() ? { model: settings.model.trim() } : {}),
      readOnly: true,
      bypassPermissions: false,
      interactive: false,
      ...(options.signal ? { signal: options.signal } : {}),
      onEvent: (e) => {
        if (e.type === "assistant") texts.push(e.text);
        else if (e.type === "error") failure = e.text;
      },
    });
    if (options.signal?.aborted) throw new DigestCancelled();
    if (result.errored) throw new Error(failure ?? result.errorText ?? CLI_EMPTY);
    answer = texts.join("\n");
    if (!answer.trim()) throw new Error(CLI_EMPTY);
  } else {
    const reply = await abortable(
      tools.model.chatComplete(settings, { system: LINK_SYSTEM, messages: [{ role: "user", content: user }], maxTokens: LINK_MAX_TOKENS }),
      options.signal,
    );
    answer = reply.text;
  }
  return cleanSummary(answer);
}

// ---------------------------------------------------------------------------------------------
// progress and cancellation

export type DigestPhase = "scan" | "preview" | "analyze" | "write";
export interface DigestProgress {
  phase: DigestPhase;
  done: number;
  total: number;
}

interface RootState {
  running: boolean;
  progress: DigestProgress | null;
  controller: AbortController | null;
  single: Map<string, AbortController>;
}

const states = new Map<string, RootState>();
const watchers = new Set<() => void>();
const stateOf = (root: string): RootState => {
  let s = states.get(root);
  if (!s) states.set(root, (s = { running: false, progress: null, controller: null, single: new Map() }));
  return s;
};
let version = 0;
const notify = () => {
  version++;
  [...watchers].forEach((w) => w());
};

export const subscribeDigestRun = (l: () => void) => {
  watchers.add(l);
  return () => void watchers.delete(l);
};
export const digestRunVersion = () => version;
export const digestRunning = (root: string) => stateOf(root).running;
export const digestProgress = (root: string) => stateOf(root).progress;
export const analyzingIds = (root: string): string[] => [...stateOf(root).single.keys()];

const setProgress = (root: string, progress: DigestProgress | null) => {
  stateOf(root).progress = progress;
  notify();
};

/** Stops the running collection. */
export function stopDigest(root: string): void {
  stateOf(root).controller?.abort();
}

/** Stops one link's analysis. */
export function cancelOne(root: string, id: string): void {
  stateOf(root).single.get(id)?.abort();
}

// ---------------------------------------------------------------------------------------------
// writing

async function ensureFolder(root: string, folder: string): Promise<void> {
  try {
    await getWorkspaceApi(root).createFolder(folder);
  } catch {
    /* it may exist already */
  }
}

async function writeIndex(root: string, folder: string): Promise<void> {
  try {
    await getWorkspaceApi(root).writeTextFile(`${folder}/${INDEX_NOTE}`, indexNote(readDigest(root).links, folder));
  } catch {
    /* the index is written again on the next run */
  }
}

async function writeSummary(root: string, folder: string, link: LinkItem, html: string): Promise<string> {
  const relPath = `${folder}/${summaryFileName(link)}`;
  await getWorkspaceApi(root).writeTextFile(relPath, html);
  return relPath;
}

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e)).slice(0, ERROR_MAX);

// ---------------------------------------------------------------------------------------------
// the run

export interface DigestRunOptions {
  settings: ModelCallSettings | null;
  tools?: LinkTools;
  /** The workspace's texts; the workspace's scan by default. */
  scan?: () => Promise<ReadonlyArray<Pick<ScanEntry, "relPath" | "text">>>;
  now?: () => Date;
}

export interface DigestResult {
  collected: number;
  analyzed: number;
  failed: number;
  cancelled: boolean;
}

const usable = (settings: ModelCallSettings | null, tools: LinkTools) =>
  !!settings?.provider && (!isCliProvider(settings.provider) || tools.model.isDesktop());

/** One collection of `root` (null when the digest is off or a run goes on). */
export async function runDigest(root: string, options: DigestRunOptions): Promise<DigestResult | null> {
  const config = digestSettings(root);
  const state = stateOf(root);
  if (!config.enabled || state.running) return null;
  const tools = options.tools ?? defaultTools();
  const now = options.now ?? (() => new Date());
  const controller = new AbortController();
  state.running = true;
  state.controller = controller;
  const folder = config.folder;
  let analyzed = 0;
  let failed = 0;
  let collected = 0;
  try {
    setProgress(root, { phase: "scan", done: 0, total: 0 });
    const entries = await (options.scan ?? (() => getWorkspaceApi(root).scan()))();
    const inside = (p: string) => p === folder || p.startsWith(`${folder}/`);
    const texts = entries.filter((e) => !inside(e.relPath));
    const merged = mergeScan(readDigest(root).links, texts, now());
    collected = merged.length;
    writeDigest(root, { links: merged, lastScanAt: now().toISOString() });
    await ensureFolder(root, folder);

    const needPreview = readDigest(root).links.filter((l) => !l.image && !l.description);
    for (let i = 0; i < needPreview.length && !controller.signal.aborted; i += PREVIEW_BATCH) {
      setProgress(root, { phase: "preview", done: i, total: needPreview.length });
      const batch = needPreview.slice(i, i + PREVIEW_BATCH);
      const previews = await Promise.all(batch.map((l) => tools.preview(l.url).catch(() => null)));
      const byId = new Map(batch.map((l, n) => [l.id, previews[n]]));
      const d = readDigest(root);
      writeDigest(root, { ...d, links: d.links.map((l) => (byId.has(l.id) ? withPreview(l, byId.get(l.id) ?? null) : l)) });
    }

    if (config.analyze && usable(options.settings, tools) && !controller.signal.aborted) {
      const todo = readDigest(root).links.filter((l) => l.status !== "analyzed");
      for (let i = 0; i < todo.length; i++) {
        if (controller.signal.aborted) break;
        setProgress(root, { phase: "analyze", done: i, total: todo.length });
        const link = readDigest(root).links.find((l) => l.id === todo[i].id) ?? todo[i];
        try {
          const html = await analyzeLink(link, options.settings!, { root, tools, signal: controller.signal });
          const relPath = await writeSummary(root, folder, link, html);
          const at = now().toISOString();
          patchLink(root, link.id, (l) => {
            const { error: _e, ...rest } = l;
            return { ...rest, status: "analyzed", htmlRelPath: relPath, analyzedAt: at };
          });
          analyzed++;
        } catch (error) {
          if (error instanceof DigestCancelled || controller.signal.aborted) break;
          patchLink(root, link.id, (l) => ({ ...l, status: "failed", error: errorText(error) }));
          failed++;
        }
      }
    }

    setProgress(root, { phase: "write", done: 0, total: 1 });
    await writeIndex(root, folder);
    const cancelled = controller.signal.aborted;
    const detail = `수집 ${collected} · 분석 ${analyzed}${failed ? ` · 실패 ${failed}` : ""}${cancelled ? " · 중단됨" : ""}`;
    logActivity(root, { agentId: "master", agentName: "마스터", kind: "master-run", title: "링크 정리", detail });
    return { collected, analyzed, failed, cancelled };
  } finally {
    state.running = false;
    state.controller = null;
    setProgress(root, null);
  }
}

export type AnalyzeOneOutcome =
  | { kind: "ok"; relPath: string }
  | { kind: "cancelled" }
  | { kind: "failed"; error: string }
  | { kind: "no-profile" }
  | { kind: "cli-browser" };

/** The user's analysis of one link. */
export async function analyzeOne(root: string, id: string, options: DigestRunOptions): Promise<AnalyzeOneOutcome> {
  const tools = options.tools ?? defaultTools();
  const settings = options.settings;
  if (!settings?.provider) return { kind: "no-profile" };
  if (isCliProvider(settings.provider) && !tools.model.isDesktop()) return { kind: "cli-browser" };
  const link = readDigest(root).links.find((l) => l.id === id);
  const state = stateOf(root);
  if (!link || state.single.has(id)) return { kind: "failed", error: EMPTY_URL };
  const controller = new AbortController();
  state.single.set(id, controller);
  notify();
  const folder = digestSettings(root).folder;
  const now = options.now ?? (() => new Date());
  const runId = startRun(root, { kind: "link-digest", trigger: "user", engine: "llm", title: "링크 분석", detail: link.title || bareHost(link.url) });
  try {
    await ensureFolder(root, folder);
    const html = await analyzeLink(link, settings, { root, tools, signal: controller.signal });
    const relPath = await writeSummary(root, folder, link, html);
    const at = now().toISOString();
    patchLink(root, id, (l) => {
      const { error: _e, ...rest } = l;
      return { ...rest, status: "analyzed", htmlRelPath: relPath, analyzedAt: at };
    });
    await writeIndex(root, folder);
    logActivity(root, {
      agentId: "master",
      agentName: "마스터",
      kind: "master-run",
      title: "링크 분석",
      detail: link.title || bareHost(link.url),
      href: relPath,
    });
    finishRun(root, runId, { status: "ok", href: relPath, hrefLabel: link.title || bareHost(link.url), resultSurface: "doc" });
    return { kind: "ok", relPath };
  } catch (error) {
    if (error instanceof DigestCancelled || controller.signal.aborted) {
      finishRun(root, runId, { status: "skip", detail: CANCELLED });
      return { kind: "cancelled" };
    }
    const message = errorText(error);
    patchLink(root, id, (l) => ({ ...l, status: "failed", error: message }));
    finishRun(root, runId, { status: "error", error: message });
    return { kind: "failed", error: message };
  } finally {
    state.single.delete(id);
    notify();
  }
}

/** Whether link analysis can run here with these settings (a CLI profile only on the desktop). */
export const canAnalyzeHere = (settings: ModelCallSettings | null) => !!settings?.provider && (!isCliProvider(settings.provider) || isDesktop());
