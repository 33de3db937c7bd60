"use client";

import { Command } from "cmdk";

import { useI18n } from "@/lib/i18n";
import type { PaletteCommand } from "@/lib/palette";

import { PaletteShell } from "./PaletteShell";

export interface PaletteNote {
  relPath: string;
  name: string;
  snippet?: string;
}

export interface CommandPaletteProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  query: string;
  onQueryChange(query: string): void;
  /** The notes to show, already found and ordered. */
  notes: readonly PaletteNote[];
  /** The commands to show, already filtered and ordered. */
  commands: readonly PaletteCommand[];
  onOpenNote(relPath: string): void;
}

/** Cmd/Ctrl + K: runs one of the frame's commands or opens a note of the focused folder. */
export function CommandPalette({ open, onOpenChange, query, onQueryChange, notes, commands, onOpenNote }: CommandPaletteProps) {
  const { t } = useI18n();
  return (
    <PaletteShell
      letter="k"
      open={open}
      onOpenChange={onOpenChange}
      query={query}
      onQueryChange={onQueryChange}
      label={t("palette.command.label")}
      placeholder={t("palette.command.placeholder")}
    >
      {commands.length === 0 && notes.length === 0 && <div className="orv-palette__empty">{t("palette.command.empty")}</div>}
      {commands.length > 0 && (
        <Command.Group heading={t("palette.command.commandsHeading")}>
          {commands.map((c) => (
            <Command.Item
              key={c.id}
              value={`command:${c.id}`}
              className="orv-palette__item"
              onSelect={() => {
                onOpenChange(false);
                c.run();
              }}
            >
              {c.label}
            </Command.Item>
          ))}
        </Command.Group>
      )}
      {notes.length > 0 && (
        <Command.Group heading={t("palette.command.notesHeading")}>
          {notes.map((n) => (
            <Command.Item
              key={n.relPath}
              value={`note:${n.relPath}`}
              className="orv-palette__item orv-palette__note"
              onSelect={() => {
                onOpenChange(false);
                onOpenNote(n.relPath);
              }}
            >
              <span className="orv-palette__noteName">{n.name}</span>
              {n.snippet && <span className="orv-palette__snippet">{n.snippet}</span>}
            </Command.Item>
          ))}
        </Command.Group>
      )}
    </PaletteShell>
  );
}
