// What the share dialog sends as the password, from its switch, the typed text and whether
// the share has one already.
export type PasswordChoice =
  /** Send this password. */
  | { send: string }
  /** Send null: no password (an update removes it). */
  | { send: null }
  /** Send nothing: keep the share's password (updates only). */
  | { keep: true }
  /** Refuse, with the dictionary key of the message. */
  | { error: "share.err.enterPassword" | "share.err.enterNewPassword" };

export function passwordChoice(on: boolean, typed: string, hasPassword: boolean, updating: boolean): PasswordChoice {
  if (!on) return { send: null };
  if (typed.trim() !== "") return { send: typed };
  if (updating && hasPassword) return { keep: true };
  return { error: updating ? "share.err.enterNewPassword" : "share.err.enterPassword" };
}
