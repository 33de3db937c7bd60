"use client";
// The status bar's "Do now" chip: the number of items of the last agenda; a click opens the focus
// toast (which runs the agenda again).
import { agendaItems, refreshFocus, useFocusState } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";
import type { StatusChipProps, StatusItem } from "@/lib/workspace";

import { setFocusToastOpen, useFocusToastOpen } from "./toastState";

function FocusChip({ data }: StatusChipProps<number>) {
  const { t } = useI18n();
  const open = useFocusToastOpen();
  const label = t("statusbar.focus.aria", { count: data });
  return (
    <button
      type="button"
      className="orv-statusbar__chip orv-focus__chip"
      aria-label={label}
      title={label}
      aria-expanded={open}
      data-testid="focus-chip"
      onClick={() => {
        setFocusToastOpen(!open);
        if (!open) void refreshFocus();
      }}
    >
      {t("statusbar.focus.title")}
      {data > 0 ? <span className="orv-focus__count">{data}</span> : null}
    </button>
  );
}

export const focusItem: StatusItem<number> = {
  id: "agents.focus",
  side: "end",
  order: 33,
  useData: ({ root }) => {
    const { agenda } = useFocusState();
    return root ? agendaItems(agenda).length : null;
  },
  keepsBar: (n) => n > 0,
  Chip: FocusChip,
};
