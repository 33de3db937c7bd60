// @vitest-environment node
// The envelope under Node's Web Crypto: it opens with its password (or passkey) to the same
// payload and with nothing else; saves re-seal only the data; stored iteration counts are held
// to a safe range before any derivation; the file form parses back.
import { describe, expect, it } from "vitest";

import { base64ToBytes, bytesToBase64, type NoteMeta } from "@/lib/workspace";

import {
  addPasskeySlot,
  createEnvelope,
  markSecret,
  openWithPasskey,
  openWithPassword,
  parseEnvelope,
  reencrypt,
  removePasskeySlot,
  renderEnvelope,
  SECRET_NOTICE,
  type SecretEnvelope,
  unmarkSecret,
} from "./envelope";

const PAYLOAD = { markdownBody: "# Plan\n\nThe launch code is 0000 — 한국어 ✓\n", blocks: [{ type: "heading", content: "Plan" }] };
const FAILED = { name: "SecretUnlockError", message: "Wrong password or corrupted secret note." };

/** The envelope with its password slot wrapped again under a key derived with `iterations`. */
async function withIterations(envelope: SecretEnvelope, password: string, dek: CryptoKey, iterations: number): Promise<SecretEnvelope> {
  const s = crypto.subtle;
  const base = await s.importKey("raw", new TextEncoder().encode(password), "PBKDF2", false, ["deriveKey"]);
  const salt = base64ToBytes(envelope.kdf.salt) as Uint8Array<ArrayBuffer>;
  const key = await s.deriveKey({ name: "PBKDF2", hash: "SHA-256", salt, iterations }, base, { name: "AES-GCM", length: 256 }, false, ["encrypt"]);
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const wrapped = new Uint8Array(await s.encrypt({ name: "AES-GCM", iv }, key, await s.exportKey("raw", dek)));
  return { ...envelope, kdf: { ...envelope.kdf, iterations }, password: { iv: bytesToBase64(iv), wrapped: bytesToBase64(wrapped) } };
}

describe("the envelope", () => {
  it("opens with its password to the same payload; another password or a damaged text fails alike", async () => {
    const { envelope, dek } = await createEnvelope("pass", PAYLOAD);
    expect(Object.keys(envelope)).toEqual(["v", "kdf", "password", "data"]);
    expect(envelope.kdf).toMatchObject({ algo: "PBKDF2-SHA256", iterations: 310000 });
    expect(base64ToBytes(envelope.kdf.salt)).toHaveLength(16);
    expect(base64ToBytes(envelope.password.iv)).toHaveLength(12);
    expect(base64ToBytes(envelope.password.wrapped)).toHaveLength(48);
    expect(dek.extractable).toBe(true);
    expect((await openWithPassword(envelope, "pass")).payload).toEqual(PAYLOAD);

    await expect(openWithPassword(envelope, "Pass")).rejects.toMatchObject(FAILED);
    const flipped = (b64: string) => {
      const bytes = base64ToBytes(b64);
      bytes[0] ^= 1;
      return bytesToBase64(bytes);
    };
    await expect(
      openWithPassword({ ...envelope, data: { ...envelope.data, ciphertext: flipped(envelope.data.ciphertext) } }, "pass"),
    ).rejects.toMatchObject(FAILED);
    await expect(openWithPassword({ ...envelope, password: { ...envelope.password, wrapped: "not base64!" } }, "pass")).rejects.toMatchObject(FAILED);
  });

  it("re-seals only the data on each save, with a new IV, under the same key", async () => {
    const { envelope, dek } = await createEnvelope("pass", PAYLOAD);
    const withKey = await addPasskeySlot(envelope, dek, { credentialId: "Y3JlZA==", prfSalt: "c2FsdA==", prfOutput: new Uint8Array(32).fill(7) });
    const next = await reencrypt(withKey, dek, { markdownBody: "changed", blocks: [] });
    const again = await reencrypt(next, dek, { markdownBody: "changed", blocks: [] });
    for (const e of [next, again]) {
      expect(e.kdf).toEqual(withKey.kdf);
      expect(e.password).toEqual(withKey.password);
      expect(e.passkey).toEqual(withKey.passkey);
    }
    expect(new Set([withKey.data.iv, next.data.iv, again.data.iv]).size).toBe(3);
    expect(next.data.ciphertext).not.toBe(again.data.ciphertext);
    expect((await openWithPassword(again, "pass")).payload).toEqual({ markdownBody: "changed", blocks: [] });
  });

  it("opens with its own iteration count inside the range; a count outside fails at once, before deriving", async () => {
    const { envelope, dek } = await createEnvelope("pass", PAYLOAD);
    for (const n of [100_000, 150_000]) {
      expect((await openWithPassword(await withIterations(envelope, "pass", dek, n), "pass")).payload).toEqual(PAYLOAD);
    }
    for (const iterations of [1, 99_999, 10_000_001, 1e10, 310000.5, "310000", null]) {
      const crafted = { ...envelope, kdf: { ...envelope.kdf, iterations } } as unknown as SecretEnvelope;
      const started = performance.now();
      await expect(openWithPassword(crafted, "pass")).rejects.toMatchObject(FAILED);
      expect(performance.now() - started).toBeLessThan(50);
    }
    await expect(openWithPassword({ ...envelope, kdf: { ...envelope.kdf, algo: "PBKDF2-SHA1" } }, "pass")).rejects.toMatchObject(FAILED);
  });

  it("opens with the passkey's PRF output once a slot is added; a wrong output or no slot fails", async () => {
    const { envelope, dek } = await createEnvelope("pass", PAYLOAD);
    const prf = crypto.getRandomValues(new Uint8Array(32));
    await expect(openWithPasskey(envelope, prf)).rejects.toMatchObject(FAILED);
    const withKey = await addPasskeySlot(envelope, dek, { credentialId: "Y3JlZA==", prfSalt: "c2FsdA==", prfOutput: prf, transports: ["internal"] });
    expect(Object.keys(withKey)).toEqual(["v", "kdf", "password", "data", "passkey"]);
    expect(withKey.passkey).toMatchObject({ credentialId: "Y3JlZA==", prfSalt: "c2FsdA==", transports: ["internal"] });
    expect((await openWithPasskey(withKey, prf)).payload).toEqual(PAYLOAD);
    expect((await openWithPassword(withKey, "pass")).payload).toEqual(PAYLOAD);
    await expect(openWithPasskey(withKey, new Uint8Array(32))).rejects.toMatchObject(FAILED);
    await expect(openWithPasskey(withKey, new Uint8Array(5))).rejects.toMatchObject(FAILED);
    expect(removePasskeySlot(withKey)).toEqual(envelope);
  });
});

describe("the file form", () => {
  it("renders the notice and one fenced block that parses back to the envelope, members in order", async () => {
    const { envelope } = await createEnvelope("pass", PAYLOAD);
    const body = renderEnvelope({ data: envelope.data, password: envelope.password, kdf: envelope.kdf, v: 1 });
    expect(body).toBe(`${SECRET_NOTICE}\n\n\`\`\`orvane-secret\n${JSON.stringify(envelope)}\n\`\`\`\n`);
    expect(body.startsWith("> \u{1F512} This note is a orvane secret note. Its contents are encrypted.\n\n")).toBe(true);
    expect(parseEnvelope(body)).toEqual(envelope);
    expect(body).not.toContain("launch code");
  });

  it.each([
    ["no block", "plain text", false],
    ["another fence", "```json\n{}\n```\n", false],
    ["not JSON", "```orvane-secret\n{nope\n```\n", false],
    ["version 2", '```orvane-secret\n{"v":2,"kdf":{},"password":{},"data":{}}\n```\n', false],
    ["a member missing", '```orvane-secret\n{"v":1,"kdf":{},"password":{}}\n```\n', false],
    ["a member not an object", '```orvane-secret\n{"v":1,"kdf":[],"password":{},"data":{}}\n```\n', false],
    ["trailing spaces after the info string, CRLF", '```orvane-secret  \r\n{"v":1,"kdf":{},"password":{},"data":{}}\r\n```\r\n', true],
  ])("parses %s: %s", (_name, body, valid) => {
    expect(parseEnvelope(body) !== null).toBe(valid);
  });

  it("marks and unmarks the meta, dropping `extra` once it is empty", () => {
    const meta: NoteMeta = { id: "i", title: "t", created: "c", updated: "u" };
    expect(markSecret(meta).extra).toEqual({ secret: "v1" });
    expect(unmarkSecret(markSecret(meta))).toEqual(meta);
    expect(unmarkSecret(markSecret({ ...meta, extra: { tags: ["a"] } }))).toEqual({ ...meta, extra: { tags: ["a"] } });
  });
});
