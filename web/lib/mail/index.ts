// The mail's public face for the rest of the front end.
export { mailClient, MAIL_MESSAGES, type MailClient } from "./client";
export * from "./model";
export { mailKeys, useCreateMailDraft, useMailAccounts, useMailInbox, useMailMessage } from "./queries";
export * from "./settings";
export * from "./panel";
