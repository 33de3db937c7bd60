// The addresses image and file blocks show: a note's own files read through the host as object
// URLs (which live as long as the editor), others as written.
import { useCallback, useEffect, useRef } from "react";

import { isDesktop } from "@/lib/client";
import { base64ToBytes } from "@/lib/workspace";

import { isDirectBlockUrl } from "../../../lib/editor/links";
import type { LatestProps } from "../types";

export function useFileUrls(latest: LatestProps): (url: string) => Promise<string> {
  const objectUrls = useRef(new Map<string, string>());

  const resolveFileUrl = useCallback(
    async (url: string): Promise<string> => {
      const desktopFile = /^file:/i.test(url) && isDesktop();
      if (isDirectBlockUrl(url) && !desktopFile) return url;
      const cached = objectUrls.current.get(url);
      if (cached) return cached;
      const { resolveFileSrc, relPath } = latest.current;
      let found: { base64: string; mime: string } | null = null;
      try {
        found = resolveFileSrc ? await resolveFileSrc(relPath ?? "", url) : null;
      } catch {
        found = null;
      }
      // The desktop web view never loads a file: address itself.
      if (!found) return desktopFile ? "" : url;
      const objectUrl = URL.createObjectURL(new Blob([base64ToBytes(found.base64) as BlobPart], { type: found.mime }));
      objectUrls.current.set(url, objectUrl);
      return objectUrl;
    },
    [latest],
  );

  useEffect(() => {
    const urls = objectUrls.current;
    return () => {
      for (const u of urls.values()) URL.revokeObjectURL(u);
      urls.clear();
    };
  }, []);

  return resolveFileUrl;
}
