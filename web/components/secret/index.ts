// The secret notes' views: the unlock view, the secret bar and the set-up dialog, and what the
// subsystem contributes to the frame.
export { contributeSecret } from "./contribute";
export { UnlockView } from "./UnlockView";
export { SecretBar, type SecretBarProps } from "./SecretBar";
export { SecretSetupHost } from "./SetupDialog";
