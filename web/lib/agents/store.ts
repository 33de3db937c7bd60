// The local copy of one of the hub's lists: read through its codec, written whole (a refused
// write leaves the previous list), the change announced to every view of the root.
import { dispatchStoreChange, jsonStorage, writeTolerant } from "@/lib/client";

export interface ListStore<T> {
  key: (root: string) => string;
  /** The stored list of a root; empty for no root or an unreadable copy. */
  read: (root: string) => T[];
  /** Stores the list and fires the change event; false when there is no root or storage refused it. */
  write: (root: string, list: readonly T[]) => boolean;
}

export function listStore<T>(prefix: string, coerce: (value: unknown) => T[], changed: string): ListStore<T> {
  const key = (root: string) => `${prefix}${root}`;
  return {
    key,
    read: (root) => (root ? coerce(jsonStorage.get(key(root))) : []),
    write(root, list) {
      if (!root || !writeTolerant(key(root), JSON.stringify(list))) return false;
      dispatchStoreChange(changed, root);
      return true;
    },
  };
}
