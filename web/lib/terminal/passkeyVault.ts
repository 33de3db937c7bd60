// An SSH password encrypted with a key that only the user's passkey can give back (the WebAuthn
// PRF extension). Used only where the page offers WebAuthn; the desktop's web view does not.
import type { PasskeyVault } from "./sshProfiles";

export const PASSKEY_ERRORS = {
  cancelled: "Passkey authentication was cancelled.",
  prfUnsupported: "This authenticator does not support the PRF extension.",
  noPrf: "The passkey did not return a PRF result.",
  vault: "The passkey could not unlock this SSH password.",
} as const;

const KNOWN: ReadonlySet<string> = new Set(Object.values(PASSKEY_ERRORS));
export const isPasskeyError = (e: unknown) => e instanceof Error && KNOWN.has(e.message);

const b64 = (buf: ArrayBuffer | Uint8Array) => btoa(String.fromCharCode(...new Uint8Array(buf instanceof Uint8Array ? buf : new Uint8Array(buf))));
const unb64 = (s: string): Uint8Array<ArrayBuffer> => Uint8Array.from(atob(s), (c) => c.charCodeAt(0));
const random = (n: number): Uint8Array<ArrayBuffer> => crypto.getRandomValues(new Uint8Array(n));

type PrfResults = { enabled?: boolean; results?: { first?: ArrayBuffer } };
type WithPrf = { getClientExtensionResults(): { prf?: PrfResults }; rawId: ArrayBuffer; response: { getTransports?(): string[] } };

async function call<T>(run: () => Promise<T | null>): Promise<T> {
  let got: T | null;
  try {
    got = await run();
  } catch (e) {
    if (e instanceof Error && e.name === "NotAllowedError") throw new Error(PASSKEY_ERRORS.cancelled);
    throw e;
  }
  if (!got) throw new Error(PASSKEY_ERRORS.cancelled);
  return got;
}

const key = (prf: ArrayBuffer, use: KeyUsage) => crypto.subtle.importKey("raw", Uint8Array.from(new Uint8Array(prf)), "AES-GCM", false, [use]);

function assertPrf(credentialId: Uint8Array<ArrayBuffer>, salt: Uint8Array<ArrayBuffer>, transports?: string[]): Promise<ArrayBuffer> {
  return call(
    () =>
      navigator.credentials.get({
        publicKey: {
          challenge: random(32),
          allowCredentials: [{ type: "public-key", id: credentialId, ...(transports ? { transports: transports as AuthenticatorTransport[] } : {}) }],
          userVerification: "required",
          timeout: 60_000,
          extensions: { prf: { eval: { first: salt } } } as AuthenticationExtensionsClientInputs,
        },
      }) as Promise<WithPrf | null>,
  ).then((c) => {
    const first = c.getClientExtensionResults().prf?.results?.first;
    if (!first) throw new Error(PASSKEY_ERRORS.noPrf);
    return first;
  });
}

/** Makes a passkey for the profile and encrypts the password with its PRF output. */
export async function registerVault(name: string, password: string): Promise<PasskeyVault> {
  const salt = random(32);
  const cred = await call(
    () =>
      navigator.credentials.create({
        publicKey: {
          rp: { name: "orvane" },
          user: { id: random(16), name, displayName: name },
          challenge: random(32),
          pubKeyCredParams: [
            { type: "public-key", alg: -7 },
            { type: "public-key", alg: -257 },
          ],
          authenticatorSelection: { residentKey: "preferred", userVerification: "required" },
          timeout: 60_000,
          extensions: { prf: { eval: { first: salt } } } as AuthenticationExtensionsClientInputs,
        },
      }) as Promise<WithPrf | null>,
  );
  const prf = cred.getClientExtensionResults().prf;
  const transports = cred.response.getTransports?.();
  let output = prf?.results?.first;
  if (!output && prf?.enabled) output = await assertPrf(new Uint8Array(cred.rawId), salt, transports);
  if (!output) throw new Error(PASSKEY_ERRORS.prfUnsupported);
  const iv = random(12);
  const ciphertext = await crypto.subtle.encrypt({ name: "AES-GCM", iv }, await key(output, "encrypt"), new TextEncoder().encode(password));
  return { credentialId: b64(cred.rawId), prfSalt: b64(salt), iv: b64(iv), ciphertext: b64(ciphertext), ...(transports ? { transports } : {}) };
}

/** Gives back the vault's password, asking the passkey for the key. */
export async function unlockVault(vault: PasskeyVault): Promise<string> {
  const output = await assertPrf(unb64(vault.credentialId), unb64(vault.prfSalt), vault.transports);
  try {
    const plain = await crypto.subtle.decrypt({ name: "AES-GCM", iv: unb64(vault.iv) }, await key(output, "decrypt"), unb64(vault.ciphertext));
    return new TextDecoder().decode(plain);
  } catch {
    throw new Error(PASSKEY_ERRORS.vault);
  }
}
