import { useCallback, useRef, useState } from "react";

import { type ReminderLink, subtreeReminderItems, withReminderLinks } from "@/lib/mindmap";

import type { MindmapEditorProps } from "./types";
import type { MindmapEditorModel } from "./useMindmapEditor";

export type CreationBanner =
  | { phase: "creating"; count: number }
  | { phase: "done"; created: number; failed: number; retry: { sheetId: string; topicId: string } };

/**
 * Reminders made for a subtree's unlinked topics: the host makes them, the links it answers join
 * their topics (on the sheet the subtree is on, whatever sheet is active by then), and the banner
 * tells how it went. A retry builds the items again, so topics linked meanwhile are left out.
 */
export function useReminderCreation(m: MindmapEditorModel, create: MindmapEditorProps["onCreateReminders"]) {
  const [banner, setBanner] = useState<CreationBanner | null>(null);
  const model = useRef(m);
  model.current = m;
  const busy = useRef(false);

  const run = useCallback(
    async (sheetId: string, topicId: string) => {
      if (!create || busy.current) return;
      const sheet = model.current.doc.sheets.find((s) => s.id === sheetId);
      const items = sheet ? subtreeReminderItems(sheet.root, topicId) : [];
      if (items.length === 0) return;
      busy.current = true;
      setBanner({ phase: "creating", count: items.length });
      let answer: { links: ReminderLink[]; failed: number };
      try {
        answer = await create(items);
      } catch {
        answer = { links: [], failed: items.length };
      } finally {
        busy.current = false;
      }
      if (answer.links.length > 0) model.current.changeRoot((r) => withReminderLinks(r, answer.links), sheetId);
      setBanner({ phase: "done", created: answer.links.length, failed: answer.failed, retry: { sheetId, topicId } });
    },
    [create],
  );

  const retry = useCallback(() => {
    if (banner?.phase === "done") void run(banner.retry.sheetId, banner.retry.topicId);
  }, [banner, run]);

  return {
    banner,
    creating: banner?.phase === "creating",
    start: (topicId: string) => void run(model.current.sheet.id, topicId),
    retry,
    dismiss: () => setBanner((b) => (b?.phase === "creating" ? b : null)),
  };
}
