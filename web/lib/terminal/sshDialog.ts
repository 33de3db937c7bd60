// Whether the SSH connections dialog is open (the rail's SSH button and the palette open it).
let open = false;
const listeners = new Set<() => void>();
const set = (v: boolean) => {
  open = v;
  listeners.forEach((l) => l());
};

export const sshDialog = {
  isOpen: () => open,
  open: () => set(true),
  close: () => set(false),
  subscribe(l: () => void) {
    listeners.add(l);
    return () => void listeners.delete(l);
  },
};

/** Passkeys need WebAuthn, which the desktop's web view does not offer. */
export function passkeySupported(): boolean {
  return (
    typeof window !== "undefined" &&
    typeof (window as { PublicKeyCredential?: unknown }).PublicKeyCredential !== "undefined" &&
    typeof navigator?.credentials?.create === "function"
  );
}
