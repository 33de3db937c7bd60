// Web shares of notes, files and folders on the note-sharing server.
export * from "./model";
export * from "./shareClient";
export * from "./token";
export * from "./store";
export * from "./refresh";
export * from "./status";
export * from "./password";
export * from "./dialogs";
