// Links to the video service: which addresses are its videos, and the still image of a video.
// The hosts and the image host are outside-service settings.
import { serviceAddress, serviceHosts } from "@/lib/client";

export interface VideoService {
  /** Web, mobile and privacy-enhanced hosts, lower case. */
  hosts: string[];
  /** Short-link hosts, lower case. */
  shortHosts: string[];
  /** The still-image host's address, e.g. "https://i.ytimg.com". */
  images: string;
}

/** The video service as this device's outside-service addresses name it. */
export function videoService(): VideoService {
  return { hosts: serviceHosts("youtubeHosts"), shortHosts: serviceHosts("youtubeShortHosts"), images: serviceAddress("youtubeImages") };
}

function httpUrl(href: string): URL | null {
  try {
    const url = new URL(href);
    return url.protocol === "http:" || url.protocol === "https:" ? url : null;
  } catch {
    return null;
  }
}

const VIDEO_ID = /^[A-Za-z0-9_-]+$/;
const ID_AFTER = new Set(["embed", "shorts", "live", "v"]);

/** Whether `href` is an http(s) address on one of the service's hosts. */
export function isVideoServiceUrl(href: string, service: Pick<VideoService, "hosts" | "shortHosts"> = videoService()): boolean {
  const host = httpUrl(href)?.hostname.toLowerCase();
  return host != null && (service.hosts.includes(host) || service.shortHosts.includes(host));
}

/**
 * The video id of a link to the video service: the first path segment on a short-link host,
 * else the "v" query, else the segment after "embed", "shorts", "live" or "v"; null for any
 * other address (and for an id that is not made of letters, digits, "_" and "-").
 */
export function videoIdOf(href: string, service: Pick<VideoService, "hosts" | "shortHosts"> = videoService()): string | null {
  const url = httpUrl(href);
  if (!url) return null;
  const host = url.hostname.toLowerCase();
  const segments = url.pathname.split("/").filter((s) => s !== "");
  let id: string | null | undefined;
  if (service.shortHosts.includes(host)) id = segments[0];
  else if (service.hosts.includes(host)) {
    id = url.searchParams.get("v");
    if (!id) {
      const at = segments.findIndex((s) => ID_AFTER.has(s));
      id = at >= 0 ? segments[at + 1] : null;
    }
  }
  return id && VIDEO_ID.test(id) ? id : null;
}

/** The standard high-quality still image of a video: "<image host>/vi/<id>/hqdefault.jpg". */
export function videoThumbnail(id: string, images: string = serviceAddress("youtubeImages")): string {
  return `${images.replace(/\/+$/, "")}/vi/${encodeURIComponent(id)}/hqdefault.jpg`;
}
