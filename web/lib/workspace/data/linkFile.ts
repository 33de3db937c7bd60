// Link files (".lnk"): a web address saved in the workspace, UTF-8 JSON {url, title}. Older or
// hand-made files that hold the address as plain text are read too.
import { normalizeLinkUrl } from "./operations";

export interface LinkFileTarget {
  /** An http(s) address, "https://" prepended when the file gave none. */
  url: string;
  title: string;
}

function normalized(raw: string): string | null {
  try {
    return normalizeLinkUrl(raw);
  } catch {
    return null;
  }
}

const hostOf = (url: string) => new URL(url).hostname;

/**
 * The address a link file holds, or null when it holds none: JSON text gives its `url`
 * (normalised; anything but http or https is refused) and its trimmed `title`, else the host name
 * without "www."; other text gives its first line that is an http(s) address, titled with the host.
 */
export function readLinkFile(text: string): LinkFileTarget | null {
  const body = text.trimStart();
  if (body.startsWith("{")) {
    let parsed: unknown;
    try {
      parsed = JSON.parse(body);
    } catch {
      return null;
    }
    // text that starts with "{" parses to an object or not at all
    const { url: rawUrl, title: rawTitle } = parsed as { url?: unknown; title?: unknown };
    const url = typeof rawUrl === "string" ? normalized(rawUrl) : null;
    if (!url) return null;
    const title = typeof rawTitle === "string" ? rawTitle.trim() : "";
    return { url, title: title || hostOf(url).replace(/^www\./, "") };
  }
  for (const line of body.split(/\r?\n/)) {
    const url = normalized(line);
    if (url) return { url, title: hostOf(url) };
  }
  return null;
}
