// Mounts the workspace shortcuts hook in a real page, recording what it does, for tests that
// press the application menu's accelerators in the desktop shell. (No JSX: the bundle is built
// for production, where the development JSX runtime is absent.)
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";

import { useWorkspaceShortcuts, type WorkspaceShortcutOptions } from "@/lib/workspace/shortcuts";
import { printDocument, type PrintableDocument } from "@/lib/workspace/print";

export interface Probe {
  log: string[];
  printable: PrintableDocument | null;
}

function Harness({ probe }: { probe: Probe }) {
  const options: WorkspaceShortcutOptions = {
    isDesktop: true,
    hasFocusedDocument: true,
    closeFocusedTab: () => probe.log.push("close-tab"),
    get printable() {
      return probe.printable;
    },
    print: (doc) => {
      probe.log.push(`print:${doc.kind}`);
      void printDocument(doc).then((outcome) => probe.log.push(`printed:${outcome}`));
    },
  };
  useWorkspaceShortcuts(options);
  return null;
}

/** Mounts the hook once; the returned probe collects its actions. */
export function mount(): Probe {
  const probe: Probe = { log: [], printable: null };
  const host = document.createElement("div");
  document.body.appendChild(host);
  flushSync(() => createRoot(host).render(createElement(Harness, { probe })));
  return probe;
}
