import { useCallback, useEffect, useRef, useState } from "react";

import { findTopic, refKey, type SuggestResult, topicContext } from "@/lib/mindmap";

import type { MindmapEditorProps } from "./types";
import type { MindmapEditorModel } from "./useMindmapEditor";

export const AUTO_SUGGEST_DELAY_MS = 700;
const MIN_ANALYSING_MS = 1000;

export interface SuggestDialogState {
  topicId: string;
  /** Null while the search runs. */
  result: SuggestResult | null;
}

/**
 * Related items for topics: a search from the menu opens the dialog; an automatic one (700 ms
 * after a title edit, when enabled) marks the topic as analysing for at least a second and shows a
 * banner when something was found. Refs the topic already has are dropped; a newer search voids
 * an older one (the host answers it null).
 */
export function useRefSuggestions(m: MindmapEditorModel, props: Pick<MindmapEditorProps, "onSuggestRefs" | "autoSuggestRefs">) {
  const [dialog, setDialog] = useState<SuggestDialogState | null>(null);
  const [banner, setBanner] = useState<{ topicId: string; title: string; result: SuggestResult } | null>(null);
  const [analysing, setAnalysing] = useState<string | null>(null);
  const model = useRef(m);
  model.current = m;
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());
  const ask = props.onSuggestRefs;

  const run = useCallback(
    async (topicId: string, manual: boolean) => {
      if (!ask) return;
      const ctx = topicContext(model.current.sheet.root, topicId);
      if (ctx.title.length < 2) return;
      if (manual) setDialog({ topicId, result: null });
      else setAnalysing(topicId);
      const started = Date.now();
      let result: SuggestResult | null;
      try {
        result = await ask(ctx);
      } catch {
        result = { suggestions: [] };
      }
      if (!manual) {
        await new Promise((r) => setTimeout(r, Math.max(0, MIN_ANALYSING_MS - (Date.now() - started))));
        setAnalysing((a) => (a === topicId ? null : a));
      }
      if (!result) return;
      const linked = new Set((findTopic(model.current.sheet.root, topicId)?.refs ?? []).map(refKey));
      const fresh = { ...result, suggestions: result.suggestions.filter((s) => !linked.has(refKey(s.ref))) };
      if (manual) setDialog((d) => (d?.topicId === topicId ? { topicId, result: fresh } : d));
      else if (fresh.suggestions.length > 0 || fresh.enrichment) setBanner({ topicId, title: ctx.title, result: fresh });
    },
    [ask],
  );

  const titleChanged = useCallback(
    (topicId: string, label: string) => {
      if (!props.autoSuggestRefs || !ask || label.trim().length < 2) return;
      const old = timers.current.get(topicId);
      if (old) clearTimeout(old);
      timers.current.set(
        topicId,
        setTimeout(() => {
          timers.current.delete(topicId);
          // not while the topic is being edited again
          if (model.current.editing?.id !== topicId) void run(topicId, false);
        }, AUTO_SUGGEST_DELAY_MS),
      );
    },
    [props.autoSuggestRefs, ask, run],
  );
  useEffect(() => {
    const all = timers.current;
    return () => all.forEach((t) => clearTimeout(t));
  }, []);

  return {
    enabled: !!ask,
    dialog,
    banner,
    analysing,
    run,
    titleChanged,
    review: () => banner && (setDialog({ topicId: banner.topicId, result: banner.result }), setBanner(null)),
    dismiss: () => setBanner(null),
    close: () => setDialog(null),
  };
}
