// Actions, declared once as data: an id, the dictionary key of its label, a key binding, an
// application-menu event, when it applies and what it does. The window's shortcuts and the menu
// events read this list (see ../shortcuts), and so do the palettes. A feature whose view holds
// the state an action needs registers it while the view is mounted (`useAction`), so a key whose
// view is not there is left to the page.
import { useEffect, useRef } from "react";

import type { ShortcutId } from "../shortcuts/keys";
import { byOrder, createRegistry } from "./registry";

export interface ActionContext {
  /** The key event's target; null for menu events and the palettes. */
  target: EventTarget | null;
  /** Cmd is the primary modifier (Apple platforms) rather than Ctrl. */
  apple: boolean;
}

export interface FrameAction {
  id: string;
  /** The dictionary key of its label; a labelled action is a command of the command palette. */
  labelKey?: string;
  /** Its place among the command palette's commands, lowest first (unplaced ones last, by id). */
  paletteOrder?: number;
  /** The key binding: a chord of the shortcut table. */
  shortcut?: ShortcutId;
  /**
   * The application menu's event (desktop), and its item's accelerator (Ctrl + `accelerator`): a
   * focused view that takes that key for itself (`registerKeyOwner`) gets the key instead, as the
   * accelerator took it from the view.
   */
  menu?: { event: string; accelerator?: string };
  /** Among the actions of one key or event, the lowest order is asked first. */
  order?: number;
  /** Whether it applies now; absent means always. */
  enabled?(ctx: ActionContext): boolean;
  run(ctx: ActionContext): void;
}

export const actions = createRegistry<FrameAction>(byOrder);

export function registerAction(action: FrameAction): () => void {
  return actions.register(action);
}

/** The first action that `bound` selects and that applies now. */
export function applicableAction(bound: (a: FrameAction) => boolean, ctx: ActionContext): FrameAction | undefined {
  return actions.list().find((a) => bound(a) && (a.enabled?.(ctx) ?? true));
}

/**
 * Registers the actions for as long as the calling component is mounted. `make` is called once;
 * the actions it returns should read changing state through refs or stores (see `useLatest`).
 */
export function useActions(make: () => readonly FrameAction[]): void {
  const once = useRef(make);
  useEffect(() => {
    const offs = once.current().map(registerAction);
    return () => offs.forEach((off) => off());
  }, []);
}

/** A ref that always holds the latest value, for actions that read render state. */
export function useLatest<T>(value: T): { readonly current: T } {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}
