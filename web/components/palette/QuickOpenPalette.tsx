"use client";

import { Command } from "cmdk";

import { FileBadge } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import type { QuickOpenItem } from "@/lib/palette";

import { PaletteShell } from "./PaletteShell";

export interface QuickOpenPaletteProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  query: string;
  onQueryChange(query: string): void;
  /** The entries to show, already ranked and cut. */
  items: readonly QuickOpenItem[];
  /** The workspace has more than one folder: each row names its folder. */
  showFolder: boolean;
  onOpenItem(item: QuickOpenItem): void;
}

/** The path line of a row: the folder's name (when shown), " · ", and the parent folder of the path. */
export function quickOpenPathLine(item: QuickOpenItem, showFolder: boolean): string {
  const slash = item.relPath.lastIndexOf("/");
  const parent = slash < 0 ? "" : item.relPath.slice(0, slash);
  return [showFolder ? item.folderName : "", parent].filter(Boolean).join(" · ");
}

/** Cmd/Ctrl + O: jumps to any note or file of the workspace by a fuzzy match on its name and path. */
export function QuickOpenPalette({ open, onOpenChange, query, onQueryChange, items, showFolder, onOpenItem }: QuickOpenPaletteProps) {
  const { t } = useI18n();
  return (
    <PaletteShell
      letter="o"
      noShift
      open={open}
      onOpenChange={onOpenChange}
      query={query}
      onQueryChange={onQueryChange}
      label={t("palette.quickOpen.label")}
      placeholder={t("palette.quickOpen.placeholder")}
      className="orv-qopen"
    >
      {items.length === 0 && <div className="orv-palette__empty">{t("palette.quickOpen.empty")}</div>}
      {items.map((item) => {
        const line = quickOpenPathLine(item, showFolder);
        return (
          <Command.Item key={`${item.root}\0${item.relPath}`} value={`${item.root}\0${item.relPath}`} className="orv-palette__item orv-qopen__row" onSelect={() => onOpenItem(item)}>
            {/* a note shows the Markdown glyph, whatever its stem looks like */}
            <FileBadge kind={item.kind === "note" ? "markdown" : item.kind} name={item.kind === "note" ? "" : item.name} />
            <span className="orv-qopen__text">
              <span className="orv-qopen__name">{item.name}</span>
              {line && <span className="orv-qopen__path">{line}</span>}
            </span>
          </Command.Item>
        );
      })}
    </PaletteShell>
  );
}
