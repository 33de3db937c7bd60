// The command palette's commands: the frame's declared actions that carry a label, in their
// palette order, filtered by the query against their labels.
import { type FrameAction, isApplePlatform } from "@/lib/workspace";

export interface PaletteCommand {
  id: string;
  label: string;
  run(): void;
}

const placeOf = (a: FrameAction) => a.paletteOrder ?? Number.MAX_SAFE_INTEGER;

/** The labelled actions that apply now, as commands, in palette order (then by id). */
export function paletteCommands(actions: readonly FrameAction[], label: (key: string) => string): PaletteCommand[] {
  const ctx = { target: null, apple: isApplePlatform() };
  return actions
    .filter((a) => a.labelKey && (a.enabled?.(ctx) ?? true))
    .sort((a, b) => placeOf(a) - placeOf(b) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0))
    .map((a) => ({ id: a.id, label: label(a.labelKey!), run: () => a.run(ctx) }));
}

/** All commands for a blank query; else those whose label holds the query, case-insensitively. */
export function filterCommands(commands: readonly PaletteCommand[], query: string): PaletteCommand[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...commands];
  return commands.filter((c) => c.label.toLowerCase().includes(q));
}
