"use client";

import { useEffect, useMemo, useState } from "react";

import { statusItems, useRegistry, type StatusBarContext, type StatusItem, type StatusPopover } from "@/lib/workspace/frame";

export interface StatusBarProps {
  root: string;
  isDesktop: boolean;
  /** The items to lay out; the registered ones unless given (tests). */
  items?: readonly StatusItem[];
  /** The clock, for tests. */
  now?: () => number;
}

/**
 * The window's foot: the registered items' chips, the start group left and the end group right.
 * Shown on the desktop, and in a browser while some item keeps it; one popover open at a time,
 * closed by Escape.
 */
export function StatusBar({ items, ...props }: StatusBarProps) {
  const registered = useRegistry(statusItems);
  const list = items ?? registered;
  // The items' data hooks run in a fixed order, so a changed list mounts the bar afresh.
  const key = useMemo(() => list.map((i) => i.id).join("\u0000") + `\u0001${statusItems.version()}`, [list]);
  return <Bar key={key} items={list} {...props} />;
}

function Bar({ root, isDesktop, items, now: clock }: Omit<StatusBarProps, "items"> & { items: readonly StatusItem[] }) {
  const [open, setOpen] = useState<string | null>(null);
  const ctx: StatusBarContext = { root, isDesktop, now: (clock ?? Date.now)() };
  const data = items.map((item) => item.useData(ctx));

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(null);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open]);

  const shown = items.map((item, i) => ({ item, data: data[i] })).filter((x) => x.data != null);
  if (!isDesktop && !shown.some(({ item, data }) => item.keepsBar?.(data) ?? false)) return null;

  const popover = (id: string): StatusPopover => ({
    open: open === id,
    toggle: () => setOpen((cur) => (cur === id ? null : id)),
    close: () => setOpen(null),
  });
  const side = (s: StatusItem["side"]) =>
    shown
      .filter(({ item }) => item.side === s)
      .map(({ item, data }) => {
        const Chip = item.Chip;
        return <Chip key={item.id} data={data} ctx={ctx} popover={popover(item.id)} />;
      });

  return (
    <footer className="orv-statusbar">
      <div className="orv-statusbar__group">{side("start")}</div>
      <div className="orv-statusbar__group orv-statusbar__group--end">{side("end")}</div>
    </footer>
  );
}
