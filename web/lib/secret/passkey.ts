// Passkeys as a second way to open a secret note: a WebAuthn credential whose PRF extension,
// evaluated with a salt kept in the envelope, gives 32 bytes that wrap the note's data key. No
// server is involved: the challenge is random and checked by nobody. Web views without WebAuthn
// (WebKitGTK has no `PublicKeyCredential`) report passkeys as unavailable.
import { base64ToBytes, bytesToBase64 } from "@/lib/workspace";

import type { PasskeyDetails } from "./envelope";

export const PASSKEY_CANCELLED = "Passkey authentication was cancelled.";
export const PASSKEY_NO_PRF = "This authenticator does not support the PRF extension.";
export const PASSKEY_NO_RESULT = "The passkey did not return a PRF result.";

export class SecretPasskeyError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "SecretPasskeyError";
  }
}

const TIMEOUT_MS = 60_000;
const random = (n: number) => globalThis.crypto.getRandomValues(new Uint8Array(n));

/** Whether the window offers WebAuthn public-key credentials. */
export function passkeysAvailable(): boolean {
  return typeof window !== "undefined" && typeof window.PublicKeyCredential === "function" && !!navigator.credentials;
}

interface PrfResults {
  enabled?: boolean;
  results?: { first?: BufferSource };
}

function prfOf(credential: PublicKeyCredential): PrfResults | undefined {
  return (credential.getClientExtensionResults() as { prf?: PrfResults }).prf;
}

function bytesOf(source: BufferSource): Uint8Array {
  return source instanceof ArrayBuffer ? new Uint8Array(source) : new Uint8Array(source.buffer, source.byteOffset, source.byteLength);
}

/** A refusal by the user (or a prompt that timed out) is a cancellation; other failures pass on. */
function cancelledOr(e: unknown): Error {
  if (e instanceof SecretPasskeyError) return e;
  if (e instanceof DOMException && (e.name === "NotAllowedError" || e.name === "AbortError")) return new SecretPasskeyError(PASSKEY_CANCELLED);
  return e instanceof Error ? e : new Error(String(e));
}

/** The PRF output of the credential for the salt. */
export async function assertPasskey(args: { credentialId: string; prfSalt: string; transports?: string[] }): Promise<Uint8Array> {
  let credential: Credential | null;
  try {
    credential = await navigator.credentials.get({
      publicKey: {
        challenge: random(32),
        allowCredentials: [
          {
            type: "public-key",
            id: base64ToBytes(args.credentialId) as Uint8Array<ArrayBuffer>,
            transports: args.transports as AuthenticatorTransport[] | undefined,
          },
        ],
        userVerification: "required",
        timeout: TIMEOUT_MS,
        extensions: { prf: { eval: { first: base64ToBytes(args.prfSalt) as Uint8Array<ArrayBuffer> } } } as AuthenticationExtensionsClientInputs,
      },
    });
  } catch (e) {
    throw cancelledOr(e);
  }
  if (!credential) throw new SecretPasskeyError(PASSKEY_CANCELLED);
  const first = prfOf(credential as PublicKeyCredential)?.results?.first;
  if (!first) throw new SecretPasskeyError(PASSKEY_NO_RESULT);
  return bytesOf(first);
}

/** Creates a credential for `userName` with the PRF extension and answers its details and PRF output. */
export async function registerPasskey(userName: string): Promise<PasskeyDetails> {
  const salt = random(32);
  let credential: Credential | null;
  try {
    credential = await navigator.credentials.create({
      publicKey: {
        rp: { name: "orvane" },
        user: { id: random(16), name: userName, displayName: userName },
        challenge: random(32),
        pubKeyCredParams: [
          { type: "public-key", alg: -7 },
          { type: "public-key", alg: -257 },
        ],
        authenticatorSelection: { residentKey: "preferred", userVerification: "required" },
        timeout: TIMEOUT_MS,
        extensions: { prf: { eval: { first: salt } } } as AuthenticationExtensionsClientInputs,
      },
    });
  } catch (e) {
    throw cancelledOr(e);
  }
  if (!credential) throw new SecretPasskeyError(PASSKEY_CANCELLED);
  const pk = credential as PublicKeyCredential;
  const credentialId = bytesToBase64(new Uint8Array(pk.rawId));
  const prfSalt = bytesToBase64(salt);
  const response = pk.response as AuthenticatorAttestationResponse;
  const transports = typeof response.getTransports === "function" ? response.getTransports() : [];
  const prf = prfOf(pk);
  let prfOutput: Uint8Array;
  if (prf?.results?.first) prfOutput = bytesOf(prf.results.first);
  else if (prf?.enabled) prfOutput = await assertPasskey({ credentialId, prfSalt, transports });
  else throw new SecretPasskeyError(PASSKEY_NO_PRF);
  return { credentialId, prfSalt, prfOutput, ...(transports.length > 0 ? { transports } : {}) };
}
