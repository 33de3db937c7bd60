// The settings subsystem's public face: the workspace settings' slices and their one store, the
// AI settings (profiles, transcription), the device settings, the credential store, the settings
// file's synchroniser, the dialog's sections and its open state.
export * from "./slice";
export * from "./slices";
export * from "./sections";
export * from "./aiSettings";
export * from "./device";
export * from "./botToken";
export * from "./webhook";
export * from "./dialog";
export * from "./privacy";
export {
  type CredentialKind,
  type CredentialRef,
  type CredentialStore,
  WORKSPACE_CREDENTIAL_ID,
  credentialProblem,
  credentialStore,
  credentialValue,
  keepCredential,
  subscribeCredentials,
  credentialsVersion,
} from "./credentials";
export * from "./stores";
export { SETTINGS_FILE, startSettingsSync, useSettingsSync } from "./settingsFile";
export { provideAiToOnboarding } from "./onboardingPort";
