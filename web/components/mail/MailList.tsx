"use client";
// The mail panel's list pane: the account selector with refresh, the search field and the
// newest inbox messages.
import { useI18n } from "@/lib/i18n";
import { accountLabel, formatDate, type MailAccount, type MailMessageSummary } from "@/lib/mail";

import { Spinner } from "./Spinner";

export interface MailListProps {
  accounts: readonly MailAccount[];
  accountId: string | null;
  messages: readonly MailMessageSummary[];
  loadedCount: number;
  selectedMessageId: string | null;
  loading: boolean;
  error: string | null;
  search: string;
  onSearch(text: string): void;
  onSelectAccount(id: string): void;
  onSelectMessage(id: string): void;
  onRefresh(): void;
  onOpenAutomationSettings(): void;
}

export function MailList(props: MailListProps) {
  const { t, lang } = useI18n();
  const rows = () => {
    if (props.error != null)
      return (
        <div className="orv-mail__inline-error" role="alert">
          <p>{props.error}</p>
          <button type="button" className="orv-mail__btn" onClick={props.onOpenAutomationSettings}>
            {t("mail.permission.settings")}
          </button>
        </div>
      );
    if (props.loading && props.loadedCount === 0)
      return (
        <p className="orv-mail__hint" role="status">
          <Spinner /> {t("mail.messages.loading")}
        </p>
      );
    if (props.messages.length === 0) return <p className="orv-mail__hint">{t("mail.messages.empty")}</p>;
    return (
      <ul className="orv-mail__messages">
        {props.messages.map((m) => {
          const cls = ["orv-mail__message"];
          if (m.id === props.selectedMessageId) cls.push("orv-mail__message--active");
          if (!m.read) cls.push("orv-mail__message--unread");
          return (
            <li key={m.id}>
              <button type="button" className={cls.join(" ")} data-message-id={m.id} onClick={() => props.onSelectMessage(m.id)}>
                <span className="orv-mail__message-top">
                  <span className="orv-mail__sender">{m.sender || t("mail.unknownSender")}</span>
                  <span className="orv-mail__date">{formatDate(m.dateReceived, lang)}</span>
                </span>
                <span className="orv-mail__subject">
                  {m.flagged && (
                    <span className="orv-mail__flag" aria-label="⚑">
                      ⚑
                    </span>
                  )}
                  {m.subject || t("mail.noSubject")}
                </span>
              </button>
            </li>
          );
        })}
      </ul>
    );
  };
  return (
    <div className="orv-mail__list">
      <div className="orv-mail__toolbar">
        <label className="orv-mail__account">
          <span className="orv-mail__label">{t("mail.account")}</span>
          <select value={props.accountId ?? ""} onChange={(e) => props.onSelectAccount(e.target.value)}>
            {props.accounts.map((a) => (
              <option key={a.id} value={a.id}>
                {accountLabel(a)}
              </option>
            ))}
          </select>
        </label>
        <button
          type="button"
          className={props.loading ? "orv-mail__icon-btn orv-mail__icon-btn--spinning" : "orv-mail__icon-btn"}
          aria-label={t("mail.refresh")}
          title={t("mail.refresh")}
          disabled={props.loading}
          onClick={props.onRefresh}
        >
          ↻
        </button>
      </div>
      <input
        type="search"
        className="orv-mail__search"
        placeholder={t("mail.search")}
        aria-label={t("mail.search")}
        value={props.search}
        onChange={(e) => props.onSearch(e.target.value)}
      />
      {rows()}
      <p className="orv-mail__privacy">{t("mail.privacy")}</p>
    </div>
  );
}
