// The mail client: one method per mail command of the desktop back end. Off the desktop every
// method rejects with the desktop-only message. Its own checks and the back end's failures
// reject with the message in the interface's language where it names the mail.
import { desktopOnly, invoke, isDesktop } from "@/lib/client";
import { currentLang } from "@/lib/i18n";

import {
  normalizeAccounts,
  normalizeMessage,
  normalizeSummaries,
  type MailAccount,
  type MailDraftInput,
  type MailDraftResult,
  type MailMessage,
  type MailMessageSummary,
} from "./model";

type Localized = readonly [en: string, ko: string, ja: string];
const say = ([en, ko, ja]: Localized): string => {
  const lang = currentLang();
  return lang === "ko" ? ko : lang === "ja" ? ja : en;
};

export const MAIL_MESSAGES = {
  badMessageId: ["The mail message id is not valid.", "메일 메시지 식별자가 올바르지 않습니다.", "メールのメッセージ ID が正しくありません。"],
  unreadableMessage: [
    "The mail message's answer could not be read.",
    "메일 메시지 응답을 해석하지 못했습니다.",
    "メールの応答を解釈できませんでした。",
  ],
  emptyDraft: ["The mail draft's answer is empty.", "메일 초안 응답이 비어 있습니다.", "メールの下書きの応答が空です。"],
  desktopOnly: ["Mail is available in the desktop app only.", "메일 연동은 데스크톱 앱 전용입니다.", "メール連携はデスクトップアプリ専用です。"],
} as const satisfies Record<string, Localized>;

const desktop = desktopOnly(() => say(MAIL_MESSAGES.desktopOnly));
const onDesktop = <T>(run: () => Promise<T>): Promise<T> => (isDesktop() ? run() : desktop.refuse());

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export const mailClient = {
  accounts: (): Promise<MailAccount[]> => onDesktop(async () => normalizeAccounts(await invoke("mail_accounts"))),

  inbox: (accountId: string, limit = 100): Promise<MailMessageSummary[]> =>
    onDesktop(async () => normalizeSummaries(await invoke("mail_messages", { accountId, limit }))),

  message: (accountId: string, messageId: string | number): Promise<MailMessage> =>
    onDesktop(async () => {
      const id = Number(messageId);
      if (!Number.isSafeInteger(id) || id <= 0) throw new Error(say(MAIL_MESSAGES.badMessageId));
      const answer = await invoke("mail_message", { accountId, messageId: id });
      const message = isObject(answer) ? normalizeMessage(answer) : null;
      if (!message) throw new Error(say(MAIL_MESSAGES.unreadableMessage));
      return message;
    }),

  createDraft: (input: MailDraftInput): Promise<MailDraftResult> =>
    onDesktop(async () => {
      const answer = await invoke("mail_create_draft", { input });
      if (!isObject(answer)) throw new Error(say(MAIL_MESSAGES.emptyDraft));
      return { draftId: typeof answer.draftId === "string" ? answer.draftId : "", opened: answer.opened === true };
    }),

  /** Opens the application's privacy settings at the mail entry. */
  openAutomationSettings: (): Promise<void> =>
    onDesktop(async () => {
      await invoke("open_privacy_settings", { pane: "automation" });
    }),
};

export type MailClient = typeof mailClient;
