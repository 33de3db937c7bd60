// A React root for a component test file: made on a fresh host in the document when a case first
// renders or asks for the host, and taken down after each case with everything the case left in
// the document.
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface ReactRoot {
  /** The element the root renders into. */
  readonly host: HTMLElement;
  /** Renders `node` and lets its effects run. */
  render(node: ReactNode): Promise<void>;
  /** Unmounts what is shown now; the next render starts a new root on the same host. */
  unmount(): void;
}

/** Call once at the top of a test file (it registers the clean-up after each case). */
export function reactRoot(): ReactRoot {
  let host: HTMLElement | null = null;
  let root: Root | null = null;
  const hostNow = () => {
    if (!host) {
      host = document.createElement("div");
      document.body.append(host);
    }
    return host;
  };
  const unmount = () => {
    const shown = root;
    root = null;
    if (shown) act(() => shown.unmount());
  };
  afterEach(() => {
    unmount();
    host = null;
    document.body.innerHTML = "";
  });
  return {
    get host() {
      return hostNow();
    },
    async render(node) {
      root ??= createRoot(hostNow());
      const current = root;
      await act(async () => current.render(node));
    },
    unmount,
  };
}
