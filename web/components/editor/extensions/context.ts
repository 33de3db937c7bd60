// What the link extensions of one editor share: the host's latest answers, the dictionary, and the
// editor's own caches (object URLs of resolved files, lookups in flight, link previews, expanded
// Figma embeds). Everything is dropped, object URLs revoked, with the editor.
import type { TFunction } from "@/lib/i18n";
import type { LinkPreview } from "@/lib/links";
import { base64ToBytes, mimeOf } from "@/lib/workspace";

import type { LatestProps } from "../types";

export interface FileContents {
  base64: string;
  mime: string;
}

export type Translate = TFunction;

export interface LinkContext {
  latest: LatestProps;
  t: { current: Translate };
  /** Object URLs of resolved files by reference ("" when it did not resolve: not tried again). */
  files: Map<string, string>;
  inflight: Map<string, Promise<string>>;
  previews: Map<string, Promise<LinkPreview | null>>;
  /** Figma links whose live embed is shown. */
  expanded: Set<string>;
  /** Renderings of diagrams so far, for their ids. */
  diagrams: number;
  dispose(): void;
}

export function createLinkContext(latest: LatestProps, t: Translate): LinkContext {
  const ctx: LinkContext = {
    latest,
    t: { current: t },
    files: new Map(),
    inflight: new Map(),
    previews: new Map(),
    expanded: new Set(),
    diagrams: 0,
    dispose() {
      for (const url of ctx.files.values()) if (url) URL.revokeObjectURL(url);
      ctx.files.clear();
      ctx.inflight.clear();
      ctx.previews.clear();
      ctx.expanded.clear();
    },
  };
  return ctx;
}

/**
 * The object URL of a file a note names, resolved once per reference for the editor's life: ""
 * when nothing resolves (errors included). `typeOf` picks the blob's type from the answer.
 */
export function resolvedUrl(
  ctx: LinkContext,
  reference: string,
  resolve: () => Promise<FileContents | null> | undefined,
  typeOf: (contents: FileContents) => string,
): Promise<string> {
  const known = ctx.files.get(reference);
  if (known !== undefined) return Promise.resolve(known);
  const pending = ctx.inflight.get(reference);
  if (pending) return pending;
  const lookup = (async () => {
    let url = "";
    try {
      const contents = await resolve();
      if (contents) url = URL.createObjectURL(new Blob([base64ToBytes(contents.base64) as BlobPart], { type: typeOf(contents) }));
    } catch {
      url = "";
    }
    ctx.files.set(reference, url);
    ctx.inflight.delete(reference);
    return url;
  })();
  ctx.inflight.set(reference, lookup);
  return lookup;
}

/** The blob type of an image: the one given, else the one its name implies. */
export const imageType = (name: string) => (c: FileContents) => (c.mime && c.mime !== "application/octet-stream" ? c.mime : mimeOf(name));

/** The blob type of an audio file: the one given when it is an audio type, else the one its name implies. */
export const audioType = (name: string) => (c: FileContents) => (c.mime?.startsWith("audio/") ? c.mime : mimeOf(name.split(/[?#]/)[0]));

export function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text?: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  el.className = className;
  if (text != null) el.textContent = text;
  return el;
}

/** The root of a widget: not editable, not draggable. */
export function widgetRoot(tag: "div" | "span", className: string): HTMLElement {
  const el = element(tag, className);
  el.contentEditable = "false";
  el.draggable = false;
  return el;
}

/** A button that acts on press without taking the editor's selection away first. */
export function widgetButton(className: string, label: string, onPress: (e: MouseEvent) => void, title?: string): HTMLButtonElement {
  const button = element("button", className, label);
  button.type = "button";
  if (title) button.title = title;
  button.addEventListener("mousedown", (e) => e.preventDefault());
  button.addEventListener("click", (e) => {
    e.preventDefault();
    e.stopPropagation();
    onPress(e);
  });
  return button;
}
