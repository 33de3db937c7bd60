// The share server's token, kept like the other credentials: in the keyring on the desktop,
// sealed in a browser, one per server address. A token left in clear local storage under
// "access_token" is moved there on first use.
import { SHARE_ACCESS_TOKEN_KEY, shareServerUrl, type ShareTokens } from "@/lib/client";
import { credentialStore, type CredentialRef } from "@/lib/settings";

const refOf = (server: string): CredentialRef => ({ root: server.replace(/\/+$/, ""), kind: "share", id: "" });

function takeClearToken(): string | null {
  try {
    const clear = localStorage.getItem(SHARE_ACCESS_TOKEN_KEY);
    return clear && clear.trim() !== "" ? clear.trim() : null;
  } catch {
    return null;
  }
}

function removeClearToken(): void {
  try {
    localStorage.removeItem(SHARE_ACCESS_TOKEN_KEY);
  } catch {
    // nothing stored
  }
}

/** The token source for the share server at `server` (the configured one when not given). */
export function shareTokens(server = shareServerUrl()): ShareTokens {
  const ref = refOf(server);
  return {
    async read() {
      const clear = takeClearToken();
      if (clear) {
        // The clear copy goes only once the store has taken it.
        await credentialStore().set(ref, clear);
        removeClearToken();
        return clear;
      }
      return credentialStore().get(ref);
    },
    async drop() {
      removeClearToken();
      await credentialStore().delete(ref);
    },
  };
}

/** Keeps a token for the share server (an empty one deletes it). */
export async function keepShareToken(token: string, server = shareServerUrl()): Promise<void> {
  const ref = refOf(server);
  if (token.trim()) await credentialStore().set(ref, token.trim());
  else await credentialStore().delete(ref);
}
