// The shared workspace contract against the real bridge program, each check on a folder of its own.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, beforeEach, describe, it } from "vitest";

import { type RunningBridge, startBridge } from "../../../e2e/bridge-program";
import { saveBridgeConnection, setSecretKeySource } from "@/lib/client";
import { bridgeWorkspaceApi } from "./bridge";
import { WORKSPACE_CONTRACT } from "./contract";

let bridge: RunningBridge;
let base: string;
const roots = WORKSPACE_CONTRACT.map((_, i) => `check-${i}`);
const key = crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, ["encrypt", "decrypt"]);

beforeAll(async () => {
  base = mkdtempSync(join(tmpdir(), "orvane-contract-bridge-"));
  for (const r of roots) mkdirSync(join(base, r));
  bridge = await startBridge(roots.map((r) => join(base, r)));
});

afterAll(async () => {
  await bridge?.stop();
  rmSync(base, { recursive: true, force: true });
});

beforeEach(async () => {
  localStorage.clear();
  setSecretKeySource(() => key);
  await saveBridgeConnection({ url: bridge.url, token: bridge.token });
});

describe("the workspace contract over the bridge program", () => {
  WORKSPACE_CONTRACT.forEach((check, i) => {
    it(check.name, () => check.run(bridgeWorkspaceApi(join(base, roots[i])), { backend: "bridge" }), 30_000);
  });
});
