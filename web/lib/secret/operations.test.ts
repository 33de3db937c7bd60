// The secret-note operations over a workspace whose notes are real file texts (the note codec
// writes and reads them): what lands on disk, what the cache and the link index hold, the unlock
// entries, the errors, and the unlock store's keys.
import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it, vi } from "vitest";

import {
  buildLinkIndex,
  fanOutRename,
  readNote,
  registerNoteSeal,
  registerReferenceStore,
  serializeNote,
  textHash,
  workspaceKeys,
  type LinkIndex,
  type NoteDocument,
} from "@/lib/workspace";

import { parseEnvelope, SECRET_NOTICE } from "./envelope";
import { SECRET_SEAL } from "./form";
import * as ops from "./operations";
import { applyUnlockPathChange, clearUnlocks, getUnlockEntry, unlockKey } from "./store";

// the frame knows secret notes by the seal the feature registers in the window
registerNoteSeal(SECRET_SEAL);

const disk = new Map<string, { markdown: string; sidecar: string }>();

// notes kept as the texts the codec writes (read lazily: the codec is imported below)
vi.mock("@/lib/workspace/api", async (actual) => ({
  ...(await actual<object>()),
  getWorkspaceApi: () => ({
    readNote: async (relPath: string) => {
      const f = disk.get(relPath);
      if (!f) throw new Error(`not found: ${relPath}`);
      return readNote(relPath, relPath.replace(/\.md$/, ""), f.markdown, f.sidecar);
    },
    saveNote: async (note: Parameters<typeof serializeNote>[0] & { relPath: string }) => void disk.set(note.relPath, serializeNote(note)),
  }),
}));

const passkey = vi.hoisted(() => ({ prf: new Uint8Array(32).fill(9), cancel: false }));
vi.mock("./passkey", async (actual) => {
  const real = await actual<typeof import("./passkey")>();
  const cancelled = () => new real.SecretPasskeyError(real.PASSKEY_CANCELLED);
  return {
    ...real,
    registerPasskey: async () => {
      if (passkey.cancel) throw cancelled();
      return { credentialId: "Y3JlZA==", prfSalt: "c2FsdA==", prfOutput: passkey.prf, transports: ["internal"] };
    },
    assertPasskey: async () => {
      if (passkey.cancel) throw cancelled();
      return passkey.prf;
    },
  };
});

const R = "/ws";
const BODY = "# Plan\n\nMeet at [[Dock]] at nine.\n";
const BLOCKS = [{ id: "b1", type: "heading", content: "Plan" }];
const file = (p = "Plan.md") => disk.get(p)!.markdown;
const envelopeOnDisk = (p = "Plan.md") => parseEnvelope(readNote(p, "Plan", file(p), null).markdownBody)!;

let qc: QueryClient;
beforeEach(() => {
  disk.clear();
  clearUnlocks();
  localStorage.clear();
  passkey.cancel = false;
  qc = new QueryClient();
  disk.set(
    "Plan.md",
    serializeNote({ meta: { id: "n1", title: "Plan", created: "c", updated: "u", extra: { tags: ["x"] } }, markdownBody: BODY, blocks: BLOCKS }),
  );
  disk.set("Dock.md", serializeNote({ meta: { id: "n2", title: "Dock", created: "c", updated: "u" }, markdownBody: "dock\n", blocks: [] }));
});

/** The link index as the cache would build it from the files on disk. */
const indexFromDisk = (): LinkIndex =>
  buildLinkIndex(
    [...disk].map(([relPath, f]) => ({ relPath, name: relPath.replace(/\.md$/, ""), modifiedMs: 1, downloaded: true, text: f.markdown })),
  );

describe("converting and unlocking", () => {
  it("writes the notice and one envelope with no plaintext, and unlocks to the same body and blocks", async () => {
    await ops.convertToSecret(qc, R, "Plan.md", "pass");
    const text = file();
    expect(text).toMatch(/^---\nid: n1\ntitle: Plan\ncreated: c\nupdated: .+\ntags:\n {2}- x\nsecret: v1\n---\n\n/);
    const body = readNote("Plan.md", "Plan", text, null).markdownBody;
    expect(body.startsWith(`${SECRET_NOTICE}\n\n\`\`\`orvane-secret\n`)).toBe(true);
    expect(body.match(/```orvane-secret/g)).toHaveLength(1);
    expect(body.endsWith("\n```\n")).toBe(true);
    expect(text).not.toMatch(/Meet|Dock|nine/);
    expect(JSON.parse(disk.get("Plan.md")!.sidecar)).toMatchObject({ blocks: [] });
    expect(getUnlockEntry(R, "Plan.md")?.payload).toEqual({ markdownBody: BODY, blocks: BLOCKS });

    clearUnlocks();
    await expect(ops.unlockWithPassword(R, "Plan.md", "wrong")).rejects.toThrow("Wrong password or corrupted secret note.");
    expect(getUnlockEntry(R, "Plan.md")).toBeUndefined();
    await ops.unlockWithPassword(R, "Plan.md", "pass");
    expect(getUnlockEntry(R, "Plan.md")?.payload).toEqual({ markdownBody: BODY, blocks: BLOCKS });
    expect(getUnlockEntry(R, "Plan.md")?.meta.extra).toEqual({ tags: ["x"], secret: "v1" });
    // the index built from the files keeps no text and no links of it
    const index = indexFromDisk();
    expect([index.notes["Plan.md"]?.textLength, index.notes["Plan.md"]?.textHash]).toEqual([0, textHash("")]);
    expect(index.backlinks["Dock.md"] ?? []).toEqual([]);
  });

  it("refuses a note that is already secret, and unlocking a note without an envelope", async () => {
    await ops.convertToSecret(qc, R, "Plan.md", "pass");
    const before = file();
    await expect(ops.convertToSecret(qc, R, "Plan.md", "other")).rejects.toThrow("This note is already a secret note.");
    expect(file()).toBe(before);
    await expect(ops.unlockWithPassword(R, "Dock.md", "pass")).rejects.toThrow("This is not a valid secret note.");
    await expect(ops.unlockWithPasskey(R, "Plan.md")).rejects.toThrow("No passkey is registered for this note.");
  });
});

describe("an unlocked note", () => {
  beforeEach(() => ops.convertToSecret(qc, R, "Plan.md", "pass"));

  it("saves with a new data seal each time; the cache holds the envelope, the index no text", async () => {
    qc.setQueryData(workspaceKeys.linkIndex(R), indexFromDisk());
    const first = envelopeOnDisk();
    const meta = { ...getUnlockEntry(R, "Plan.md")!.meta, updated: "later" };
    const nonce = getUnlockEntry(R, "Plan.md")!.nonce;
    await ops.saveUnlockedNote(qc, R, "Plan.md", { meta, markdownBody: "New text [[Dock]]", blocks: [] });
    const second = envelopeOnDisk();
    await ops.saveUnlockedNote(qc, R, "Plan.md", { meta, markdownBody: "New text [[Dock]]", blocks: [] });
    const third = envelopeOnDisk();
    for (const [a, b] of [
      [first, second],
      [second, third],
    ]) {
      expect(b.data.iv).not.toBe(a.data.iv);
      expect(b.data.ciphertext).not.toBe(a.data.ciphertext);
      expect([b.kdf, b.password, b.passkey]).toEqual([a.kdf, a.password, a.passkey]);
    }
    const entry = getUnlockEntry(R, "Plan.md")!;
    expect([entry.payload.markdownBody, entry.nonce, entry.envelope]).toEqual(["New text [[Dock]]", nonce, third]);
    const cached = qc.getQueryData<NoteDocument>(workspaceKeys.note(R, "Plan.md"))!;
    expect(cached.markdownBody).toBe(readNote("Plan.md", "Plan", file(), null).markdownBody);
    expect(cached.blocks).toBeNull();
    const index = qc.getQueryData<LinkIndex>(workspaceKeys.linkIndex(R))!;
    expect([index.notes["Plan.md"]?.textLength, index.notes["Plan.md"]?.textHash]).toEqual([0, textHash("")]);
    expect(index.backlinks["Dock.md"] ?? []).toEqual([]);
  });

  it("refuses saves, passkeys and removal once locked; a lock flushes first and waits for the save", async () => {
    const order: string[] = [];
    const meta = getUnlockEntry(R, "Plan.md")!.meta;
    await ops.lockNote(R, "Plan.md", async () => {
      order.push("flush");
      await ops.saveUnlockedNote(qc, R, "Plan.md", { meta, markdownBody: "last words", blocks: [] });
      order.push("saved");
    });
    expect(order).toEqual(["flush", "saved"]);
    expect(getUnlockEntry(R, "Plan.md")).toBeUndefined();
    const locked = file();
    await expect(ops.saveUnlockedNote(qc, R, "Plan.md", { meta, markdownBody: "x", blocks: [] })).rejects.toThrow(
      "Cannot save: the secret note is locked.",
    );
    await expect(ops.addPasskey(qc, R, "Plan.md")).rejects.toThrow("Cannot save: the secret note is locked.");
    await expect(ops.removePasskey(qc, R, "Plan.md")).rejects.toThrow("Cannot save: the secret note is locked.");
    await expect(ops.removeEncryption(qc, R, "Plan.md")).rejects.toThrow("Encryption can only be removed while the note is unlocked.");
    expect(file()).toBe(locked);
    await ops.unlockWithPassword(R, "Plan.md", "pass");
    expect(getUnlockEntry(R, "Plan.md")?.payload.markdownBody).toBe("last words");
  });

  it("adds a passkey that unlocks it; a cancelled prompt changes nothing; removing encryption leaves a plain note", async () => {
    passkey.cancel = true;
    const before = file();
    await expect(ops.addPasskey(qc, R, "Plan.md")).rejects.toMatchObject({
      name: "SecretPasskeyError",
      message: "Passkey authentication was cancelled.",
    });
    expect(file()).toBe(before);
    passkey.cancel = false;
    await ops.addPasskey(qc, R, "Plan.md");
    expect(envelopeOnDisk().passkey).toMatchObject({ credentialId: "Y3JlZA==", transports: ["internal"] });
    clearUnlocks();
    await ops.unlockWithPasskey(R, "Plan.md");
    expect(getUnlockEntry(R, "Plan.md")?.payload.markdownBody).toBe(BODY);

    await ops.removeEncryption(qc, R, "Plan.md");
    const text = file();
    expect(text).not.toMatch(/secret|orvane-secret|🔒/);
    expect(readNote("Plan.md", "Plan", text, disk.get("Plan.md")!.sidecar)).toMatchObject({
      markdownBody: BODY,
      blocks: BLOCKS,
      meta: { extra: { tags: ["x"] } },
    });
    expect(getUnlockEntry(R, "Plan.md")).toBeUndefined();
  });

  it("removes the passkey slot and keeps the password", async () => {
    await ops.addPasskey(qc, R, "Plan.md");
    await ops.removePasskey(qc, R, "Plan.md");
    expect(envelopeOnDisk().passkey).toBeUndefined();
    clearUnlocks();
    await ops.unlockWithPassword(R, "Plan.md", "pass");
    expect(getUnlockEntry(R, "Plan.md")).toBeDefined();
  });

  it("follows a rename to the new path with its nonce, and ends with a deletion", async () => {
    const off = registerReferenceStore("secret-test", (change) => applyUnlockPathChange(change));
    const nonce = getUnlockEntry(R, "Plan.md")!.nonce;
    await fanOutRename(R, R, [{ from: "Plan.md", to: "Sub/Renamed.md" }]);
    expect(getUnlockEntry(R, "Plan.md")).toBeUndefined();
    expect(getUnlockEntry(R, "Sub/Renamed.md")).toMatchObject({ relPath: "Sub/Renamed.md", nonce });
    applyUnlockPathChange({ type: "deleteFolder", root: R, folder: "Sub" });
    expect(getUnlockEntry(R, "Sub/Renamed.md")).toBeUndefined();
    off();
  });
});

it("keys unlock entries so that a space in a root or path cannot make two notes one", () => {
  expect(unlockKey("/a b", "c.md")).not.toBe(unlockKey("/a", "b c.md"));
});
