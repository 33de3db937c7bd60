"use client";
// The mail panel's reading pane: the selected message, its loading or its error.
import { useI18n } from "@/lib/i18n";
import { formatDate, formatSize, recipientLine, type MailMessage } from "@/lib/mail";

import { Spinner } from "./Spinner";

export function MailDetail({
  selectedMessageId,
  message,
  loading,
  error,
}: {
  selectedMessageId: string | null;
  message: MailMessage | null;
  loading: boolean;
  error: string | null;
}) {
  const { t, lang } = useI18n();
  if (selectedMessageId == null) return <p className="orv-mail__hint">{t("mail.selectHint")}</p>;
  if (loading)
    return (
      <p className="orv-mail__hint" role="status">
        <Spinner /> {t("mail.message.loading")}
      </p>
    );
  if (error != null)
    return (
      <div className="orv-mail__inline-error" role="alert">
        <h3>{t("mail.error.title")}</h3>
        <p>{error}</p>
      </div>
    );
  if (!message) return <p className="orv-mail__hint">{t("mail.selectHint")}</p>;
  return (
    <article className="orv-mail__read">
      <h3 className="orv-mail__read-subject">{message.subject || t("mail.noSubject")}</h3>
      <p className="orv-mail__read-meta">{message.sender || t("mail.unknownSender")}</p>
      <p className="orv-mail__read-meta">{formatDate(message.dateReceived, lang)}</p>
      {message.to.length > 0 && (
        <p className="orv-mail__read-meta" data-testid="mail-to">
          {t("mail.to")}: {recipientLine(message.to)}
        </p>
      )}
      <p className="orv-mail__read-meta">{formatSize(message.size)}</p>
      {message.content !== "" ? (
        <pre className="orv-mail__content">{message.content}</pre>
      ) : (
        <p className="orv-mail__hint">{t("mail.message.noContent")}</p>
      )}
    </article>
  );
}
