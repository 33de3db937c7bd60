// Figma links: which addresses are Figma files, boards, prototypes or slides, what their card
// says about them, and the address of their live embed. Figma's web address and its embed
// endpoint are outside-service settings.
import { serviceAddress } from "@/lib/client";

export type FigmaKind = "design" | "proto" | "board" | "slides";

export interface FigmaLink {
  url: string;
  kind: FigmaKind;
  fileKey: string;
  /** From the address's third segment, when it names one. */
  title?: string;
  /** The "node-id" query as written ("12-34"). */
  node?: string;
}

const KINDS: Record<string, FigmaKind> = { file: "design", design: "design", proto: "proto", board: "board", slides: "slides" };

export const FIGMA_KIND_LABELS: Record<FigmaKind, string> = { design: "Design", proto: "Prototype", board: "FigJam", slides: "Slides" };

/** The two web hosts of Figma's web address: the domain and its "www" sub-domain. */
export function figmaHosts(web: string = serviceAddress("figmaWeb")): string[] {
  let host: string;
  try {
    host = new URL(web).hostname.toLowerCase();
  } catch {
    return [];
  }
  const domain = host.replace(/^www\./, "");
  return [domain, `www.${domain}`];
}

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

// An address of printable ASCII without percent escapes names its host as written, only
// lower-cased, unless that host is a number (an IP address, which has other spellings).
const PLAIN = /^[\x20-\x24\x26-\x7e]*$/;
const NUMERIC_HOST = /(^|\.)(\d+|0x[0-9a-f]*)\.?$|[[:]/i;

/** Whether `href` may name one of `hosts`: false only where its text shows it names none. */
function mayName(href: string, hosts: string[]): boolean {
  if (!PLAIN.test(href) || hosts.some((h) => NUMERIC_HOST.test(h))) return true;
  const lower = href.toLowerCase();
  return hosts.some((h) => lower.includes(h));
}

/** The Figma link `href` is, or null. */
export function parseFigmaLink(href: string, hosts: string[] = figmaHosts()): FigmaLink | null {
  // Most links of a note are not Figma's: told so from their text, without parsing them.
  if (!mayName(href, hosts)) return null;
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return null;
  }
  if ((url.protocol !== "https:" && url.protocol !== "http:") || !hosts.includes(url.hostname.toLowerCase())) return null;
  const [first, fileKey, third] = url.pathname.split("/").filter((s) => s !== "");
  const kind = first ? KINDS[first.toLowerCase()] : undefined;
  if (!kind || !fileKey || !/^[A-Za-z0-9]+$/.test(fileKey)) return null;
  const link: FigmaLink = { url: href, kind, fileKey };
  const title = third ? decodeSegment(third).replace(/-+/g, " ").trim() : "";
  if (title) link.title = title;
  const node = url.searchParams.get("node-id");
  if (node) link.node = node;
  return link;
}

/** A node as Figma shows it: its first "-" made ":" ("12-34" is "12:34"). */
export function figmaNodeLabel(node: string): string {
  return node.replace("-", ":");
}

/** The card's second line: the kind's label, and the frame when the link names a node. */
export function figmaSubtitle(link: FigmaLink): string {
  const label = FIGMA_KIND_LABELS[link.kind];
  return link.node ? `${label} · Frame ${figmaNodeLabel(link.node)}` : label;
}

/** The live embed's address: "<endpoint>/<kind>/<file key>?embed-host=orvane", and the node when given. */
export function figmaEmbedUrl(link: FigmaLink, endpoint: string = serviceAddress("figmaEmbed")): string {
  const base = `${endpoint.replace(/\/+$/, "")}/${link.kind}/${link.fileKey}?embed-host=orvane`;
  return link.node ? `${base}&node-id=${encodeURIComponent(link.node)}` : base;
}

/**
 * The sandbox of the live embed's frame. Figma's page needs its scripts, its own origin and its
 * pop-ups; it may keep its origin only while that is another site than the page's own, since
 * "allow-same-origin" beside "allow-scripts" would let a frame of the app's origin script the app.
 */
export function figmaFrameSandbox(
  embedUrl: string,
  pageOrigin: string | null = typeof window === "undefined" ? null : window.location.origin,
): string {
  let origin: string | null = null;
  try {
    origin = new URL(embedUrl).origin;
  } catch {
    origin = null;
  }
  return origin && origin !== "null" && origin !== pageOrigin ? "allow-scripts allow-same-origin allow-popups" : "allow-scripts allow-popups";
}
