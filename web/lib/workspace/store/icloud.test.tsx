import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it } from "vitest";

import { installFakeShell } from "@/lib/client/testing";

import { useIcloudAvailable } from "./useWorkspaceStore";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
afterEach(() => void delete window.__ORVANE__);

it.each([
  ["a location", "/home/u/Library/Mobile Documents/iCloud~orvane", true],
  ["none (Linux)", null, false],
])("offers the iCloud folder only when the desktop answers %s", async (_, answer, offered) => {
  installFakeShell(async (cmd) => (cmd === "icloud_workspace_root" ? answer : null));
  let seen: boolean | null = null;
  function Probe() {
    seen = useIcloudAvailable(true);
    return null;
  }
  const root = createRoot(document.createElement("div"));
  await act(async () => root.render(<Probe />));
  expect(seen).toBe(offered);
  act(() => root.unmount());
});
