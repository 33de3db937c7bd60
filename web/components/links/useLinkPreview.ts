"use client";
// The link preview of a web address for a card: null until it arrives (and for no address), then
// the window's `unfurl` answer, which never fails. An answer for an address the card no longer
// shows is dropped.
import { useEffect, useState } from "react";

import { unfurl, type LinkPreview, type Unfurl } from "@/lib/links";

export function useLinkPreview(url: string | null | undefined, lookup: Unfurl = unfurl): LinkPreview | null {
  const [answer, setAnswer] = useState<{ url: string; preview: LinkPreview } | null>(null);
  useEffect(() => {
    if (!url) return;
    let current = true;
    lookup(url).then(
      (preview) => current && setAnswer({ url, preview }),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [url, lookup]);
  return url && answer?.url === url ? answer.preview : null;
}
