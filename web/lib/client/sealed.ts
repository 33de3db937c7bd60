/**
 * Secrets kept in local storage (the bridge token) are sealed with AES-GCM under a
 * non-extractable key that lives in IndexedDB, so the stored text alone does not reveal them.
 */

const DB_NAME = "orvane-keys";
const DB_STORE = "keys";
const KEY_ID = "local-secrets";

type KeySource = () => Promise<CryptoKey>;

function b64(bytes: Uint8Array): string {
  let s = "";
  for (const b of bytes) s += String.fromCharCode(b);
  return btoa(s);
}

function unb64(text: string): Uint8Array<ArrayBuffer> {
  const s = atob(text);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

async function openDb(): Promise<IDBDatabase> {
  const req = indexedDB.open(DB_NAME, 1);
  req.onupgradeneeded = () => req.result.createObjectStore(DB_STORE);
  return request(req);
}

function newKey(): Promise<CryptoKey> {
  return crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, ["encrypt", "decrypt"]);
}

let memoryKey: Promise<CryptoKey> | null = null;

/** The device key: read from IndexedDB, created there on first use. */
const storedKey: KeySource = async () => {
  if (typeof indexedDB === "undefined") {
    // No IndexedDB (private modes of some browsers): a key for this page only.
    memoryKey ??= newKey();
    return memoryKey;
  }
  const db = await openDb();
  try {
    const existing = (await request(db.transaction(DB_STORE).objectStore(DB_STORE).get(KEY_ID))) as CryptoKey | undefined;
    if (existing) return existing;
    const key = await newKey();
    const tx = db.transaction(DB_STORE, "readwrite");
    // add() fails when another window created the key first; then that one is used.
    try {
      await request(tx.objectStore(DB_STORE).add(key, KEY_ID));
      return key;
    } catch {
      const winner = (await request(db.transaction(DB_STORE).objectStore(DB_STORE).get(KEY_ID))) as CryptoKey | undefined;
      if (!winner) throw new Error("secret key unavailable");
      return winner;
    }
  } finally {
    db.close();
  }
};

let keySource: KeySource = storedKey;
let cached: Promise<CryptoKey> | null = null;

function deviceKey(): Promise<CryptoKey> {
  cached ??= keySource().catch((e) => {
    cached = null;
    throw e;
  });
  return cached;
}

/** Replaces where the key comes from (tests run without IndexedDB). */
export function setSecretKeySource(source: KeySource | null): void {
  keySource = source ?? storedKey;
  cached = null;
}

/** Seals a text into "<iv>.<ciphertext>" (both Base64). */
export async function seal(plain: string): Promise<string> {
  const key = await deviceKey();
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const data = await crypto.subtle.encrypt({ name: "AES-GCM", iv }, key, new TextEncoder().encode(plain));
  return `${b64(iv)}.${b64(new Uint8Array(data))}`;
}

/** Opens a sealed text; null when it is malformed or was sealed under another key. */
export async function unseal(sealed: string): Promise<string | null> {
  const [iv, data] = sealed.split(".");
  if (!iv || !data) return null;
  try {
    const key = await deviceKey();
    const plain = await crypto.subtle.decrypt({ name: "AES-GCM", iv: unb64(iv) }, key, unb64(data));
    return new TextDecoder().decode(plain);
  } catch {
    return null;
  }
}
