// Views that want the keyboard first (a view that runs its own line editing, say). While the
// focus is inside one, the window's capture-phase shortcuts leave their keys to it, and the
// application menu's accelerators it names go on to it as the keys they were instead of running
// their menu items. A document kind whose view takes the keys also says so for its whole pane
// (`DocumentKind.ownsKeys`).
import { createRegistry } from "./registry";

export interface KeyOwner {
  id: string;
  /** The view's element, found from the focus (or a key's target) with `closest`. */
  selector: string;
  /** The menu accelerators (Ctrl + these letters) it takes for itself. */
  menuKeys?: readonly string[];
}

export const keyOwners = createRegistry<KeyOwner>();

export function registerKeyOwner(owner: KeyOwner): () => void {
  return keyOwners.register(owner);
}

/** The registered view that `target` is inside, with its element; null when none. */
export function keyOwnerAt(target: EventTarget | null): { owner: KeyOwner; element: Element } | null {
  if (!(target instanceof Element)) return null;
  for (const owner of keyOwners.list()) {
    const element = target.closest(owner.selector);
    if (element) return { owner, element };
  }
  return null;
}

/** Whether `target` is inside a view that wants the keys first. */
export const insideKeyOwner = (target: EventTarget | null): boolean => keyOwnerAt(target) !== null;
