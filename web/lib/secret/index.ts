// Secret notes: the encrypted envelope and the note's file form, passkeys, the in-memory unlock
// store, the operations and the set-up request. Plaintext and keys stay in this page's memory.
export * from "./envelope";
export { hasSecretEnvelope, isSecretFrontMatter, SECRET_GENERIC_SAVE, SECRET_SEAL } from "./form";
export * from "./passkey";
export * from "./store";
export * from "./operations";
export * from "./setup";
