// Steps the desktop cases share: opening a workspace folder the way a start with stored local
// storage does, reloading the page, waiting for an element to show, placing the caret in the note
// editor and calling a command from the page.
import { inPage, type Session, until } from "./webdriver";

/** Local-storage entries to write before a reload; a null value removes the entry. */
export type Storage = Record<string, string | null>;

/** The entry that restores `tabs` as the folder's open documents; the last is active unless `active` says. */
export function openDocs(root: string, tabs: string[], active = tabs[tabs.length - 1]): Storage {
  return { [`orvane:opendocs:${root}`]: JSON.stringify({ tabs, active }) };
}

/** Writes `storage`, reloads the page and waits until it has mounted again. */
export async function reload(s: Session, storage: Storage = {}): Promise<void> {
  await s.execute(
    `for (const [key, value] of Object.entries(arguments[0])) {
       if (value === null) localStorage.removeItem(key);
       else localStorage.setItem(key, value);
     }
     location.reload(); return true;`,
    [storage],
  );
  await new Promise((r) => setTimeout(r, 300));
  await s.waitForPage();
}

/** Answers whether an element matching `css` showed within `ms`. */
export const shows = (s: Session, css: string, ms?: number) =>
  until(
    () => s.execute<boolean>("return !!document.querySelector(arguments[0])", [css]),
    (v) => v,
    ms,
  );

export interface FolderStart {
  /** Documents open in tabs, the last active unless `active` names another. */
  tabs?: string[];
  active?: string;
  /** Other local-storage entries for the start. */
  storage?: Storage;
  /** An element to wait for once the page has mounted (for `ms`, 10 s unless given). */
  shows?: string;
  ms?: number;
  /** Whether the agent inbox's analysis is due on opening; otherwise it counts as run just now (cases about other things). */
  inboxDue?: boolean;
}

/** The agent inbox of `root` as analysed just now: no analysis on opening. */
export const inboxAnalysedNow = (root: string): Storage => ({
  [`orvane:agent-inbox:${root}`]: JSON.stringify({ suggestions: [], lastRunAt: new Date().toISOString() }),
});

/** Opens `root` as the only workspace folder, as a start with it stored does, and waits for the page. */
export async function openFolder(s: Session, root: string, start: FolderStart = {}): Promise<void> {
  await reload(s, {
    "orvane:workspace-root": root,
    "orvane:workspace-tabs": JSON.stringify([root]),
    ...(start.tabs ? openDocs(root, start.tabs, start.active) : {}),
    ...(start.inboxDue ? {} : inboxAnalysedNow(root)),
    ...start.storage,
  });
  if (start.shows) await shows(s, start.shows, start.ms);
}

/** Puts the caret at the end of the last paragraph of the note editor (the one inside `scope`, when given). */
export const caretToEnd = (s: Session, scope = "") =>
  s.execute(
    `const p = [...document.querySelectorAll(arguments[0])].pop();
     const r = document.createRange(); r.selectNodeContents(p); r.collapse(false);
     const s = getSelection(); s.removeAllRanges(); s.addRange(r); return true;`,
    [`${scope} .orv-editor .bn-inline-content`.trim()],
  );

/** Calls a back-end command from the page; its value, or `{ thrown }` with the error's text. */
export const invoke = <T>(s: Session, cmd: string, args: object) =>
  inPage<T>(s, `return await window.__ORVANE__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)});`);
