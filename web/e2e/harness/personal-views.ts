// Mounts the contacts panel over a list of generated contacts, and the bare React list of the same
// rows, and times each to its painted rows and a search keystroke to its repaint. (No JSX: see
// menu-shortcuts.ts.)
import { createElement, useState } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";

import { ContactsPanel } from "@/components/contacts";
import { type Contact, initials, searchContacts, secondLine } from "@/lib/contacts";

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
