// The cards under a bare web address: a link card filled in by the link preview (a video's still
// image until the preview has one), and for Figma files a card with the file's kind and frame,
// copy and open buttons and the live embed in a sandboxed frame.
import {
  figmaEmbedUrl,
  figmaFrameSandbox,
  figmaSubtitle,
  hostLabel,
  type FigmaLink,
  type LinkPreview,
  videoIdOf,
  videoService,
  videoThumbnail,
} from "@/lib/links";

import { element, type LinkContext, widgetButton, widgetRoot } from "./context";

/** The preview of `url`, asked for once per editor; null when there is none (errors included). */
export function previewOf(ctx: LinkContext, url: string): Promise<LinkPreview | null> {
  let pending = ctx.previews.get(url);
  if (!pending) {
    const unfurl = ctx.latest.current.unfurl;
    pending = unfurl
      ? Promise.resolve()
          .then(() => unfurl(url))
          .catch(() => null)
      : Promise.resolve(null);
    ctx.previews.set(url, pending);
  }
  return pending;
}

const filled = (v?: string) => (v && v.trim() !== "" ? v.trim() : undefined);

/** An image that loads lazily without a referrer and goes away when it fails. */
function lazyImage(className: string, src: string, onFail?: () => void): HTMLImageElement {
  const img = element("img", className);
  img.alt = "";
  img.loading = "lazy";
  img.decoding = "async";
  img.referrerPolicy = "no-referrer";
  img.addEventListener("error", () => {
    img.remove();
    onFail?.();
  });
  img.src = src;
  return img;
}

function newContextLink(className: string, url: string): HTMLAnchorElement {
  const a = element("a", className);
  a.href = url;
  a.target = "_blank";
  a.rel = "noopener noreferrer";
  return a;
}

export function linkCard(ctx: LinkContext, url: string): HTMLElement {
  const root = widgetRoot("div", "orv-linkpreview");
  root.append(element("div", "orv-linkpreview__loading", ctx.t.current("editor.link.loadingPreview")));
  void previewOf(ctx, url).then((preview) => {
    const service = videoService();
    const id = videoIdOf(url, service);
    const image = filled(preview?.image) ?? (id ? videoThumbnail(id, service.images) : undefined);
    const link = newContextLink("orv-linkpreview__link", url);
    if (image) link.append(lazyImage("orv-linkpreview__thumb", image));
    link.append(element("span", "orv-linkpreview__title", filled(preview?.title) ?? hostLabel(url)));
    const description = filled(preview?.description);
    if (description) link.append(element("span", "orv-linkpreview__desc", description));
    const site = element("span", "orv-linkpreview__site");
    const favicon = filled(preview?.favicon);
    if (favicon) site.append(lazyImage("orv-linkpreview__fav", favicon));
    site.append(document.createTextNode(filled(preview?.siteName) ?? url));
    link.append(site);
    root.replaceChildren(link);
  });
  return root;
}

const FIGMA_LOGO =
  '<svg viewBox="0 0 38 57" width="14" height="21" aria-hidden="true"><path fill="#1abcfe" d="M19 28.5a9.5 9.5 0 1 1 19 0 9.5 9.5 0 0 1-19 0z"/><path fill="#0acf83" d="M0 47.5A9.5 9.5 0 0 1 9.5 38H19v9.5a9.5 9.5 0 1 1-19 0z"/><path fill="#ff7262" d="M19 0v19h9.5a9.5 9.5 0 1 0 0-19H19z"/><path fill="#f24e1e" d="M0 9.5A9.5 9.5 0 0 0 9.5 19H19V0H9.5A9.5 9.5 0 0 0 0 9.5z"/><path fill="#a259ff" d="M0 28.5A9.5 9.5 0 0 0 9.5 38H19V19H9.5A9.5 9.5 0 0 0 0 28.5z"/></svg>';

export function figmaCard(ctx: LinkContext, link: FigmaLink): HTMLElement {
  const t = ctx.t.current;
  const root = widgetRoot("div", "orv-figma");
  const card = element("div", "orv-figma__card");
  const head = element("div", "orv-figma__head");
  const logo = element("span", "orv-figma__logo");
  logo.innerHTML = FIGMA_LOGO;
  const names = element("span", "orv-figma__names");
  names.append(element("span", "orv-figma__title", link.title ?? "Figma"), element("span", "orv-figma__sub", figmaSubtitle(link)));
  head.append(logo, names);
  const toggle = widgetButton("orv-figma__btn", "", () => {
    if (ctx.expanded.has(link.url)) ctx.expanded.delete(link.url);
    else ctx.expanded.add(link.url);
    show();
  });
  let copiedTimer: ReturnType<typeof setTimeout> | undefined;
  const copy = widgetButton("orv-figma__btn", t("common.copy"), () => {
    void navigator.clipboard?.writeText(link.url).catch(() => {});
    copy.textContent = t("editor.link.copied");
    clearTimeout(copiedTimer);
    copiedTimer = setTimeout(() => (copy.textContent = t("common.copy")), 1200);
  });
  const open = widgetButton("orv-figma__btn", t("editor.link.open"), () => void window.open(link.url, "_blank", "noopener,noreferrer"));
  card.append(head, toggle, copy, open);
  root.append(card);
  let preview: LinkPreview | null = null;
  let body: HTMLElement | null = null;

  const show = () => {
    const expanded = ctx.expanded.has(link.url);
    root.classList.toggle("orv-figma--expanded", expanded);
    toggle.textContent = t(expanded ? "editor.link.hide" : "editor.link.preview");
    body?.remove();
    body = null;
    const image = filled(preview?.image);
    if (!expanded && !image) return;
    body = element("div", "orv-figma__body");
    if (expanded) {
      const src = figmaEmbedUrl(link);
      const frame = element("iframe", "orv-figma__frame");
      frame.loading = "lazy";
      frame.allowFullscreen = true;
      frame.title = link.title ?? t("editor.link.figmaEmbed");
      frame.setAttribute("sandbox", figmaFrameSandbox(src));
      frame.referrerPolicy = "no-referrer";
      frame.src = src;
      body.append(frame);
    } else if (image) {
      const thumb = widgetButton("orv-figma__thumb", "", () => {
        ctx.expanded.add(link.url);
        show();
      });
      thumb.setAttribute("aria-label", t("editor.link.showLiveEmbed"));
      thumb.title = t("editor.link.showLiveEmbed");
      const gone = body;
      thumb.append(lazyImage("orv-figma__thumb-img", image, () => gone.remove()));
      body.append(thumb);
    }
    root.append(body);
  };
  show();
  void previewOf(ctx, link.url).then((p) => {
    preview = p;
    if (!ctx.expanded.has(link.url)) show();
  });
  return root;
}
