// The link extensions of one editor, with their context: made once with the editor, reading the
// latest props and texts, and dropping their caches (object URLs revoked) with it.
import { useEffect, useRef } from "react";

import { useI18n } from "@/lib/i18n";

import { createLinkContext, linkExtensions, type LinkContext } from "../extensions";
import type { LatestProps } from "../types";

export function useLinkExtensions(latest: LatestProps) {
  const { t } = useI18n();
  const made = useRef<{ ctx: LinkContext; extensions: ReturnType<typeof linkExtensions> } | null>(null);
  if (!made.current) {
    const ctx = createLinkContext(latest, t);
    made.current = { ctx, extensions: linkExtensions(ctx) };
  }
  made.current.ctx.t.current = t;
  useEffect(() => {
    const { ctx } = made.current!;
    return () => ctx.dispose();
  }, []);
  return made.current.extensions;
}
