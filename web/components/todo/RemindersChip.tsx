"use client";
// The status bar's reminders chip: the workspace's open reminders ("–" when they cannot be read);
// it opens and closes the to-do panel. The chip never asks for access to the task lists itself: it
// reads them only once access is granted (the panel asks), so no question pops up from the status bar.
import { useQuery } from "@tanstack/react-query";

import { StatusChip } from "@/components/workspace";
import { useI18n } from "@/lib/i18n";
import { linkedReminderLists, remindersOfLists, useIncompleteReminders, workspaceDisplayName } from "@/lib/reminders";
import { readConsents, todoSettings, useSettingsSlice } from "@/lib/settings";
import { toggleRightPanel, useRightPanel, type StatusBarContext, type StatusChipProps, type StatusItem } from "@/lib/workspace";

interface ChipData {
  count: number | null;
  open: boolean;
}

function useRemindersChip(ctx: StatusBarContext): ChipData | null {
  const [todo] = useSettingsSlice(ctx.root, todoSettings, { displayName: workspaceDisplayName(ctx.root) });
  const consents = useQuery({
    queryKey: ["reminders", "consent"],
    queryFn: readConsents,
    enabled: ctx.isDesktop,
    retry: false,
    refetchOnWindowFocus: false,
    refetchInterval: 60_000,
  });
  const granted = consents.data?.reminders === "authorized";
  const query = useIncompleteReminders(ctx.isDesktop && granted, 60_000);
  const panel = useRightPanel();
  if (!ctx.isDesktop) return null;
  const count = query.error || consents.error || (consents.data !== undefined && !granted) ? null : remindersOfLists(query.data ?? [], linkedReminderLists({ todoGroups: todo.todoGroups })).length;
  return { count, open: panel === "todo" };
}

function RemindersChip({ data }: StatusChipProps<ChipData>) {
  const { t } = useI18n();
  const shown = data.count === null ? "–" : String(data.count);
  return (
    <StatusChip
      className="orv-statusbar__reminders"
      title={t("statusbar.reminders.title")}
      label={t("statusbar.reminders.aria", { count: shown })}
      onClick={() => toggleRightPanel("todo")}
      active={data.open}
    >
      <span aria-hidden="true">☑</span> <span className="orv-statusbar__remindersCount">{shown}</span>
    </StatusChip>
  );
}

export const remindersItem: StatusItem<ChipData> = {
  id: "reminders",
  side: "end",
  order: 30,
  useData: useRemindersChip,
  Chip: RemindersChip,
};
