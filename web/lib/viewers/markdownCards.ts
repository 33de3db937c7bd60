// Link cards of the Markdown viewer: which paragraphs become a card (one bare web address and
// nothing else), and what a card starts with before the link preview fills it in: the host as
// title and site and, for a video on the video service, its still image.
import { videoIdOf, videoThumbnail, type VideoService } from "@/lib/links";

// The video links' rules live with the other web links; the viewer's face keeps their names.
export { videoIdOf, videoService, type VideoService } from "@/lib/links";

/** The parts of a rendered tree (hast) that the card rule reads. */
export interface TreeNode {
  type: string;
  value?: string;
  tagName?: string;
  properties?: Record<string, unknown>;
  children?: TreeNode[];
}

const BARE_URL = /^https?:\/\/\S+$/i;

/** All the text inside a node. */
export function treeText(node: TreeNode | undefined): string {
  if (!node) return "";
  if (node.type === "text") return node.value ?? "";
  return (node.children ?? []).map(treeText).join("");
}

function httpUrl(href: string): URL | null {
  try {
    const url = new URL(href);
    return url.protocol === "http:" || url.protocol === "https:" ? url : null;
  } catch {
    return null;
  }
}

/**
 * The address of a paragraph that holds nothing but one http(s) link whose text is a bare
 * address (blank text around it aside); null for any other paragraph.
 */
export function bareLinkOf(paragraph: TreeNode): string | null {
  const parts = (paragraph.children ?? []).filter((c) => !(c.type === "text" && (c.value ?? "").trim() === ""));
  if (parts.length !== 1) return null;
  const [link] = parts;
  if (link.type !== "element" || link.tagName !== "a") return null;
  const href = link.properties?.href;
  if (typeof href !== "string" || !httpUrl(href)) return null;
  return BARE_URL.test(treeText(link).trim()) ? href : null;
}

export interface LinkCardStart {
  url: string;
  /** "youtube" for any address on the video service's hosts. */
  kind: "youtube" | "web";
  /** The host without a leading "www.": the card's first title and site. */
  host: string;
  /** The video's still image, for video links. */
  thumbnail?: string;
}

/** What a card for `href` shows before any preview; null when it is not an http(s) address. */
export function linkCardStart(href: string, service: VideoService): LinkCardStart | null {
  const url = httpUrl(href);
  if (!url) return null;
  const host = url.hostname.replace(/^www\./i, "");
  const name = url.hostname.toLowerCase();
  if (!service.hosts.includes(name) && !service.shortHosts.includes(name)) return { url: href, kind: "web", host };
  const id = videoIdOf(href, service);
  const thumbnail = id ? videoThumbnail(id, service.images) : undefined;
  return { url: href, kind: "youtube", host, ...(thumbnail ? { thumbnail } : {}) };
}
