// The encrypted envelope of a secret note. The note's body and blocks
// are encrypted with a random AES-GCM-256 data key; the data key is kept wrapped by a key derived
// from the password (PBKDF2-SHA256) and, optionally, by a key from a passkey's PRF output. Every
// AES-GCM operation draws a fresh 12-byte IV. All of it runs in the platform's Web Crypto.
import { base64ToBytes, bytesToBase64 } from "@/lib/workspace";

import type { KeySlot, SecretEnvelope } from "./form";

// the file form, offered here beside the cryptography
export {
  isSecretMeta,
  markSecret,
  parseEnvelope,
  renderEnvelope,
  SECRET_FENCE,
  SECRET_MARK,
  SECRET_NOTICE,
  unmarkSecret,
  type KeySlot,
  type PasskeySlot,
  type SecretEnvelope,
} from "./form";

export const KDF_ALGO = "PBKDF2-SHA256";
export const KDF_ITERATIONS = 310_000;
/**
 * The iteration counts a stored envelope may ask for. A count outside would hang the page (a
 * crafted 10^10) or give a key that is cheap to guess (a crafted 1): such a note fails at once.
 */
export const MIN_ITERATIONS = 100_000;
export const MAX_ITERATIONS = 10_000_000;

export const UNLOCK_FAILED = "Wrong password or corrupted secret note.";

/** A failing unwrap, a failing decryption or an unreadable payload. */
export class SecretUnlockError extends Error {
  constructor() {
    super(UNLOCK_FAILED);
    this.name = "SecretUnlockError";
  }
}

export interface SecretPayload {
  markdownBody: string;
  blocks: unknown[];
}

export interface PasskeyDetails {
  credentialId: string;
  prfSalt: string;
  prfOutput: Uint8Array;
  transports?: string[];
}

const subtle = () => globalThis.crypto.subtle;
const random = (n: number) => globalThis.crypto.getRandomValues(new Uint8Array(n));
const utf8 = new TextEncoder();
const AES = { name: "AES-GCM", length: 256 } as const;

/** A Uint8Array over its own ArrayBuffer, as every Web Crypto implementation takes it. */
function buf(bytes: Uint8Array): Uint8Array<ArrayBuffer> {
  return new Uint8Array(bytes) as Uint8Array<ArrayBuffer>;
}

async function encrypt(key: CryptoKey, plain: Uint8Array): Promise<{ iv: string; sealed: string }> {
  const iv = random(12);
  const sealed = new Uint8Array(await subtle().encrypt({ name: "AES-GCM", iv }, key, buf(plain)));
  return { iv: bytesToBase64(iv), sealed: bytesToBase64(sealed) };
}

/** Decrypts, or throws `SecretUnlockError` for a wrong key, a damaged text or bad Base64. */
async function decrypt(key: CryptoKey, iv: string, sealed: string): Promise<Uint8Array> {
  try {
    return new Uint8Array(await subtle().decrypt({ name: "AES-GCM", iv: buf(base64ToBytes(iv)) }, key, buf(base64ToBytes(sealed))));
  } catch {
    throw new SecretUnlockError();
  }
}

async function passwordKey(kdf: SecretEnvelope["kdf"], password: string): Promise<CryptoKey> {
  const { iterations } = kdf;
  if (kdf.algo !== KDF_ALGO || !Number.isInteger(iterations) || iterations < MIN_ITERATIONS || iterations > MAX_ITERATIONS) {
    throw new SecretUnlockError();
  }
  let salt: Uint8Array;
  try {
    salt = base64ToBytes(kdf.salt);
  } catch {
    throw new SecretUnlockError();
  }
  const base = await subtle().importKey("raw", buf(utf8.encode(password)), "PBKDF2", false, ["deriveKey"]);
  return subtle().deriveKey({ name: "PBKDF2", hash: "SHA-256", salt: buf(salt), iterations }, base, AES, false, ["encrypt", "decrypt"]);
}

function prfKey(prfOutput: Uint8Array): Promise<CryptoKey> {
  return subtle().importKey("raw", buf(prfOutput), AES, false, ["encrypt", "decrypt"]);
}

async function wrap(wrapping: CryptoKey, dek: CryptoKey): Promise<KeySlot> {
  const raw = new Uint8Array(await subtle().exportKey("raw", dek));
  const { iv, sealed } = await encrypt(wrapping, raw);
  return { iv, wrapped: sealed };
}

async function unwrap(wrapping: CryptoKey, slot: KeySlot): Promise<CryptoKey> {
  const raw = await decrypt(wrapping, slot.iv, slot.wrapped);
  // a data key is 32 bytes: anything else would quietly become a weaker AES key
  if (raw.length !== 32) throw new SecretUnlockError();
  return subtle().importKey("raw", buf(raw), AES, true, ["encrypt", "decrypt"]);
}

async function sealPayload(dek: CryptoKey, payload: SecretPayload): Promise<SecretEnvelope["data"]> {
  const json = JSON.stringify({ markdownBody: payload.markdownBody, blocks: payload.blocks });
  const { iv, sealed } = await encrypt(dek, utf8.encode(json));
  return { iv, ciphertext: sealed };
}

async function openPayload(dek: CryptoKey, data: SecretEnvelope["data"]): Promise<SecretPayload> {
  const plain = await decrypt(dek, data.iv, data.ciphertext);
  try {
    const p = JSON.parse(new TextDecoder().decode(plain)) as Partial<SecretPayload>;
    if (typeof p.markdownBody === "string" && Array.isArray(p.blocks)) return { markdownBody: p.markdownBody, blocks: p.blocks };
  } catch {
    // falls through
  }
  throw new SecretUnlockError();
}

/** A new envelope with a new data key, the payload sealed under it and the key wrapped by the password. */
export async function createEnvelope(password: string, payload: SecretPayload): Promise<{ envelope: SecretEnvelope; dek: CryptoKey }> {
  const dek = await subtle().generateKey(AES, true, ["encrypt", "decrypt"]);
  const kdf = { algo: KDF_ALGO, iterations: KDF_ITERATIONS, salt: bytesToBase64(random(16)) };
  const slot = await wrap(await passwordKey(kdf, password), dek);
  return { envelope: { v: 1, kdf, password: slot, data: await sealPayload(dek, payload) }, dek };
}

export async function openWithPassword(envelope: SecretEnvelope, password: string): Promise<{ dek: CryptoKey; payload: SecretPayload }> {
  const dek = await unwrap(await passwordKey(envelope.kdf, password), envelope.password);
  return { dek, payload: await openPayload(dek, envelope.data) };
}

export async function openWithPasskey(envelope: SecretEnvelope, prfOutput: Uint8Array): Promise<{ dek: CryptoKey; payload: SecretPayload }> {
  if (!envelope.passkey) throw new SecretUnlockError();
  let key: CryptoKey;
  try {
    key = await prfKey(prfOutput);
  } catch {
    throw new SecretUnlockError();
  }
  const dek = await unwrap(key, envelope.passkey);
  return { dek, payload: await openPayload(dek, envelope.data) };
}

/** The envelope with the payload sealed anew (a new IV); the key slots stay as they are. */
export async function reencrypt(envelope: SecretEnvelope, dek: CryptoKey, payload: SecretPayload): Promise<SecretEnvelope> {
  return { ...envelope, data: await sealPayload(dek, payload) };
}

export async function addPasskeySlot(envelope: SecretEnvelope, dek: CryptoKey, passkey: PasskeyDetails): Promise<SecretEnvelope> {
  const slot = await wrap(await prfKey(passkey.prfOutput), dek);
  const { passkey: _old, ...rest } = envelope;
  return {
    ...rest,
    passkey: {
      ...slot,
      credentialId: passkey.credentialId,
      prfSalt: passkey.prfSalt,
      ...(passkey.transports && passkey.transports.length > 0 ? { transports: [...passkey.transports] } : {}),
    },
  };
}

export function removePasskeySlot(envelope: SecretEnvelope): SecretEnvelope {
  const { passkey: _gone, ...rest } = envelope;
  return rest;
}
