import { afterEach, describe, expect, it, vi } from "vitest";

import { PASSKEY_ERRORS, isPasskeyError, registerVault, unlockVault } from "./passkeyVault";

// An authenticator whose PRF output is a fixed 32 bytes per salt (so the same salt unlocks).
function stubCredentials(opts: { prf?: "results" | "enabled" | "none"; cancel?: boolean } = {}) {
  const prfOf = (salt: Uint8Array) => Uint8Array.from(salt, (b) => b ^ 0x5a).buffer;
  const cred = (salt: Uint8Array, mode: string) => ({
    rawId: new Uint8Array([1, 2, 3]).buffer,
    response: { getTransports: () => ["usb"] },
    getClientExtensionResults: () => ({
      prf: mode === "results" ? { results: { first: prfOf(salt) } } : mode === "enabled" ? { enabled: true } : undefined,
    }),
  });
  const saltOf = (o: CredentialCreationOptions | CredentialRequestOptions) =>
    (o.publicKey!.extensions as { prf: { eval: { first: Uint8Array } } }).prf.eval.first;
  const credentials = {
    create: vi.fn(async (o: CredentialCreationOptions) => (opts.cancel ? null : cred(saltOf(o), opts.prf ?? "results"))),
    get: vi.fn(async (o: CredentialRequestOptions) => {
      if (opts.cancel) throw Object.assign(new Error("no"), { name: "NotAllowedError" });
      return cred(saltOf(o), "results");
    }),
  };
  vi.stubGlobal("navigator", { ...navigator, credentials });
  return credentials;
}

afterEach(() => vi.unstubAllGlobals());

describe("passkey vault", () => {
  it.each([["results"], ["enabled"]] as const)("encrypts and unlocks a password (PRF %s at creation)", async (prf) => {
    const creds = stubCredentials({ prf });
    const vault = await registerVault("prod", "s3cret 비밀");
    expect(vault.ciphertext).not.toContain("s3cret");
    expect(vault.transports).toEqual(["usb"]);
    expect(await unlockVault(vault)).toBe("s3cret 비밀");
    expect(creds.get.mock.calls[creds.get.mock.calls.length - 1][0].publicKey?.userVerification).toBe("required");
  });

  it.each([
    ["an authenticator without PRF", { prf: "none" as const }, PASSKEY_ERRORS.prfUnsupported],
    ["a cancelled request", { cancel: true }, PASSKEY_ERRORS.cancelled],
  ])("fails for %s with a passkey error", async (_, opts, message) => {
    stubCredentials(opts);
    const err = await registerVault("p", "pw").catch((e) => e);
    expect(err.message).toBe(message);
    expect(isPasskeyError(err)).toBe(true);
  });

  it("reports a vault that its passkey cannot decrypt", async () => {
    stubCredentials();
    const vault = await registerVault("p", "pw");
    const err = await unlockVault({ ...vault, prfSalt: btoa("x".repeat(32)) }).catch((e) => e);
    expect(err.message).toBe(PASSKEY_ERRORS.vault);
  });
});
