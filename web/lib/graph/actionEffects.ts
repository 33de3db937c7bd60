// The effects of an object action in the workspace: a new note, text appended to a note, a new
// reminder. Their fields are rendered from templates that a model may have written, so every
// path is checked to stay inside the workspace before anything is written.
import { remindersClient, type RemindersClient } from "@/lib/reminders";
import { getWorkspaceApi, type WorkspaceApi } from "@/lib/workspace";

import type { ActionEffect } from "./objectActions";

/** An effect with every field rendered to text (absent fields stay absent). */
export type RenderedEffect = ActionEffect;

/** The note writes the effects use: the workspace client's. */
export type NotesService = Pick<WorkspaceApi, "createNote" | "readNote" | "saveNote">;

export interface EffectServices {
  notes: (root: string) => NotesService;
  reminders: Pick<RemindersClient, "create">;
  /** The time stamped on saved notes. */
  now?: () => Date;
}

export function defaultEffectServices(): EffectServices {
  return { notes: getWorkspaceApi, reminders: remindersClient };
}

export const MUST_BE_RELATIVE = "invalid path: must be relative";
export const TRAVERSAL = "invalid path: parent-dir traversal not allowed";

/** Throws the workspace's own path error unless `path` stays inside the workspace. */
export function checkInsideWorkspace(path: string): void {
  if (/^[/\\]/.test(path) || /^[A-Za-z]:/.test(path)) throw new Error(MUST_BE_RELATIVE);
  if (path.includes("\u0000") || path.split(/[/\\]/).some((s) => s.trim() === "..")) throw new Error(TRAVERSAL);
}

/** What the effects add to the action's result. */
export interface EffectsOutcome {
  effects: string[];
  wrote: string[];
  remindersChanged: boolean;
}

const given = (v: string | undefined): v is string => v !== undefined && v.trim() !== "";

/** Carries out the effects in order; an effect missing its required fields is skipped, a failing one rejects. */
export async function runEffects(services: EffectServices, root: string, effects: readonly RenderedEffect[], out: EffectsOutcome): Promise<void> {
  const now = () => (services.now ?? (() => new Date()))().toISOString();
  for (const e of effects) {
    if (e.kind === "createNote") {
      if (!given(e.title)) continue;
      const folder = e.folder ?? "";
      checkInsideWorkspace(folder);
      const notes = services.notes(root);
      const entry = await notes.createNote(e.title, folder === "" ? undefined : folder);
      if (e.body !== undefined && e.body !== "") {
        const doc = await notes.readNote(entry.relPath);
        await notes.saveNote({
          relPath: entry.relPath,
          meta: { ...doc.meta, updated: now() },
          markdownBody: e.body,
          blocks: [],
          header: doc.header ?? null,
        });
      }
      out.wrote.push(entry.relPath);
      out.effects.push(`created note "${entry.relPath}"`);
    } else if (e.kind === "appendToNote") {
      if (!given(e.note) || e.text === undefined || e.text === "") continue;
      checkInsideWorkspace(e.note);
      const notes = services.notes(root);
      const doc = await notes.readNote(e.note);
      const body = doc.markdownBody.endsWith("\n") ? doc.markdownBody : `${doc.markdownBody}\n`;
      await notes.saveNote({
        relPath: e.note,
        meta: { ...doc.meta, updated: now() },
        markdownBody: body + e.text,
        blocks: [],
        header: doc.header ?? null,
      });
      out.wrote.push(e.note);
      out.effects.push(`appended to "${e.note}"`);
    } else {
      if (!given(e.title)) continue;
      await services.reminders.create({
        listName: e.list ?? "",
        title: e.title,
        ...(given(e.due) ? { dueIso: e.due } : {}),
        ...(given(e.notes) ? { notes: e.notes } : {}),
      });
      out.remindersChanged = true;
      out.effects.push(`added reminder "${e.title}"`);
    }
  }
}
