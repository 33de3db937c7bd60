// Mounts the contacts panel over a list of generated contacts, and the bare React list of the same
// rows, and times each to its painted rows and a search keystroke to its repaint; and the to-do
// panel with one group of generated reminders expanded, against a bare React list of the same rows.
// (No JSX: see menu-shortcuts.ts.)
import { QueryClientProvider } from "@tanstack/react-query";
import { createElement, useState } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";

import { ContactsPanel } from "@/components/contacts";
import { TodoPanel } from "@/components/reminders";
import { createQueryClient } from "@/lib/client";
import { type Contact, initials, searchContacts, secondLine } from "@/lib/contacts";
import { priorityName, reminderKeys, type Reminder } from "@/lib/reminders";

const GIVEN = ["Minji", "Jun", "Ada", "Grace", "Linus", "Yuki", "Hana", "Omar", "Lena", "Tariq"];
const FAMILY = ["Kim", "Lee", "Park", "Lovelace", "Hopper", "Sato", "Tanaka", "Haddad", "Novak", "Silva"];

/** `n` contacts, each with a phone and an e-mail, every fifth with an organisation. */
export function contacts(n: number): Contact[] {
  return Array.from({ length: n }, (_, i) => {
    const name = `${GIVEN[i % 10]} ${FAMILY[Math.floor(i / 10) % 10]} ${i}`;
    return {
      id: `c${i}`,
      displayName: name,
      ...(i % 5 === 0 ? { organization: `Company ${i % 97}` } : {}),
      phones: [{ label: "mobile", value: `+82 10-${String(1000 + (i % 9000)).padStart(4, "0")}-${String(i).padStart(4, "0")}` }],
      emails: [{ label: "work", value: `person${i}@example.org` }],
    };
  });
}

const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

let setQuery: ((q: string) => void) | null = null;

function Bare({ list }: { list: Contact[] }) {
  const [query, set] = useState("");
  setQuery = set;
  const shown = searchContacts(list, query);
  return createElement(
    "div",
    { style: { display: "flex", flexDirection: "column", height: "100%" } },
    createElement("input", { value: query, readOnly: true }),
    createElement(
      "ul",
      { style: { listStyle: "none", margin: 0, padding: 0, overflowY: "auto", flex: 1 } },
      shown.map((c) =>
        createElement(
          "li",
          { key: c.id, style: { display: "flex", gap: 8, padding: "6px 8px" } },
          createElement("span", null, initials(c.displayName)),
          createElement("div", null, createElement("div", null, c.displayName), createElement("div", null, secondLine(c))),
        ),
      ),
    ),
  );
}

let root: Root | null = null;
let box: HTMLElement | null = null;
let which: "panel" | "bare" = "panel";

/** Mounts the panel (or the bare list) on `n` contacts; answers the ms to the painted rows. */
export async function open(kind: "panel" | "bare", n: number): Promise<{ ms: number; rows: number }> {
  which = kind;
  const list = contacts(n);
  box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;z-index:10;background:#fff;display:flex";
  document.body.append(box);
  root = createRoot(box);
  const noop = async () => {};
  const start = performance.now();
  flushSync(() =>
    root!.render(
      kind === "panel"
        ? createElement(ContactsPanel, {
            contacts: list,
            loading: false,
            error: null,
            isDesktop: true,
            onClose() {},
            onSelect() {},
            onSaveContact: noop,
            onDeleteContact: noop,
            saving: false,
            deleting: false,
            mutationError: null,
            permissionStatus: "authorized",
          })
        : createElement(Bare, { list }),
    ),
  );
  void box.offsetHeight;
  await frame();
  return { ms: performance.now() - start, rows: box.querySelectorAll("li").length };
}

/** Types `query` into the open view's search as one keystroke; answers the ms to the repaint. */
export async function type(query: string): Promise<{ ms: number; rows: number }> {
  const start = performance.now();
  if (which === "panel") {
    const input = box!.querySelector<HTMLInputElement>(".orv-contacts__search")!;
    const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    flushSync(() => {
      set.call(input, query);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
  } else flushSync(() => setQuery!(query));
  void box!.offsetHeight;
  await frame();
  return { ms: performance.now() - start, rows: box!.querySelectorAll("li").length };
}

export function close(): void {
  root?.unmount();
  box?.remove();
  root = null;
  box = null;
}

const GROUP = "Work";
const MARKS = { low: "!", medium: "!!", high: "!!!" } as const;

/** `n` open reminders of one list: every third with a due date, every fourth with a priority. */
export function reminders(n: number): Reminder[] {
  return Array.from({ length: n }, (_, i) => ({
    id: `r${i}`,
    title: `To-do number ${i}: ${GIVEN[i % 10]} ${FAMILY[Math.floor(i / 10) % 10]}`,
    completed: false,
    listName: GROUP,
    ...(i % 3 === 0 ? { dueIso: new Date(Date.UTC(2026, i % 12, 1 + (i % 28), 9)).toISOString() } : {}),
    ...(i % 4 === 0 ? { priority: [1, 5, 9][i % 3] } : {}),
  }));
}

const DUE_DAY = new Intl.DateTimeFormat("ko-KR", { month: "numeric", day: "numeric" });

/** The bare list: the same row markup (check, priority marks, title, due day, label, note and delete buttons) without the panel's state. */
function BareTodo({ list }: { list: Reminder[] }) {
  const button = (className: string, label: string, text: string) => createElement("button", { type: "button", className, "aria-label": label, title: label }, text);
  return createElement(
    "div",
    { className: "orv-todo" },
    createElement(
      "ul",
      { className: "orv-todo__list" },
      list.map((r) => {
        const prio = priorityName(r.priority);
        return createElement(
          "li",
          { key: r.id, className: "orv-todo__item", title: r.notes },
          createElement(
            "div",
            { className: "orv-todo__row" },
            button("orv-todo__check", "Mark as complete", "☐"),
            prio ? createElement("span", { className: `orv-todo__prio orv-todo__prio--${prio}`, title: prio, "aria-label": prio }, MARKS[prio]) : null,
            createElement("span", { className: "orv-todo__title", title: "Double-click to edit" }, r.title),
            r.dueIso ? button("orv-todo__due", "Change the due date", DUE_DAY.format(new Date(r.dueIso))) : button("orv-todo__btn", "Add a due date", "📅"),
            button("orv-todo__btn", "Labels", "#"),
            button("orv-todo__btn", "Add a note", "✎"),
            button("orv-todo__btn", "Delete", "✕"),
          ),
        );
      }),
    ),
  );
}

/** Mounts the to-do panel with its one group of `n` reminders expanded (or the bare list); answers the ms to the painted rows. */
export async function openTodo(kind: "panel" | "bare", n: number): Promise<{ ms: number; rows: number }> {
  const list = reminders(n);
  box = document.createElement("div");
  box.style.cssText = "position:fixed;top:0;right:0;bottom:0;width:360px;z-index:10;background:#fff;display:flex;flex-direction:column;overflow:auto";
  document.body.append(box);
  root = createRoot(box);
  // the group's list is in the cache already, as after its query answered
  const queryClient = createQueryClient();
  queryClient.setQueryData(reminderKeys.list(GROUP), list);
  const start = performance.now();
  flushSync(() =>
    root!.render(
      kind === "panel"
        ? createElement(
            QueryClientProvider,
            { client: queryClient },
            createElement(TodoPanel, {
              groups: [GROUP],
              isDesktop: true,
              open: true,
              onAddGroup() {},
              onRemoveGroup() {},
              labelsOf: () => [],
              onSetLabels() {},
              allLabels: [],
            }),
          )
        : createElement(BareTodo, { list }),
    ),
  );
  void box.offsetHeight;
  await frame();
  return { ms: performance.now() - start, rows: box.querySelectorAll("li").length };
}
