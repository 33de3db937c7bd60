"use client";
// The mail panel: the chosen account's newest inbox messages, one message read, and the compose
// form whose draft the user's mail program opens. Its data and actions come from the window.
import { useEffect, useMemo, useState } from "react";

import { useI18n } from "@/lib/i18n";
import {
  searchMessages,
  type MailAccount,
  type MailDraftInput,
  type MailMessage,
  type MailMessageSummary,
  draftInput,
  emptyDraftForm,
} from "@/lib/mail";

import { MailCompose } from "./MailCompose";
import { MailDetail } from "./MailDetail";
import { MailList } from "./MailList";
import { Spinner } from "./Spinner";

export interface MailPanelProps {
  accounts: readonly MailAccount[];
  accountId: string | null;
  messages: readonly MailMessageSummary[];
  selectedMessage: MailMessage | null;
  selectedMessageId: string | null;
  isDesktop: boolean;
  accountsLoading: boolean;
  messagesLoading: boolean;
  detailLoading: boolean;
  accountsError: string | null;
  messagesError: string | null;
  detailError: string | null;
  drafting: boolean;
  draftError: string | null;
  onClose(): void;
  onSelectAccount(accountId: string): void;
  onSelectMessage(messageId: string): void;
  onRefresh(): void;
  onCreateDraft(input: MailDraftInput): Promise<unknown>;
  onOpenAutomationSettings(): void;
  /** Opens the mail accounts' settings (the state without accounts offers it). */
  onOpenAccountSettings?(): void;
}

function MailIcon() {
  return (
    <svg viewBox="0 0 20 20" width="16" height="16" fill="none" stroke="currentColor" strokeWidth="1.5" aria-hidden="true">
      <rect x="2.5" y="4.5" width="15" height="11" rx="1.5" />
      <path d="M3 5.5l7 5.5 7-5.5" strokeLinejoin="round" />
    </svg>
  );
}

function State({ title, desc, children, busy }: { title?: string; desc: string; children?: React.ReactNode; busy?: boolean }) {
  return (
    <div className="orv-mail__state" role="status">
      {busy && <Spinner />}
      {title && <h3 className="orv-mail__state-title">{title}</h3>}
      <p className="orv-mail__state-desc">{desc}</p>
      {children}
    </div>
  );
}

export function MailPanel(props: MailPanelProps) {
  const { t } = useI18n();
  const { accounts, accountId, messages } = props;
  const account = accounts.find((a) => a.id === accountId) ?? null;
  const firstAddress = account?.emailAddresses[0] ?? "";
  const [search, setSearch] = useState("");
  const [composing, setComposing] = useState(false);
  const [opened, setOpened] = useState(false);
  const [form, setForm] = useState(() => emptyDraftForm(firstAddress));
  const shown = useMemo(() => searchMessages(messages, search), [messages, search]);

  // The sender follows the chosen account (the other fields are kept).
  const addresses = account?.emailAddresses.join("\n") ?? "";
  useEffect(() => setForm((f) => ({ ...f, sender: firstAddress })), [accountId, addresses, firstAddress]);

  const newDraft = () => {
    setForm(emptyDraftForm(firstAddress));
    setOpened(false);
    setComposing(true);
  };
  const send = async () => {
    if (!accountId) return;
    try {
      await props.onCreateDraft(draftInput(accountId, form));
    } catch {
      return; // the error shows in the form, which keeps its content
    }
    setComposing(false);
    setOpened(true);
  };

  const body = () => {
    if (!props.isDesktop) return <State title={t("mail.desktopOnly.title")} desc={t("mail.desktopOnly.desc")} />;
    if (props.accountsLoading) return <State desc={t("mail.accounts.loading")} busy />;
    if (props.accountsError != null)
      return (
        <State title={t("mail.permission.title")} desc={t("mail.permission.desc")}>
          <p className="orv-mail__error">{props.accountsError}</p>
          <button type="button" className="orv-mail__btn" onClick={props.onOpenAutomationSettings}>
            {t("mail.permission.settings")}
          </button>
        </State>
      );
    if (accounts.length === 0)
      return (
        <State title={t("mail.accounts.empty.title")} desc={t("mail.accounts.empty.desc")}>
          {props.onOpenAccountSettings && (
            <button type="button" className="orv-mail__btn" onClick={props.onOpenAccountSettings}>
              {t("mail.accounts.settings")}
            </button>
          )}
        </State>
      );
    return (
      <div className="orv-mail__body">
        <MailList
          accounts={accounts}
          accountId={accountId}
          messages={shown}
          loadedCount={messages.length}
          selectedMessageId={props.selectedMessageId}
          loading={props.messagesLoading}
          error={props.messagesError}
          search={search}
          onSearch={setSearch}
          onSelectAccount={props.onSelectAccount}
          onSelectMessage={props.onSelectMessage}
          onRefresh={props.onRefresh}
          onOpenAutomationSettings={props.onOpenAutomationSettings}
        />
        <div className="orv-mail__detail">
          {composing ? (
            <MailCompose
              form={form}
              addresses={account?.emailAddresses ?? []}
              drafting={props.drafting}
              error={props.draftError}
              onChange={setForm}
              onCancel={() => setComposing(false)}
              onSubmit={() => void send()}
            />
          ) : opened ? (
            <State title={t("mail.compose.opened.title")} desc={t("mail.compose.opened.desc")}>
              <button type="button" className="orv-mail__btn" onClick={() => setOpened(false)}>
                {t("common.done")}
              </button>
            </State>
          ) : (
            <MailDetail
              selectedMessageId={props.selectedMessageId}
              message={props.selectedMessage}
              loading={props.detailLoading}
              error={props.detailError}
            />
          )}
        </div>
      </div>
    );
  };

  return (
    <aside className="orv-mail" aria-label={t("mail.title")}>
      <header className="orv-mail__header">
        <MailIcon />
        <h2 className="orv-mail__title">{t("mail.title")}</h2>
        {messages.length > 0 && (
          <span className="orv-mail__count" data-testid="mail-count">
            {messages.length}
          </span>
        )}
        <span className="orv-mail__spacer" />
        <button type="button" className="orv-mail__btn orv-mail__btn--primary" disabled={!accountId || !props.isDesktop} onClick={newDraft}>
          {t("mail.compose")}
        </button>
        <button type="button" className="orv-mail__icon-btn" aria-label={t("common.close")} title={t("common.close")} onClick={props.onClose}>
          ×
        </button>
      </header>
      {body()}
    </aside>
  );
}
