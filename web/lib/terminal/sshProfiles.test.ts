import { beforeEach, describe, expect, it, vi } from "vitest";

import { EMPTY_FORM, canSubmit, profileFromForm, saveProfile, type SshForm } from "./sshForm";
import { SSH_MIGRATION_KEY, SSH_PROFILES_KEY, parseProfiles, readProfiles, sshArgs, type SshProfile } from "./sshProfiles";

const base = { id: "a", name: "A", host: "h", user: "u" };

describe("ssh arguments", () => {
  it.each([
    ["port 22 with a key", { ...base, port: 22, keyPath: "/k/id" }, ["-i", "/k/id", "--", "u@h"]],
    [
      "port 2200 with a password",
      { ...base, port: 2200, auth: "password" as const, keyPath: "/k/id" },
      ["-o", "PreferredAuthentications=password,keyboard-interactive", "-o", "PubkeyAuthentication=no", "-p", "2200", "--", "u@h"],
    ],
    ["a host that looks like an option stays the destination", { ...base, port: 22, host: "-oProxyCommand=x" }, ["--", "u@-oProxyCommand=x"]],
  ])("%s", (_, p, want) => {
    expect(sshArgs(p)).toEqual(want);
  });
});

describe("profiles store", () => {
  beforeEach(() => localStorage.clear());

  it("drops entries without the required fields and later duplicates, and defaults the port", () => {
    const read = parseProfiles([
      base,
      { ...base, name: "dup" },
      { id: "b", name: "B", host: "h" },
      3,
      { id: "c", name: "C", host: "h", user: "u", port: "x", keyPath: "" },
    ]);
    expect(read).toEqual([
      { ...base, port: 22 },
      { id: "c", name: "C", host: "h", user: "u", port: 22 },
    ]);
    localStorage.setItem(SSH_MIGRATION_KEY, "1");
    localStorage.setItem(SSH_PROFILES_KEY, "{broken");
    expect(readProfiles()).toEqual([]);
  });

  it("merges the old per-workspace lists exactly once", () => {
    localStorage.setItem(
      SSH_PROFILES_KEY,
      JSON.stringify([
        { ...base, name: "global" },
        { id: "g", name: "G", host: "h", user: "u" },
      ]),
    );
    localStorage.setItem(
      `${SSH_PROFILES_KEY}:/w2`,
      JSON.stringify([
        { ...base, name: "from w2" },
        { id: "n", name: "N2", host: "h", user: "u" },
      ]),
    );
    localStorage.setItem(`${SSH_PROFILES_KEY}:/w1`, JSON.stringify([{ id: "n", name: "N1", host: "h", user: "u" }]));
    expect(readProfiles().map((p) => [p.id, p.name])).toEqual([
      ["a", "from w2"],
      ["g", "G"],
      ["n", "N1"],
    ]);
    expect(localStorage.getItem(SSH_MIGRATION_KEY)).toBe("1");
    // a later per-workspace entry is not merged again
    localStorage.setItem(`${SSH_PROFILES_KEY}:/w3`, JSON.stringify([{ id: "late", name: "L", host: "h", user: "u" }]));
    expect(readProfiles().map((p) => p.id)).toEqual(["a", "g", "n"]);
  });
});

describe("connection form", () => {
  const form = (f: Partial<SshForm>): SshForm => ({ ...EMPTY_FORM, host: "h", user: "u", ...f });
  const kcPassword: SshProfile = { ...base, port: 22, auth: "password", secretStore: "keychain" };

  it.each([
    ["a key profile", form({}), null, true],
    ["blank host", form({ host: "  " }), null, false],
    ["a host starting with -", form({ host: "-oProxyCommand=sh" }), null, false],
    ["a user starting with -", form({ user: "-lroot" }), null, false],
    ["a new password profile without a password", form({ auth: "password" }), null, false],
    ["a new password profile with one", form({ auth: "password", password: "pw" }), null, true],
    ["an edited keychain profile with a blank password", form({ auth: "password" }), kcPassword, true],
    ["switching it to the passkey store without a password", form({ auth: "password", secretStore: "passkey" }), kcPassword, false],
  ])("%s: submit enabled = %s", (_, f, editing, ok) => {
    expect(canSubmit(f, editing, false)).toBe(ok);
  });

  it("names a blank profile user@host, keeps the port sane and drops the key for passwords", () => {
    expect(profileFromForm(form({ port: "0", keyPath: " /k " }), null, () => "id")).toEqual({
      id: "id",
      name: "u@h",
      host: "h",
      port: 22,
      user: "u",
      auth: "key",
      keyPath: "/k",
    });
    expect(profileFromForm(form({ name: " S ", port: "2200", auth: "password", keyPath: "/k" }), null, () => "id")).toEqual({
      id: "id",
      name: "S",
      host: "h",
      port: 2200,
      user: "u",
      auth: "password",
      secretStore: "keychain",
    });
  });

  it("keeps the keyring secret on a blank password and deletes it once a vault replaces it", async () => {
    const deps = {
      setSecret: vi.fn(async () => {}),
      deleteSecret: vi.fn(async () => {}),
      registerVault: vi.fn(async () => ({ credentialId: "c", prfSalt: "s", iv: "i", ciphertext: "x" })),
      write: vi.fn(),
    };
    await saveProfile(form({ auth: "password" }), kcPassword, deps);
    expect(deps.setSecret).not.toHaveBeenCalled();
    const saved = await saveProfile(form({ auth: "password", secretStore: "passkey", password: "pw" }), kcPassword, deps);
    expect(saved.vault?.ciphertext).toBe("x");
    expect(deps.deleteSecret).toHaveBeenCalledWith("a");

    const failing = { ...deps, write: vi.fn(), registerVault: vi.fn(async () => Promise.reject(new Error("cancelled"))) };
    await expect(saveProfile(form({ auth: "password", secretStore: "passkey", password: "pw" }), null, failing)).rejects.toThrow("cancelled");
    expect(failing.write).not.toHaveBeenCalled();
  });
});
