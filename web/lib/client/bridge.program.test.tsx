// The client layer's bridge rules against the real bridge program on loopback.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { type RunningBridge, startBridge } from "../../e2e/bridge-program";
import { BridgeError, bridgeRequest, listBridgeRoots, saveBridgeConnection } from "./bridge";
import { setSecretKeySource } from "./sealed";
import { type BridgeConnectionState, CONNECT_FAILED, useBridgeConnection } from "./useBridgeConnection";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let bridge: RunningBridge;
let root: string;
const key = crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, ["encrypt", "decrypt"]);

beforeAll(async () => {
  root = mkdtempSync(join(tmpdir(), "orvane-bridge-client-"));
  writeFileSync(join(root, "Hello.md"), "# Hello\n");
  bridge = await startBridge([root]);
});

afterAll(async () => {
  await bridge?.stop();
  rmSync(root, { recursive: true, force: true });
});

beforeEach(async () => {
  localStorage.clear();
  setSecretKeySource(() => key);
  await saveBridgeConnection({ url: `${bridge.url}//`, token: ` ${bridge.token} ` });
});

async function failure(p: Promise<unknown>): Promise<{ status: number; message: string }> {
  try {
    await p;
  } catch (e) {
    expect(e).toBeInstanceOf(BridgeError);
    return { status: (e as BridgeError).status, message: (e as Error).message };
  }
  throw new Error("expected a failure");
}

describe("against the bridge program", () => {
  it("lists the granted roots with the token, and fails with the bare status without it", async () => {
    const roots = await listBridgeRoots(`${bridge.url}/`, ` ${bridge.token}`);
    expect(roots).toHaveLength(1);
    expect(roots[0].path.endsWith(root.split("/").pop()!)).toBe(true);
    await expect(listBridgeRoots(bridge.url, "wrong")).rejects.toThrow(/^bridge 401$/);
  });

  it("reads answers as JSON, 204 as nothing, and other statuses as bridge + status + text", async () => {
    const notes = await bridgeRequest<Array<{ relPath: string }>>("/api/notes", { query: { root } });
    expect(notes.map((n) => n.relPath)).toEqual(["Hello.md"]);
    const body = { root, relPath: "New note.md", markdown: "# New\n", sidecar: "{}" };
    await expect(bridgeRequest("/api/note", { method: "POST", body })).resolves.toBeUndefined();
    expect(await failure(bridgeRequest("/api/note", { method: "POST", body }))).toEqual({
      status: 409,
      message: "bridge 409: note already exists: New note.md",
    });
    const read = await bridgeRequest("/api/note", { query: { root, relPath: "New note.md" } });
    expect(read).toEqual({ markdown: "# New\n", sidecar: "{}" });
    expect(await failure(bridgeRequest("/api/notes", { query: { root: "/" } }))).toEqual({
      status: 403,
      message: "bridge 403: root not granted: /",
    });
    expect((await failure(bridgeRequest("/api/note", { query: { root, relPath: "../x.md" } }))).status).toBe(400);
  });
});

describe("the bridge connection hook", () => {
  it("connects, lists the roots, keeps the connection for the next page, and disconnects", async () => {
    localStorage.clear();
    let state!: BridgeConnectionState;
    function Probe() {
      state = useBridgeConnection();
      return null;
    }
    const el = document.createElement("div");
    const root = createRoot(el);
    await act(async () => root.render(<Probe />));
    expect(state.config).toBeNull();

    await act(async () => {
      await expect(state.connect(bridge.url, "not the token")).rejects.toThrow(/^bridge 401$/);
    });
    expect(state.error).toBe(CONNECT_FAILED);
    expect(localStorage.getItem("orvane:bridge")).toBeNull();

    await act(async () => {
      await state.connect(`${bridge.url}/`, bridge.token);
    });
    expect(state.error).toBeNull();
    expect(state.config).toEqual({ url: bridge.url, token: bridge.token });
    expect(state.roots).toHaveLength(1);

    // A later page finds the connection and asks for the roots itself.
    act(() => root.unmount());
    const again = createRoot(document.createElement("div"));
    await act(async () => again.render(<Probe />));
    await expect.poll(() => state.roots.length).toBe(1);
    act(() => state.disconnect());
    expect(state.config).toBeNull();
    expect(localStorage.getItem("orvane:bridge")).toBeNull();
    act(() => again.unmount());
  });
});
