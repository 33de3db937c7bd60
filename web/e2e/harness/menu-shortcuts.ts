// Mounts the workspace shortcuts hook in a real page, with the terminal's claim on the keys as the
// terminal registers it, recording what it does, for tests that press the application menu's
// accelerators in the desktop shell. (No JSX: the bundle is built
// for production, where the development JSX runtime is absent.)
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";

import { TERMINAL_KEY_OWNER } from "@/lib/terminal";
import { printDocument, registerKeyOwner, useWorkspaceActions, useWorkspaceShortcuts, type PrintableDocument, type WorkspaceActionsState } from "@/lib/workspace";

export interface Probe {
  log: string[];
  printable: PrintableDocument | null;
}

function Harness({ probe }: { probe: Probe }) {
  const state: WorkspaceActionsState = {
    hasFocusedDocument: true,
    splitFocused: () => {},
    closeFocusedTab: () => probe.log.push("close-tab"),
    get printable() {
      return probe.printable;
    },
    print: (doc: PrintableDocument) => {
      probe.log.push(`print:${doc.kind}`);
      void printDocument(doc).then((outcome) => probe.log.push(`printed:${outcome}`));
    },
  };
  useWorkspaceShortcuts({ isDesktop: true });
  useWorkspaceActions(state);
  return null;
}

/** Mounts the hook once; the returned probe collects its actions. */
export function mount(): Probe {
  const probe: Probe = { log: [], printable: null };
  registerKeyOwner(TERMINAL_KEY_OWNER);
  const host = document.createElement("div");
  document.body.appendChild(host);
  flushSync(() => createRoot(host).render(createElement(Harness, { probe })));
  return probe;
}
