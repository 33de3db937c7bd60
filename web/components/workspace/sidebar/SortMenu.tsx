"use client";

import { useI18n } from "@/lib/i18n";
import { DEFAULT_ORDER, type SortOrder, type TreeSort } from "@/lib/workspace/sidebar";

import { Menu, type MenuEntry } from "./Menu";

const ORDERS: Array<{ label: string; order: SortOrder }> = [
  { label: "sidebar.sort.nameAsc", order: { key: "name", dir: "asc" } },
  { label: "sidebar.sort.nameDesc", order: { key: "name", dir: "desc" } },
  { label: "sidebar.sort.dateDesc", order: { key: "date", dir: "desc" } },
  { label: "sidebar.sort.dateAsc", order: { key: "date", dir: "asc" } },
];

/** The trees' sort orders, one group for folders and one for files; the current ones ticked. */
export function SortMenu({ x, y, sort, onChange, onClose }: { x: number; y: number; sort: TreeSort; onChange(s: TreeSort): void; onClose(): void }) {
  const { t } = useI18n();
  const group = (part: "folders" | "files", heading: string): MenuEntry[] => [
    { node: <div className="orv-menu__heading">{t(heading)}</div> },
    ...ORDERS.map(({ label, order }) => {
      const current = sort[part] ?? DEFAULT_ORDER;
      const on = current.key === order.key && current.dir === order.dir;
      return { label: `${on ? "✓ " : ""}${t(label)}`, onSelect: () => onChange({ ...sort, [part]: order }) };
    }),
  ];
  return (
    <Menu
      x={x}
      y={y}
      width={220}
      height={300}
      className="orv-sortmenu"
      entries={[...group("folders", "sidebar.sort.folders"), "separator", ...group("files", "sidebar.sort.files")]}
      onClose={onClose}
    />
  );
}
